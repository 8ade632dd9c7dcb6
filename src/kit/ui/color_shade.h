#pragma once

#include <QColor>

namespace kovrat {

// The kit's colour arithmetic: darkening by f multiplies red, green and blue by (1 - f); lightening by f moves
// each toward 1 by the fraction f; alpha is unchanged.
class ColorShade {
public:
    static QColor darkened(const QColor &color, double f);
    static QColor lightened(const QColor &color, double f);
    // The colour with alpha replaced (0..1).
    static QColor with_alpha(const QColor &color, double alpha);
};

}  // namespace kovrat
