// The stadium's cameras: the player camera riding on the followed disc, the overview camera above the +z side
// and the small rear view that shows the ball behind the player.
#include "match/stadium/stadium.h"

#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/viewport3d.h"
#include "core/view/view_settings.h"

#include <cmath>

namespace kovrat {

// Turns the stadium's view state into camera transforms. With no followed player who is in the
// simulation and active, or when the overview is on, the camera sits at the overview mount and
// looks at the origin; otherwise it is set behind and above the drawn disc, turned by the yaw. The
// rear camera is aimed afterwards from that same spot at the ball mesh, so discs and ball must
// already be placed for the frame. Its viewport is built on first use and then only switched on
// and off.
QVector3D Stadium::overview_mount() const {
    const Vec2 field = _sim ? _sim->field : GameConfig::FIELD;
    const CameraMount standard = ViewSettings::overview_camera_mount(field);
    // Written as a negated test so that NaN, like a negative angle, falls back to the standard
    // mount.
    if (!(_overview_angle >= 0.0)) {
        return QVector3D(float(standard.x), float(standard.height), float(standard.distance));
    }
    const double r = std::hypot(standard.height, standard.distance);
    // The custom angle swings the mount along an arc of unchanged radius: height 3 and distance 4
    // give r = 5, so 30 degrees puts the camera 2.5 up and about 4.33 out.
    const double a = ViewSettings::valid_overview_angle(_overview_angle) * M_PI / 180.0;
    return QVector3D(float(standard.x), float(r * std::sin(a)), float(r * std::cos(a)));
}

void Stadium::_place_cameras() {
    _camera->fov = CAMERA_FOV;
    const bool follows_player = _sim->players.contains(_followed) && EventRules::active(*_sim, _followed);
    if (_overview || !follows_player) {
        _camera->look_at_from_position(overview_mount(), QVector3D(0, 0, 0));
    } else {
        const QVector3D p = _smooth_positions.value(_followed);
        const Vec2 f = GameConfig::aim(_yaw);
        // Clears the orientation left by look_at_from_position() on an earlier overview frame
        // before position and rotation are set.
        _camera->set_transform(Transform3D());
        _camera->set_position(p + QVector3D(float(-f.x * GameConfig::FPS_CAMERA_BACK), float(GameConfig::FPS_CAMERA_HEIGHT),
                                           float(-f.y * GameConfig::FPS_CAMERA_BACK)));
        _camera->set_rotation(QVector3D(float(-FPS_CAMERA_PITCH), float(_yaw), 0));
    }
    if (_rear_visible && _rear_camera) {
        _rear_camera->look_at_from_position(_camera->global_position(), _ball_mesh->global_position());
    }
}

void Stadium::set_rear_visible(bool enabled) {
    _rear_visible = enabled;
    // Created once; hiding the view later keeps both nodes and just stops the viewport's updates.
    if (enabled && !_rear_viewport) {
        _rear_viewport = add_new<Viewport3D>(
            QStringLiteral("RearViewport"),
            QSize(int(GameConfig::REAR_VIEW_SIZE[0]), int(GameConfig::REAR_VIEW_SIZE[1])), false);
        _rear_camera = _rear_viewport->add_new<Camera3D>(QStringLiteral("RearCamera"));
        _rear_camera->fov = REAR_FOV;
        _rear_camera->near_plane = 0.05f;
        _rear_camera->make_current();
    }
    if (_rear_viewport) {
        _rear_viewport->set_update_mode(enabled ? Viewport3D::Update::ALWAYS : Viewport3D::Update::DISABLED);
    }
}

}  // namespace kovrat
