#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kovrat {

class MatchmakingBackdrop;
class QuickMatchClient;
class ReadyRing;

// The full-screen offer overlay: "MAÇ BULUNDU", the ready slots, a 15 s clock bar, accept and decline. A new
// offer id fades it in (and, unless motion is reduced, scales its card up) and announces itself once through
// `appeared`; the same id again only after the overlay was refreshed hidden in between.
class MatchFound : public QWidget {
    Q_OBJECT

public:
    static constexpr int COMPACT_BELOW = 650;
    static constexpr int CLOCK_MS = 15000;

    explicit MatchFound(QWidget *parent = nullptr);

    MatchmakingBackdrop *backdrop;
    QWidget *panel;
    QWidget *column;
    QLabel *mode_caption;
    QLabel *title;
    ReadyRing *ring;
    QLabel *count_label;
    QProgressBar *clock;
    QLabel *timer_label;
    QPushButton *accept_button;
    QPushButton *decline_button;
    QString last_offer;

    void refresh(const QuickMatchClient &client);
    bool compact() const;

signals:
    void accepted();
    void declined();
    void appeared();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _layout();
    void _announce();
};

}  // namespace kovrat
