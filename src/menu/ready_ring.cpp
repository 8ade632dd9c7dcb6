/*
 * Draws a row of player slots that turn from idle to gold as players become ready. set_counts()
 * sets the target, and check_motion() switches a frame callback on while shown_ready differs from
 * it. Each frame advance() moves shown_ready closer, and paintEvent() derives every slot's colour
 * from it through strength().
 */
#include "menu/ready_ring.h"

#include "engine/loop/frame_loop.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_tree.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {
const QColor IDLE_FILL{0x1a, 0x2a, 0x36};
const QColor IDLE_EDGE{0x4a, 0x5d, 0x6a};
const QColor GOLD_FILL{0x6d, 0x56, 0x2c};
const QColor GOLD_EDGE{0xdd, 0xbf, 0x82};

QColor blend(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
}  // namespace

ReadyRing::ReadyRing(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ReadyRing"));
    UiTree::ignore_pointer(this);
}

void ReadyRing::set_counts(int ready, int slot_count) {
    ready_count = std::max(0, ready);
    // At least two slots are drawn. The ready count is not capped by the total; surplus players
    // have no slot to light.
    total = std::max(2, slot_count);
    check_motion();
}

bool ReadyRing::moving() const {
    FrameLoop *loop = FrameLoop::instance();
    return frame_callback != 0 && loop && loop->contains(frame_callback) && loop->is_enabled(frame_callback);
}

void ReadyRing::check_motion() {
    const bool wanted = isVisible() && !UiMotion::reduced && std::abs(shown_ready - ready_count) > 1e-6;
    if (FrameLoop *loop = FrameLoop::instance()) {
        // Registered on first need, and again if the loop no longer knows the id; 0 means none
        // yet. Afterwards the callback is only switched on and off.
        if (wanted && (frame_callback == 0 || !loop->contains(frame_callback))) {
            frame_callback = loop->add_frame_callback(this, 0, [this](const FrameInfo &info) { advance(info.delta); });
        }
        if (frame_callback != 0 && loop->contains(frame_callback)) loop->set_enabled(frame_callback, wanted);
    }
    update();
}

void ReadyRing::advance(double seconds) {
    const double step = FILL_SPEED * seconds;
    // The bounds stop it exactly on the target, so the check_motion() call below sees no
    // difference left and switches the callback off.
    shown_ready = shown_ready < ready_count ? std::min<double>(ready_count, shown_ready + step)
                                            : std::max<double>(ready_count, shown_ready - step);
    check_motion();
}

double ReadyRing::strength(int index) const {
    // Slots past the count go idle at once, while new ones fade in one after another: with 3 ready
    // and 1.4 shown, slots 0, 1 and 2 have strengths 1, 0.4 and 0.
    if (index >= ready_count) return 0.0;
    if (UiMotion::reduced) return 1.0;
    return std::clamp(shown_ready - index, 0.0, 1.0);
}

QList<QRectF> ReadyRing::slot_rects(QSizeF size, int count) {
    QList<QRectF> out;
    if (count <= 0) return out;
    // Slots shrink to fit but never exceed 96 px: four in a width of 300 get 252 / 4 - 12 = 51 px
    // each, and the row of 240 starts at 30. Too little room gives an empty list, and nothing is
    // drawn.
    const double width = std::min(96.0, (size.width() - 48.0) / count - 12.0);
    if (width <= 0.0) return out;
    const double row = count * width + (count - 1) * 12.0;
    const double top = std::max(8.0, (size.height() - 78.0) / 2.0);
    for (int i = 0; i < count; ++i) out.append(QRectF((size.width() - row) / 2.0 + i * (width + 12.0), top, width, 72.0));
    return out;
}

void ReadyRing::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> rects = slot_rects(size(), total);
    for (int i = 0; i < rects.size(); ++i) {
        const double t = strength(i);
        const QColor edge = blend(IDLE_EDGE, GOLD_EDGE, t);
        painter.setPen(QPen(edge, 2.0));
        painter.setBrush(blend(IDLE_FILL, GOLD_FILL, t));
        painter.drawRoundedRect(rects[i], 8.0, 8.0);
        painter.fillRect(QRectF(rects[i].left(), rects[i].top(), rects[i].width(), 3.0), edge);
        painter.setPen(QPen(edge, 4.0, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = rects[i].center();
        // The dash becomes a tick halfway through the fade.
        if (t > 0.5) {
            painter.drawPolyline(QList<QPointF>{c + QPointF(-12, 0), c + QPointF(-3, 9), c + QPointF(13, -9)});
        } else {
            painter.drawLine(c + QPointF(-8, 0), c + QPointF(8, 0));
        }
    }
}

void ReadyRing::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A count set while hidden does not animate, so its fill starts here.
    check_motion();
}

void ReadyRing::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    check_motion();
}

}  // namespace kovrat
