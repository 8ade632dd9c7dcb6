/*
 * Runs the four event modes (power, arena, penalty and dodgeball) on top of a MatchSimulation,
 * with their extra data in sim.event_state. ensure() creates that state once and reset() lays out
 * a round; kicked(), contact() and arena_goal() record what happens in play, and after_step() then
 * judges the outcome. An empty state means that the mode has not begun, and after_step(), kicked()
 * and prepare_step() do nothing on it. Each write to a state field also marks its key, because
 * valid() accepts only the exact key set of the mode.
 */
#include "core/sim/event_rules.h"

#include "core/base/strict.h"
#include "core/sim/disc_physics.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"

#include <algorithm>
#include <limits>

// Sections:
//   1. state helpers: play tick, knock-outs and event state setters
//   2. per-mode after-step rules: power, arena, penalty and dodgeball
//   3. mode queries: enabled, active, not out and startable
//   4. life cycle: ensure, reset, kicks and ball contacts
//   5. the step: after-step dispatch, kick rules, preparation and penalty attempts
//   6. snapshot state: the event state a snapshot carries
//   7. arena goals: goal positions, slots, open goals and player walls

namespace kovrat {

namespace {

using Key = EventState::Key;

constexpr qsizetype MAX_OUT = 10;
constexpr qint64 MAX_PENALTY_ROUND = 99;
// Three wins need at most five scored rounds (2 + 3). The fifth would raise the round to 6, so
// dodgeball_after_step() holds it at this cap, which is also the highest round valid() accepts
// outside penalty mode.
constexpr qint64 MAX_ROUND = 5;
constexpr qint64 MAX_TURN = 199;
constexpr qint64 MAX_ATTEMPTS = 99;
constexpr qint64 DODGEBALL_ROUNDS_TO_WIN = 3;
constexpr qint64 PENALTY_ATTEMPTS = 3;  // each team's attempts before sudden death
constexpr double ARENA_SPAWN_OFFSET = 2.5;
constexpr double ARENA_GOAL_Y = 0.23;
constexpr double PENALTY_SPOT_FROM_GOAL = 7.0;
constexpr double PENALTY_KEEPER_FROM_GOAL = 1.1;
constexpr double PENALTY_STRIKER_GAP = 0.08;
constexpr double PENALTY_STRIKER_NEAREST = 3.0;
constexpr double PENALTY_STRIKER_FARTHEST = 11.0;
constexpr double POWER_REACH_MARGIN = 0.15;
constexpr double POWER_BALL_SPEED_SCALE = 1.25;
constexpr double STRUCK_BALL_FORWARD = 0.25;
constexpr double STRUCK_BALL_SPEED = 1.0;
constexpr double CONTACT_TOLERANCE = 0.000001;

// The clock without stoppages. The penalty deadline `until` is measured on it, while `armed` holds
// a plain sim.tick, so the two must not be compared with each other.
qint64 play_tick(const MatchSimulation &sim) { return sim.tick - sim.stoppage_ticks; }

bool is(const MatchSimulation &sim, Gameplay mode) { return sim.mode() == mode; }

void knock_out(MatchSimulation &sim, const QString &actor, PlayerState &player) {
    EventState &state = sim.event_state;
    // Members leave and join during a dodgeball round; those who left no longer count as knocked out, so
    // the list never holds more than the players of the match. Arena keeps its eliminated slots for good.
    if (is(sim, Gameplay::DODGEBALL)) {
        state.out.erase(std::remove_if(state.out.begin(), state.out.end(),
                                       [&sim](const QString &id) { return !sim.players.contains(id); }),
                        state.out.end());
    }
    // valid() rejects a list that names a player twice.
    if (!state.out_has(actor)) {
        state.out.append(actor);
    }
    state.mark(Key::OUT);
    // Without this the disc would carry on with its last speed and command after the knock-out.
    player.velocity = Vec2();
    player.input.reset();
}

// The teams take turns: turn 0 is team 0, turn 1 is team 1, turn 2 is team 0 again. The turn must
// not be negative, as the result indexes the attempts and the score.
qint64 striking_team(const EventState &state) { return state.turn % 2; }

void set_owner(EventState &state, const QString &owner) {
    state.owner = owner;
    state.mark(Key::OWNER);
}

void set_charge(EventState &state, qint64 charge) {
    state.charge = charge;
    state.mark(Key::CHARGE);
}

void set_armed(EventState &state, qint64 tick) {
    state.armed = tick;
    state.mark(Key::ARMED);
}

void set_until(EventState &state, qint64 tick) {
    state.until = tick;
    state.mark(Key::UNTIL);
}

void set_winner(EventState &state, const QString &winner) {
    state.winner = winner;
    state.mark(Key::WINNER);
}

// --- per-mode after-step rules ---

void power_after_step(MatchSimulation &sim) {
    EventState &state = sim.event_state;
    // No charge builds up after the end or during a celebration; the next holder starts from
    // nothing.
    if (sim.finished || sim.celebration > 0.0) {
        set_owner(state, QString());
        set_charge(state, 0);
        return;
    }
    const QString *nearest = nullptr;
    // A ball faster than 1.25 times the player speed has no holder: nearest stays null, and the
    // owner and charge are cleared below.
    if (sim.ball_velocity.length() <= POWER_BALL_SPEED_SCALE * GameConfig::PLAYER_SPEED) {
        const double reach = GameConfig::KICK_RANGE + POWER_REACH_MARGIN;
        double best = std::numeric_limits<double>::infinity();
        for (const PlayerMap::Entry *entry : sim.players.sorted_entries()) {
            const double distance = entry->state.position.distance_to(sim.ball);
            // The strict comparison keeps the earlier entry when two distances are equal, so the
            // sorted order decides a tie and not the order in which the map holds its players.
            if (distance <= reach && distance < best) {
                best = distance;
                nearest = &entry->id;
            }
        }
    }
    const QString chosen = nearest ? *nearest : QString();
    qint64 charge = state.charge;
    // A change of holder starts the count again, at 1 after this step. A player thus has to stay
    // nearest for POWER_CHARGE_TICKS steps in a row before kick_scale() grants the stronger kick.
    if (chosen != state.owner) {
        charge = 0;
    }
    set_owner(state, chosen);
    set_charge(state, chosen.isEmpty() ? qint64(0) : std::min(GameConfig::POWER_CHARGE_TICKS, charge + 1));
}

void arena_after_step(MatchSimulation &sim) {
    // The decision waits for the pause after a goal to end.
    if (sim.celebration > 0.0) {
        return;
    }
    EventState &state = sim.event_state;
    // Only the active slot holders contend for the win.
    qsizetype left = 0;
    const QString *first = nullptr;
    for (const QString &id : std::as_const(state.slot_ids)) {
        // A slot holder who has left the match fails this test too, even with lives remaining.
        if (EventRules::active(sim, id)) {
            if (left == 0) first = &id;
            ++left;
        }
    }
    if (left <= 1) {
        // One remaining holder wins at once; with none the winner stays empty, which is a draw.
        // sim.finished still has its earlier value in the test below, so a repeated call does not
        // announce the finish again.
        set_winner(state, first ? *first : QString());
        if (!sim.finished) {
            sim.emit_effect(EffectKind::FINISH, sim.ball);
        }
        sim.finished = true;
        return;
    }
    if (!sim.finished) {
        return;
    }
    // Time up with several players left: the most lives wins; a shared most is a draw.
    const QString *winner = nullptr;
    // Lives of 1, 2, 2 end with most = 2 and shared set, a draw. Lives of 1, 1, 2 set shared at
    // the second player and clear it at the third, who wins.
    qint64 most = -1;
    bool shared = false;
    for (const QString &id : std::as_const(state.slot_ids)) {
        if (!EventRules::active(sim, id)) {
            continue;
        }
        const qint64 count = state.lives.value(id, 0);
        if (count > most) {
            most = count;
            winner = &id;
            shared = false;
        } else if (count == most) {
            shared = true;
        }
    }
    set_winner(state, shared || !winner ? QString() : *winner);
}

void penalty_after_step(MatchSimulation &sim) {
    if (sim.finished || sim.celebration > 0.0) {
        return;
    }
    const EventState &state = sim.event_state;
    // kicked() fills in the owner, so a name here means that the shot has been taken. Without this
    // test the ball resting on its spot would count as a stopped shot.
    const bool struck = !state.owner.isEmpty();
    // The goal lies towards positive x, so a ball that has almost no forward speed left, or has
    // bounced back, can no longer score and the attempt ends as a miss.
    const bool stopped = struck && (sim.ball_velocity.x <= STRUCK_BALL_FORWARD ||
                                    sim.ball_velocity.length() < STRUCK_BALL_SPEED);
    // Before the kick `until` limits the wait for the shot, afterwards the flight of the ball.
    if (stopped || play_tick(sim) >= state.until) {
        EventRules::penalty_attempt(sim, false);
    }
}

void dodgeball_after_step(MatchSimulation &sim) {
    if (sim.finished || sim.celebration > 0.0) {
        return;
    }
    std::array<qint64, 2> active{0, 0};
    for (const PlayerMap::Entry &entry : sim.players) {
        // The team is tested first because it indexes the array; players with another team number
        // are not counted.
        if ((entry.state.team == 0 || entry.state.team == 1) && EventRules::active(sim, entry)) {
            ++active[static_cast<size_t>(entry.state.team)];
        }
    }
    if (active[0] > 0 && active[1] > 0) {
        return;
    }
    // Nobody is left on either side, so the match ends without a point for either team.
    if (active[0] == 0 && active[1] == 0) {
        sim.finished = true;
        return;
    }
    const qint64 team = active[0] > 0 ? 0 : 1;
    sim.score[static_cast<size_t>(team)] += 1;
    sim.last_goal = team;
    sim.event_state.round = std::min(MAX_ROUND, sim.event_state.round + 1);
    sim.event_state.mark(Key::ROUND);
    sim.finished = sim.score[static_cast<size_t>(team)] >= DODGEBALL_ROUNDS_TO_WIN;
    // While this pause lasts the function returns at its top, so the same knocked-out team does
    // not give away a second point on the next step.
    sim.celebration = EventRules::ROUND_PAUSE;
    sim.emit_effect(sim.finished ? EffectKind::FINISH : EffectKind::WALL, sim.ball);
}

}  // namespace

// --- mode queries ---

bool EventRules::enabled(const QString &mode) { return MODES.contains(mode); }

// Has to name the same modes as MODES, which the overload for names reads.
bool EventRules::enabled(Gameplay mode) {
    return mode == Gameplay::DODGEBALL || mode == Gameplay::PENALTY || mode == Gameplay::ARENA || mode == Gameplay::POWER;
}

// The id may come from the slot list, which keeps players who have left, so presence is checked as
// well as the out list.
bool EventRules::active(const MatchSimulation &sim, const QString &actor) {
    if (!sim.players.contains(actor)) {
        return false;
    }
    return not_out(sim, actor);
}

// The entry is taken to be one of sim.players, so only the out list is left to check.
bool EventRules::active(const MatchSimulation &sim, const PlayerMap::Entry &entry) {
    return not_out(sim.event_state, entry.id);
}

bool EventRules::not_out(const MatchSimulation &sim, const QString &actor) { return not_out(sim.event_state, actor); }

bool EventRules::startable(const MatchSimulation &sim) {
    // The number of players matters only until the state exists; after that an arena match goes on
    // even when somebody leaves.
    if (!is(sim, Gameplay::ARENA) || !sim.event_state.empty()) {
        return true;
    }
    // Each player takes one slot, and valid() demands that all ARENA_PLAYERS slots are filled.
    if (sim.players.size() != ARENA_PLAYERS) {
        return false;
    }
    // Actor ids are measured in characters, as the snapshot measures them (the typed check that the state's
    // valid() uses): an id the actors map accepts must also be accepted as an owner, a slot or an "out" entry.
    for (const PlayerMap::Entry &entry : sim.players) {
        if (!Strict::characters_within(entry.id, PlayerMap::MAX_ID_LENGTH, 1)) {
            return false;
        }
    }
    return true;
}

// --- life cycle ---

void EventRules::ensure(MatchSimulation &sim) {
    // An existing state is left alone, so reset() can call this before every round without giving
    // back lives or attempts.
    if (!enabled(sim.mode()) || !sim.event_state.empty() || !startable(sim)) {
        return;
    }
    // These four keys are shared by all event modes and each branch below adds its own. The result
    // must equal the set that valid() expects for the mode, or the state is rejected.
    EventState state;
    state.mark(Key::OUT);
    state.mark(Key::OWNER);
    state.mark(Key::ARMED);
    state.mark(Key::ROUND);
    if (is(sim, Gameplay::POWER)) {
        state.mark(Key::CHARGE);
        sim.event_state = state;
    } else if (is(sim, Gameplay::ARENA)) {
        // Slots are given out in sorted order, so the same players get the same slots whatever
        // order the map holds them in. The slot number then fixes a player's goal for the whole
        // match.
        for (const PlayerMap::Entry *entry : sim.players.sorted_entries()) {
            state.slot_ids.append(entry->id);
            state.lives.set(entry->id, ARENA_LIVES);
        }
        state.mark(Key::SLOTS);
        state.mark(Key::LIVES);
        state.mark(Key::WINNER);
        // Stored before reset_positions(), so that anything called from there finds a state that
        // is already set up; an empty one would make ensure() build it again.
        sim.event_state = state;
        sim.goal_limit = 99;
        sim.goal_width = ARENA_GOAL_WIDTH;
        sim.reset_positions();
    } else if (is(sim, Gameplay::PENALTY)) {
        state.mark(Key::TURN);
        state.mark(Key::ATTEMPTS);
        state.mark(Key::UNTIL);
        sim.event_state = state;
        sim.goal_limit = 99;
        sim.reset_positions();
    } else {
        sim.event_state = state;
        // Every round won adds one to the score, so the goal limit equals the number of rounds
        // needed.
        sim.goal_limit = DODGEBALL_ROUNDS_TO_WIN;
        sim.kickoff_team = -1;
        sim.kickoff_until = 0;
    }
}

void EventRules::reset(MatchSimulation &sim) {
    if (!enabled(sim.mode())) {
        return;
    }
    ensure(sim);
    EventState &state = sim.event_state;
    if (state.empty()) {
        return;  // an arena match that may not start yet
    }
    // Knock-outs last one round in the other modes. In the arena they last for the match, and
    // clearing them would break the rule in valid() that a player with 0 lives is in the out list.
    if (!is(sim, Gameplay::ARENA)) {
        state.out.clear();
        state.mark(Key::OUT);
    }
    set_owner(state, QString());
    // -1 stands for no shot yet and is the lowest value that valid() accepts.
    set_armed(state, -1);
    if (is(sim, Gameplay::POWER)) {
        set_charge(state, 0);
    }
    sim.kickoff_team = -1;
    sim.kickoff_until = 0;
    if (is(sim, Gameplay::ARENA)) {
        for (qsizetype i = 0; i < state.slot_ids.size(); ++i) {
            PlayerState *player = sim.players.find(state.slot_ids.at(i));
            // A holder who has left keeps the slot, so the others keep their numbers and their
            // goals.
            if (player == nullptr) {
                continue;
            }
            const bool left = i < 2;
            // The player stands 2.5 in front of the own goal, towards the middle. On a 30 by 20
            // field slot 0 has its goal at (-15, -4.6) and starts at (-12.5, -4.6).
            player->position = arena_goal_position(i, sim.field) +
                               Vec2(static_cast<float>(left ? ARENA_SPAWN_OFFSET : -ARENA_SPAWN_OFFSET), 0.0f);
            player->yaw = left ? -MatchMath::PI / 2.0 : MatchMath::PI / 2.0;
        }
    } else if (is(sim, Gameplay::PENALTY)) {
        // The window is preparation plus shot time. Set at play tick t, the ball is released at t
        // + PENALTY_PREPARE_TICKS and the attempt lapses PENALTY_SHOT_TICKS later; preparing()
        // finds the first point by subtracting from `until`.
        set_until(state, play_tick(sim) + GameConfig::PENALTY_PREPARE_TICKS + GameConfig::PENALTY_SHOT_TICKS);
        sim.ball = Vec2(static_cast<float>(sim.field.x / 2.0 - PENALTY_SPOT_FROM_GOAL), 0.0f);
        const qint64 striking = striking_team(state);
        // Both teams shoot at the goal on the positive side, so the striker stands at a smaller x
        // than the ball. The small gap keeps the two discs from touching at the start.
        const Vec2 striker_spot =
            sim.ball -
            Vec2(static_cast<float>(GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + PENALTY_STRIKER_GAP), 0.0f);
        const Vec2 keeper_spot(static_cast<float>(sim.field.x / 2.0 - PENALTY_KEEPER_FROM_GOAL), 0.0f);
        for (PlayerMap::Entry &entry : sim.players) {
            const bool striker = entry.state.team == striking;
            entry.state.position = striker ? striker_spot : keeper_spot;
            entry.state.yaw = striker ? -MatchMath::PI / 2.0 : MatchMath::PI / 2.0;
        }
    }
}

void EventRules::kicked(MatchSimulation &sim, const QString &actor) {
    if (!enabled(sim.mode()) || sim.event_state.empty()) {
        return;
    }
    EventState &state = sim.event_state;
    // The kick uses up the charge. kick_scale() reads the owner and charge that are cleared here,
    // so it has to be asked before this call.
    if (is(sim, Gameplay::POWER)) {
        set_owner(state, QString());
        set_charge(state, 0);
        set_armed(state, sim.tick);
        return;
    }
    // The owner is now the shooter: dodgeball contacts compare teams with this player, and a
    // penalty counts as struck.
    set_owner(state, actor);
    set_armed(state, sim.tick);
    if (is(sim, Gameplay::PENALTY)) {
        // The flight time can only bring the deadline forward. With `until` at 500 and a flight of
        // 120 ticks, a kick at 300 sets 420, while one at 450 leaves 500.
        set_until(state, std::min(state.until, play_tick(sim) + GameConfig::PENALTY_FLIGHT_TICKS));
    }
}

// False means that the ball takes no notice of the player, who was out already or has just been
// knocked out by this contact.
bool EventRules::contact(MatchSimulation &sim, const QString &actor, DiscBody &ball) {
    if (!active(sim, actor)) {
        return false;
    }
    return _dodge_contact(sim, actor, ball);
}

bool EventRules::contact(MatchSimulation &sim, const PlayerMap::Entry &entry, DiscBody &ball) {
    if (!not_out(sim, entry.id)) {
        return false;
    }
    return _dodge_contact(sim, entry.id, ball);
}

bool EventRules::_dodge_contact(MatchSimulation &sim, const QString &actor, DiscBody &ball) {
    if (!is(sim, Gameplay::DODGEBALL)) {
        return true;
    }
    // Used below without a null check: the id overload has confirmed that the player is present,
    // and the entry overload must be given an entry of this simulation's players.
    PlayerState *player = sim.players.find(actor);
    const PlayerState *shooter = sim.players.find(sim.event_state.owner);
    // Without a shooter in the match the ball is not live, and shooters cannot knock out
    // themselves or a team-mate; these are ordinary contacts.
    if (shooter == nullptr || shooter == player || shooter->team == player->team) {
        return true;
    }
    // A hit needs a later tick than the kick, a ball of at least DODGE_SPEED, and discs that
    // touch; the tiny tolerance covers discs left exactly in contact, whose distance may be
    // rounded up.
    if (sim.tick <= sim.event_state.armed || ball.velocity.length() < DODGE_SPEED ||
        player->position.distance_to(ball.position) >
            GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + CONTACT_TOLERANCE) {
        return true;
    }
    // One live shot knocks out one player; the ball passes on unaffected.
    knock_out(sim, actor, *player);
    set_owner(sim.event_state, QString());
    sim.emit_effect(EffectKind::TOUCH, player->position);
    return false;
}

// --- the step ---

void EventRules::after_step(MatchSimulation &sim) {
    if (!enabled(sim.mode()) || sim.event_state.empty()) {
        return;
    }
    if (is(sim, Gameplay::POWER)) {
        power_after_step(sim);
    } else if (is(sim, Gameplay::ARENA)) {
        arena_after_step(sim);
    } else if (is(sim, Gameplay::PENALTY)) {
        penalty_after_step(sim);
    } else {
        // Dodgeball is the one mode left, since enabled() has turned away all but the four.
        dodgeball_after_step(sim);
    }
}

void EventRules::constrain(DiscBody &body, qint64 team, const QString &mode, const EventState &state, Vec2 field,
                           double width) {
    constrain(body, team, gameplay_from_name(mode), state, field, width);
}

void EventRules::constrain(DiscBody &body, qint64 team, Gameplay mode, const EventState &state, Vec2 field,
                           double width) {
    if (mode == Gameplay::DODGEBALL) {
        GameConfig::sniper_barrier(body, team);
        return;
    }
    if (mode != Gameplay::PENALTY) {
        return;
    }
    const double goal_line = field.x / 2.0;
    if (team != striking_team(state)) {
        // The keeper slides along y only, and the disc's edge stops level with the goal's edge.
        // std::clamp needs its lower bound not above the upper, so the goal must be at least one
        // player wide.
        const double reach = width / 2.0 - GameConfig::PLAYER_RADIUS;
        body.position.x = static_cast<float>(goal_line - PENALTY_KEEPER_FROM_GOAL);
        body.position.y = static_cast<float>(std::clamp(static_cast<double>(body.position.y), -reach, reach));
        // The fixed x would otherwise leave a speed that the disc never acts on but that a
        // collision would still count.
        body.velocity.x = 0.0f;
        return;
    }
    // On a field 30 long the striker stays between x = 4 and x = 12, on both sides of the ball
    // spot at x = 8.
    body.position.x = static_cast<float>(std::clamp(static_cast<double>(body.position.x),
                                                    goal_line - PENALTY_STRIKER_FARTHEST,
                                                    goal_line - PENALTY_STRIKER_NEAREST));
}

bool EventRules::can_kick(const MatchSimulation &sim, const QString &actor) {
    if (!is(sim, Gameplay::PENALTY)) {
        return true;
    }
    const PlayerState *player = sim.players.find(actor);
    // In penalty mode an unknown player cannot kick; in the other modes the answer above does not
    // depend on the player.
    return player != nullptr && can_kick(sim, *player);
}

bool EventRules::can_kick(const MatchSimulation &sim, const PlayerState &player) {
    if (!is(sim, Gameplay::PENALTY)) {
        return true;
    }
    // The owner stays empty until the first kick, which allows one kick per attempt.
    return !preparing(sim) && player.team == striking_team(sim.event_state) && sim.event_state.owner.isEmpty();
}

bool EventRules::preparing(const MatchSimulation &sim) {
    // The comparison is strict, so the tick `until` - PENALTY_SHOT_TICKS already belongs to the
    // shot time.
    return is(sim, Gameplay::PENALTY) && !sim.event_state.empty() && sim.event_state.owner.isEmpty() &&
           sim.celebration <= 0.0 && play_tick(sim) < sim.event_state.until - GameConfig::PENALTY_SHOT_TICKS;
}

// Holds players and ball still before a penalty shot; true means that this was done for the
// current tick.
bool EventRules::prepare_step(MatchSimulation &sim) {
    if (!is(sim, Gameplay::PENALTY) || sim.event_state.empty()) {
        return false;
    }
    // This is the first tick for which preparing() is false, so the step that whistles no longer
    // holds anyone.
    if (sim.event_state.owner.isEmpty() && play_tick(sim) == sim.event_state.until - GameConfig::PENALTY_SHOT_TICKS) {
        sim.emit_effect(EffectKind::WHISTLE, sim.ball);
    }
    if (!preparing(sim)) {
        return false;
    }
    for (PlayerMap::Entry &entry : sim.players) {
        PlayerState &player = entry.state;
        constrain(player, player.team, sim.mode(), sim.event_state, sim.field, sim.goal_width);
        player.velocity = Vec2();
        // A button held through the preparation must not count as a fresh press at the whistle.
        player.charge.was_down = player.input.has_value() && player.input->down;
        // Input and any waiting press are dropped, so that a kick asked for during the preparation
        // does not go off once it ends.
        player.input.reset();
        player.press_pending = false;
        player.press_until = -1;
    }
    sim.ball_velocity = Vec2();
    return true;
}

double EventRules::kick_scale(const MatchSimulation &sim, const QString &actor) {
    // The owner and charge are those left by the last power_after_step(). The test for an empty
    // actor keeps a nameless kicker from matching a cleared owner.
    if (is(sim, Gameplay::POWER) && !actor.isEmpty() && sim.event_state.owner == actor &&
        sim.event_state.charge >= GameConfig::POWER_CHARGE_TICKS) {
        return GameConfig::POWER_KICK_SCALE;
    }
    return 1.0;
}

void EventRules::penalty_attempt(MatchSimulation &sim, bool scored) {
    EventState &state = sim.event_state;
    // Read before the turn is raised below, because the turn decides which team this attempt and
    // its goal belong to.
    const qint64 team = striking_team(state);
    state.attempts[static_cast<size_t>(team)] += 1;
    state.mark(Key::ATTEMPTS);
    if (scored) {
        sim.score[static_cast<size_t>(team)] += 1;
        sim.last_goal = team;
        // The owner still names the shooter here, since reset() clears it only for the next
        // attempt, and the score already includes this goal.
        sim.goal_record = GoalRecord{sim.tick, team, state.owner, false, sim.score[0], sim.score[1]};
        sim.emit_effect(EffectKind::GOAL, sim.ball);
    }
    const qint64 turn = state.turn + 1;
    state.turn = turn;
    state.mark(Key::TURN);
    // Two turns make a round: the first attempt leaves turn 1 and round 1 / 2 + 1 = 1, the second
    // leaves turn 2 and round 2.
    state.round = std::min(MAX_PENALTY_ROUND, turn / 2 + 1);
    state.mark(Key::ROUND);
    // Every pair of attempts is completed; after the first three pairs the first uneven pair decides.
    const qint64 taken0 = state.attempts[0];
    const qint64 taken1 = state.attempts[1];
    // After three attempts each, 2:1 ends the match and 2:2 goes on. With four attempts against
    // three it waits for the other team, whatever the score.
    sim.finished = taken0 >= PENALTY_ATTEMPTS && taken0 == taken1 && sim.score[0] != sim.score[1];
    sim.celebration = ROUND_PAUSE;
    if (sim.finished) {
        sim.emit_effect(EffectKind::FINISH, sim.ball);
    }
}

// --- snapshot state ---

EventState EventRules::snapshot_state(const MatchSimulation &sim) {
    // Works on a copy. The live state can name a power owner who has just left, until the next
    // after_step(); valid() rejects such an owner, and also a charge without an owner.
    EventState state = sim.event_state;
    if (is(sim, Gameplay::POWER) && !state.owner.isEmpty() && !sim.players.contains(state.owner)) {
        set_owner(state, QString());
        set_charge(state, 0);
    }
    return state;
}

bool EventRules::valid(const EventState &state, Gameplay mode, const QString *actors, qsizetype actor_count,
                       qint64 tick) {
    if (!enabled(mode)) {
        return state.empty();
    }
    // A state may be missing only at tick 0, before the mode has been set up.
    if (state.empty()) {
        return tick == 0;
    }
    const bool penalty = mode == Gameplay::PENALTY;
    const bool power = mode == Gameplay::POWER;
    const bool arena = mode == Gameplay::ARENA;
    // Compared for equality below, so a surplus key fails just like a missing one.
    quint32 expected = Key::OUT | Key::OWNER | Key::ARMED | Key::ROUND;
    if (power) expected |= Key::CHARGE;
    if (penalty) expected |= Key::TURN | Key::ATTEMPTS | Key::UNTIL;
    if (arena) expected |= Key::SLOTS | Key::LIVES | Key::WINNER;
    if (state.keys != expected || !state.extra.isEmpty() || state.out.size() > MAX_OUT ||
        !Strict::characters_within(state.owner, PlayerMap::MAX_ID_LENGTH) || state.armed < -1 || state.armed > tick ||
        state.round < 1 || state.round > (penalty ? MAX_PENALTY_ROUND : MAX_ROUND)) {
        return false;
    }
    // Each entry is looked up among those before it, so finding it there means a duplicate: a, b,
    // a fails at i = 2.
    for (qsizetype i = 0; i < state.out.size(); ++i) {
        if (!Strict::characters_within(state.out.at(i), PlayerMap::MAX_ID_LENGTH) ||
            std::find(state.out.begin(), state.out.begin() + i, state.out.at(i)) != state.out.begin() + i) {
            return false;
        }
    }
    // reset() sets `until` one full window past play_tick(), which is not above the tick as long
    // as stoppage_ticks is not negative, so the tick plus the window is the upper bound.
    if (penalty && (state.turn < 0 || state.turn > MAX_TURN || state.until < 0 ||
                    state.until > tick + GameConfig::PENALTY_PREPARE_TICKS + GameConfig::PENALTY_SHOT_TICKS ||
                    state.attempts[0] < 0 || state.attempts[0] > MAX_ATTEMPTS || state.attempts[1] < 0 ||
                    state.attempts[1] > MAX_ATTEMPTS)) {
        return false;
    }
    if (power) {
        // Only power mode needs an owner who is among the actors; elsewhere the shooter may have
        // left the match.
        const bool known = std::find(actors, actors + actor_count, state.owner) != actors + actor_count;
        if (state.charge < 0 || state.charge > GameConfig::POWER_CHARGE_TICKS ||
            (!state.owner.isEmpty() && !known) || (state.owner.isEmpty() && state.charge != 0)) {
            return false;
        }
    }
    if (arena) {
        if (state.slot_ids.size() != ARENA_PLAYERS || state.lives.size() != ARENA_PLAYERS ||
            !Strict::characters_within(state.winner, PlayerMap::MAX_ID_LENGTH)) {
            return false;
        }
        for (qsizetype i = 0; i < state.slot_ids.size(); ++i) {
            const QString &id = state.slot_ids.at(i);
            // Lives and the out list must agree: a slot has 0 lives exactly when its id is listed
            // as out. arena_goal() keeps this true by changing both together.
            const qint64 *left = state.lives.find(id);
            if (!Strict::characters_within(id, PlayerMap::MAX_ID_LENGTH, 1) ||
                std::find(state.slot_ids.begin(), state.slot_ids.begin() + i, id) != state.slot_ids.begin() + i ||
                left == nullptr || *left < 0 || *left > ARENA_LIVES || (*left == 0) != state.out_has(id)) {
                return false;
            }
        }
        // An empty winner is accepted, as it stands for an undecided match or a draw; any other
        // must hold a slot.
        if (!state.winner.isEmpty() &&
            std::find(state.slot_ids.begin(), state.slot_ids.end(), state.winner) == state.slot_ids.end()) {
            return false;
        }
    }
    return true;
}

// --- arena goals ---

Vec2 EventRules::arena_goal_position(qint64 slot, Vec2 field) {
    // Slots 0 and 1 are on the negative x side, 2 and 3 on the positive; even slots have negative
    // y. arena_slot() is the inverse, so the two must change together.
    const double x = field.x / 2.0;
    const double y = ARENA_GOAL_Y * field.y;
    return {static_cast<float>(slot < 2 ? -x : x), static_cast<float>(slot % 2 == 0 ? -y : y)};
}

// For example (-15, 4.6) gives 0 + 1 = slot 1. A coordinate of exactly 0 counts as the positive
// side.
qint64 EventRules::arena_slot(Vec2 at) { return (at.x < 0.0f ? 0 : 2) + (at.y < 0.0f ? 0 : 1); }

bool EventRules::arena_open(const MatchSimulation &sim, Vec2 at) {
    if (!is(sim, Gameplay::ARENA)) {
        return true;
    }
    const auto &slot_ids = sim.event_state.slot_ids;
    const qint64 slot = arena_slot(at);
    // The size test comes first because the slot list is empty until the state is created; all
    // arena goals are closed then.
    return slot < slot_ids.size() && active(sim, slot_ids.at(slot));
}

void EventRules::arena_goal(MatchSimulation &sim, Vec2 at) {
    EventState &state = sim.event_state;
    const qint64 slot = arena_slot(at);
    if (slot < state.slot_ids.size()) {
        const QString id = state.slot_ids.at(slot);
        // The player whose goal the ball entered loses a life. The floor of 0 matters for a slot
        // whose lives are already used up.
        const qint64 left = std::max<qint64>(0, state.lives.value(id, 0) - 1);
        state.lives.set(id, left);
        state.mark(Key::LIVES);
        PlayerState *player = sim.players.find(id);
        if (left == 0 && player != nullptr) {
            knock_out(sim, id, *player);
        } else if (left == 0) {
            // The holder has left, so there is no player to stop, but the id must still join the
            // out list to match the 0 lives.
            if (!state.out_has(id)) {
                state.out.append(id);
            }
            state.mark(Key::OUT);
        }
    }
    sim.emit_effect(EffectKind::GOAL, at);
    sim.celebration = ROUND_PAUSE;
    sim.ball_velocity = Vec2();
}

void EventRules::arena_player_wall(const MatchSimulation &sim, DiscBody &body) {
    // The goal of a player who is out or has left is closed like solid wall. The slot comes from
    // the quarter of the pitch the body is in, so an open goal elsewhere is unaffected.
    if (is(sim, Gameplay::ARENA) && !arena_open(sim, body.position)) {
        DiscPhysics::walls(body, sim.field, GameConfig::PLAYER_RADIUS, GameConfig::DISC_BOUNCE);
    }
}

}  // namespace kovrat
