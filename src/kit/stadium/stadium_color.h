#pragma once

#include <QColor>
#include <QStringView>
#include <QVector4D>

namespace kovrat {

// Colour arithmetic shared by the stadium builders, on sRGB fractions; alpha is kept.
class StadiumColor {
public:
    // A constant RRGGBB or RRGGBBAA text of the code.
    static QColor hex(QStringView text);
    // Red, green and blue multiplied by (1 - f).
    static QColor darkened(const QColor &color, double f);
    // Each of red, green and blue moved toward the target by the fraction t.
    static QColor blended(const QColor &from, const QColor &to, double t);
    // The colour's red, green and blue with `w` as the fourth component (instance custom values).
    static QVector4D with_w(const QColor &color, float w);
};

}  // namespace kovrat
