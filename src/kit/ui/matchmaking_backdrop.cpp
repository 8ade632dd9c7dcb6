/*
 * Draws a still background with two swinging light beams over it, keeping the per-frame work small
 * through cached pictures. The frame loop calls advance(), which moves the phase and asks for a
 * repaint; draw() then lays down still_layer() and shears one cached picture per beam.
 * check_motion() decides whether the callback runs and has to be called whenever one of its
 * conditions changes, as the show and hide handlers and set_animated() do. The caches are mutable
 * because the const drawing methods fill them on demand.
 */
#include "kit/ui/matchmaking_backdrop.h"

#include "core/sim/game_config.h"
#include "engine/canvas/painter_canvas.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/cover_art.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_tree.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace kovrat {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr int BEAM_LAYERS = 5;
// The layers overlap, so the beam is brightest along its middle, where five of them add up to an
// alpha of about 0.059, and fades in steps towards its edges.
constexpr double BEAM_LAYER_ALPHA = 0.012;
const QColor RED_BEAM{0xee, 0x6e, 0x7b};
const QColor BLUE_BEAM{0x6b, 0xc8, 0xfa};

}  // namespace

MatchmakingBackdrop::MatchmakingBackdrop(QWidget *parent) : QWidget(parent) {
    UiTree::ignore_pointer(this);
}

void MatchmakingBackdrop::set_animated(bool value) {
    animate = value;
    check_motion();
}

bool MatchmakingBackdrop::moving() const {
    FrameLoop *loop = FrameLoop::instance();
    return frame_callback != 0 && loop != nullptr && loop->contains(frame_callback) &&
           loop->is_enabled(frame_callback);
}

// Registers the callback the first time motion is wanted and from then on only switches it on or
// off. If the loop no longer holds the id, a new callback is registered. The final update()
// repaints even when nothing moves.
void MatchmakingBackdrop::check_motion() {
    const bool wanted = animate && isVisible() && !UiMotion::reduced;
    FrameLoop *loop = FrameLoop::instance();
    if (loop != nullptr) {
        if (wanted && (frame_callback == 0 || !loop->contains(frame_callback))) {
            frame_callback = loop->add_frame_callback(this, 0, [this](const FrameInfo &info) { advance(info.delta); });
        }
        if (frame_callback != 0 && loop->contains(frame_callback)) {
            loop->set_enabled(frame_callback, wanted);
        }
    }
    update();
}

void MatchmakingBackdrop::advance(double seconds) {
    // Reduced motion can be switched on while the beams swing; the next frame then disables the
    // callback and leaves the phase where it stood.
    if (UiMotion::reduced) {
        if (FrameLoop *loop = FrameLoop::instance(); loop != nullptr && frame_callback != 0) {
            loop->set_enabled(frame_callback, false);
        }
        return;
    }
    // Wrapping at a full turn leaves the sine unchanged and keeps the phase small: 6.28 plus 0.5 s
    // of swing (0.11) gives 6.39, stored as about 0.107.
    phase = std::fmod(phase + seconds * SWING_SPEED, TWO_PI);
    update();
}

// Layers run from narrowest to widest, and _beam_at_rest() relies on the last one enclosing the
// others. For a 1000 by 500 frame the left apex is (80, -50), its foot rests at x 240 and swings
// between 150 and 330, and the half-widths grow from 18 to 90. The right beam mirrors this, so at
// a quarter turn both feet lean inwards, to 330 and 670.
QList<QList<QPointF>> MatchmakingBackdrop::beam_layers(QSizeF size, double phase, int side) {
    const double w = size.width();
    const double h = size.height();
    const QPointF apex(side == 0 ? 0.08 * w : 0.92 * w, -0.1 * h);
    const double foot = side == 0 ? 0.24 * w + std::sin(phase) * 0.09 * w
                                  : 0.76 * w + std::sin(phase + std::numbers::pi) * 0.09 * w;
    QList<QList<QPointF>> layers;
    for (int i = 0; i < BEAM_LAYERS; ++i) {
        const double spread = w * (0.018 + 0.018 * i);
        layers.append({apex, QPointF(foot - spread, h), QPointF(foot + spread, h)});
    }
    return layers;
}

const QImage &MatchmakingBackdrop::_beam_at_rest(QSize size, int side, QRectF *bounds) const {
    QImage &image = beams[side];
    if (image.isNull() || beam_bounds[side].size() != QSizeF(size)) {
        const QList<QList<QPointF>> layers = beam_layers(QSizeF(size), 0.0, side);
        // Only the part inside the frame is kept. For the left beam at 1000 by 500 that is x 80 to
        // 330 and y 0 to 500, a picture of 250 by 500 instead of the whole frame.
        QRectF box = QPolygonF(layers.last()).boundingRect().intersected(QRectF(QPointF(0, 0), QSizeF(size)));
        box = box.toAlignedRect();
        image = QImage(box.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PainterCanvas layer(painter);
        // The triangles are in frame coordinates, so the box's corner is moved to the picture's
        // origin.
        layer.translate(-box.topLeft());
        const QColor color = ColorShade::with_alpha(side == 0 ? RED_BEAM : BLUE_BEAM, BEAM_LAYER_ALPHA);
        for (const QList<QPointF> &triangle : layers) {
            layer.fill_polygon(triangle, color);
        }
        // Kept with the frame size it was made for.
        beam_bounds[side] = QRectF(QPointF(0, 0), QSizeF(size));
        beam_box[side] = box;
    }
    *bounds = beam_box[side];
    return image;
}

void MatchmakingBackdrop::_draw_beam(Canvas &canvas, QSizeF size, int side) const {
    QRectF box;
    const QImage &picture = _beam_at_rest(size.toSize(), side, &box);
    if (picture.isNull()) {
        return;
    }
    const QPointF apex = beam_layers(size, 0.0, side).first().first();
    // Both x values belong to the same corner of the same layer, so its half-width cancels out and
    // only the movement of the foot remains.
    const double rest = beam_layers(size, 0.0, side).first()[1].x();
    const double now = beam_layers(size, phase, side).first()[1].x();
    // x' = x + k (y - apex y): the apex stays, the foot line at the bottom moves by (now - rest).
    const double k = (now - rest) / (size.height() - apex.y());
    canvas.save();
    // The shear stands on the left of the product so that it acts in frame coordinates before the
    // canvas's own transform. At 1000 by 500 and a quarter turn, k is 90 / 550, about 0.164: the
    // bottom row moves by 90 and the top row by about 8.
    canvas.set_transform(QTransform(1, 0, k, 1, -k * apex.y(), 0) * canvas.transform());
    canvas.draw_image(box, picture);
    canvas.restore();
}

void MatchmakingBackdrop::draw(Canvas &canvas, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    // An empty frame has no pictures to compose, and a zero height would make the divisor in
    // _draw_beam() zero.
    if (w <= 0 || h <= 0) {
        return;
    }
    canvas.draw_image(QRectF(QPointF(0, 0), size), still_layer(size.toSize()));
    _draw_beam(canvas, size, 0);
    _draw_beam(canvas, size, 1);
}

QImage MatchmakingBackdrop::still_layer(QSize size) const {
    // The artwork and shade are public fields without setters, so a change is noticed here, at the
    // next paint, by comparing them with the values last composed.
    if (still.size() != size || still_artwork != artwork || still_shade != shade) {
        still = QImage(size, QImage::Format_ARGB32_Premultiplied);
        still.fill(Qt::transparent);
        QPainter painter(&still);
        PainterCanvas layer(painter);
        CoverArt::draw_cover(layer, PackagedImage::load(artwork), QRectF(QPointF(0, 0), QSizeF(size)));
        layer.fill_rect(QRectF(QPointF(0, 0), QSizeF(size)), shade);
        still_artwork = artwork;
        still_shade = shade;
    }
    return still;
}

QString MatchmakingBackdrop::match_format(const QVariantMap &queue_state, bool ranked) {
    if (ranked) {
        return QStringLiteral("DERECELİ  ·  1v1");
    }
    const QVariant size = queue_state.value(QStringLiteral("size"));
    bool numeric = false;
    const double value = size.toDouble(&numeric);
    // A missing, non-numeric or non-finite size becomes 0; NaN and infinity have no integer value
    // to convert to. Fractions are cut off, so 2.9 counts as 2.
    const qint64 n = numeric && std::isfinite(value) ? static_cast<qint64>(value) : 0;
    for (const qint64 mode : GameConfig::MODES) {
        if (mode == n) {
            return QStringLiteral("EŞLEŞME  ·  %1v%1").arg(n);
        }
    }
    return QStringLiteral("EŞLEŞME");
}

void MatchmakingBackdrop::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas, QSizeF(size()));
}

void MatchmakingBackdrop::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    check_motion();
}

void MatchmakingBackdrop::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    check_motion();
}

}  // namespace kovrat
