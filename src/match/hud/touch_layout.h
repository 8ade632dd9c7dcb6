#pragma once

#include <QPointF>
#include <QSizeF>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace kovrat {

class Canvas;

// Where the two on-screen touch controls of a match sit and how big they are: the movement joystick and the
// shot button. Five user settings, sanitised on load; resting centres for a view size; which points may start
// a joystick touch; and the drawing of both controls. Lengths are interface pixels, y down.
class TouchLayout {
public:
    static constexpr double MIN_SCALE = 0.7;
    static constexpr double MAX_SCALE = 1.3;
    static constexpr double MAX_HORIZONTAL = 90.0;
    static constexpr double MAX_VERTICAL = 80.0;
    static constexpr double STICK_RADIUS = 92.0;
    static constexpr double SHOT_RADIUS = 74.0;
    static constexpr double KNOB_RADIUS = 33.0;
    static constexpr double KNOB_TRAVEL = 70.0;

    // The stored keys, in their stored order (the settings file's "settings" section holds them).
    static constexpr const char *KEY_STICK_RIGHT = "stick_right";
    static constexpr const char *KEY_STICK_SCALE = "stick_scale";
    static constexpr const char *KEY_SHOT_SCALE = "shot_scale";
    static constexpr const char *KEY_HORIZONTAL = "touch_horizontal";
    static constexpr const char *KEY_VERTICAL = "touch_vertical";

    bool right_handed_stick = false;
    double stick_scale = 1.0;
    double shot_scale = 1.0;
    double horizontal = 0.0;
    double vertical = 0.0;

    // Replaces all five fields from a TouchLayoutValues dictionary; missing or unusable values give defaults.
    void load_values(const QVariantMap &values);
    // The five fields under their stored keys.
    QVariantMap values() const;
    // The stored keys in their order (QVariantMap sorts keys; writers that keep the order use this list).
    static QStringList value_keys();

    // A finite integer or real clamped to [minimum, maximum]; anything else (missing, text, boolean,
    // infinite, not a number) gives `fallback` unclamped. Also the settings screen's number sanitiser.
    static double number(const QVariant &value, double minimum, double maximum, double fallback);

    double stick_radius() const { return STICK_RADIUS * stick_scale; }
    double shot_radius() const { return SHOT_RADIUS * shot_scale; }
    double knob_radius() const { return KNOB_RADIUS * stick_scale; }

    // Resting centre of the joystick (`stick`) or of the shot button in a view of the given size.
    QPointF center(QSizeF view, bool stick) const;
    // Whether a touch at `point` may start the joystick.
    bool movement_zone(QSizeF view, QPointF point) const;

    // Both controls: `movement` is the stick deflection (length at most 1), `origin` the floating joystick
    // centre (the resting centre when none), `pressed` the shot button's highlight.
    void draw_controls(Canvas &canvas, QSizeF view, QPointF movement = QPointF(),
                       std::optional<QPointF> origin = std::nullopt, bool pressed = false) const;
};

}  // namespace kovrat
