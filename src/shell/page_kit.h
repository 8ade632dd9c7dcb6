#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kovrat {

class RoomScreen;

// The small kit with which the main controller assembles its own pages: a full-screen frame with the brand
// heading, title and subtitle, a scrolling column for the content, a status line under it and a footer row for
// the page's main actions; and the labels, rows, cards, buttons and text fields that fill it.
//
// A frame is a plain widget tree: the controller makes it the current page's root and frees it when the next
// page replaces it.
class PageKit {
public:
    // The texts whose buttons get the primary look on a plain frame, and inside a page shell.
    static const QStringList PRIMARY_TEXTS;
    static const QStringList SHELL_PRIMARY_TEXTS;
    static constexpr int BUTTON_MIN_WIDTH = 110;
    static constexpr int BUTTON_MIN_HEIGHT = 48;
    static constexpr int EDIT_MIN_WIDTH = 200;
    static constexpr int EDIT_MIN_HEIGHT = 46;
    static constexpr int MARGIN = 30;

    // The parts of one frame.
    struct Frame {
        QWidget *root = nullptr;
        QVBoxLayout *page = nullptr;  // the content column
        QLabel *status = nullptr;
        QHBoxLayout *footer = nullptr;
    };

    // Plays a sound cue; every button of the kit plays "click" before its action.
    using CuePlayer = std::function<void(const QString &cue)>;

    explicit PageKit(CuePlayer cue_player = {});

    // A new frame with the title and subtitle (an empty subtitle is hidden). With `back` it is the kit's page
    // shell (RoomScreen), whose back button runs it, in the match look when `match_look`; without, a plain frame
    // in the application theme over the menus' arena picture.
    Frame frame(const QString &title, const QString &subtitle, std::function<void()> back = {},
                bool match_look = false) const;
    // The frame of a page shell already configured (a derived layout such as the room lobby's).
    static Frame frame_of(RoomScreen *shell);

    static QLabel *label(QBoxLayout *parent, const QString &text, int font_size = 20,
                         const QColor &color = QColor(0xc8, 0xd3, 0xe6));
    static QHBoxLayout *row(QBoxLayout *parent);
    static QVBoxLayout *card(QBoxLayout *parent);
    QPushButton *button(QBoxLayout *parent, const QString &text, std::function<void()> callback) const;
    static void primary_action(QPushButton *button);
    static QLineEdit *edit(QBoxLayout *parent, const QString &placeholder, const QString &text = QString());

private:
    CuePlayer cue_player;
};

}  // namespace kovrat
