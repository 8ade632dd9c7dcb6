/*
 * Turns the goals, kicks and disc movement of a match into short-lived particles and one contact
 * ring. Each step compares the simulation with the epoch, score and effect sequence remembered
 * from earlier steps, starts what is new through the burst, hit and trail methods, and then calls
 * advance, which ages everything and redraws the instanced mesh. That order puts a new effect on
 * screen in the frame that found it. The scene nodes are built on ready or on the first hit;
 * particles can be spawned before that and are simply not drawn.
 */
#include "match/fx/match_cosmetic_fx.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/sim/vec2.h"
#include "engine/scene/basis.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "kit/ui/ui_motion.h"
#include "match/stadium/stadium.h"

#include <QVector2D>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

constexpr double TWO_PI = 6.283185307179586;
const QColor BURST_HIGHLIGHT(0xff, 0xf4, 0xd6);
const QColor FADED(0x26, 0x3a, 0x47);
// The unscaled prism; a particle's shape multiplies it axis by axis. Lightning's (0.28, 0.28, 4.8)
// makes a sliver about 0.03 wide and 0.77 long.
const QVector3D PARTICLE_SIZE(0.11f, 0.09f, 0.16f);
constexpr float RING_SIZE = 1.9f;
constexpr float RING_HEIGHT = 0.07f;

// Linear per channel, alpha included: weight 0 gives `from`, 1 gives `to`. The weight is not
// clamped; the callers here stay between 0 and 0.65.
QColor mix(const QColor &from, const QColor &to, double weight) {
    const auto channel = [weight](double a, double b) { return a + (b - a) * weight; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())), float(channel(from.alphaF(), to.alphaF())));
}

// The direction change and shape of one particle of a burst, by template.
void burst_shape(const QString &kind, int i, double angle, QVector3D &direction, QVector3D &shape) {
    // Both outputs arrive with defaults, so a template without a branch keeps the flat ring
    // (upward part 0.2) and the unit shape.
    if (kind == QLatin1String("lightning")) {
        shape = QVector3D(0.28f, 0.28f, 4.8f);
    } else if (kind == QLatin1String("star")) {
        // The remainder cycles neighbours through three heights: 0.45, 0.75, 1.05. Supernova and
        // fireworks do the same with five and six.
        direction.setY(float(0.45 + (i % 3) * 0.3));
        shape = QVector3D(0.48f, 0.45f, 2.0f);
    } else if (kind == QLatin1String("supernova")) {
        direction.setY(float(0.18 + (i % 5) * 0.24));
        shape = QVector3D(0.36f, 0.34f, 2.8f);
    } else if (kind == QLatin1String("shatter") || kind == QLatin1String("blizzard")) {
        direction.setY(1.0f);
        shape = QVector3D(0.6f, 2.4f, 0.6f);
    } else if (kind == QLatin1String("fireworks")) {
        direction.setY(float(0.4 + (i % 6) * 0.32));
        shape = QVector3D(0.34f, 0.32f, 1.8f);
    } else if (kind == QLatin1String("lotusbloom")) {
        direction.setY(0.8f);
        shape = QVector3D(0.6f, 0.5f, 3.0f);
    } else if (kind == QLatin1String("vortex")) {
        direction = QVector3D(float(std::cos(angle)), 1.3f, float(std::sin(angle))) * 0.65f;
    }
}

// The particle's turn: its depth axis along a clearly non-vertical velocity, up as close to world up as it goes.
Basis particle_basis(const QVector3D &velocity) {
    const float speed_squared = velocity.lengthSquared();
    // Below a speed of about 0.14 the direction means little, so the particle stays unturned. Most
    // trail templates start this slow, at 0.06 upward.
    if (speed_squared <= 0.02f) {
        return Basis();
    }
    const float vertical = std::abs(velocity.y()) / std::sqrt(speed_squared);
    // Nearly parallel to the up vector, looking_at would have no stable sideways axis. An ember,
    // rising straight up, ends here.
    if (vertical >= 0.98f) {
        return Basis();
    }
    return Basis::looking_at(velocity, QVector3D(0, 1, 0), true);
}

}  // namespace

MatchCosmeticFX::MatchCosmeticFX(const RemoteMarket &market)
    : Node3D(QStringLiteral("MatchCosmeticFX")), _market(market) {
    // Room for the full pool up front: spawn stops at CAPACITY, so its push_back does not
    // reallocate.
    particles.reserve(CAPACITY);
}

MatchCosmeticFX::~MatchCosmeticFX() = default;

void MatchCosmeticFX::ready() { _build(); }

void MatchCosmeticFX::_build() {
    // The pool pointer doubles as the "already built" mark, which lets both ready and begin_hit
    // call this.
    if (pool) {
        return;
    }
    auto particle = ShaderMaterial::create(QStringLiteral("cosmetic-particle"));
    _instances = InstancedMesh::create(PrimitiveMeshes::prism(PARTICLE_SIZE), CAPACITY, true);
    _instances->set_visible_count(0);
    pool = add_new<InstancedMeshNode>(QStringLiteral("CosmeticParticlePool"), _instances, particle);
    pool->set_casts_shadow(false);

    hit_material = ShaderMaterial::create(QStringLiteral("shot-contact"));
    hit_material->set_blend(Material::Blend::ALPHA);
    hit_material->set_cull(Material::Cull::NONE);
    hit_material->set_parameter(QStringLiteral("heading"), QVector2D(1, 0));
    hit_material->set_parameter(QStringLiteral("reduced_motion"), UiMotion::reduced);
    hit_material->set_parameter(QStringLiteral("progress"), 0.0f);
    hit_wave = add_new<MeshNode>(QStringLiteral("ShotContactRing"),
                                 PrimitiveMeshes::plane(QVector2D(RING_SIZE, RING_SIZE)), hit_material);
    hit_wave->set_casts_shadow(false);
    hit_wave->hide();
}

QString MatchCosmeticFX::style_template(const QString &kind, const QString &id) const {
    return _market.template_of(kind, id);
}

// A style without a recipe keeps its natural size, 1.0.
double MatchCosmeticFX::style_scale(const QString &kind, const QString &id) const {
    const MarketProduct *product = _market.recipe(kind, id);
    return product ? product->scale : 1.0;
}

void MatchCosmeticFX::spawn(const QVector3D &at, const QVector3D &velocity, const QColor &color, double lifetime,
                            const QVector3D &shape) {
    // A full pool refuses the newcomer instead of replacing an old particle, so a burst can be cut
    // short partway.
    if (particles.size() >= size_t(CAPACITY)) {
        return;
    }
    particles.push_back(Particle{at, velocity, color, lifetime, lifetime, shape});
}

void MatchCosmeticFX::burst(const QVector3D &at, const QString &style, int count, bool goal) {
    if (style == QLatin1String("none") || count <= 0) {
        return;
    }
    const QString kind = goal ? QStringLiteral("goal") : QStringLiteral("impact");
    const QColor color = CosmeticCatalog(_market).fx_color(style, kind);
    const float scale = float(style_scale(kind, style));
    const QString shape_template = style_template(kind, style);
    for (int i = 0; i < count; ++i) {
        // Even spacing around the circle: 10 degrees apart for the 36 particles of a goal, 30 for
        // the 12 of a kick.
        const double angle = i * TWO_PI / count;
        QVector3D direction(float(std::cos(angle)), 0.2f, float(std::sin(angle)));
        QVector3D shape(1, 1, 1);
        burst_shape(shape_template, i, angle, direction, shape);
        // Because 7 and 11 share no factor, eleven neighbours get eleven different factors from
        // 0.6 to 1.45. A goal's particles thus start between 2.28 and 5.51 times their direction's
        // length, without random numbers.
        const double speed = (goal ? 3.8 : 2.8) * (0.6 + ((7 * i) % 11) * 0.085);
        const QColor tint = i % 4 == 0 ? mix(color, BURST_HIGHLIGHT, 0.55) : color;
        const double lifetime = goal ? 0.75 + (i % 5) * 0.14 : 0.35;
        spawn(at, direction * float(speed), tint, lifetime, shape * scale);
    }
}

void MatchCosmeticFX::begin_hit(Vec2 ball_at, Vec2 disc_at, const QString &actor) {
    // A caller may start a hit before ready has run; the ring and its material must exist for the
    // lines below.
    _build();
    const Vec2 heading = (ball_at - disc_at).normalized();
    // Steps back from the ball's centre toward the disc by one radius, which is the point on the
    // ball's edge where they touch.
    const Vec2 contact = ball_at - heading * GameConfig::BALL_RADIUS;
    hit_wave->set_position(QVector3D(contact.x, RING_HEIGHT, contact.y));
    // With ball and disc on the same spot there is no direction, so the shader gets the x axis
    // instead of a zero vector.
    const QVector2D shown = heading.is_zero_approx() ? QVector2D(1, 0) : QVector2D(heading.x, heading.y);
    hit_material->set_parameter(QStringLiteral("heading"), shown);
    hit_material->set_parameter(QStringLiteral("reduced_motion"), UiMotion::reduced);
    hit_time = HIT_SECONDS;
    hit_actor = actor;
}

// Squared for a fast start and a soft end: 1 at the kick, 0.25 halfway through, 0 when the time is
// up.
double MatchCosmeticFX::hit_weight() const {
    const double weight = std::clamp(hit_time / HIT_SECONDS, 0.0, 1.0);
    return weight * weight;
}

double MatchCosmeticFX::_squash_strength() const { return hit_weight() * (UiMotion::reduced ? 0.35 : 1.0); }

QVector3D MatchCosmeticFX::ball_squash() const {
    const double hit = _squash_strength();
    // One full sine wave over the hit, shrinking with it. The ball's height starts at 0.78, is
    // 0.945 halfway and ends at exactly 1, because the weight is 0 by then.
    const double release = std::sin((1.0 - hit_time / HIT_SECONDS) * TWO_PI) * hit;
    return QVector3D(float(1 + 0.1 * hit), float(1 - 0.22 * hit + 0.12 * release), float(1 + 0.1 * hit));
}

QVector3D MatchCosmeticFX::disc_squash() const {
    const double hit = _squash_strength();
    const double release = std::sin((1.0 - hit_time / HIT_SECONDS) * TWO_PI) * hit;
    return QVector3D(float(1 + 0.055 * hit), float(1 - 0.2 * hit + 0.08 * release), float(1 + 0.055 * hit));
}

// The view borrows the stadium's discs and captures the stadium by reference, so it must not be
// kept beyond this call.
void MatchCosmeticFX::step(double dt, const Stadium &stadium) {
    View view;
    view.sim = stadium.sim();
    view.discs = &stadium.discs();
    view.style = [&stadium](const QString &actor, const QString &kind) { return stadium.actor_style(actor, kind); };
    view.presented_tick = stadium.hit_presentation_tick();
    step(dt, view);
}

void MatchCosmeticFX::step(double dt, const View &view) {
    if (!view.sim) {
        advance(dt);
        return;
    }
    const MatchSimulation &sim = *view.sim;
    // A new epoch or a sequence that ran backwards means the remembered position belongs to
    // another run of the match.
    if (sim.epoch != epoch || sequence > sim.effect_sequence) {
        _reset(sim);
    }
    _goal_burst(sim, view);
    _kicks(sim, view);
    _trails(dt, sim, view);
    advance(dt);
}

// Adopts the current score and sequence as already seen, so joining at 2:1 does not replay old
// goals or kicks.
void MatchCosmeticFX::_reset(const MatchSimulation &sim) {
    epoch = sim.epoch;
    sequence = sim.effect_sequence;
    last_score = sim.score;
    particles.clear();
    hit_time = 0.0;
}

void MatchCosmeticFX::_goal_burst(const MatchSimulation &sim, const View &view) {
    if (sim.score == last_score) {
        return;
    }
    // Stored before the checks below, so a score change that earns no burst is not looked at again
    // next frame.
    last_score = sim.score;
    if (sim.finish_reason != QLatin1String("normal") || !sim.goal_show) {
        return;
    }
    const GoalShow &show = *sim.goal_show;
    const QString style = view.style ? view.style(show.lead, QStringLiteral("goal")) : QStringLiteral("none");
    burst(QVector3D(show.position.x, 0.3f, show.position.y), style, GOAL_BURST, true);
}

void MatchCosmeticFX::_kicks(const MatchSimulation &sim, const View &view) {
    for (const EffectEvent &event : sim.effects) {
        // Relies on the effects being listed in rising sequence order; a lower number after a
        // higher one would be skipped.
        if (event.sequence <= sequence) {
            continue;
        }
        if (event.kind == EffectKind::KICK && event.with_actor) {
            // Leaving before `sequence` moves keeps this kick, and the events behind it, for a
            // later frame. At presented tick 100, a kick of tick 101 waits, one of 92 still shows,
            // and one of 91 is passed over silently.
            if (double(event.tick) > view.presented_tick) {
                return;  // the screen has not reached this kick yet
            }
            if (view.presented_tick - double(event.tick) <= double(LATE_KICK_TICKS)) {
                begin_hit(event.at, event.origin, event.actor);
                const QString style =
                    view.style ? view.style(event.actor, QStringLiteral("impact")) : QStringLiteral("none");
                burst(QVector3D(event.at.x, 0.24f, event.at.y), style, KICK_BURST);
            }
        }
        sequence = event.sequence;
    }
}

void MatchCosmeticFX::_trails(double dt, const MatchSimulation &sim, const View &view) {
    sample_time += dt;
    if (sample_time < TRAIL_PERIOD) {
        return;
    }
    // Keeps the remainder but takes one sample however long the frame was: 0.25 s leaves 0.07 s on
    // the clock, not three samples.
    sample_time = std::fmod(sample_time, TRAIL_PERIOD);
    // Checked after the clock has moved, so sampling keeps its rhythm through a celebration.
    if (sim.celebration > 0.0 || sim.finished || !view.discs || !view.style) {
        return;
    }
    for (auto it = view.discs->cbegin(); it != view.discs->cend(); ++it) {
        const PlayerState *player = sim.players.find(it.key());
        if (!player || !it.value() || player->velocity.length() < TRAIL_MIN_SPEED) {
            continue;
        }
        const QString style = view.style(it.key(), QStringLiteral("trail"));
        if (style == QLatin1String("none")) {
            continue;
        }
        _trail_sample(it.value()->position() - QVector3D(0, 0.02f, 0), style, sim.tick);
    }
}

void MatchCosmeticFX::_trail_sample(const QVector3D &at, const QString &style, qint64 tick) {
    const QString kind = QStringLiteral("trail");
    const QColor color = CosmeticCatalog(_market).fx_color(style, kind);
    const float scale = float(style_scale(kind, style));
    const QString shape_template = style_template(kind, style);
    QVector3D shape(0.8f, 0.7f, 0.8f);
    QVector3D velocity(0, 0.06f, 0);
    constexpr double LIFETIME = 0.55;
    if (shape_template == QLatin1String("ember")) {
        velocity.setY(0.8f);
        shape.setY(2.0f);
    } else if (shape_template == QLatin1String("frost")) {
        shape = QVector3D(0.5f, 2.3f, 0.5f);
    } else if (shape_template == QLatin1String("petals")) {
        shape = QVector3D(1.8f, 0.4f, 0.8f);
        // The sway follows the simulation tick, one full swing in about 63 ticks, so petals
        // sampled on the same tick drift the same way.
        velocity.setX(float(std::sin(double(tick) * 0.1) * 0.5));
    } else if (shape_template == QLatin1String("ion")) {
        // Two parallel streaks, 0.3 to either side along z, which take two places in the pool per
        // sample.
        spawn(at + QVector3D(0, 0, 0.3f), velocity, color, LIFETIME, shape * scale);
        spawn(at - QVector3D(0, 0, 0.3f), velocity, color, LIFETIME, shape * scale);
        return;
    }
    spawn(at, velocity, color, LIFETIME, shape * scale);
}

void MatchCosmeticFX::advance(double dt) {
    hit_time = std::max(0.0, hit_time - dt);
    // Null until _build has run. The material is created before the ring, so this one check covers
    // both.
    if (hit_wave) {
        hit_wave->set_visible(hit_time > 0.0);
        hit_material->set_parameter(QStringLiteral("progress"), float(1.0 - hit_time / HIT_SECONDS));
    }
    // Exponential damping does not depend on the frame rate: two half steps slow a particle as
    // much as one whole step.
    const float damping = float(std::exp(-2.5 * dt));
    // Runs backwards because erase shifts the later elements, which have already been visited;
    // spawn order survives.
    for (size_t i = particles.size(); i-- > 0;) {
        Particle &particle = particles[i];
        particle.life -= dt;
        if (particle.life <= 0.0) {
            particles.erase(particles.begin() + std::ptrdiff_t(i));
            continue;
        }
        particle.at += particle.velocity * float(dt);
        particle.velocity *= damping;
    }
    _draw();
}

void MatchCosmeticFX::_draw() {
    if (!pool || !_instances) {
        return;
    }
    // Instances are refilled from index 0 each frame, so a removed particle leaves no gap.
    const int count = int(particles.size());
    _instances->set_visible_count(count);
    for (int i = 0; i < count; ++i) {
        const Particle &particle = particles[size_t(i)];
        const double weight = particle.max > 0.0 ? particle.life / particle.max : 0.0;
        // The square root holds the size up for longer: with a quarter of its life left a particle
        // is still half size. Scaling in local axes keeps the long side along the flight.
        const Basis basis = particle_basis(particle.velocity).scaled_local(particle.shape * float(std::sqrt(weight)));
        _instances->set_instance_transform(i, Transform3D(basis, particle.at));
        _instances->set_instance_color(i, mix(particle.color, FADED, (1.0 - weight) * 0.65));
    }
}

}  // namespace kovrat
