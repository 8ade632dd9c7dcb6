/*
 * Computes shades channel by channel on 0..1 values and returns new colours. The fraction f is not
 * clamped, so callers keep it within 0..1.
 */
#include "kit/ui/color_shade.h"

#include <algorithm>

namespace kovrat {

QColor ColorShade::darkened(const QColor &color, double f) {
    const double keep = 1.0 - f;
    return QColor::fromRgbF(float(color.redF() * keep), float(color.greenF() * keep), float(color.blueF() * keep),
                            color.alphaF());
}

QColor ColorShade::lightened(const QColor &color, double f) {
    // Covers a share of the distance to white: 0.8 with f = 0.25 gives 0.85.
    const auto up = [f](double channel) { return float(channel + (1.0 - channel) * f); };
    return QColor::fromRgbF(up(color.redF()), up(color.greenF()), up(color.blueF()), color.alphaF());
}

QColor ColorShade::with_alpha(const QColor &color, double alpha) {
    QColor out = color;
    out.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return out;
}

}  // namespace kovrat
