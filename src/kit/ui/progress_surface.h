#pragma once

#include <QColor>
#include <QWidget>

namespace kovrat {

class Canvas;

// The metal finish of the experience widgets, drawn on the canvas: a brushed horizontal track filled to a
// ratio, or a round medallion. Both take a fine grain made once for the program. Ignores pointer input.
class ProgressSurface : public QWidget {
    Q_OBJECT

public:
    ProgressSurface(const QString &name, bool medallion, QWidget *parent = nullptr);

    bool medallion() const { return is_medallion; }
    double fill_ratio() const { return ratio; }
    void set_fill_ratio(double value);
    // The surface's size in pixels, kept equal to its widget's size.
    QSize bounds() const { return size(); }

    static void draw_track(Canvas &canvas, QSizeF size, double fill_ratio);
    static void draw_medallion(Canvas &canvas, QSizeF size);
    void draw(Canvas &canvas) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool is_medallion = false;
    double ratio = 0.0;
};

}  // namespace kovrat
