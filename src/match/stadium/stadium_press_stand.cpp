// The stadium's silhouette above the stands: the roof trims in the arena style's accent and the press stand, a
// broadcast tower with six desks and a broadcast camera behind the +z touchline.
#include "match/stadium/stadium.h"

#include "core/catalog/color_hex.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/standard_material.h"
#include "kit/stadium/arena_presentation.h"
#include "kit/stadium/stadium_decor.h"
#include "core/view/view_settings.h"

#include <cmath>

namespace kovrat {

namespace {

// Builds static scenery from boxes and cylinders, placed by the field size and the camera mounts
// of ViewSettings. _build_arena_identity hands its boxes to the decor, while
// _build_observation_tower makes real nodes through _tower_box and _camera_lens, so parts can be
// named, turned and nested. The tower is laid out around the press stand's camera mount, which
// ties the model to the place that view looks from. Both need the stadium's members ready first:
// the decor for the trims, the simulation for the tower.
QColor hex(const char *text) { return ColorHex::color(QString::fromLatin1(text)); }

QColor blended(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

QColor lightened(const QColor &color, double f) { return blended(color, QColor(Qt::white), f); }

}  // namespace

void Stadium::_build_arena_identity(Vec2 field, const QColor &wall) {
    _arena_identity = add_new<Node3D>(QStringLiteral("ArenaIdentity"));
    const QColor trim = ArenaPresentation::accent(_market, _arena_theme);
    const QColor roof = blended(hex("223544"), wall, 0.2);
    const QColor strip = hex("bccfcb");
    // Unshaded trim boxes recorded by the decor, so the coloured-trim batching merges them by colour.
    auto trim_box = [&](const QVector3D &at, const QVector3D &size, const QColor &colour) {
        _decor->add_box(_arena_identity, at, size, colour);
    };
    // Each pass builds one long side and one short side; multiplying offsets by s mirrors them, so
    // a positive offset always points away from the pitch.
    for (const int s : {-1, 1}) {
        const float zs = s * (field.y / 2 + 5.7f);
        const float xs = s * (field.x / 2 + 5.7f);
        trim_box(QVector3D(0, 5.5f, zs + 0.32f * s), QVector3D(field.x + 8, 0.22f, 2.35f), roof);
        // The accent runs under the roof's inner edge. For a field 20 deep, zs is 15.7, the roof
        // spans about 14.85 to 17.2 and the accent sits at 14.92.
        trim_box(QVector3D(0, 5.38f, zs - 0.78f * s), QVector3D(field.x + 8, 0.07f, 0.12f), trim);
        for (int slot = 0; slot < 4; ++slot) {
            // Four evenly spaced slots centred on zero: a field 36 long gives -15, -5, 5 and 15.
            const float x = (float(slot) - 1.5f) * (field.x + 4) / 4;
            // The post reaches from 2.1 to 5.5, ending inside the roof slab so that no gap shows.
            trim_box(QVector3D(x, 3.8f, zs + 1.2f * s), QVector3D(0.16f, 3.4f, 0.16f), lightened(roof, 0.1));
            trim_box(QVector3D(x, 5.35f, zs - 0.12f * s), QVector3D(3.5f, 0.06f, 0.17f), strip);
        }
        trim_box(QVector3D(xs + 0.32f * s, 5.5f, 0), QVector3D(2.35f, 0.22f, field.y + 8), roof);
        trim_box(QVector3D(xs - 0.78f * s, 5.38f, 0), QVector3D(0.12f, 0.07f, field.y + 8), trim);
    }
}

MeshNode *Stadium::_tower_box(const QVector3D &at, const QVector3D &dimensions, const QColor &color) {
    MeshNode *node = box(at, dimensions, color, Finish::METAL);
    // Moves the box under the tower node, which must therefore exist already. That node is never
    // moved here, so positions can still be given in stadium coordinates.
    node->reparent(_observation_tower);
    return node;
}

MeshNode *Stadium::_camera_lens(Node3D *parent, float front, float rear, float depth, float z, const QColor &color) {
    auto *lens = parent->add_new<MeshNode>(QString(), PrimitiveMeshes::cylinder(front, rear, depth, 20, 1),
                                           material(color));
    // A cylinder stands along y; the quarter turn lays it along z with its upper end towards -z,
    // the way the camera faces.
    lens->set_rotation(QVector3D(float(-M_PI / 2), 0, 0));
    lens->set_position(QVector3D(0, 0, z));
    lens->set_casts_shadow(false);
    return lens;
}

void Stadium::_build_observation_tower() {
    _observation_tower = add_new<Node3D>(QStringLiteral("PressStand"));
    const CameraMount mount = ViewSettings::press_stand_camera_mount(_sim->field);
    const QVector3D L(float(mount.x), float(mount.height), float(mount.distance));
    const float D = float(ViewSettings::overview_platform_height(_sim->field));
    const float z0 = L.z();
    // Heights are absolute, but z counts from the camera mount: negative is nearer the pitch,
    // positive further behind.
    auto at = [&](float x, float y, float z) { return QVector3D(x, y, z0 + z); };
    for (const float x : {-3.8f, 3.8f}) {
        for (const float z : {-0.55f, 3.05f}) {
            _tower_box(at(x, D / 2, z), QVector3D(0.27f, D, 0.27f), hex("345568"));
        }
        const QVector3D low = at(x, 0.4f, 3.05f);
        const QVector3D high = at(x, D - 0.2f, -0.55f);
        // The box is as long in z as the diagonal from the rear post's foot to the front post's
        // top, and look_at then swings that axis onto it. With D = 6 the length is about 6.49.
        MeshNode *brace = _tower_box((low + high) / 2, QVector3D(0.18f, 0.18f, (high - low).length()), hex("56798c"));
        brace->look_at(high);
    }
    _tower_box(at(0, D, 1.3f), QVector3D(8.8f, 0.3f, 4.6f), hex("345568"))->set_name(QStringLiteral("TowerPlatform"));
    MeshNode *roof = _tower_box(at(0, D + 2.8f, 1.3f), QVector3D(9.2f, 0.18f, 4.9f), hex("345568"));
    // The tilt drops the edge facing the pitch by about 0.3, which is why the strip below sits at
    // D + 2.58 and not at the roof's own height.
    roof->set_rotation(QVector3D(float(-7.0 * M_PI / 180.0), 0, 0));
    _tower_box(at(0, D + 2.58f, -1.05f), QVector3D(9.15f, 0.07f, 0.12f), hex("d8bf84"));
    _tower_box(at(0, D + 1.25f, 3.4f), QVector3D(8.7f, 2.5f, 0.18f), hex("152c3e"));
    for (const float x : {-4.2f, 4.2f}) {
        _tower_box(at(x, D + 1.4f, 3.25f), QVector3D(0.18f, 2.7f, 0.18f), hex("36566b"));
    }
    _tower_box(at(0, D + 0.35f, -0.8f), QVector3D(8.6f, 0.55f, 0.16f), hex("597f91"));
    for (int i = 0; i < 6; ++i) {
        // Six places centred on zero, from -3.125 to 3.125. Desks 1.05 wide at steps of 1.25 leave
        // gaps of 0.2.
        const float x = (float(i) - 2.5f) * 1.25f;
        _tower_box(at(x, D + 0.8f, 0.2f), QVector3D(1.05f, 0.12f, 0.75f), hex("aabcb8"))
            ->set_name(QStringLiteral("PressDesk%1").arg(i));
        _tower_box(at(x, D + 1.07f, 0.05f), QVector3D(0.55f, 0.4f, 0.1f), hex("334c58"));
        // The screen's back face meets the monitor's front at z = 0.10, so it stands proud on the
        // reporter's side.
        _tower_box(at(x, D + 1.07f, 0.11f), QVector3D(0.46f, 0.3f, 0.02f), hex("7fc9d3"));
        _tower_box(at(x, D + 0.4f, 1.1f), QVector3D(0.65f, 0.1f, 0.65f), hex("284e6a"));
        auto *reporter = _observation_tower->add_new<MeshNode>(QStringLiteral("PressReporter%1").arg(i),
                                                              PrimitiveMeshes::cylinder(0.3f, 0.3f, 0.12f, 12, 1),
                                                              material(hex(i % 2 ? "c1c9d0" : "839fb4")));
        reporter->set_position(at(x, D + 0.92f, 1.1f));
        if (i == 0 || i == 5) {
            _tower_box(at(x, D + 1.15f, -0.25f), QVector3D(0.42f, 0.28f, 0.65f), hex("101e2b"));
            _tower_box(at(x, D + 0.68f, -0.1f), QVector3D(0.09f, 0.85f, 0.09f), hex("839da8"));
        }
    }
    // Spans from just above the roof to the camera: with D = 6 and a mount at 10 it runs from 8.9
    // to 10. The mount must be higher than D + 2.9 for the height to stay positive.
    _tower_box(at(0, (D + 2.9f + L.y()) / 2, 0.3f), QVector3D(0.16f, L.y() - D - 2.9f, 0.16f), hex("b7cbd0"));
    MeshNode *body = _tower_box(L + QVector3D(0, 0, 0.2f), QVector3D(0.68f, 0.44f, 0.84f), hex("243641"));
    body->set_name(QStringLiteral("PressCamera"));
    // Aims the body at the centre of the pitch. The lens parts are its children and turn with it;
    // the tally belongs to the tower and stays level.
    body->look_at(QVector3D(0, 0, 0));
    _tower_box(L + QVector3D(0, 0.28f, 0.21f), QVector3D(0.23f, 0.06f, 0.08f), hex("ee586b"))
        ->set_name(QStringLiteral("BroadcastTally"));
    _camera_lens(body, 0.32f, 0.21f, 0.3f, -0.53f, hex("526c7c"))->set_name(QStringLiteral("LensHood"));
    // Each part reaches slightly past the one before: the hood ends at -0.68, the glass at -0.705
    // and the highlight at -0.716, so none is buried in another.
    _camera_lens(body, 0.21f, 0.21f, 0.03f, -0.69f, hex("315b7d"))->set_name(QStringLiteral("LensGlass"));
    _camera_lens(body, 0.075f, 0.075f, 0.012f, -0.71f, hex("84cde1"))->translate(QVector3D(-0.06f, 0.065f, 0));
}

}  // namespace kovrat
