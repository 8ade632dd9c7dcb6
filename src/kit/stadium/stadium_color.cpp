/*
 * Works on the red, green and blue fractions one by one; the results are new colours and the
 * arguments stay unchanged.
 */
#include "kit/stadium/stadium_color.h"

#include "core/catalog/color_hex.h"

namespace kovrat {

QColor StadiumColor::hex(QStringView text) { return ColorHex::color(text); }

QColor StadiumColor::darkened(const QColor &color, double f) {
    const double k = 1.0 - f;
    return QColor::fromRgbF(float(color.redF() * k), float(color.greenF() * k), float(color.blueF() * k),
                            color.alphaF());
}

QColor StadiumColor::blended(const QColor &from, const QColor &to, double t) {
    // With t = 0.26, a channel going from 0.5 to 1.0 becomes 0.63. The target's alpha is ignored.
    auto mix = [t](double a, double b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            from.alphaF());
}

QVector4D StadiumColor::with_w(const QColor &color, float w) {
    return QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()), w);
}

}  // namespace kovrat
