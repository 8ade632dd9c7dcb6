#pragma once

#include <QList>
#include <QMetaType>

namespace kovrat {

// A 2D point as a configuration document holds it: two 32-bit floats, written "Vector2(x, y)", and as a list
// "PackedVector2Array(x0, y0, ...)". The settings format knows no other vector type; readers that work with
// another one (the match model's Vec2) convert at their own edge.
struct ConfigPoint {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const ConfigPoint &, const ConfigPoint &) = default;
};

}  // namespace kovrat

Q_DECLARE_METATYPE(kovrat::ConfigPoint)
Q_DECLARE_METATYPE(QList<kovrat::ConfigPoint>)
