#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kovrat {

class MatchRadar;
class MatchmakingBackdrop;
class QuickMatchClient;

// The full-screen search overlay of the quick match and ranked pages: "MAÇ ARANIYOR" with the elapsed clock,
// the penalty countdown, the cancelling and preparing phases, a cancel button and a button for browsing the
// menus meanwhile. It reads the queue client's state on `refresh` and keeps no timer of its own.
class MatchSearch : public QWidget {
    Q_OBJECT

public:
    static constexpr int COMPACT_BELOW = 650;

    explicit MatchSearch(QWidget *parent = nullptr);

    MatchmakingBackdrop *backdrop;
    QWidget *panel;
    QWidget *column;
    QLabel *mode_caption;
    QLabel *title;
    MatchRadar *radar;
    QLabel *elapsed;
    QLabel *detail;
    QWidget *actions;
    QPushButton *cancel_button;
    QPushButton *browse_button;

    // Shows or hides itself from the client; a hidden search changes nothing else.
    void refresh(const QuickMatchClient &client);
    // The phase the overlay shows: the client's, "canceling" while a quick match cancel is in flight.
    static QString phase_of(const QuickMatchClient &client);
    bool compact() const;

signals:
    void cancelled();
    void browse_requested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _layout();
};

}  // namespace kovrat
