#pragma once

#include <QList>
#include <QString>

class QPushButton;
class QWidget;

namespace kovrat {

class MatchmakingBackdrop;

// The frame the matchmaking overlays draw in: the moving backdrop over the whole overlay, a 12 px safe area
// and, centred in it, the boutique plate whose column holds the overlay's texts and its row of buttons.
class MatchmakingCard {
public:
    struct Parts {
        MatchmakingBackdrop *backdrop = nullptr;
        QWidget *panel = nullptr;   // the plate, named `name` + "Card"
        QWidget *column = nullptr;  // the plate's column, a vertical layout without margins
    };

    // Builds the frame on `overlay`; the safe area is named `name` + "SafeArea".
    static Parts build(QWidget *overlay, const QString &name);
    // A button of the overlay's row: the boutique look, the primary one for the action the overlay leads to.
    static QPushButton *button(const QString &text, const QString &name, bool primary);
    // Lays `buttons` side by side, 12 px apart and at least `min_height` tall, in `row`, added under the texts
    // of `column`.
    static void button_row(QWidget *column, QWidget *row, const QList<QPushButton *> &buttons, int min_height);
};

}  // namespace kovrat
