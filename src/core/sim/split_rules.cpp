/*
 * Runs the ability rules of the split variant around a simulation step, with their data kept in
 * the simulation's event state. before_step drops stale entries and turns presses into effects
 * through activate; after_step spawns bubbles and hands them to discs, whose held ability a later
 * press spends. An empty event state switches both off. Where the order of discs can decide an
 * outcome, they are visited by id in code point order, so insertion order does not matter.
 */
#include "core/sim/split_rules.h"

#include "core/base/seeded_random.h"
#include "core/base/strict.h"
#include "core/base/string_hash.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"

#include <algorithm>
#include <cmath>

// Sections:
//   1. table helpers: goal widths and per-actor ability entries written into the event state
//   2. state and queries: the initial state, clearing, goal widths, time left and freezes
//   3. before a step: ability activation, freeze and goal-change targets
//   4. after a step: pickup waves, spawn spots and the nearest collector
//   5. validation: checks a received event state entry by entry

namespace kovrat {

namespace {

constexpr qint64 GOAL_CHANGE_TICKS = 300;
constexpr int WAVE_ATTEMPTS = 8;
constexpr double SPAWN_CLEARANCE_SQUARED = 4.0;
// The R limits are fractions of field.y and the Q limits fractions of field.x, measured from the
// centre: a field.x of 20 puts bubbles 3.4 to 5.8 units from the middle line.
constexpr double SPAWN_R_MIN = 0.24;
constexpr double SPAWN_R_MAX = 0.39;
constexpr double SPAWN_Q_MIN = 0.17;
constexpr double SPAWN_Q_MAX = 0.29;
constexpr double MOUTH_MARGIN = 0.1;
constexpr float MAX_PICKUP_DISTANCE = 30.0f;

using Key = EventState::Key;
using KindTick = EventState::KindTick;

void set_goals(EventState &state, const std::array<KindTick, 2> &goals) {
    state.goals = goals;
    state.mark(Key::GOALS);
}

// Removes the entries of a per-actor table for which `drop` holds; the key is marked only on a change, as a
// table left alone keeps its place in the record form.
template <typename Value, typename Drop>
void remove_entries(EventState &state, ActorTable<Value> &table, Key key, Drop drop) {
    if (table.remove_if(drop)) state.mark(key);
}

template <typename Value>
void remove_entry(EventState &state, ActorTable<Value> &table, Key key, const QString &actor) {
    if (table.remove(actor)) state.mark(key);
}

template <typename Value>
void set_entry(EventState &state, ActorTable<Value> &table, Key key, const QString &actor, const Value &value) {
    table.set(actor, value);
    state.mark(key);
}

}  // namespace

// --- state and queries ---

EventState SplitRules::initial() {
    EventState state;
    state.wave = GameConfig::SPLIT_FIRST_WAVE;
    // valid() accepts a non-empty state only with exactly these seven keys, so tables that start
    // empty are marked too.
    for (const Key key : {Key::WAVE, Key::PICKUPS, Key::HELD, Key::ACTIVE, Key::FROZEN, Key::GOALS, Key::PENDING}) {
        state.mark(key);
    }
    return state;
}

// Held abilities and the next wave tick are kept, so a disc does not lose an unused ability during
// a celebration.
void SplitRules::clear_live(EventState &state, bool reset_goals) {
    if (state.empty()) {
        return;
    }
    state.pickups.clear();
    state.active.clear();
    state.frozen.clear();
    state.pending.clear();
    state.mark(Key::PICKUPS);
    state.mark(Key::ACTIVE);
    state.mark(Key::FROZEN);
    state.mark(Key::PENDING);
    if (reset_goals) {
        set_goals(state, {});
    }
}

double SplitRules::changed_width(double width, qint64 kind) {
    if (kind == SHRINK) {
        return width * (1.0 - GameConfig::SPLIT_GOAL_CHANGE);
    }
    if (kind == ENLARGE) {
        return width * (1.0 + GameConfig::SPLIT_GOAL_CHANGE);
    }
    return width;
}

Vec2 SplitRules::goal_widths(double width, const EventState &state) {
    if (!state.has(Key::GOALS)) {
        return {static_cast<float>(width), static_cast<float>(width)};
    }
    return {static_cast<float>(changed_width(width, state.goals[0].kind)),
            static_cast<float>(changed_width(width, state.goals[1].kind))};
}

qint64 SplitRules::time_left(const EventState &state, const QString &actor, qint64 tick, qint64 kind) {
    const KindTick *running = state.active.find(actor);
    if (running == nullptr) {
        return 0;
    }
    return running->kind == kind ? std::max<qint64>(0, running->tick - tick) : 0;
}

// The stored tick is the first at which the disc can move again. The entry outlives it as
// immunity, so contains() on the table is not the same test.
bool SplitRules::frozen(const EventState &state, const QString &actor, qint64 tick) {
    return state.frozen.value(actor, 0) > tick;
}

Vec2 SplitRules::velocity(const EventState &state, const QString &actor, qint64 tick, Vec2 current, Vec2 desired,
                          double dt, bool down) {
    if (frozen(state, actor, tick)) {
        return {};
    }
    // The speed ability scales top speed and acceleration together.
    const double scale = time_left(state, actor, tick, SPEED) > 0 ? GameConfig::SPLIT_SPEED_SCALE : 1.0;
    // Dividing before and multiplying after lets mode_velocity work at normal limits: with a scale
    // of 2, a velocity of 6 goes in as 3, and a result of 4 comes out as 8.
    return GameConfig::mode_velocity(current / scale, desired, dt, down, Gameplay::SPLIT) * scale;
}

// --- before a step ---

void SplitRules::before_step(MatchSimulation &sim) {
    EventState &state = sim.event_state;
    if (state.empty()) {
        return;
    }
    const qint64 tick = sim.tick;
    const auto gone = [&sim](const QString &actor, const auto &) { return !sim.players.contains(actor); };
    remove_entries(state, state.held, Key::HELD, gone);
    remove_entries(state, state.active, Key::ACTIVE, gone);
    remove_entries(state, state.frozen, Key::FROZEN, gone);
    remove_entries(state, state.pending, Key::PENDING, gone);

    std::array<KindTick, 2> goals = state.goals;
    bool goals_changed = false;
    for (qint64 team = 0; team < 2; ++team) {
        KindTick &goal = goals[static_cast<size_t>(team)];
        // The width stays changed past its end tick while the ball or a disc is near the posts;
        // the test repeats at the next step.
        if (goal.kind != EMPTY && tick >= goal.tick && goal_clear(sim, team, goal.kind, EMPTY)) {
            goal = {};
            goals_changed = true;
        }
    }
    if (goals_changed) {
        set_goals(state, goals);
    }

    remove_entries(state, state.active, Key::ACTIVE,
                   [tick](const QString &, const KindTick &running) { return tick >= running.tick; });
    // Thawed discs stay listed for the immunity time, as freeze_target skips whoever is in the
    // table. With until 100 and an immunity of 50, the disc moves from tick 100 and the entry goes
    // at tick 150.
    remove_entries(state, state.frozen, Key::FROZEN, [tick](const QString &, qint64 until) {
        return tick >= until + GameConfig::SPLIT_FREEZE_IMMUNITY;
    });

    // The order settles conflicts within one tick: of two discs using abilities on the same clear
    // goal, the lower id gets it, and a disc frozen by an earlier one can no longer activate its
    // own.
    for (const PlayerMap::Entry *entry : sim.players.sorted_entries()) {
        const QString &actor = entry->id;
        PlayerState *player = sim.players.find(actor);
        if (player->skill_pending) {
            player->skill_pending = false;
            // A press during a kickoff is consumed without effect.
            if (!sim.kickoff_active()) {
                activate(sim, actor);
            }
        }
        const KindTick *found = state.pending.find(actor);
        if (found == nullptr) {
            continue;
        }
        const KindTick waiting = *found;
        if (tick >= waiting.tick || sim.kickoff_active() || frozen(state, actor, tick)) {
            remove_entry(state, state.pending, Key::PENDING, actor);
        } else if (goal_clear(sim, goal_target(sim, actor, waiting.kind), EMPTY, waiting.kind)) {
            // The request has to go before activate runs, because activate refuses an actor still
            // listed as pending. If the goal was changed meanwhile, the ability stays held and
            // needs a new press.
            remove_entry(state, state.pending, Key::PENDING, actor);
            activate(sim, actor);
        }
    }
}

// Returns true only when the ability takes effect now. A refusal leaves the held entry alone; a
// goal ability blocked at the mouth also gets a pending entry, which before_step retries.
bool SplitRules::activate(MatchSimulation &sim, const QString &actor) {
    EventState &state = sim.event_state;
    const PlayerState *player = sim.players.find(actor);
    if (player == nullptr || state.empty()) {
        return false;
    }
    const qint64 kind = state.held.value(actor, EMPTY);
    if (kind < SPEED || kind > FREEZE || state.active.contains(actor) || state.pending.contains(actor) ||
        frozen(state, actor, sim.tick)) {
        return false;
    }
    if (kind == SHRINK || kind == ENLARGE) {
        const qint64 target = goal_target(sim, actor, kind);
        std::array<KindTick, 2> goals = state.goals;
        // A goal carries one change at a time, whichever team caused it: while team 0's goal is
        // shrunk, team 1 cannot enlarge it.
        if (goals[static_cast<size_t>(target)].kind != EMPTY) {
            return false;
        }
        if (!goal_clear(sim, target, EMPTY, kind)) {
            // Waits (the ability stays held) until the goal mouth is clear or GOAL_WAIT runs out.
            set_entry(state, state.pending, Key::PENDING, actor, KindTick{kind, sim.tick + GOAL_WAIT});
            return false;
        }
        goals[static_cast<size_t>(target)] = {kind, sim.tick + GOAL_CHANGE_TICKS};
        set_goals(state, goals);
    } else if (kind == FREEZE) {
        const QString enemy = freeze_target(sim, actor);
        if (enemy.isEmpty()) {
            return false;
        }
        set_entry(state, state.frozen, Key::FROZEN, enemy, sim.tick + DURATIONS[FREEZE]);
        PlayerState *target = sim.players.find(enemy);
        // Clearing both press fields keeps a kick asked for before the freeze from firing later.
        target->velocity = Vec2();
        target->press_until = -1;
        target->press_pending = false;
    }
    // SPEED and SHOT get here without a branch of their own: their active entry is all that is
    // written. While an entry is listed, its actor cannot activate another ability.
    remove_entry(state, state.held, Key::HELD, actor);
    set_entry(state, state.active, Key::ACTIVE, actor,
              KindTick{kind, sim.tick + DURATIONS[static_cast<size_t>(kind)]});
    return true;
}

QString SplitRules::freeze_target(const MatchSimulation &sim, const QString &actor) {
    const PlayerState *self = sim.players.find(actor);
    if (self == nullptr) {
        return {};
    }
    const EventState &state = sim.event_state;
    const double range = GameConfig::SPLIT_FREEZE_RANGE * GameConfig::SPLIT_FREEZE_RANGE;
    QString target;
    double best = range;
    for (const PlayerMap::Entry *entry : sim.players.sorted_entries()) {
        const QString &id = entry->id;
        const PlayerState *other = &entry->state;
        // The frozen table includes discs that are merely immune, and a rival running an ability
        // cannot be frozen either.
        if (other->team == self->team || state.active.contains(id) || state.frozen.contains(id)) {
            continue;
        }
        const double distance = (other->position - self->position).length_squared();
        // The first rival within range qualifies (exactly at the range too); a later one must be nearer by
        // more than the comparison tolerance.
        const bool better = target.isEmpty()
                                ? (distance <= best || MatchMath::is_equal_approx(distance, best))
                                : (distance < best && !MatchMath::is_equal_approx(distance, best));
        if (better) {
            target = id;
            best = distance;
        }
    }
    return target;
}

// For a disc of team 1, SHRINK gives its own goal 1 and ENLARGE the rival goal 0. An unknown actor
// counts as team 0.
qint64 SplitRules::goal_target(const MatchSimulation &sim, const QString &actor, qint64 kind) {
    const PlayerState *player = sim.players.find(actor);
    const qint64 team = player == nullptr ? 0 : player->team;
    return kind == SHRINK ? team : 1 - team;
}

// The smaller half width becomes inner and the larger outer, so growing and shrinking a goal get
// the same test and the two kinds may be swapped.
bool SplitRules::goal_clear(const MatchSimulation &sim, qint64 team, qint64 previous, qint64 following) {
    const double edge = sim.field.x / 2.0;
    const double side = team == 0 ? -1.0 : 1.0;
    const double a = changed_width(sim.goal_width, previous) / 2.0;
    const double b = changed_width(sim.goal_width, following) / 2.0;
    const double inner = std::min(a, b);
    const double outer = std::max(a, b);
    if (near_goal_transition(sim.ball, GameConfig::BALL_RADIUS, edge, side, inner, outer)) {
        return false;
    }
    for (const PlayerMap::Entry &entry : sim.players) {
        if (near_goal_transition(entry.state.position, GameConfig::PLAYER_RADIUS, edge, side, inner, outer)) {
            return false;
        }
    }
    return true;
}

// Multiplying by side and taking the absolute y folds both goals and both posts onto one corner.
// Take edge 10, radius 0.5, clearance 0.7, inner 2 and outer 3: a disc at x 9.4 counts as near
// with y 1.5, beside the posts, but with y 0 only from x 9.5 on.
bool SplitRules::near_goal_transition(Vec2 at, double radius, double edge, double side, double inner,
                                      double outer) {
    const double clearance = radius + GameConfig::GOAL_POST_RADIUS + MOUTH_MARGIN;
    const double x = at.x * side;
    const double y = std::fabs(static_cast<double>(at.y));
    return x >= edge - clearance && y <= outer + clearance && (y >= inner - clearance || x >= edge - radius);
}

// --- after a step ---

void SplitRules::after_step(MatchSimulation &sim) {
    EventState &state = sim.event_state;
    if (state.empty()) {
        return;
    }
    if (sim.finished || sim.celebration > 0.0) {
        clear_live(state);
        return;
    }
    auto &live = state.pickups;
    const auto expired = std::remove_if(live.begin(), live.end(),
                                        [&sim](const SplitPickup &pickup) { return pickup.expiry <= sim.tick; });
    if (expired != live.end()) {
        live.erase(expired, live.end());
        state.mark(Key::PICKUPS);
    }
    // Expiry above goes on during a kickoff, while waves and collecting wait. A wave due in that
    // time comes at the first step after it.
    if (sim.kickoff_active()) {
        return;
    }
    if (sim.tick >= state.wave) {
        // The wave must be made before state.wave moves on, because the old value seeds its draws.
        // The next one counts from the current tick, so a delay shifts later waves, and it is set
        // even if no free spot was found.
        make_wave(sim);
        state.wave = sim.tick + GameConfig::SPLIT_WAVE;
        state.mark(Key::WAVE);
    }
    // Counting down keeps the remaining indices valid after a removal. A disc reaching two bubbles
    // in one step uses up both and ends with the one of lower index.
    for (qsizetype i = live.size() - 1; i >= 0; --i) {
        const QString collector = nearest_collector(sim, live.at(i).position);
        if (collector.isEmpty()) {
            continue;
        }
        // One held ability per disc: a new bubble replaces it and cancels a goal ability still waiting.
        set_entry(state, state.held, Key::HELD, collector, live.at(i).kind);
        remove_entry(state, state.pending, Key::PENDING, collector);
        live.remove(i);
        state.mark(Key::PICKUPS);
    }
}

void SplitRules::make_wave(MatchSimulation &sim) {
    EventState &state = sim.event_state;
    // The draws depend on the room id and the planned wave tick alone, so the number and order of
    // calls on the generator are part of the result.
    const quint64 seed = quint64(StringHash::fnv1a(sim.room_id)) + quint64(state.wave);
    SeededRandom random(seed);
    for (int attempt = 0; attempt < WAVE_ATTEMPTS; ++attempt) {
        const double r = random.uniform_real(SPAWN_R_MIN, SPAWN_R_MAX);
        const double sign = random.next_u32() % 2u == 0u ? -1.0 : 1.0;
        const double q = random.uniform_real(SPAWN_Q_MIN, SPAWN_Q_MAX);
        // With a field of 20 by 10, q 0.2, r 0.3 and sign -1, the spot is (4, -3) and its mirror
        // (-4, 3), so neither half is favoured by distance.
        const Vec2 spot(static_cast<float>(sim.field.x * q), static_cast<float>(sign * r * sim.field.y));
        const Vec2 mirror = -spot;
        // A blocked spot discards the pair, and the next attempt goes on with the same generator;
        // after eight failures the wave brings no bubbles.
        if (!spawn_clear(sim, spot) || !spawn_clear(sim, mirror)) {
            continue;
        }
        const qint64 expiry = sim.tick + GameConfig::SPLIT_PICKUP_LIFE;
        const qint64 mirror_kind = random.uniform_int(SPEED, FREEZE);
        const qint64 spot_kind = random.uniform_int(SPEED, FREEZE);
        state.pickups.append(SplitPickup{mirror, mirror_kind, expiry});
        state.pickups.append(SplitPickup{spot, spot_kind, expiry});
        state.mark(Key::PICKUPS);
        return;
    }
}

bool SplitRules::spawn_clear(const MatchSimulation &sim, Vec2 at) {
    if ((sim.ball - at).length_squared() < SPAWN_CLEARANCE_SQUARED) {
        return false;
    }
    for (const PlayerMap::Entry &entry : sim.players) {
        if ((entry.state.position - at).length_squared() < SPAWN_CLEARANCE_SQUARED) {
            return false;
        }
    }
    return true;
}

// The reach itself is excluded and a later disc must be strictly nearer, so the lower id wins a
// tie. Frozen discs are passed over, but thawed ones still immune can collect.
QString SplitRules::nearest_collector(const MatchSimulation &sim, Vec2 at) {
    const double reach = PICKUP_RADIUS + GameConfig::PLAYER_RADIUS;
    double best = reach * reach;
    const QString *collector = nullptr;
    for (const PlayerMap::Entry *entry : sim.players.sorted_entries()) {
        if (frozen(sim.event_state, entry->id, sim.tick)) {
            continue;
        }
        const double distance = (entry->state.position - at).length_squared();
        if (distance < best) {
            best = distance;
            collector = &entry->id;
        }
    }
    return collector ? *collector : QString();
}

QList<SplitPickup> SplitRules::pickups(const EventState &state) {
    return QList<SplitPickup>(state.pickups.begin(), state.pickups.end());
}

// --- validation ---

namespace {

// The size limit comes first and bounds the pairwise search for duplicates, in which an entry is
// compared with those before it.
template <typename Value, typename Check>
bool valid_table(const ActorTable<Value> &table, Check check) {
    if (table.size() > SplitRules::MAX_ENTRIES) return false;
    for (const auto &item : table) {
        if (!Strict::characters_within(item.actor, PlayerMap::MAX_ID_LENGTH, 1) || !check(item.value)) return false;
        for (const auto &other : table) {
            if (&other == &item) break;
            if (other.actor == item.actor) return false;
        }
    }
    return true;
}

bool valid_kind_value(qint64 kind) { return kind >= SplitRules::SPEED && kind <= SplitRules::FREEZE; }

}  // namespace

bool SplitRules::valid(const EventState &state, qint64 tick) {
    if (state.empty()) {
        return tick == 0;
    }
    const quint32 expected =
        Key::WAVE | Key::PICKUPS | Key::HELD | Key::ACTIVE | Key::FROZEN | Key::GOALS | Key::PENDING;
    if (state.keys != expected || !state.extra.isEmpty() || state.wave < 0 || state.wave > tick + GameConfig::SPLIT_WAVE ||
        state.pickups.size() > MAX_PICKUPS) {
        return false;
    }
    for (const SplitPickup &pickup : state.pickups) {
        // The finite test has to come first, since a NaN length would compare false against the
        // limit and pass.
        if (!pickup.position.is_finite() || pickup.position.length() > MAX_PICKUP_DISTANCE || pickup.kind < 1 ||
            pickup.kind > 5 || pickup.expiry < 0 || pickup.expiry > tick + GameConfig::SPLIT_PICKUP_LIFE) {
            return false;
        }
    }
    // End ticks have an upper bound but may lie in the past, as a freeze entry does during its
    // immunity time.
    const bool tables =
        valid_table(state.held, [](qint64 kind) { return valid_kind_value(kind); }) &&
        valid_table(state.frozen, [tick](qint64 until) { return until >= 0 && until <= tick + DURATIONS[FREEZE]; }) &&
        valid_table(state.active,
                    [tick](const KindTick &running) {
                        // The kind test guards the index into DURATIONS, so it must stay in front.
                        return valid_kind_value(running.kind) && running.tick >= 0 &&
                               running.tick <= tick + DURATIONS[static_cast<size_t>(running.kind)];
                    }) &&
        valid_table(state.pending, [tick](const KindTick &waiting) {
            return valid_kind_value(waiting.kind) && waiting.tick >= 0 && waiting.tick <= tick + GOAL_WAIT;
        });
    if (!tables) {
        return false;
    }
    for (const KindTick &goal : state.goals) {
        // An overdue goal tick is accepted, because a change may still be waiting for a clear
        // mouth. SPEED and SHOT are refused, as activate does not write them to a goal.
        if (goal.kind < 0 || goal.kind > ENLARGE || goal.kind == SPEED || goal.kind == SHOT || goal.tick < 0 ||
            goal.tick > tick + GOAL_CHANGE_TICKS) {
            return false;
        }
    }
    return true;
}

}  // namespace kovrat
