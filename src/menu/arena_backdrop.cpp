/*
 * Paints the night arena in a fixed 1920 by 1080 space and blits the result behind a screen. The
 * paint functions lay shapes over one another, so `picture` has to call them from back to front.
 * `cover_scale` and `cover_origin` hold the fitting arithmetic; `paintEvent` and `platform_point`
 * both go through them, which keeps whatever a screen places at `platform_point` on the painted
 * plinth at any widget size. The finished image is shared between widgets and painted again only
 * when another size is asked for.
 */
#include "menu/arena_backdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

void paint_sky(QPainter &p, QSizeF size) {
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(0x05, 0x0b, 0x18));
    sky.setColorAt(0.45, QColor(0x0c, 0x1b, 0x2f));
    sky.setColorAt(1.0, QColor(0x06, 0x10, 0x14));
    p.fillRect(QRectF(QPointF(0, 0), size), sky);
}

// Two tiers of stands as dark bands with rows of faint seats, curving round the pitch.
void paint_stands(QPainter &p, QSizeF size) {
    // On the 1080 high image the tiers start at 194.4 and 324. The first band reaches down to
    // 394.4 at the sides, so the second, lighter one has to be painted after it to cover its lower
    // part.
    for (int tier = 0; tier < 2; ++tier) {
        const double top = size.height() * (0.18 + 0.12 * tier);
        QPainterPath band;
        band.moveTo(0, top + 60);
        // The middle of a quadratic curve lies halfway between its ends and its control point:
        // ends at top + 60 and a control at top - 40 put the middle at top + 10, a rise of 50.
        band.quadTo(size.width() / 2, top - 40, size.width(), top + 60);
        band.lineTo(size.width(), top + 200);
        band.quadTo(size.width() / 2, top + 100, 0, top + 200);
        band.closeSubpath();
        p.fillPath(band, QColor(0x10 + 6 * tier, 0x1c + 6 * tier, 0x2c + 6 * tier));
        p.setPen(QPen(QColor(0x2a, 0x3d, 0x55, 120), 2));
        for (int row = 1; row < 6; ++row) {
            QPainterPath line;
            const double y = top + 60 + row * 24;
            line.moveTo(0, y);
            // The control point is 94 above the ends in row 1 and 70 in row 5, so the rows flatten
            // from a rise of 47 to one of 35 towards the pitch.
            line.quadTo(size.width() / 2, y - 100 + row * 6, size.width(), y);
            p.drawPath(line);
        }
    }
}

void paint_floodlights(QPainter &p, QSizeF size) {
    for (double x : {0.12, 0.38, 0.62, 0.88}) {
        const QPointF lamp(size.width() * x, size.height() * 0.1);
        QRadialGradient glow(lamp, 260);
        glow.setColorAt(0.0, QColor(0xff, 0xf1, 0xd0, 170));
        glow.setColorAt(1.0, QColor(0xff, 0xf1, 0xd0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(lamp, 260, 260);
        p.setBrush(QColor(0xff, 0xf8, 0xe6));
        p.drawEllipse(lamp, 14, 8);
    }
}

void paint_pitch(QPainter &p, QSizeF size) {
    QPainterPath pitch;
    pitch.moveTo(-100, size.height());
    pitch.lineTo(size.width() * 0.18, size.height() * 0.52);
    pitch.lineTo(size.width() * 0.82, size.height() * 0.52);
    pitch.lineTo(size.width() + 100, size.height());
    pitch.closeSubpath();
    QLinearGradient grass(0, size.height() * 0.52, 0, size.height());
    grass.setColorAt(0.0, QColor(0x15, 0x3a, 0x30));
    grass.setColorAt(1.0, QColor(0x0b, 0x22, 0x1c));
    p.fillPath(pitch, grass);
    p.setPen(QPen(QColor(0xdc, 0xf5, 0xe4, 70), 3));
    p.drawLine(QPointF(size.width() / 2, size.height() * 0.52), QPointF(size.width() / 2, size.height()));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(size.width() / 2, size.height() * 0.74), 240, 80);
}

// The showcase platform: a low round plinth with a lit rim, centred on PLATFORM_SURFACE.
void paint_platform(QPainter &p) {
    // The offsets are plain image pixels, which works because the painter is already scaled. The
    // rectangle and the lower ellipse form the side, so the top disc must follow them to hide
    // their upper edge.
    const QPointF centre = ArenaBackdrop::PLATFORM_SURFACE;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x03, 0x06, 0x0a, 150));
    p.drawEllipse(centre + QPointF(0, 26), 200, 44);
    p.setBrush(QColor(0x1a, 0x26, 0x34));
    p.drawRect(QRectF(centre.x() - 180, centre.y(), 360, 26));
    p.drawEllipse(centre + QPointF(0, 26), 180, 36);
    QRadialGradient top(centre, 180);
    top.setColorAt(0.0, QColor(0x3b, 0x4e, 0x63));
    top.setColorAt(1.0, QColor(0x22, 0x30, 0x40));
    p.setBrush(top);
    p.drawEllipse(centre, 180, 36);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xd9, 0xbd, 0x83, 200), 3));
    p.drawEllipse(centre, 180, 36);
}

}  // namespace

ArenaBackdrop::ArenaBackdrop(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ArenaBackdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

const QImage &ArenaBackdrop::picture(double scale) {
    // Painted at the size it is shown, not at the image's own size and smoothed down at every paint: the full
    // picture, held for the program's life behind a 1280 by 720 window, was more than twice the pixels shown.
    // Every backdrop of the window shows it at one size, so one picture is kept.
    static QImage painted;
    // Rounded up so that the picture never falls short of the area: 1365 by 767 gives a scale of
    // 0.7109375 and a picture of 1365 by 768. The floor of 1 keeps the image valid at scale 0.
    const QSize size(std::max(1, int(std::ceil(IMAGE_SIZE.width() * scale))),
                     std::max(1, int(std::ceil(IMAGE_SIZE.height() * scale))));
    if (painted.size() != size) {
        // The new image starts with undefined pixels; `paint_sky` fills the whole of it first.
        QImage result(size, QImage::Format_RGB32);
        QPainter p(&result);
        p.setRenderHint(QPainter::Antialiasing);
        // Rounding up can make the real ratios differ slightly from `scale`, so each axis uses its
        // own and the drawing meets the image's edges exactly.
        p.scale(double(size.width()) / IMAGE_SIZE.width(), double(size.height()) / IMAGE_SIZE.height());
        const QSizeF own(IMAGE_SIZE);
        paint_sky(p, own);
        paint_floodlights(p, own);
        paint_stands(p, own);
        paint_pitch(p, own);
        paint_platform(p);
        // The painter must let go of the image before it is moved into the shared one.
        p.end();
        painted = std::move(result);
    }
    return painted;
}

double ArenaBackdrop::cover_scale(QSizeF area) {
    // The larger ratio covers both sides, the smaller one would leave bars: 960 by 1080 gives
    // max(0.5, 1.0) = 1.0.
    return std::max(area.width() / IMAGE_SIZE.width(), area.height() / IMAGE_SIZE.height());
}

QPointF ArenaBackdrop::cover_origin(QSizeF area) {
    const double s = cover_scale(area);
    // Zero or negative on each axis, half of the overhang: for 960 by 1080 it is (-480, 0), which
    // puts the platform at (585, 577).
    return QPointF((area.width() - IMAGE_SIZE.width() * s) / 2.0, (area.height() - IMAGE_SIZE.height() * s) / 2.0);
}

QPointF ArenaBackdrop::platform_point(QSizeF area) { return cover_origin(area) + PLATFORM_SURFACE * cover_scale(area); }

void ArenaBackdrop::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QSizeF area(size());
    const QImage &shown = picture(cover_scale(area));
    // The target has the picture's own size, not the area's, so the pixels are copied without
    // being scaled a second time.
    p.drawImage(QRectF(cover_origin(area), QSizeF(shown.size())), shown);
}

}  // namespace kovrat
