#pragma once

#include <QWidget>

namespace kovrat {

// The offer overlay's ready slots: `total` slots side by side, the first `ready_count` filling in gold as
// players accept. The fill (`shown_ready`) moves toward the count at 5 slots a second while shown and motion is
// not reduced, and stops when it arrives; under reduced motion filled slots show at once.
class ReadyRing : public QWidget {
    Q_OBJECT

public:
    static constexpr double FILL_SPEED = 5.0;  // slots a second

    explicit ReadyRing(QWidget *parent = nullptr);

    int ready_count = 0;
    int total = 2;
    double shown_ready = 0.0;

    void set_counts(int ready, int slots);
    bool moving() const;
    void check_motion();
    void advance(double seconds);
    // The fill strength of slot `index`, 0 to 1.
    double strength(int index) const;
    // Slot rectangles in a widget of `size`.
    static QList<QRectF> slot_rects(QSizeF size, int total);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int frame_callback = 0;
};

}  // namespace kovrat
