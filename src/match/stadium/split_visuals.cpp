/*
 * Mirrors the simulation's split state into scene nodes once per `present` call. The two bubbles
 * and the shot flash are built once and then shown or hidden, while disc rings are created when an
 * actor first needs one and freed when it no longer does. Ring nodes share one unit mesh but own
 * their materials, so recolouring one leaves the others alone. Disc nodes should be moved to their
 * places for the frame before `present` runs, since rings copy their positions.
 */
#include "match/stadium/split_visuals.h"

#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_pickup.h"
#include "core/sim/split_rules.h"
#include "engine/scene/billboard_image.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/scene/texture.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

// Width on a ring of radius 1; scaling the node scales it too, so a ring of radius 0.54 has a band
// about 0.035 wide.
constexpr float RING_WIDTH = 0.065f;
constexpr qint64 FLASH_TICKS = 10;

QColor with_alpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Null when the node carries another kind of material. Callers use the result unchecked, so pass
// only nodes made by `_ring`.
StandardMaterial *standard(MeshNode *node) {
    return dynamic_cast<StandardMaterial *>(node->material_override().get());
}

}  // namespace

const std::array<QColor, 6> SplitVisuals::COLORS{QColor(Qt::white),         QColor(0x3d, 0xe2, 0xe9),
                                                  QColor(0xff, 0xca, 0x70),   QColor(0xb8, 0x83, 0xff),
                                                  QColor(0xff, 0x75, 0xc1),   QColor(0xad, 0xde, 0xfd)};
const std::array<const char *, 6> SplitVisuals::ICONS{"",
                                                      "assets/ui/split/speed.svg",
                                                      "assets/ui/split/shot.svg",
                                                      "assets/ui/split/shrink.svg",
                                                      "assets/ui/split/enlarge.svg",
                                                      "assets/ui/split/freeze.svg"};

SplitVisuals::SplitVisuals() : Node3D(QStringLiteral("SplitVisuals")) { _make_scene(); }

// A freeze hides a running speed or shot; shrink and enlarge give no ring.
qint64 SplitVisuals::ring_kind(bool frozen, qint64 active_ability) {
    if (frozen) {
        return SplitRules::FREEZE;
    }
    return active_ability == SplitRules::SPEED || active_ability == SplitRules::SHOT ? active_ability
                                                                                      : SplitRules::EMPTY;
}

// An overdue freeze counts as zero. `QString::number` writes a point whatever the locale, hence
// the replacement.
QString SplitVisuals::freeze_text(qint64 ticks_left) {
    const double seconds = std::max<qint64>(0, ticks_left) / double(GameConfig::TICK_RATE);
    return QString::number(seconds, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" sn");
}

std::shared_ptr<Texture> SplitVisuals::_icon(qint64 kind) {
    if (kind <= 0 || kind >= qint64(ICONS.size())) {
        return nullptr;
    }
    return Texture::load(QString::fromLatin1(ICONS[size_t(kind)]), QSize(128, 128));
}

void SplitVisuals::_make_scene() {
    // Has to exist before the first `_ring` call, which hands it to the new node.
    ring_mesh = PrimitiveMeshes::flat_ring(1.0f - RING_WIDTH / 2, 1.0f + RING_WIDTH / 2);
    for (int i = 0; i < 2; ++i) {
        auto *bubble = add_new<Node3D>(QStringLiteral("SplitPickup%1").arg(i));
        bubble->hide();
        auto glass_material = ShaderMaterial::create(QString::fromLatin1(GLASS));
        glass_material->set_blend(Material::Blend::ALPHA);
        auto *glass = bubble->add_new<MeshNode>(QStringLiteral("Glass"), PrimitiveMeshes::sphere(0.44f, 0.88f, 16, 8),
                                                glass_material);
        glass->set_casts_shadow(false);
        auto *symbol = bubble->add_new<BillboardImage>(QStringLiteral("Symbol"));
        symbol->pixel_size = 0.005f;
        symbol->set_position(QVector3D(0, 0.12f, 0));
        _ring(bubble, QStringLiteral("Floor"), 0.54f);
        bubbles[size_t(i)] = bubble;
    }
    shot_flash = _ring(this, QStringLiteral("StrongShot"), 0.48f);
    shot_flash->hide();
}

// The radius comes from the node's scale in x and z, with y left at 1. Children of the ring
// inherit that scale.
MeshNode *SplitVisuals::_ring(Node3D *parent, const QString &label, float radius) {
    auto paint = StandardMaterial::create(Qt::white);
    paint->unshaded = true;
    paint->set_blend(Material::Blend::ALPHA);
    auto *node = parent->add_new<MeshNode>(label, ring_mesh, paint);
    node->set_scale(QVector3D(radius, 1, radius));
    node->set_casts_shadow(false);
    return node;
}

// Returns the actor's existing ring or builds one with all its children, which `_present_rings`
// later looks up by name.
MeshNode *SplitVisuals::_indicator(const QString &actor) {
    if (MeshNode *ring = indicators.value(actor)) {
        return ring;
    }
    const float radius = float(GameConfig::PLAYER_RADIUS * 1.35);
    MeshNode *ring = _ring(this, QStringLiteral("SplitDiskRing"), radius);
    // The children are placed in the ring's space, which is scaled by the radius.
    auto *time = ring->add_new<TextLabel3D>(QStringLiteral("Time"));
    time->billboard = true;
    // Dividing by the radius cancels the ring's scale, so the text keeps its size if the radius
    // changes. Heights need no such correction because y is unscaled.
    time->pixel_size = 0.007f / radius;
    time->set_font_size(26);
    time->set_modulate(COLORS[SplitRules::FREEZE]);
    time->set_position(QVector3D(0, 0.86f, 0));
    auto *flake = ring->add_new<BillboardImage>(QStringLiteral("Snowflake"), _icon(SplitRules::FREEZE));
    flake->pixel_size = 0.0034f / radius;
    flake->set_position(QVector3D(0, 0.43f, 0));
    auto trail_material = ShaderMaterial::create(QString::fromLatin1(TRAIL));
    trail_material->set_blend(Material::Blend::ADDITIVE);
    auto *trail = ring->add_new<MeshNode>(QStringLiteral("SpeedTrail"),
                                          PrimitiveMeshes::plane(QVector2D(0.56f / radius, 1.45f / radius)),
                                          trail_material);
    trail->set_casts_shadow(false);
    indicators.insert(actor, ring);
    return ring;
}

void SplitVisuals::present(const MatchSimulation &sim, const QHash<QString, MeshNode *> &discs, double dt) {
    age += dt;
    _present_bubbles(sim);
    _present_rings(sim, discs);
    _present_shot_flash(sim);
}

void SplitVisuals::_present_bubbles(const MatchSimulation &sim) {
    const QList<SplitPickup> pickups = SplitRules::pickups(sim.event_state);
    // Bubbles follow positions in the pickup list: one without an entry is hidden, and a third
    // pickup would not be drawn.
    for (int i = 0; i < 2; ++i) {
        Node3D *bubble = bubbles[size_t(i)];
        bubble->set_visible(pickups.size() > i);
        if (pickups.size() <= i) {
            continue;
        }
        const SplitPickup &pickup = pickups[i];
        // Adding the index shifts the phase, so the two bubbles do not rise and fall together.
        const double bob = reduce_motion ? 0.0 : 0.035 * std::sin(3.1 * age + i);
        const float height = float(ORB_HEIGHT + bob);
        bubble->set_position(QVector3D(pickup.position.x, height, pickup.position.y));
        auto *floor = static_cast<MeshNode *>(bubble->find(u"Floor"));
        // The floor ring is a child of the bobbing bubble, so subtracting the height pins it near
        // the ground: at 0.555 its local y is -0.533, which adds up to 0.022.
        floor->set_position(QVector3D(0, 0.022f - height, 0));
        // Remembering the kind on the node limits icon loading and recolouring to the frames where
        // it changes.
        if (bubble->meta(QStringLiteral("kind")) != QVariant(pickup.kind)) {
            bubble->set_meta(QStringLiteral("kind"), pickup.kind);
            const QColor colour = COLORS[size_t(std::clamp<qint64>(pickup.kind, 0, 5))];
            static_cast<BillboardImage *>(bubble->find(u"Symbol"))->texture = _icon(pickup.kind);
            auto *glass = static_cast<MeshNode *>(bubble->find(u"Glass"));
            static_cast<ShaderMaterial *>(glass->material_override().get())
                ->set_parameter(QStringLiteral("tint"), colour);
            standard(floor)->albedo_color = with_alpha(colour, 0.72);
        }
    }
}

void SplitVisuals::_present_rings(const MatchSimulation &sim, const QHash<QString, MeshNode *> &discs) {
    QHash<QString, MeshNode *> shown;
    for (auto it = discs.cbegin(); it != discs.cend(); ++it) {
        const QString &actor = it.key();
        const qint64 frozen_until = sim.event_state.frozen.value(actor, 0);
        const bool frozen = frozen_until > sim.tick;
        const EventState::KindTick *active = sim.event_state.active.find(actor);
        const qint64 running = active ? active->kind : 0;
        const qint64 kind = ring_kind(frozen, running);
        if (kind == SplitRules::EMPTY) {
            continue;
        }
        MeshNode *ring = _indicator(actor);
        shown.insert(actor, ring);
        // Taken from the disc's node rather than the simulation, so the ring sits under the disc
        // as it is drawn.
        const QVector3D at = it.value()->position();
        ring->set_position(QVector3D(at.x(), float(RING_HEIGHT), at.z()));
        standard(ring)->albedo_color = with_alpha(COLORS[size_t(kind)], 0.83);
        auto *time = static_cast<TextLabel3D *>(ring->find(u"Time"));
        time->set_visible(frozen);
        ring->find(u"Snowflake")->set_visible(frozen);
        if (frozen) {
            time->set_text(freeze_text(frozen_until - sim.tick));
        }
        Node3D *trail = ring->find(u"SpeedTrail");
        const PlayerState *player = sim.players.find(actor);
        const Vec2 velocity = player ? player->velocity : Vec2();
        // The limit is on the squared length, so the streak needs a speed above 2. This also means
        // no zero vector is normalized below.
        const bool streak = kind == SplitRules::SPEED && velocity.length_squared() > 4.0f && !reduce_motion;
        trail->set_visible(streak);
        if (streak) {
            const Vec2 d = velocity.normalized();
            // The angle turns the plane's z axis along the motion: for d = (1, 0) it is a quarter
            // turn. The offset -d is in ring space, so it puts the streak one ring radius behind
            // the centre.
            trail->set_rotation(QVector3D(0, std::atan2(d.x, d.y), 0));
            trail->set_position(QVector3D(-d.x, 0.012f, -d.y));
        }
    }
    // Frees rings whose effect has ended or whose disc is gone from `discs`. The node is freed
    // while the iterator still points at it, and `erase` then supplies the next entry.
    for (auto it = indicators.begin(); it != indicators.end();) {
        if (!shown.contains(it.key())) {
            free_child(it.value());
            it = indicators.erase(it);
        } else {
            ++it;
        }
    }
}

// Marks a shot only while its shooter still has strong-shot time left, so an ordinary shot shows
// nothing and the ring can vanish early. Over 10 ticks it widens from 0.216 to 0.6 and fades from
// 0.85 to 0; at tick 5 the scale is 0.408 and the alpha 0.425.
void SplitVisuals::_present_shot_flash(const MatchSimulation &sim) {
    const std::optional<LastShot> &shot = sim.last_shot;
    const bool recent = shot && sim.tick - shot->tick <= FLASH_TICKS &&
                        SplitRules::time_left(sim.event_state, shot->actor, sim.tick, SplitRules::SHOT) > 0;
    shot_flash->set_visible(recent);
    if (!recent) {
        return;
    }
    const double f = std::clamp(double(sim.tick - shot->tick) / FLASH_TICKS, 0.0, 1.0);
    shot_flash->set_position(QVector3D(shot->position.x, 0.038f, shot->position.y));
    const float scale = float(0.48 * (0.45 + (1.25 - 0.45) * f));
    shot_flash->set_scale(QVector3D(scale, 1, scale));
    standard(shot_flash)->albedo_color = with_alpha(COLORS[SplitRules::SHOT], 0.85 * (1.0 - f));
}

}  // namespace kovrat
