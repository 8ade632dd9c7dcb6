#pragma once

#include "core/sim/vec2.h"
#include "core/view/camera_mount.h"

#include <QString>
#include <QVariant>

namespace kovrat {

// Where the match cameras stand over a pitch, and the view settings as read back from the settings file
// (each validator gives the default for a value of the wrong type or out of the finite numbers). Never
// instantiated.
class ViewSettings {
public:
    ViewSettings() = delete;

    // Cameras.
    static CameraMount overview_camera_mount(Vec2 field);
    static CameraMount press_stand_camera_mount(Vec2 field);
    static double overview_platform_height(Vec2 field);
    static double default_overview_angle();

    // Settings validators.
    static double valid_overview_angle(const QVariant &value);
    static QString valid_camera_view(const QVariant &value);
    static double valid_render_scale(const QVariant &value);
    static double valid_follow_speed(const QVariant &value);
};

}  // namespace kovrat
