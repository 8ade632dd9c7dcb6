/*
 * Bounds a vector's length or its step toward a target in 32-bit floats, rounding the real
 * argument once beforehand, and tests or unpacks a vector held in a QVariant.
 */
#include "core/sim/vec2.h"

#include "core/sim/match_math.h"

#include <cmath>

namespace kovrat {

Vec2 Vec2::limit_length(double max_length) const {
    const float l = length();
    const float limit = static_cast<float>(max_length);
    if (l > 0.0f && limit < l) {
        return {x / l * limit, y / l * limit};
    }
    return *this;
}

Vec2 Vec2::move_toward(Vec2 target, double step) const {
    const Vec2 delta = target - *this;
    const float l = delta.length();
    const float s = static_cast<float>(step);
    // Tested before the division below, so a zero delta never divides by zero.
    if (l <= s || l < MatchMath::EPSILON) {
        return target;
    }
    return {x + delta.x / l * s, y + delta.y / l * s};
}

bool Vec2::is_vec2(const QVariant &value) { return value.metaType() == QMetaType::fromType<Vec2>(); }

std::optional<Vec2> Vec2::from_variant(const QVariant &value) {
    if (!is_vec2(value)) {
        return std::nullopt;
    }
    return value.value<Vec2>();
}

}  // namespace kovrat
