#pragma once

#include "core/sim/match_math.h"

#include <QMetaType>
#include <QVariant>

#include <cmath>
#include <optional>

namespace kovrat {

// A 2D vector of the match model (the small operations are inline: the settling loop runs them thousands of
// times a tick): two 32-bit floats, every operation done in 32-bit precision. A real that
// scales a vector (multiplication or division) is rounded to 32 bits first; where a vector is scaled by a
// product of reals, the callers multiply the reals in 64 bits and scale the vector once.
//
// In records (snapshots, input commands, room views) a vector travels as a QVariant holding a Vec2, a type
// of its own that the wire codecs encode and decode as a unit.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_value, float y_value) : x(x_value), y(y_value) {}

    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
    friend Vec2 operator*(Vec2 a, double scale) {
        const float s = static_cast<float>(scale);
        return {a.x * s, a.y * s};
    }
    friend Vec2 operator*(double scale, Vec2 a) { return a * scale; }
    friend Vec2 operator/(Vec2 a, double divisor) {
        const float d = static_cast<float>(divisor);
        return {a.x / d, a.y / d};
    }
    Vec2 &operator+=(Vec2 other) { return *this = *this + other; }
    Vec2 &operator-=(Vec2 other) { return *this = *this - other; }
    Vec2 &operator*=(double scale) { return *this = *this * scale; }
    friend constexpr bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
    friend constexpr bool operator!=(Vec2 a, Vec2 b) { return !(a == b); }

    float dot(Vec2 other) const { return x * other.x + y * other.y; }
    float length_squared() const { return x * x + y * y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float distance_to(Vec2 other) const { return (other - *this).length(); }
    // The unit vector; the unit vector of the zero vector is the zero vector.
    Vec2 normalized() const {
        const float l = length();
        if (l == 0.0f) {
            return {};
        }
        return {x / l, y / l};
    }
    // Scaled down to `max_length` only when longer.
    Vec2 limit_length(double max_length) const;
    // Toward `target` by at most `step`; the target itself when it lies within the step or within 0.00001.
    Vec2 move_toward(Vec2 target, double step) const;
    // The point `weight` of the way toward `target` (0: this vector, 1: the target).
    Vec2 lerp(Vec2 target, double weight) const { return *this + (target - *this) * weight; }
    Vec2 abs() const { return {std::fabs(x), std::fabs(y)}; }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
    // Component by component, as MatchMath::is_equal_approx.
    bool is_equal_approx(Vec2 other) const {
        return MatchMath::is_equal_approx(x, other.x) && MatchMath::is_equal_approx(y, other.y);
    }
    bool is_zero_approx() const { return MatchMath::is_zero_approx(x) && MatchMath::is_zero_approx(y); }

    QVariant to_variant() const { return QVariant::fromValue(*this); }
    // The vector held by a record value; nothing for any other type.
    static std::optional<Vec2> from_variant(const QVariant &value);
    static bool is_vec2(const QVariant &value);
};

}  // namespace kovrat

Q_DECLARE_METATYPE(kovrat::Vec2)
