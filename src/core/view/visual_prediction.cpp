/*
 * Moves one disc ahead of the authority and turns the result into a position to draw.
 * configure_kickoff copies the rules and the other discs into members, step integrates one command
 * through walls, restrictions and contacts, and reconcile restarts from an authoritative state and
 * runs the same step over the pending commands. The replaying flag keeps those repeated steps from
 * queueing again. sample_render reads the two latest positions and the fading offset. Loading the
 * rules before reconciling lets the replay carry the contacts forward from the same simulation
 * state. The static functions at the end work on their arguments alone.
 */
#include "core/view/visual_prediction.h"

#include "core/sim/disc_physics.h"
#include "core/sim/event_rules.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "core/view/goal_cinematic.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

// These variants hold discs behind a line whether or not a kickoff is running, so apply_kickoff
// must not return early for them.
bool sniper_line(const QString &gameplay) {
    return gameplay == QLatin1String("sniper") || gameplay == QLatin1String("dodgeball");
}

}  // namespace

// Called again, it replaces the whole contact list, including whatever step has since
// extrapolated.
void VisualPrediction::configure_kickoff(const MatchSimulation &simulation, const QString &actor) {
    // During a goal or round pause and after the end the simulation holds every disc where it stands, so the
    // predicted disc must not run on with the stick either.
    const bool play_running = simulation.celebration <= 0.0 && !simulation.finished;
    actor_active = EventRules::active(simulation, actor) && !EventRules::preparing(simulation) && play_running;
    event_state = simulation.event_state;
    gameplay = simulation.gameplay;
    goal_width = simulation.goal_width;
    goal_ends = simulation.goal_end_widths();
    split_actor = actor;
    // step does not advance this tick, so the commands predicted or replayed until the next call
    // are computed with the same one.
    split_tick = simulation.tick;
    contact_field = simulation.field;

    QStringList others;
    for (const PlayerMap::Entry &entry : simulation.players) {
        if (entry.id != actor && EventRules::active(simulation, entry.id)) {
            others.append(entry.id);
        }
    }
    // apply_contacts pushes the disc out of one contact after another, so the order affects the
    // result. Sorting makes it independent of the order in which the simulation stores its
    // players.
    others = PlayerMap::sorted(others);
    contacts.clear();
    contact_velocities.clear();
    for (const QString &id : others) {
        // The ids were taken from this same map just above, so the lookup finds an entry and needs
        // no null test.
        const PlayerState *other = simulation.players.find(id);
        contacts.push_back(other->position);
        contact_velocities.push_back(other->velocity);
    }

    // For an unknown actor both restrictions become false and team keeps its earlier value. The
    // centre test may dereference the pointer because kickoff_restricted already implies that it
    // is not null.
    const PlayerState *player = simulation.players.find(actor);
    kickoff_restricted = player != nullptr && simulation.kickoff_active();
    kickoff_center_restricted = kickoff_restricted && simulation.kickoff_blocked(*player);
    if (player) {
        team = player->team;
    }
}

void VisualPrediction::step(Vec2 move, double yaw, double dt, Vec2 field, qint64 sequence, bool down) {
    // A command that arrives here is not queued either, so it will not be replayed once the disc
    // takes part again.
    if (!initialized || !actor_active) {
        velocity = Vec2();
        return;
    }
    // During a replay the old start point must survive, because reconcile derives the new one from
    // it.
    if (!replaying) {
        previous_position = position;
    }
    // This also runs in a replay, so the obstacles advance by the same time as the disc. Both
    // vectors are filled together and share their index.
    for (size_t i = 0; i < contacts.size(); ++i) {
        contacts[i] = DiscPhysics::project_player_position(contacts[i] + contact_velocities[i] * dt, field,
                                                           goal_width, gameplay, goal_ends);
    }
    // The replaying test matters beyond duplicates: reconcile is iterating over this vector while
    // it calls step, and a push_back would invalidate its iterators.
    if (sequence >= 0 && !replaying) {
        unacknowledged.push_back(PendingInput{sequence, move, yaw, dt, field, down});
        if (static_cast<qsizetype>(unacknowledged.size()) > MAX_PENDING) {
            unacknowledged.erase(unacknowledged.begin());
        }
    }

    const Vec2 forward = GameConfig::aim(yaw);
    // With forward (1, 0), right is (0, 1), and a stick of (0, -1) drives straight ahead because y
    // is negated. The length limit stops a diagonal stick such as (1, -1), about 1.41 long, from
    // being faster than a straight one.
    const Vec2 right(-forward.y, forward.x);
    const Vec2 desired = (right * move.x + forward * -move.y).limit_length(1.0) * GameConfig::PLAYER_SPEED;
    if (gameplay == QLatin1String("split")) {
        velocity = SplitRules::velocity(event_state, split_actor, split_tick, velocity, desired, dt, down);
    } else {
        velocity = GameConfig::mode_velocity(velocity, desired, dt, down, gameplay);
    }

    // The starting point is kept because the bumpers, walls and posts are given both ends of the
    // move.
    DiscBody body{position, velocity};
    const Vec2 previous = body.position;
    body.position += body.velocity * dt;
    GameConfig::event_bumpers(body, previous, field, GameConfig::PLAYER_RADIUS, GameConfig::DISC_BOUNCE, gameplay);
    DiscPhysics::player_walls(body, previous, field, goal_width, GameConfig::DISC_BOUNCE, gameplay, goal_ends);
    DiscPhysics::goal_posts(body, previous, field, goal_width, GameConfig::PLAYER_RADIUS, GameConfig::DISC_BOUNCE,
                            gameplay, goal_ends);
    close_arena_goal(body);
    // The result goes back into the members before the next two calls, since each of them builds
    // its own body from position and velocity.
    position = body.position;
    velocity = body.velocity;

    apply_kickoff();
    apply_contacts();
}

// Exactly one branch applies. The first two ignore kickoff_restricted, while the last does nothing
// without it.
void VisualPrediction::_restrict(DiscBody &body) const {
    if (sniper_line(gameplay)) {
        GameConfig::sniper_barrier(body, team);
    } else if (gameplay == QLatin1String("penalty")) {
        EventRules::constrain(body, team, gameplay, event_state, contact_field, goal_width);
    } else {
        _kickoff_barrier(body);
    }
}

void VisualPrediction::_kickoff_barrier(DiscBody &body) const {
    if (!kickoff_restricted) {
        return;
    }
    if (kickoff_center_restricted) {
        GameConfig::kickoff_barrier(body, team);
    } else {
        GameConfig::kickoff_half_barrier(body, team);
    }
}

void VisualPrediction::apply_kickoff() {
    if (!kickoff_restricted && !sniper_line(gameplay) && gameplay != QLatin1String("penalty")) {
        return;
    }
    DiscBody body{position, velocity};
    _restrict(body);
    // The restriction may have moved the disc after step closed the goals, so the arena check is
    // repeated on the new position.
    close_arena_goal(body);
    position = body.position;
    velocity = body.velocity;
}

// Repeats separation, walls and restrictions, because each can undo another: a wall may push the
// disc back into a contact it has just left.
void VisualPrediction::apply_contacts() {
    if (contacts.empty()) {
        return;
    }
    DiscBody body{position, velocity};
    const double diameter = 2.0 * GameConfig::PLAYER_RADIUS;
    // Slightly more than touching distance, so a disc just pushed out to the diameter still counts
    // as in contact despite rounding and loses its approach speed.
    const float reach = static_cast<float>(diameter + GameConfig::CONTACT_EPSILON);
    for (qint64 pass = 0; pass < GameConfig::CONTACT_ITERATIONS; ++pass) {
        const Vec2 start = body.position;
        double penetration = 0.0;
        for (const Vec2 &centre : contacts) {
            // The obstacle is handed over as a copy, so the stored contact stays in place and the
            // local disc does the yielding.
            Vec2 fixed = centre;
            penetration = std::max(penetration, DiscPhysics::separate(body.position, fixed, diameter, 1.0, 0.0));
            const Vec2 offset = body.position - centre;
            if (offset.length() <= reach) {
                const Vec2 normal = offset.normalized();
                const float toward = body.velocity.dot(normal);
                // Only the approaching part is removed. With normal (1, 0) and velocity (-3, 2),
                // toward is -3 and the velocity becomes (0, 2), so the disc slides along the
                // contact. A disc already moving away is left alone.
                if (toward < 0.0f) {
                    body.velocity -= normal * toward;
                }
            }
        }
        // The bounce here is zero, unlike in step, so settling a contact against a bumper adds no
        // rebound.
        GameConfig::event_bumpers(body, body.position, contact_field, GameConfig::PLAYER_RADIUS, 0.0, gameplay);
        DiscPhysics::player_walls(body, start, contact_field, goal_width, GameConfig::DISC_BOUNCE, gameplay,
                                  goal_ends);
        if (sniper_line(gameplay)) {
            GameConfig::sniper_barrier(body, team);
        }
        EventRules::constrain(body, team, gameplay, event_state, contact_field, goal_width);
        _kickoff_barrier(body);
        // The deepest overlap was taken before the walls and barriers of this pass acted. A pass
        // that finds none beyond the tolerance ends the loop early; otherwise the iteration limit
        // does.
        if (penetration <= GameConfig::CONTACT_EPSILON) {
            break;
        }
    }
    close_arena_goal(body);
    position = body.position;
    velocity = body.velocity;
}

void VisualPrediction::close_arena_goal(DiscBody &body) const {
    if (gameplay != QLatin1String("arena")) {
        return;
    }
    // With slots [a, b] and out [b], slot 0 returns and its goal stays open, while slot 1 is
    // closed because b is out, and slot 2 because nobody holds it.
    const QVariantList slot_ids = event_state.value(QStringLiteral("slots")).toList();
    const qint64 slot = EventRules::arena_slot(body.position);
    if (slot < slot_ids.size()) {
        const QVariantList out = event_state.value(QStringLiteral("out")).toList();
        if (!out.contains(slot_ids[slot])) {
            return;
        }
    }
    DiscPhysics::walls(body, contact_field, GameConfig::PLAYER_RADIUS, GameConfig::DISC_BOUNCE, false);
}

void VisualPrediction::reconcile(Vec2 authoritative_position, Vec2 authoritative_velocity, qint64 sequence) {
    // An equal sequence is accepted, so a newer state that acknowledges no further command still
    // corrects the disc.
    if (sequence < last_sequence || !authoritative_position.is_finite() || !authoritative_velocity.is_finite()) {
        return;
    }
    last_sequence = sequence;
    const Vec2 old_position = position;
    const Vec2 old_previous = previous_position;
    const bool was_initialized = initialized;

    position = authoritative_position;
    velocity = authoritative_velocity;
    // Both flags must be set before the loop: step ignores an uninitialized disc and would queue
    // the commands anew without replaying.
    initialized = true;
    replaying = true;
    std::vector<PendingInput> kept;
    kept.reserve(unacknowledged.size());
    for (const PendingInput &input : unacknowledged) {
        // With 5, 6 and 7 pending and sequence 5 acknowledged, 5 is dropped while 6 and 7 are kept
        // and replayed in order.
        if (input.seq <= sequence) {
            continue;
        }
        kept.push_back(input);
        step(input.move, input.yaw, input.dt, input.field, input.seq, input.down);
    }
    unacknowledged = std::move(kept);
    replaying = false;
    // A disc that does not take part stands where the authority holds it; the restrictions of the play it
    // is not in (the next penalty round's role, for one) must not move it.
    if (actor_active) {
        // When no command was left to replay, step has not run these, and the adopted position
        // still has to respect them.
        apply_kickoff();
        apply_contacts();
    }

    const Vec2 correction = position - old_position;
    reconcile_count += 1;
    last_correction = correction;
    // Setting both interpolation ends to the new position also prevents a glide from the old place
    // after a jump.
    if (!was_initialized || static_cast<double>(correction.length()) > SNAP_DISTANCE) {
        previous_position = position;
        render_offset = Vec2();
        last_reconcile_reset = true;
    } else {
        // The drawn position does not move at the moment of the correction; the offset fades it out.
        previous_position = old_previous + correction;
        // If the position goes from 10 to 10.5, both ends shift by 0.5 and the offset becomes
        // -0.5, so their sum is unchanged. The limit stops successive corrections from piling up a
        // longer offset.
        render_offset = (render_offset - correction).limit_length(SNAP_DISTANCE);
        last_reconcile_reset = false;
    }
    render_ready = true;
}

Vec2 VisualPrediction::sample_render(double alpha, double dt) {
    if (!render_ready) {
        return position;
    }
    // Each call shrinks the offset, so it belongs once in a drawn frame. A frame of 0.05 s leaves
    // about half of it; the clamp keeps a negative time from enlarging it.
    render_offset *= MatchMath::exp(-RENDER_OFFSET_RATE * std::clamp(dt, 0.0, 0.25));
    return previous_position.lerp(position, std::clamp(alpha, 0.0, 1.0)) + render_offset;
}

PoseMap VisualPrediction::contact_safe_poses(const PoseMap &poses, Vec2 field, double goal_width,
                                             const QString &pinned_actor) {
    QStringList ids;
    ids.reserve(poses.size());
    for (const PoseMap::Entry &entry : poses) {
        ids.append(entry.first);
    }
    // A fixed order gives the same settled picture however the map happens to be ordered.
    ids = PlayerMap::sorted(ids);
    QList<Vec2> positions;
    positions.reserve(ids.size());
    for (const QString &id : ids) {
        positions.append(poses.value(id));
    }
    // indexOf also gives -1 for an actor without a pose, which then means the same as pinning
    // nobody.
    const qint64 pinned = pinned_actor.isEmpty() ? -1 : ids.indexOf(pinned_actor);
    const QList<Vec2> settled =
        DiscPhysics::settle_positions(positions, field, goal_width, {}, DiscPhysics::NO_BALL, -1, pinned);
    PoseMap result;
    result.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size() && i < settled.size(); ++i) {
        result.set(ids[i], settled[i]);
    }
    return result;
}

bool VisualPrediction::contact_near(const PoseMap &poses, const QString &actor, Vec2 predicted, double distance) {
    const Vec2 *own = poses.find(actor);
    if (!own) {
        return false;
    }
    for (const PoseMap::Entry &entry : poses) {
        if (entry.first == actor) {
            continue;
        }
        // Both places are tested because the buffered pose and the prediction can lie apart, and a
        // contact at either one matters.
        if (static_cast<double>(entry.second.distance_to(*own)) <= distance ||
            static_cast<double>(entry.second.distance_to(predicted)) <= distance) {
            return true;
        }
    }
    return false;
}

double VisualPrediction::contact_weight(double current, bool near, Vec2 predicted, Vec2 buffered, Vec2 velocity,
                                        double dt) {
    double rate = 2.0;
    if (near) {
        const double gap = std::max(static_cast<double>((predicted - buffered).length()), 0.001);
        // The blend covers the gap at rate times gap, so this moves the drawn disc at about 0.6 of
        // its own speed. Speed 5 and gap 1.5 give 2 per second. The floor on the gap avoids a
        // division by zero.
        rate = std::clamp(static_cast<double>(velocity.length()) * 0.6 / gap, 0.5, 16.0);
    }
    const double target = near ? 1.0 : 0.0;
    const double step = std::max(dt, 0.0) * rate;
    // Landing exactly on the target keeps the weight from swinging around 0 or 1.
    if (std::fabs(target - current) <= step) {
        return target;
    }
    return current + (target > current ? step : -step);
}

Vec2 VisualPrediction::contact_presentation(Vec2 prior, Vec2 predicted, Vec2 buffered, double weight, double dt) {
    const double elapsed = std::max(dt, 0.0);
    const Vec2 target = predicted.lerp(buffered, std::clamp(weight, 0.0, 1.0));
    // The exponential makes the easing independent of the frame rate: 0.05 s covers about 63
    // percent of the way. With no elapsed time the eased point is prior itself, so the minimum
    // step below moves nothing.
    const Vec2 eased = prior.lerp(target, 1.0 - MatchMath::exp(-20.0 * elapsed));
    return prior.move_toward(eased, std::max(0.04, GameConfig::PLAYER_SPEED * elapsed * 1.1));
}

PoseMap VisualPrediction::network_contact_poses(const PoseMap &buffered, const QString &actor, Vec2 predicted,
                                                Vec2 prior, double weight, double dt) {
    PoseMap result = buffered;
    if (Vec2 *pose = result.find(actor)) {
        *pose = contact_presentation(prior, predicted, *pose, weight, dt);
    }
    return result;
}

Vec2 VisualPrediction::shared_fps_shift(Vec2 shown_local, Vec2 buffered_local, Vec2 local_velocity,
                                        Vec2 opponent_velocity) {
    // Opponents moving almost like the local disc take the full shift, and those differing by 2.2
    // or more take none. A difference of 1.4 gives half.
    const double match =
        1.0 - GoalCinematic::smoothstep(0.6, 2.2, static_cast<double>((local_velocity - opponent_velocity).length()));
    const double history =
        static_cast<double>(GameConfig::RENDER_DELAY_TICKS + GameConfig::RENDER_CONTINUE_TICKS) * GameConfig::DT;
    // The shift may be as long as the way the local disc covers during the buffer's delay, with a
    // floor for slow discs.
    const double limit = std::max(1.25, static_cast<double>(local_velocity.length()) * history);
    return (shown_local - buffered_local).limit_length(limit) * match;
}

// Finds the first t where separation + t * shift has the length clearance, the smaller root of a
// quadratic. For separation (3, 0), shift (-2, 0) and clearance 2, a is 4, b is -6 and d is 16, so
// the result is 0.5 and the point stops at (2, 0).
double VisualPrediction::contact_safe_fraction(Vec2 separation, Vec2 shift, double clearance) {
    const double a = static_cast<double>(shift.length_squared());
    const double b = static_cast<double>(separation.dot(shift));
    // A negligible shift, or one that does not lead toward the obstacle, is allowed in full.
    if (a < 0.000001 || b >= 0.0) {
        return 1.0;
    }
    // A point already closer than the clearance gets 0 here, which makes the root 0, so it may not
    // move any nearer.
    const double spare = std::max(0.0, static_cast<double>(separation.length_squared()) - clearance * clearance);
    const double d = b * b - a * spare;
    // The line of the shift misses the clearance circle or just touches it.
    if (d <= 0.0) {
        return 1.0;
    }
    return std::clamp((-b - std::sqrt(d)) / a, 0.0, 1.0);
}

}  // namespace kovrat
