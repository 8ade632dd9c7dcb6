#include "kit/ui/matchmaking_backdrop.h"

#include "core/sim/game_config.h"
#include "engine/canvas/painter_canvas.h"
#include "engine/loop/frame_loop.h"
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
    if (UiMotion::reduced) {
        if (FrameLoop *loop = FrameLoop::instance(); loop != nullptr && frame_callback != 0) {
            loop->set_enabled(frame_callback, false);
        }
        return;
    }
    phase = std::fmod(phase + seconds * SWING_SPEED, TWO_PI);
    update();
}

void MatchmakingBackdrop::_draw_beam(Canvas &canvas, QSizeF size, QPointF apex, double foot_x,
                                     const QColor &color) const {
    QColor layer = color;
    layer.setAlphaF(BEAM_LAYER_ALPHA);
    for (int i = 0; i < BEAM_LAYERS; ++i) {
        const double spread = size.width() * (0.018 + 0.018 * i);
        canvas.fill_polygon({apex, QPointF(foot_x - spread, size.height()), QPointF(foot_x + spread, size.height())},
                            layer);
    }
}

void MatchmakingBackdrop::draw(Canvas &canvas, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    CoverArt::draw_cover(canvas, PackagedImage::load(artwork), QRectF(QPointF(0, 0), size));
    canvas.fill_rect(QRectF(QPointF(0, 0), size), shade);
    _draw_beam(canvas, size, QPointF(0.08 * w, -0.1 * h), 0.24 * w + std::sin(phase) * 0.09 * w, RED_BEAM);
    _draw_beam(canvas, size, QPointF(0.92 * w, -0.1 * h), 0.76 * w + std::sin(phase + std::numbers::pi) * 0.09 * w,
               BLUE_BEAM);
}

QString MatchmakingBackdrop::match_format(const QVariantMap &queue_state, bool ranked) {
    if (ranked) {
        return QStringLiteral("DERECELİ  ·  1v1");
    }
    const QVariant size = queue_state.value(QStringLiteral("size"));
    bool numeric = false;
    const double value = size.toDouble(&numeric);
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
