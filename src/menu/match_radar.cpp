/*
 * Paints a small pitch with two discs whose places both follow from one angle, phase. Show and
 * hide events lead to check_motion(), which registers a FrameLoop callback when it has none and
 * otherwise switches the existing one on or off. That callback feeds advance(), which moves phase
 * and requests a repaint.
 */
#include "menu/match_radar.h"

#include "engine/loop/frame_loop.h"
#include "kit/ui/ui_motion.h"
#include "kit/ui/ui_tree.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovrat {

namespace {
const QColor LINE{0xde, 0xeb, 0xf2, 0x70};
const QColor TRACK{0xde, 0xeb, 0xf2, 0x26};
const QColor GOLD{0xdd, 0xbf, 0x82};
const QColor RED{0xee, 0x6e, 0x7b};
const QColor BLUE{0x6b, 0xc8, 0xfa};
}  // namespace

MatchRadar::MatchRadar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MatchRadar"));
    UiTree::ignore_pointer(this);
}

// A frame_callback of 0 means none was registered. A nonzero id is still checked against the loop,
// which may no longer hold it.
bool MatchRadar::moving() const {
    FrameLoop *loop = FrameLoop::instance();
    return frame_callback != 0 && loop && loop->contains(frame_callback) && loop->is_enabled(frame_callback);
}

void MatchRadar::check_motion() {
    const bool wanted = isVisible() && !UiMotion::reduced;
    if (FrameLoop *loop = FrameLoop::instance()) {
        // Registers again if the loop has dropped the old id, and never adds a second callback
        // while the first is still held, which would double the speed.
        if (wanted && (frame_callback == 0 || !loop->contains(frame_callback))) {
            frame_callback = loop->add_frame_callback(this, 0, [this](const FrameInfo &info) { advance(info.delta); });
        }
        if (frame_callback != 0 && loop->contains(frame_callback)) loop->set_enabled(frame_callback, wanted);
    }
    update();
}

void MatchRadar::advance(double seconds) {
    if (UiMotion::reduced) {
        // Switched on while running: the discs stop at once.
        if (FrameLoop *loop = FrameLoop::instance(); loop && frame_callback != 0) loop->set_enabled(frame_callback, false);
        return;
    }
    // Wrapping at a full turn keeps phase small without a visible jump, since the sine repeats
    // there. At 0.8 radians a second one round trip takes about 7.9 seconds.
    phase = std::fmod(phase + seconds * SPEED, 2.0 * std::numbers::pi);
    update();
}

// Keeps margins of at least 28 pixels at the sides and 10 above and below, and centres the rest. A
// 400 by 155 widget gives a pitch of 344 by 126 at (28, 14.5); a width of 56 or less gives an
// empty rectangle, and paintEvent() then draws nothing.
QRectF MatchRadar::pitch(QSizeF size) {
    const double w = std::min(size.width() - 56.0, 360.0);
    const double h = std::min(size.height() - 20.0, 126.0);
    if (w <= 0.0 || h <= 0.0) return {};
    return {(size.width() - w) / 2.0, (size.height() - h) / 2.0, w, h};
}

QPointF MatchRadar::disc(QRectF field, double at, int side) {
    // Maps the sine from -1..1 to 0..1, which blends the distance from the centre between 0.38 and
    // 0.2 of the width. On a 360 wide pitch that is 136.8 down to 72, and 104.4 at phase 0. Both
    // sides share the distance, so the discs mirror each other.
    const double t = (std::sin(at) + 1.0) / 2.0;
    const double from_centre = field.width() * (0.38 + (0.2 - 0.38) * t);
    const double x = field.center().x() + (side == 0 ? -from_centre : from_centre);
    return {x, field.center().y()};
}

void MatchRadar::paintEvent(QPaintEvent *) {
    const QRectF field = pitch(size());
    if (field.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(LINE, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(field);
    painter.drawLine(QPointF(field.center().x(), field.top()), QPointF(field.center().x(), field.bottom()));
    const double circle = field.height() / 4.0;
    painter.drawEllipse(field.center(), circle, circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(GOLD);
    painter.drawEllipse(field.center(), 4.0, 4.0);
    const double radius = std::max(5.0, field.height() / 10.0);
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? -1.0 : 1.0;
        painter.setPen(QPen(TRACK, radius * 0.8, Qt::SolidLine, Qt::RoundCap));
        // The ends repeat the 0.38 and 0.2 used in disc(); change them together or the discs leave
        // their tracks.
        painter.drawLine(QPointF(field.center().x() + sign * field.width() * 0.38, field.center().y()),
                         QPointF(field.center().x() + sign * field.width() * 0.2, field.center().y()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(side == 0 ? RED : BLUE);
        painter.drawEllipse(disc(field, phase, side), radius, radius);
    }
}

void MatchRadar::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Qt has already updated isVisible() when this event arrives, so check_motion() sees the new
    // state; the same holds in hideEvent().
    check_motion();
}

void MatchRadar::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    check_motion();
}

}  // namespace kovrat
