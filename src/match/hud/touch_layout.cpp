/*
 * Turns five stored settings into positions, sizes and drawing for the two touch controls. Values
 * from a dictionary pass through number() on their way into the fields, and the radii, resting
 * centres and touch zone are computed from those fields on each call. Nothing about the view is
 * kept, so callers pass the view size every time. draw_controls() uses the same center() that
 * callers can query, which keeps the picture and the geometry in step.
 */
#include "match/hud/touch_layout.h"

#include "engine/canvas/canvas.h"

#include <QColor>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

// Lower bound first: on views too small for both bounds the lower one wins for values below it.
double clamp_low_first(double value, double low, double high) {
    // std::clamp requires low <= high, which a small view breaks: at width 300 the default
    // joystick has low 108 and high 96, so 150 gives 96 and 90 gives 108.
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

QColor rgba(double r, double g, double b, double a) { return QColor::fromRgbF(r, g, b, a); }

}  // namespace

void TouchLayout::load_values(const QVariantMap &values) {
    const QVariant stick_right = values.value(QString::fromLatin1(KEY_STICK_RIGHT));
    // The type check comes first because toBool() would also convert numbers and text; a stored 1
    // or "true" therefore leaves the joystick on the left.
    right_handed_stick = stick_right.typeId() == QMetaType::Bool && stick_right.toBool();
    stick_scale = number(values.value(QString::fromLatin1(KEY_STICK_SCALE)), MIN_SCALE, MAX_SCALE, 1.0);
    shot_scale = number(values.value(QString::fromLatin1(KEY_SHOT_SCALE)), MIN_SCALE, MAX_SCALE, 1.0);
    horizontal = number(values.value(QString::fromLatin1(KEY_HORIZONTAL)), 0.0, MAX_HORIZONTAL, 0.0);
    vertical = number(values.value(QString::fromLatin1(KEY_VERTICAL)), 0.0, MAX_VERTICAL, 0.0);
}

QVariantMap TouchLayout::values() const {
    return {{QString::fromLatin1(KEY_STICK_RIGHT), right_handed_stick},
            {QString::fromLatin1(KEY_STICK_SCALE), stick_scale},
            {QString::fromLatin1(KEY_SHOT_SCALE), shot_scale},
            {QString::fromLatin1(KEY_HORIZONTAL), horizontal},
            {QString::fromLatin1(KEY_VERTICAL), vertical}};
}

QStringList TouchLayout::value_keys() {
    return {QString::fromLatin1(KEY_STICK_RIGHT), QString::fromLatin1(KEY_STICK_SCALE),
            QString::fromLatin1(KEY_SHOT_SCALE), QString::fromLatin1(KEY_HORIZONTAL),
            QString::fromLatin1(KEY_VERTICAL)};
}

double TouchLayout::number(const QVariant &value, double minimum, double maximum, double fallback) {
    double real = 0.0;
    // Booleans and text can convert to a double too, so the type is matched explicitly and
    // everything not listed takes the fallback: a scale of 2.0 loads as 1.3, but the text "1.2"
    // loads as 1.0.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        real = value.toDouble();
        break;
    default:
        return fallback;
    }
    // Must precede the clamp, which would let NaN through and turn infinity into a bound instead
    // of the fallback.
    if (!std::isfinite(real)) return fallback;
    return std::clamp(real, minimum, maximum);
}

QPointF TouchLayout::center(QSizeF view, bool stick) const {
    const double radius = stick ? stick_radius() : shot_radius();
    // The shot button takes the side opposite the joystick, so one flag mirrors both.
    const bool left = stick ? !right_handed_stick : right_handed_stick;
    const double side = clamp_low_first((stick ? 150.0 : 140.0) + horizontal, radius + 16.0, view.width() * 0.32);
    // The bounds leave 24 pixels under the control and 190 above it when the view has room for
    // both. With default settings in a 1280 x 720 view the joystick rests at (150, 575) and the
    // shot button at (1140, 595).
    const double bottom =
        clamp_low_first((stick ? 145.0 : 125.0) + vertical, radius + 24.0, view.height() - radius - 190.0);
    const double x = left ? side : view.width() - side;
    return {x, view.height() - bottom};
}

bool TouchLayout::movement_zone(QSizeF view, QPointF point) const {
    // In a 1280 x 720 view a touch must be below y 230.4, and left of x 576 or, mirrored, right of
    // x 704. The strip between starts no joystick on either setting.
    if (!(point.y() > std::max(170.0, view.height() * 0.32))) return false;
    return right_handed_stick ? point.x() > view.width() * 0.55 : point.x() < view.width() * 0.45;
}

void TouchLayout::draw_controls(Canvas &canvas, QSizeF view, QPointF movement, std::optional<QPointF> origin,
                                bool pressed) const {
    const QPointF stick = origin.value_or(center(view, true));
    canvas.fill_circle(stick, stick_radius(), rgba(0.05, 0.12, 0.18, 0.65));
    canvas.stroke_ring(stick, stick_radius(), 64, QColor(0x76, 0x97, 0xa5), 2.0);
    // At full deflection and scale 1 the knob centre moves 70 pixels, so its 33 pixel radius
    // reaches 11 pixels past the 92 pixel ring.
    canvas.fill_circle(stick + movement * (KNOB_TRAVEL * stick_scale), knob_radius(), rgba(0.55, 0.83, 0.85, 0.75));

    const QPointF shot = center(view, false);
    const double radius = shot_radius();
    if (pressed) {
        canvas.fill_circle(shot, radius * 0.93, QColor(0x24, 0xc8, 0x78));
        canvas.stroke_ring(shot, radius, 64, QColor(0x9a, 0xff, 0xc3), 6.0);
        canvas.stroke_ring(shot, radius - 9.0, 64, QColor(0xe7, 0xff, 0xf0), 3.0);
    } else {
        canvas.fill_circle(shot, radius, rgba(0.06, 0.14, 0.2, 0.8));
        canvas.stroke_ring(shot, radius, 64, QColor(0xe8, 0xce, 0x83), 3.0);
    }
    // The offset and font size are fixed, so the label does not follow shot_scale.
    canvas.draw_text(shot + QPointF(-38.0, 7.0), QStringLiteral("PAS / ŞUT"), Canvas::font(18),
                     pressed ? QColor(0x05, 0x1f, 0x15) : QColor(0xf9, 0xe8, 0xb6));
}

}  // namespace kovrat
