#pragma once

#include <QMarginsF>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kovrat {

class MatchFound;
class MatchSearch;
class QuickMatchClient;

// The layer above every page while the player waits in a queue: the search overlay (quick match and ranked
// pages only), the offer overlay (any page) and the queue travel bar along the bottom of every other page. It
// never talks to the network: `refresh` reads the current queue client and the page, and the player's intent
// leaves through the six signals. Touches outside its visible pieces reach the page underneath.
class MatchmakingShell : public QWidget {
    Q_OBJECT

public:
    static constexpr int BAR_HEIGHT = 68;
    static constexpr int MIN_INSET = 12;

    explicit MatchmakingShell(QWidget *parent = nullptr);

    MatchSearch *search;
    MatchFound *found;
    QWidget *bar;
    QLabel *caption;
    QPushButton *return_button;
    QPushButton *cancel_button;
    int reserved_height = 88;
    // The safe-area insets in page pixels (each at least MIN_INSET); the controller sets them on a phone.
    QMarginsF insets{MIN_INSET, MIN_INSET, MIN_INSET, MIN_INSET};

    // Shows what the client's situation asks for on `screen`; whether the bar is visible, so that the page
    // leaves `reserved_height` free at its bottom.
    bool refresh(const QuickMatchClient &client, const QString &screen, bool playing);
    // Whether the overlays may show at all: not during a match nor on its intro, result or game pages.
    static bool overlays_allowed(const QString &screen, bool playing);

signals:
    void browse();
    void returned();
    void cancelled();
    void accepted();
    void declined();
    void appeared();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place();
    void _mask();
};

}  // namespace kovrat
