#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>

namespace kovrat {

// The night arena behind the home and mode-selection screens, painted in code and shared: a floodlit bowl
// of stands over a dark pitch, with the showcase platform of the home screen at PLATFORM_SURFACE. The widget
// draws it to cover itself with its aspect kept (cropped, centred) and ignores the pointer.
class ArenaBackdrop : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize IMAGE_SIZE{1920, 1080};
    // The centre of the painted platform, in the image's own pixels.
    static constexpr QPointF PLATFORM_SURFACE{1065.0, 577.0};

    explicit ArenaBackdrop(QWidget *parent = nullptr);

    // The picture scaled by `scale` (its size rounded up), painted at that size.
    static const QImage &picture(double scale);
    // Where the image lands when it covers `area`: its scale and its top-left corner.
    static double cover_scale(QSizeF area);
    static QPointF cover_origin(QSizeF area);
    // The painted platform's centre on a screen of `area`.
    static QPointF platform_point(QSizeF area);

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace kovrat
