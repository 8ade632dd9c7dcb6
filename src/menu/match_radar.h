#pragma once

#include <QWidget>

namespace kovrat {

// The search overlay's small pitch: a red disc on the left half and a blue one on the right slide along faint
// tracks toward the centre and back together. It advances only while shown and motion is not reduced.
class MatchRadar : public QWidget {
    Q_OBJECT

public:
    static constexpr double SPEED = 0.8;  // radians a second

    explicit MatchRadar(QWidget *parent = nullptr);

    double phase = 0.0;
    // Whether its frame callback runs now.
    bool moving() const;
    void check_motion();
    void advance(double seconds);
    // The pitch rectangle in a widget of `size`; empty when nothing is drawn.
    static QRectF pitch(QSizeF size);
    // Where each disc stands at `phase`: 0 the red, 1 the blue.
    static QPointF disc(QRectF pitch, double phase, int side);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int frame_callback = 0;
};

}  // namespace kovrat
