/*
 * Derives camera placements from the pitch size and turns stored settings into usable values.
 * Numbers are clamped to their range, and input that is not a finite number falls back to a
 * default.
 */
#include "core/view/view_settings.h"

#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "core/sim/match_math.h"

#include <algorithm>

namespace kovrat {

CameraMount ViewSettings::overview_camera_mount(Vec2 field) {
    // Height and distance grow with the pitch but have a minimum: a 40 by 24 field gives 21.6 and
    // 9.6, a 30 by 18 field 19 and 8.
    return {0.0, std::max(19.0, field.x * 0.54), std::max(8.0, field.y * 0.4)};
}

CameraMount ViewSettings::press_stand_camera_mount(Vec2 field) {
    return {0.0, std::max(8.0, field.x * 0.28), field.y / 2.0 + std::max(6.0, field.x * 0.17)};
}

double ViewSettings::overview_platform_height(Vec2 field) {
    return std::max(3.5, press_stand_camera_mount(field).height - 4.46);
}

double ViewSettings::default_overview_angle() {
    const CameraMount mount = overview_camera_mount(GameConfig::FIELD);
    return MatchMath::atan2(mount.height, mount.distance) * 180.0 / MatchMath::PI;
}

double ViewSettings::valid_overview_angle(const QVariant &value) {
    const std::optional<double> number = Strict::finite(value);
    return number ? std::clamp(*number, 35.0, 80.0) : default_overview_angle();
}

QString ViewSettings::valid_camera_view(const QVariant &value) {
    // Other types and unknown texts end up as "fps". The comparison is case-sensitive, so "Field"
    // is not accepted.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("fps") || text == QLatin1String("field")) {
            return text;
        }
    }
    return QStringLiteral("fps");
}

double ViewSettings::valid_render_scale(const QVariant &value) {
    const std::optional<double> number = Strict::finite(value);
    // A stored 0.3 becomes 0.6, while an unreadable value gives full scale.
    return number ? std::clamp(*number, 0.6, 1.0) : 1.0;
}

double ViewSettings::valid_follow_speed(const QVariant &value) {
    const std::optional<double> number = Strict::finite(value);
    return number ? std::clamp(*number, 1.0, 10.0) : GameConfig::FOLLOW_SPEED;
}

}  // namespace kovrat
