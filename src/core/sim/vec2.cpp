#include "core/sim/vec2.h"

#include "core/sim/match_math.h"

#include <cmath>

namespace kovrat {

float Vec2::length() const { return std::sqrt(x * x + y * y); }

Vec2 Vec2::normalized() const {
    const float l = length();
    if (l == 0.0f) {
        return {};
    }
    return {x / l, y / l};
}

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
    if (l <= s || l < MatchMath::EPSILON) {
        return target;
    }
    return {x + delta.x / l * s, y + delta.y / l * s};
}

Vec2 Vec2::abs() const { return {std::fabs(x), std::fabs(y)}; }

bool Vec2::is_finite() const { return std::isfinite(x) && std::isfinite(y); }

bool Vec2::is_equal_approx(Vec2 other) const {
    return MatchMath::is_equal_approx(x, other.x) && MatchMath::is_equal_approx(y, other.y);
}

bool Vec2::is_zero_approx() const { return MatchMath::is_zero_approx(x) && MatchMath::is_zero_approx(y); }

bool Vec2::is_vec2(const QVariant &value) { return value.metaType() == QMetaType::fromType<Vec2>(); }

std::optional<Vec2> Vec2::from_variant(const QVariant &value) {
    if (!is_vec2(value)) {
        return std::nullopt;
    }
    return value.value<Vec2>();
}

}  // namespace kovrat
