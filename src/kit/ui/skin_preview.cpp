/*
 * Paints a preview of a disc, a ball or a styled item chosen by style_category. Each paint first
 * lays out the child TifoCard in update_banner, then draws the rest through a Canvas, with _centre
 * and _radius giving the drawings a common scale. The first show may register a frame callback,
 * whose advance moves preview_time and asks for a repaint; the effect drawings compute their
 * picture from that time alone, without keeping particles. Body finishes and tinted faces are
 * cached in static maps shared by all previews.
 */
#include "kit/ui/skin_preview.h"

// Sections: fields and the clock; the banner; the category drawings (arena, badge, emblem); the effect
// drawings (trail, celebration, bursts); the ball and the disc.

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/view/goal_cinematic.h"
#include "engine/canvas/painter_canvas.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/texture.h"
#include "kit/stadium/crowd_tifo.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/ui/app_style.h"
#include "kit/ui/arena_preview_painter.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/tifo_card.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_tree.h"

#include <QHash>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace kovrat {
namespace {

constexpr double PI = std::numbers::pi;
const QColor NONE_RING{0x63, 0x81, 0x8c};
const QColor TRAIL_HEAD{0xe2, 0xc7, 0x80};
const QColor HEADING{0x10, 0x27, 0x35};
const QColor CONFETTI_ALT{0x70, 0xd5, 0xbd};
const QColor BADGE_PLATE{0x12, 0x2c, 0x40};
const QColor DROP_SHADOW{0x03, 0x0c, 0x15};
const QColor BALL_RIM{0xf7, 0xe8, 0xcb};
const QColor INNER_RING{0xd0, 0xd4, 0xd9};
const QColor DEFAULT_TIFO{0xbf, 0x40, 0x5c};

// Keyed by the colour's RGBA value. Entries stay for the life of the program, and the map has no
// lock, so its users must stay on one thread.
QHash<QRgb, QImage> &finishes() {
    static QHash<QRgb, QImage> cache;
    return cache;
}

// Angles are in radians. On a widget y points down, so growing angles turn clockwise and -PI / 2
// is straight up.
QPointF polar(QPointF c, double radius, double angle) {
    return c + QPointF(std::cos(angle), std::sin(angle)) * radius;
}

QList<QPointF> circle_points(QPointF c, double radius, int sides) {
    QList<QPointF> points;
    for (int i = 0; i < sides; ++i) {
        points.append(polar(c, radius, i * 2.0 * PI / sides));
    }
    return points;
}

QHash<QString, QImage> &tinted_faces() {
    static QHash<QString, QImage> cache;
    return cache;
}

// The face image of a skin with the skin's first market colour multiplied in; cached per image and tint.
QImage tinted_face(const QImage &face, const QColor &tint) {
    // An invalid colour stands for no tint, and the face is passed through without a cache entry.
    if (!tint.isValid()) {
        return face;
    }
    QHash<QString, QImage> &cache = tinted_faces();
    // cacheKey changes when the image's contents change, so an altered face gets its own entry
    // instead of an outdated result.
    const QString key = QStringLiteral("%1/%2").arg(face.cacheKey()).arg(tint.rgba());
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return found.value();
    }
    QImage out = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    // Multiplying over the whole rectangle also puts the tint on transparent pixels. The
    // DestinationIn pass below cuts the result back to the face's own alpha.
    painter.fillRect(out.rect(), tint);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, face);
    // Ended before the image is copied into the cache, so that the cache and the caller share one
    // finished image.
    painter.end();
    cache.insert(key, out);
    return out;
}

}  // namespace

SkinPreview::SkinPreview(const RemoteMarket &market, QWidget *parent) : QWidget(parent), _market(market) {
    setObjectName(QStringLiteral("SkinPreview"));
    UiTree::ignore_pointer(this);
    tifo_card = new TifoCard(this);
    tifo_card->hide();
}

// Renders the shading once per colour at 256 by 256; _draw_disc scales it to the size it needs.
// The last gradient stop is transparent and also fills the area beyond radius 128, so the corners
// of the square stay clear and the rim fades out softly.
QImage SkinPreview::body_finish(const QColor &color) {
    auto found = finishes().constFind(color.rgba());
    if (found != finishes().constEnd()) {
        return found.value();
    }
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QRadialGradient gradient(QPointF(128, 128), 128);
    gradient.setColorAt(0.0, ColorShade::lightened(color, 0.24));
    gradient.setColorAt(0.6, color);
    gradient.setColorAt(0.82, ColorShade::darkened(color, 0.1));
    gradient.setColorAt(0.92, ColorShade::lightened(color, 0.32));
    gradient.setColorAt(0.98, ColorShade::darkened(color, 0.2));
    gradient.setColorAt(1.0, ColorShade::with_alpha(color, 0.0));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    finishes().insert(color.rgba(), image);
    return image;
}

int SkinPreview::finish_count() {
    return static_cast<int>(finishes().size());
}

int SkinPreview::tinted_face_count() {
    return static_cast<int>(tinted_faces().size());
}

void SkinPreview::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Hiding and showing again must not register a second callback, so _enter runs on the first
    // show only. `animated` therefore has to be set before then.
    if (!entered) {
        entered = true;
        _enter();
    }
}

void SkinPreview::_enter() {
    // Decided once: an animated preview that starts under reduced motion stays still.
    FrameLoop *loop = FrameLoop::instance();
    if (animated && !UiMotion::reduced && loop != nullptr) {
        frame_callback = loop->add_frame_callback(this, 0, [this](const FrameInfo &info) { advance(info.delta); });
    }
}

// Asks the loop as well, so a stored id that the loop no longer holds does not count as ticking.
bool SkinPreview::ticking() const {
    FrameLoop *loop = FrameLoop::instance();
    return frame_callback != 0 && loop != nullptr && loop->contains(frame_callback);
}

void SkinPreview::advance(double seconds) {
    // The clock stands still while the widget is hidden and goes on from the same point
    // afterwards.
    if (!isVisible()) {
        return;
    }
    // Wrapping keeps the time small however long the preview runs.
    preview_time = std::fmod(preview_time + seconds, CLOCK_WRAP_S);
    update();
}

QPointF SkinPreview::_centre() const {
    return QPointF(width() * 0.5, height() * 0.52);
}

// Takes the tighter of the two directions, so the drawing keeps its proportions in any widget
// shape. A 200 by 200 widget gives min(64, 72) = 64, centred at (100, 104).
double SkinPreview::_radius() const {
    return std::min(0.32 * width(), 0.36 * height());
}

// Shows the card only for a tifo other than "none". It is centred and sized from the radius: r =
// 64 gives about 160 by 82. Without a recipe the scale is 1, and without market colours
// DEFAULT_TIFO is used.
void SkinPreview::update_banner() {
    const bool banner = style_category == QLatin1String("tifo") && style_id != QLatin1String("none");
    tifo_card->setVisible(banner);
    if (!banner) {
        return;
    }
    const QPointF c = _centre();
    const double r = _radius();
    tifo_card->setGeometry(QRectF(c - QPointF(1.25 * r, 0.64 * r), QSizeF(2.5 * r, 1.28 * r)).toRect());
    tifo_card->pattern = CrowdTifo::pattern(_market, style_id);
    const MarketProduct *product = _market.recipe(QStringLiteral("tifo"), style_id);
    tifo_card->style_scale = product ? product->scale : 1.0;
    const QList<QColor> colors = _market.colors(QStringLiteral("tifo"), style_id);
    tifo_card->team_color = colors.isEmpty() ? DEFAULT_TIFO : colors.first();
    tifo_card->update();
}

void SkinPreview::draw(Canvas &canvas) const {
    _draw_preview(canvas);
}

void SkinPreview::_draw_preview(Canvas &canvas) const {
    const QPointF c = _centre();
    const double r = _radius();
    // A category takes precedence over is_ball, so the disc and the ball appear only while
    // style_category is empty.
    if (!style_category.isEmpty()) {
        _draw_category(canvas, c, r);
        return;
    }
    // Drawn first, so the body covers most of it and the shadow shows mainly below, down to 1.26
    // r.
    canvas.fill_circle(c + QPointF(0, 0.24 * r), 1.02 * r, DROP_SHADOW);
    if (is_ball) {
        _draw_ball(canvas, c, r);
    } else {
        _draw_disc(canvas, c, r);
    }
}

void SkinPreview::_draw_category(Canvas &canvas, QPointF c, double r) const {
    const QString &category = style_category;
    if (category == QLatin1String("tifo")) {
        // Only the "none" ring is drawn here; a real banner is painted by the child card, not on
        // this canvas.
        if (style_id == QLatin1String("none")) {
            canvas.stroke_ring(c, 0.65 * r, 64, NONE_RING, 2.0);
        }
    } else if (category == QLatin1String("arena")) {
        ArenaPreviewPainter::paint(_market, canvas, c, r, style_id);
    } else if (category == QLatin1String("badge")) {
        _draw_badge(canvas, c, r);
    } else if (category == QLatin1String("trail") || category == QLatin1String("impact") ||
               category == QLatin1String("goal") || category == QLatin1String("celebration")) {
        _draw_effect(canvas, c, r);
    } else {
        // Any category not named above ends up as the emblem.
        _draw_emblem(canvas, c, r);
    }
}

void SkinPreview::_draw_badge(Canvas &canvas, QPointF c, double r) const {
    static const QColor COLORS[] = {QColor(0x82, 0xa5, 0xb8), QColor(0x70, 0xd5, 0xbd), AppStyle::GOLD,
                                    QColor(0xbd, 0x9e, 0xee), QColor(0xfb, 0x94, 0x67)};
    // An unknown id gives -1, which the limits below turn into the first colour and a single dot.
    // Index 2 gives gold and three dots 120 degrees apart, the first at the top.
    const int index = static_cast<int>(CosmeticCatalog::BADGES.indexOf(style_id));
    const QColor color = COLORS[std::clamp(index, 0, 4)];
    canvas.fill_circle(c, r, BADGE_PLATE);
    canvas.stroke_ring(c, r, 64, color, 4.0);
    const int dots = std::max(1, index + 1);
    for (int i = 0; i < dots; ++i) {
        canvas.fill_circle(polar(c, 0.5 * r, -PI / 2 + i * 2.0 * PI / dots), 0.15 * r, color);
    }
}

void SkinPreview::_draw_emblem(Canvas &canvas, QPointF c, double r) const {
    canvas.stroke_ring(c, 0.6 * r, 64, AppStyle::GOLD, 3.0);
    const bool confetti = style_id == QLatin1String("confetti");
    // Twelve marks, 30 degrees apart. The confetti pieces are a fixed 7 by 9 units, while the rays
    // scale with the radius.
    for (int i = 0; i < 12; ++i) {
        const double angle = i * 2.0 * PI / 12;
        if (confetti) {
            const QPointF at = polar(c, 0.8 * r, angle);
            canvas.fill_rect(QRectF(at - QPointF(3.5, 4.5), QSizeF(7, 9)), i % 2 == 0 ? AppStyle::GOLD : CONFETTI_ALT);
        } else {
            canvas.draw_line(polar(c, 0.7 * r, angle), polar(c, r, angle), AppStyle::GOLD, 3.0);
        }
    }
}

void SkinPreview::_draw_effect(Canvas &canvas, QPointF c, double r) const {
    if (style_id == QLatin1String("none")) {
        canvas.stroke_ring(c, 0.75 * r, 64, NONE_RING, 2.0);
        return;
    }
    const QColor color = CosmeticCatalog(_market).fx_color(style_id);
    // A preview that is not animated uses one fixed moment, so its picture does not depend on the
    // clock.
    const double t = animated ? preview_time : STILL_TIME_S;
    if (style_category == QLatin1String("trail")) {
        _draw_trail(canvas, c, r, color, t);
    } else if (style_category == QLatin1String("celebration")) {
        _draw_celebration(canvas, c, r, color, t);
    } else {
        _draw_burst(canvas, c, r, color, t);
    }
}

void SkinPreview::_draw_trail(Canvas &canvas, QPointF c, double r, const QColor &color, double t) const {
    for (int i = 0; i < 12; ++i) {
        // `a` is a dot's age from 0 to 1. The offsets of 0.2 spread twelve dots evenly over the
        // 2.4 period, which takes 0.8 seconds. With age a dot moves from 1.4 r right of the centre
        // to 0.6 r left of it, shrinks from 0.12 r to 0.04 r and fades out.
        const double a = std::fmod(3.0 * t + 0.2 * i, 2.4) / 2.4;
        const QPointF at = c + QPointF((0.7 - a) * 2.0 * r, std::sin(5.0 * a + t) * 0.3 * r);
        canvas.fill_circle(at, r * (0.04 + 0.08 * (1.0 - a)), ColorShade::with_alpha(color, 1.0 - a));
    }
    // Painted last, so the head covers the dots passing beneath it.
    canvas.fill_circle(c + QPointF(0.7 * r, 0), 0.23 * r, TRAIL_HEAD);
}

// Replays the pose from GoalCinematic in a loop of 3.4 seconds, with its position scaled by 0.2 r.
// The heading line is 0.25 r long and so stays inside the 0.28 r disc.
void SkinPreview::_draw_celebration(Canvas &canvas, QPointF c, double r, const QColor &color, double t) const {
    const CelebrationPose pose =
        GoalCinematic::pose(Vec2(0.0f, 0.0f), std::fmod(t, 3.4), Vec2(30.0f, 20.0f), 0,
                            _market.celebration_motion(style_id));
    canvas.stroke_ring(c, 0.88 * r, 64, ColorShade::darkened(color, 0.5), 2.0);
    const QPointF at = c + QPointF(pose.at.x, pose.at.y) * (0.2 * r);
    canvas.fill_circle(at, 0.28 * r, color);
    canvas.draw_line(at, polar(at, 0.25 * r, pose.rotation.y), HEADING, 3.0);
}

void SkinPreview::_draw_burst(Canvas &canvas, QPointF c, double r, const QColor &color, double t) const {
    const bool goal = style_category == QLatin1String("goal");
    const int count = goal ? 16 : 8;
    // `s` is the burst's progress and restarts every 1.25 seconds. At t = 2 it is 1.6 mod 1 = 0.6,
    // which puts the particles at 0.2 + 0.7 * 0.6 = 0.62 of the radius.
    const double s = std::fmod(0.8 * t, 1.0);
    const bool spins = style_id == QLatin1String("vortex") || style_id == QLatin1String("lotusbloom");
    const bool strokes = style_id == QLatin1String("lightning") || style_id == QLatin1String("supernova") ||
                         style_id == QLatin1String("star");
    const bool diamonds = style_id == QLatin1String("shatter") || style_id == QLatin1String("blizzard");
    for (int i = 0; i < count; ++i) {
        // Spinning styles add the time as radians, so the whole burst turns while it spreads.
        const double angle = i * 2.0 * PI / count + (spins ? t : 0.0);
        const QPointF at = polar(c, r * (0.2 + 0.7 * s), angle);
        if (strokes) {
            canvas.draw_line(at, polar(at, 0.2 * r, angle), color, 3.0);
        } else if (diamonds) {
            canvas.fill_polygon({at + QPointF(0, -8), at + QPointF(5, 0), at + QPointF(0, 8), at + QPointF(-5, 0)},
                                color);
        } else {
            canvas.fill_circle(at, 0.06 * r, color);
        }
    }
    // A goal also gets a ring that grows from the centre to r and fades to nothing just as the
    // cycle restarts.
    if (goal) {
        canvas.stroke_ring(c, s * r, 64, ColorShade::with_alpha(color, 1.0 - s), 3.0);
    }
}

void SkinPreview::_draw_ball(Canvas &canvas, QPointF c, double r) const {
    const QList<QColor> palette = CosmeticCatalog(_market).palette(ball_skin);
    // The first palette entry colours the spots and the second the body; value() supplies a
    // default when the list is too short.
    const QColor dark = palette.value(0, QColor(0x1b, 0x22, 0x2a));
    const QColor light = palette.value(1, Qt::white);
    canvas.fill_circle(c, r, light);
    QList<QPointF> pentagon;
    for (int i = 0; i < 5; ++i) {
        pentagon.append(polar(c, 0.4 * r, -PI / 2 + i * 2.0 * PI / 5));
    }
    canvas.fill_polygon(pentagon, dark);
    // These spots lie in the directions of the pentagon's corners and reach 0.8 r + 0.16 r = 0.96
    // r, just inside the rim.
    for (int i = 0; i < 5; ++i) {
        canvas.fill_circle(polar(c, 0.8 * r, -PI / 2 + i * 2.0 * PI / 5), 0.16 * r, dark);
    }
    canvas.stroke_ring(c, r, 64, BALL_RIM, 2.0);
}

void SkinPreview::_draw_disc(Canvas &canvas, QPointF c, double r) const {
    // A solid base goes under the finish, whose edge is partly transparent and would otherwise let
    // the background through.
    canvas.fill_circle(c, r, ColorShade::darkened(disk_color, 0.18));
    canvas.draw_image(QRectF(c - QPointF(r, r), QSizeF(2 * r, 2 * r)), body_finish(disk_color));
    const double face_radius = r * DiscCosmetics::RADIUS_RATIO;
    const std::shared_ptr<Texture> face = DiscCosmetics::texture(_market, disk_skin);
    if (face != nullptr && !face->image().isNull()) {
        const QList<QColor> tint = _market.colors(QStringLiteral("disk"), disk_skin);
        QList<QPointF> uvs;
        for (int i = 0; i < 64; ++i) {
            // These angles and the count of 64 must match circle_points, since each texture
            // coordinate belongs to the corner at the same index. They trace the largest circle in
            // a square image, so its corners are left out.
            const double angle = i * 2.0 * PI / 64;
            uvs.append(QPointF(0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)));
        }
        canvas.fill_textured_polygon(circle_points(c, face_radius, 64), uvs,
                                     tinted_face(face->image(), tint.isEmpty() ? QColor() : tint.first()));
    } else {
        // Without a usable face image the centre becomes a plain, darker circle.
        canvas.fill_circle(c, face_radius, ColorShade::darkened(disk_color, 0.22));
    }
    // Ring widths grow with the radius but never fall below 1: at r = 64, 0.012 * r is 0.77 and is
    // raised to 1.
    canvas.stroke_ring(c, 0.8 * r, 96, INNER_RING, std::max(1.0, 0.012 * r));
    canvas.stroke_ring(c, 0.95 * r, 96, ColorShade::lightened(disk_color, 0.55), std::max(1.0, 0.016 * r));
    const QColor tick = ColorShade::with_alpha(Qt::white, 0.18);
    for (int i = 0; i < 32; ++i) {
        const double angle = i * 2.0 * PI / 32;
        canvas.draw_line(polar(c, 0.85 * r, angle), polar(c, 0.88 * r, angle), tick, 1.0);
    }
}

void SkinPreview::paintEvent(QPaintEvent *) {
    // Runs before drawing, so the card follows the current style and widget size without the
    // setters having to call it.
    update_banner();
    QPainter painter(this);
    painter.setClipRect(rect());
    PainterCanvas canvas(painter);
    draw(canvas);
}

}  // namespace kovrat
