/*
 * Turns the state of a match into the input of one bot disc. _next_command() plans again through
 * _decide() when the reaction time has run out or the level or lead status has changed; in
 * between, the stored move, yaw, shot_direction and intention stay in force, while pressing and
 * abilities are judged afresh. The target functions choose where to stand and set role and
 * shot_direction, _decide() makes steering out of that, and _press() tests the plan against the
 * disc's next position. Plans for kick-offs, dribbles and orbits outlive a call, so an object has
 * to stay with one actor.
 */
#include "core/bots/training_bot.h"

#include "core/bots/ball_forecast.h"

#include "core/base/strict.h"
#include "core/base/string_hash.h"
#include "core/sim/disc_physics.h"
#include "core/sim/event_rules.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// Sections:
//   1. helpers: levels, geometry, team entries and event state lookups
//   2. tuning by level: names, reaction, wobble, alignment and steering
//   3. commands: the input built each tick, decisions, pressing and abilities
//   4. shots and forecasts: safe kicks, ball forecasts, corridors and cover targets
//   5. plans: shots, openings, kick-offs and dribbles
//   6. targets: the position a bot heads for, per gameplay

namespace kovrat {

namespace {

using GC = GameConfig;

// Centre distance at which disc and ball touch.
constexpr double CONTACT = GC::PLAYER_RADIUS + GC::BALL_RADIUS;
// Costs closer than this count as equal; the lower id wins them.
constexpr double COST_TOLERANCE = 0.000001;

constexpr BotRole ATTACK = BotRole::ATTACK;
constexpr BotRole COVER = BotRole::COVER;
constexpr BotRole SUPPORT = BotRole::SUPPORT;
constexpr BotRole KEEPER = BotRole::KEEPER;
constexpr BotRole DEFEND = BotRole::DEFEND;

constexpr BotIntention APPROACH = BotIntention::APPROACH;
constexpr BotIntention SHOOT = BotIntention::SHOOT;
constexpr BotIntention PASS = BotIntention::PASS;
constexpr BotIntention SIDE_WALL_CLEAR = BotIntention::SIDE_WALL_CLEAR;
constexpr BotIntention OWN_WALL_CLEAR = BotIntention::OWN_WALL_CLEAR;
constexpr BotIntention FEINT = BotIntention::FEINT;
constexpr BotIntention DRIBBLE = BotIntention::DRIBBLE;
constexpr BotIntention KICKOFF_LANE = BotIntention::KICKOFF_LANE;
constexpr BotIntention KICKOFF_PASS = BotIntention::KICKOFF_PASS;

// The reaction table sets the highest level, so the other tables indexed through this function
// must be at least as long. A level of -3 reads as 0.
qint64 clamp_level(qint64 level) {
    return std::clamp<qint64>(level, 0, static_cast<qint64>(GC::BOT_REACTION_TICKS.size()) - 1);
}

// +1 when the team attacks +x (team 0), -1 otherwise.
double attack_of(qint64 team) {
    return team == 0 ? 1.0 : -1.0;
}

double sign_of(double value) {
    return MatchMath::sign(value);
}

// A positive angle turns from +x toward +y: (1, 0) turned by a quarter gives (0, 1). The products
// are taken in double and narrowed once at the end.
Vec2 rotated(Vec2 v, double angle) {
    const double c = MatchMath::cos(angle);
    const double s = MatchMath::sin(angle);
    return {static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c)};
}

// Positive when the short turn from a to b goes from +x toward +y: (1, 0) and (0, 1) give 1.
// target_position() uses the sign to choose a way round the ball.
double cross(Vec2 a, Vec2 b) {
    return static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
}

// The point of the segment a-b nearest to p.
Vec2 nearest_on_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float length_squared = ab.length_squared();
    // A segment of no length would divide by zero below, and its single point is the answer
    // anyway.
    if (length_squared <= 0.0f) {
        return a;
    }
    // Clamping keeps the point on the segment: for a at x 0, b at x 4 and p at x 6 the quotient is
    // 24 / 16 = 1.5, which becomes 1 and gives b.
    const double t = std::clamp(static_cast<double>((p - a).dot(ab)) / length_squared, 0.0, 1.0);
    return a + ab * t;
}

Vec2 project(const MatchSimulation &sim, Vec2 point, Gameplay gameplay) {
    return DiscPhysics::project_player_position(point, sim.field, sim.goal_width, gameplay);
}

Vec2 project(const MatchSimulation &sim, Vec2 point) {
    return project(sim, point, sim.mode());
}

// A team's discs in ascending id order (by code point, as PlayerMap::sorted), without a list on the heap.
using TeamEntries = QVarLengthArray<const PlayerMap::Entry *, 16>;

// The entries point into sim.players, so the list is good only while that map stays unchanged.
// target_position() also tells the bot's own entry by its address.
TeamEntries team_entries(const MatchSimulation &sim, qint64 team) {
    TeamEntries entries;
    for (const auto &entry : sim.players) {
        if (entry.state.team == team) {
            entries.append(&entry);
        }
    }
    // target_position() counts support places off in this order, so bots that agree on the chaser
    // and the keeper take different places.
    std::sort(entries.begin(), entries.end(), [](const PlayerMap::Entry *a, const PlayerMap::Entry *b) {
        return PlayerMap::code_point_less(a->id, b->id);
    });
    return entries;
}

bool rival_near_ball(const MatchSimulation &sim, qint64 team, double radius) {
    for (const auto &entry : sim.players) {
        if (entry.state.team != team && entry.state.position.distance_to(sim.ball) <= radius) {
            return true;
        }
    }
    return false;
}

// The variant state's fields as the bot reads them: a key the state does not hold reads as its default, as the
// rules read it.
qint64 penalty_turn(const MatchSimulation &sim) {
    return sim.event_state.has(EventState::TURN) ? sim.event_state.turn : 0;
}

QVarLengthArray<QString, 4> arena_slots(const MatchSimulation &sim) {
    return sim.event_state.has(EventState::SLOTS) ? sim.event_state.slot_ids : QVarLengthArray<QString, 4>();
}

// Null stands both for a state without the HELD field and for an actor with no entry in it, so
// callers need one test.
const qint64 *held_ability(const MatchSimulation &sim, const QString &actor) {
    return sim.event_state.has(EventState::HELD) ? sim.event_state.held.find(actor) : nullptr;
}

// Whether the command record of `command` would be read back into the same command (the value rules of the
// wire's command decoder): a command handed over typed must be one the record road would have let through.
bool decodable(const InputCommand &command) {
    // The skill must lie between 0 and seq, so a command with a negative sequence number cannot
    // carry one. _next_command() stamps a skill with the sequence itself, the highest value
    // allowed.
    return command.seq >= -Strict::MAX_WHOLE && command.seq <= Strict::MAX_WHOLE && command.move.is_finite() &&
           std::isfinite(command.yaw) &&
           (!command.kick || (*command.kick >= 0 && *command.kick <= InputCommand::MAX_KICK)) &&
           (!command.skill || (*command.skill >= 0 && *command.skill <= command.seq));
}

// The team whose turn it is to strike in a penalty match.
qint64 striking_team(const MatchSimulation &sim) {
    // Turns alternate from team 0: turn 5 belongs to team 1. Before the turn is set it reads as 0,
    // which gives team 0.
    return penalty_turn(sim) % 2;
}

}  // namespace

// --- tuning by level ---

TrainingBot::TrainingBot(qint64 level, bool adapt_to_score)
    : difficulty(clamp_level(level)), adaptive(adapt_to_score), active_difficulty(clamp_level(level)) {}

// The switch has no default, so a compiler can warn when a role is added without a name; the
// return after it catches a value outside the enum.
QString TrainingBot::role_name(BotRole role) {
    switch (role) {
    case BotRole::ATTACK: return QStringLiteral("attack");
    case BotRole::COVER: return QStringLiteral("cover");
    case BotRole::SUPPORT: return QStringLiteral("support");
    case BotRole::KEEPER: return QStringLiteral("keeper");
    case BotRole::DEFEND: return QStringLiteral("defend");
    }
    return QString();
}

// NONE and a value outside the enum both give a null string, so the two look alike to a caller.
QString TrainingBot::intention_name(BotIntention intention) {
    switch (intention) {
    case BotIntention::NONE: return QString();
    case BotIntention::APPROACH: return QStringLiteral("approach");
    case BotIntention::SHOOT: return QStringLiteral("shoot");
    case BotIntention::PASS: return QStringLiteral("pass");
    case BotIntention::SIDE_WALL_CLEAR: return QStringLiteral("side-wall-clear");
    case BotIntention::OWN_WALL_CLEAR: return QStringLiteral("own-wall-clear");
    case BotIntention::FEINT: return QStringLiteral("feint");
    case BotIntention::DRIBBLE: return QStringLiteral("dribble");
    case BotIntention::KICKOFF_LANE: return QStringLiteral("kickoff-lane");
    case BotIntention::KICKOFF_PASS: return QStringLiteral("kickoff-pass");
    }
    return QString();
}

// The wobble phase, the first kick-off side and the waiting side at an opening come from this
// hash. It depends on the id alone, so those choices repeat exactly from call to call.
quint32 TrainingBot::id_hash(const QString &actor) {
    return StringHash::fnv1a(actor);
}

qint64 TrainingBot::reaction_ticks(qint64 level, bool beginner) {
    return GC::BOT_REACTION_TICKS[clamp_level(level)] + (beginner ? GC::BEGINNER_BOT_REACTION_TICKS : 0);
}

// The largest angle, to either side, by which plan_shot() turns a shot: it multiplies a sine
// there.
double TrainingBot::aim_wobble(qint64 level) {
    return GC::BOT_AIM_ERROR[clamp_level(level)] * 0.3;
}

// _press() reads this as the least dot product between the direction from disc to ball and
// shot_direction, so a higher value asks for a disc more squarely behind the shot.
double TrainingBot::shot_alignment(qint64 level) {
    return GC::BOT_SHOT_ALIGNMENT[clamp_level(level)] * GC::BOT_SHOT_ALIGNMENT_SCALE;
}

// The time over which _decide() plans to close a gap in velocity. A bot that reacts slowly holds
// the same move for longer, so its correction is spread over 1.6 reaction times once that exceeds
// the base response; a shorter time would make it overshoot.
double TrainingBot::steering_response(qint64 reaction) {
    return std::max(GC::BOT_VELOCITY_RESPONSE, static_cast<double>(reaction) * GC::DT * 1.6);
}

// --- commands ---

QVariantMap TrainingBot::command(const MatchSimulation &sim, const QString &actor, qint64 sequence) {
    // A forecast of its own costs repeated steps when several bots ask this way, but it gives the
    // same answers, since a forecast depends only on the state it is asked about.
    BallForecast flight;
    return command(sim, actor, sequence, flight);
}

QVariantMap TrainingBot::command(const MatchSimulation &sim, const QString &actor, qint64 sequence,
                                 BallForecast &flight) {
    const std::optional<InputCommand> next = _next_command(sim, actor, sequence, flight);
    if (!next) {
        return {};
    }
    return InputCommand::make(next->seq, next->move, next->yaw, next->down, next->kick, next->skill);
}

std::optional<InputCommand> TrainingBot::input(const MatchSimulation &sim, const QString &actor, qint64 sequence) {
    BallForecast flight;
    return input(sim, actor, sequence, flight);
}

std::optional<InputCommand> TrainingBot::input(const MatchSimulation &sim, const QString &actor, qint64 sequence,
                                               BallForecast &flight) {
    std::optional<InputCommand> next = _next_command(sim, actor, sequence, flight);
    // The values are tested here because a typed command does not pass through the record and its
    // decoder. A NaN in move, for instance, gives no command. The bot's stored plan has already
    // moved on by then.
    if (next && !decodable(*next)) {
        return std::nullopt;
    }
    return next;
}

std::optional<InputCommand> TrainingBot::_next_command(const MatchSimulation &sim, const QString &actor,
                                                       qint64 sequence, BallForecast &flight) {
    // The team's forecast serves the planners for this one command only: a bot never keeps it.
    _forecast = &flight;
    std::optional<InputCommand> next = _next_command(sim, actor, sequence);
    // The forecast belongs to the caller and may be gone before the next call. While the pointer
    // is null, _ball_at() and _cover() work with a local one.
    _forecast = nullptr;
    return next;
}

std::optional<InputCommand> TrainingBot::_next_command(const MatchSimulation &sim, const QString &actor,
                                                       qint64 sequence) {
    const PlayerState *self = sim.players.find(actor);
    // An actor without a disc, or one the event rules do not count as active, gets no command, and
    // the last decision stays as it was.
    if (self == nullptr || !EventRules::active(sim, actor)) {
        return std::nullopt;
    }
    // The event variants set up their state on the first step; until then stand still.
    if ((sim.mode() == Gameplay::ARENA || sim.mode() == Gameplay::PENALTY || sim.mode() == Gameplay::DODGEBALL) &&
        sim.event_state.empty()) {
        // The present charge serial is repeated so that no new press is announced, and
        // last_decision is left alone.
        return InputCommand{sequence, Vec2(), self->yaw, false, self->charge.serial, std::nullopt};
    }

    // Both fields are worked out anew below, so the old values are needed to notice a change.
    const qint64 previous_level = active_difficulty;
    const bool previous_lead = protecting_lead;
    active_difficulty = difficulty;
    protecting_lead = false;
    // The score is read at team and at 1 - team, so only teams 0 and 1 may get here: team 2 would
    // read index -1.
    if (adaptive && sim.mode() != Gameplay::ARENA && (self->team == 0 || self->team == 1)) {
        const qint64 margin = sim.score[self->team] - sim.score[1 - self->team];
        protecting_lead = margin > 0;
        const qint64 step = margin > 0 ? 1 : (margin < 0 ? -1 : 0);
        // Level 1 when the scores are equal, 0 in the lead and 2 when behind, each one lower
        // against beginners but never below 0. In the lead against beginners the sum is -1, which
        // becomes 0. The difficulty given to the constructor plays no part here.
        active_difficulty = std::max<qint64>(0, 1 - step - (beginner_opponents ? 1 : 0));
    }

    const qint64 reaction = reaction_ticks(active_difficulty, beginner_opponents);
    // A goal that changes the level or the lead forces a decision at once. Otherwise the old plan
    // holds: with a reaction of 10 ticks and a decision at tick 100, the next one comes at tick
    // 110.
    if (active_difficulty != previous_level || protecting_lead != previous_lead ||
        sim.tick - last_decision >= reaction) {
        _decide(sim, actor, *self);
    }

    // Has to follow _decide(), since it reads the move, yaw and shot_direction set there. It runs
    // between decisions too, so a slow bot still kicks on the tick when the ball comes within
    // reach.
    const bool down = _press(sim, actor, *self);
    // A press is announced by the next serial: with the serial at 4, a press sends 5 and no press
    // sends 4 again.
    const qint64 kick = self->charge.serial + (down ? 1 : 0);
    std::optional<qint64> skill;
    if (sim.mode() == Gameplay::SPLIT && _use_ability(sim, actor)) {
        skill = sequence;
    }
    return InputCommand{sequence, move, yaw, down, kick, skill};
}

// Turns a target point into move and yaw. The target is chosen first, because that step also sets
// role and shot_direction, which the steering and the facing read.
void TrainingBot::_decide(const MatchSimulation &sim, const QString &actor, const PlayerState &self) {
    last_decision = sim.tick;
    // A default that clears an old FEINT or DRIBBLE, which would keep _press() from kicking.
    // target_position() replaces it through plan_shot(); the arena, penalty, dodgeball and sniper
    // targets leave it standing.
    intention = APPROACH;

    Vec2 target;
    if (sim.mode() == Gameplay::ARENA) {
        target = arena_target(sim, actor);
    } else if (sim.mode() == Gameplay::PENALTY) {
        target = penalty_target(sim, actor);
    } else if (sim.mode() == Gameplay::DODGEBALL) {
        target = dodge_target(sim, actor);
    } else if (sim.mode() == Gameplay::SNIPER) {
        target = sniper_target(sim, actor);
    } else {
        target = target_position(sim, actor);
    }

    const Vec2 position = self.position;
    const float ball_distance = position.distance_to(sim.ball);

    // A bubble on the way is worth a detour when the bot carries no ability yet.
    if (sim.mode() == Gameplay::SPLIT && !sim.kickoff_active() && role != KEEPER &&
        held_ability(sim, actor) == nullptr && sim.event_state.has(EventState::PICKUPS)) {
        // Begins at the longest detour allowed and shrinks to the nearest bubble found. The bubble
        // must also be more than 1.5 nearer than the ball: with the ball 5 away, a bubble at 3
        // counts and one at 4 does not.
        double best = 6.0;
        std::optional<Vec2> bubble;
        for (const SplitPickup &pickup : sim.event_state.pickups) {
            const double distance = position.distance_to(pickup.position);
            if (distance < best && distance + 1.5 < ball_distance) {
                best = distance;
                bubble = pickup.position;
            }
        }
        if (bubble) {
            target = *bubble;
        }
    }

    const Vec2 error = target - position;
    Vec2 desired = error * GC::BOT_POSITION_GAIN;
    // Close to a rolling ball the attacker takes on part of its velocity, or it would trail
    // behind. The ball's velocity is limited first so that a hard shot does not drown the pull
    // toward the target.
    if (role == ATTACK && ball_distance < 4.0f) {
        desired += sim.ball_velocity.limit_length(GC::PLAYER_SPEED) * 0.65;
    }
    desired = desired.limit_length(GC::PLAYER_SPEED);

    const double response = steering_response(reaction_ticks(active_difficulty, beginner_opponents));
    // The first part holds the wanted speed as a share of full speed; the second asks for the
    // acceleration that closes the remaining gap within the response time. Once the disc moves as
    // desired, the second part is zero and the first keeps it going.
    Vec2 steering = desired / GC::PLAYER_SPEED + (desired - self.velocity) / (GC::ACCELERATION * response);

    // Keep off teammates, unless the ball is close and crowding it is the point.
    if (ball_distance > 2.5f) {
        constexpr double SPACING = 3.0 * GC::PLAYER_RADIUS;
        for (const auto &entry : sim.players) {
            // Comparing addresses is enough to skip the bot itself, because self was found in this
            // same map.
            if (&entry.state == &self || entry.state.team != self.team) {
                continue;
            }
            const Vec2 away = position - entry.state.position;
            const double d = away.length();
            // Two discs at almost the same spot give no usable direction, so they are left out.
            // The push fades with distance: it is 0.25 at half of SPACING and nothing at SPACING.
            if (d > 0.01 && d < SPACING) {
                steering += away.normalized() * ((1.0 - d / SPACING) * 0.5);
            }
        }
    }

    // Steer round the bumpers instead of into them.
    if (sim.mode() == Gameplay::SPACEBOUNCE) {
        for (const Vec2 centre : GC::bumper_centers(sim.field)) {
            const Vec2 to_centre = centre - position;
            // A positive dot product means that the steering leads toward the bumper; one that
            // lies behind the movement needs no detour.
            if (to_centre.length() < 3.0f && to_centre.dot(steering) > 0.0f) {
                // t runs along the side of the bumper and is flipped when it leads away from the
                // target. With the bumper at (2, 0) from the disc, t is (0, 1), or (0, -1) if the
                // target lies toward -y. The small part away from the centre keeps the disc from
                // scraping along the edge.
                Vec2 t = Vec2(-to_centre.y, to_centre.x).normalized();
                if (t.dot(error) < 0.0f) {
                    t = -t;
                }
                steering += t * 1.2 - to_centre.normalized() * 0.4;
            }
        }
    }
    // The pushes can add up to more than full input, so the limit has to come after them.
    steering = steering.limit_length(1.0);

    // The bot looks at a point 5 beyond the ball along the planned shot. This does not bend its
    // path, because move is expressed relative to yaw below.
    Vec2 facing = (sim.ball + shot_direction * 5.0 - position).normalized();
    if (intention == FEINT) {
        // A feint shows the mirrored direction: a dribble that will go toward +y is announced by a
        // look toward -y.
        facing = Vec2(shot_direction.x, -shot_direction.y).normalized();
    }
    // Facing -y gives yaw 0 and facing +x gives minus a quarter turn. The formula must stay the
    // inverse of GC::aim(), which turns the yaw back into a direction on the next line.
    yaw = -MatchMath::atan2(facing.x, -facing.y);

    const Vec2 forward = GC::aim(yaw);
    const Vec2 right(-forward.y, forward.x);
    // move.x points to the disc's right and move.y backward, hence the minus sign. _press() undoes
    // this with right * move.x - forward * move.y, so the two must be changed together.
    move = Vec2(steering.dot(right), -steering.dot(forward));
}

// Works out where the disc will stand after this tick and asks whether a kick from there follows
// the plan. The probe goes through the velocity, wall and barrier rules of the mode, since a place
// the disc cannot reach would give a wrong angle to the ball.
bool TrainingBot::_press(const MatchSimulation &sim, const QString &actor, const PlayerState &self) const {
    const Vec2 forward = GC::aim(yaw);
    const Vec2 right(-forward.y, forward.x);
    const Vec2 desired = (right * move.x - forward * move.y) * GC::PLAYER_SPEED;
    const Vec2 next = sim.mode() == Gameplay::SPLIT
                          ? SplitRules::velocity(sim.event_state, actor, sim.tick, self.velocity, desired, GC::DT, true)
                          : GC::mode_velocity(self.velocity, desired, GC::DT, true, sim.mode());

    // Where the disc will stand after this tick's movement.
    DiscBody probe{self.position + next * GC::DT, next};
    DiscPhysics::player_walls(probe, self.position, sim.field, sim.goal_width, GC::DISC_BOUNCE, sim.mode(),
                              sim.goal_end_widths());
    if (sim.mode() == Gameplay::SNIPER) {
        GC::sniper_barrier(probe, self.team);
    }
    const Vec2 offset = sim.ball - probe.position;
    // The line from disc to ball is taken as the direction in which a kick sends the ball; the
    // alignment test and safe_kick() both build on it.
    const Vec2 radial = offset.normalized();
    const bool in_range = offset.length() <= GC::KICK_RANGE;

    // Holds only when plan_kickoff() has stored a plan for this very kick-off and the opening
    // still lasts.
    const bool planned_opening = kickoff_index == sim.kickoff && is_opening(sim, self.team);
    // An opening uses a fixed bound whatever the level: 0.975 allows about 13 degrees off the
    // planned line.
    const bool aligned =
        radial.dot(shot_direction) >= (planned_opening ? 0.975 : shot_alignment(active_difficulty));
    // A planned kick-off pass may run almost across the field. A forward part of 0.2 passes here,
    // whereas safe_kick() would refuse it in these modes, where it asks for more than 0.25.
    const bool legal = planned_opening && kickoff_intention == KICKOFF_PASS
                           ? radial.x * attack_of(self.team) > 0.12
                           : safe_kick(sim, actor, radial);

    // `was_down` holds the button of the previous tick, so two presses are never on consecutive ticks. A
    // frozen split disc skips the kick pass, which leaves `was_down` unchanged: it must not press at all, or
    // it would press on every tick of the freeze.
    const bool frozen = sim.mode() == Gameplay::SPLIT && SplitRules::frozen(sim.event_state, actor, sim.tick);
    // A feint or a dribble needs the ball to stay close, so neither kicks even when range and
    // angle fit.
    return in_range && aligned && intention != FEINT && intention != DRIBBLE && legal && !frozen &&
           self.charge.cooldown <= 0.0 && !self.charge.was_down && !sim.finished && sim.celebration <= 0.0;
}

bool TrainingBot::_use_ability(const MatchSimulation &sim, const QString &actor) const {
    const EventState &state = sim.event_state;
    // One ability at a time: nothing new is started while another is active or pending for this
    // actor, nor during a kick-off.
    if (sim.kickoff_active() || (state.has(EventState::ACTIVE) && state.active.contains(actor)) ||
        (state.has(EventState::PENDING) && state.pending.contains(actor))) {
        return false;
    }
    const qint64 *held = held_ability(sim, actor);
    if (held == nullptr) {
        return false;
    }
    // The first three are used as soon as they are held. SHOT waits until the ball is within 4,
    // and FREEZE until there is a disc to freeze, so that neither is spent for nothing. An unknown
    // ability stays unused.
    switch (*held) {
    case SplitRules::SPEED:
    case SplitRules::SHRINK:
    case SplitRules::ENLARGE:
        return true;
    case SplitRules::SHOT: {
        const PlayerState *self = sim.players.find(actor);
        return self != nullptr && self->position.distance_to(sim.ball) <= 4.0f;
    }
    case SplitRules::FREEZE:
        return !SplitRules::freeze_target(sim, actor).isEmpty();
    default:
        return false;
    }
}

// --- shots and forecasts ---

bool TrainingBot::safe_kick(const MatchSimulation &sim, const QString &actor, Vec2 radial) {
    const PlayerState *self = sim.players.find(actor);
    if (self == nullptr) {
        return false;
    }
    // Multiplying x values by this lets one rule serve both sides: a kick with x -0.5 counts as
    // 0.5 forward for team 1.
    const double attack = attack_of(self->team);
    const Vec2 ball = sim.ball;

    if (sim.mode() == Gameplay::ARENA) {
        const qsizetype slot = arena_slots(sim).indexOf(actor);
        // An actor without a seat has no goal of its own to protect, so any direction will do.
        if (slot < 0) {
            return true;
        }
        const Vec2 own = EventRules::arena_goal_position(slot, sim.field);
        // The kick has to leave at least about 84 degrees away from the line to the own goal, so
        // sideways is allowed but back toward the goal is not.
        return radial.dot((own - ball).normalized()) < 0.1f;
    }
    if (sim.mode() == Gameplay::PENALTY) {
        // The bound on x also keeps the division below well away from zero. Both teams strike at
        // the +x goal here, so attack is not used.
        if (!EventRules::can_kick(sim, actor) || radial.x <= 0.25f) {
            return false;
        }
        const double line = sim.field.x / 2.0 + GC::BALL_RADIUS;
        const double y = ball.y + static_cast<double>(radial.y) * (line - ball.x) / radial.x;
        return std::abs(y) < sim.goal_width / 2.0 - GC::BALL_RADIUS - GC::GOAL_POST_RADIUS;
    }
    if (sim.mode() == Gameplay::POWER) {
        // Wait for the charged shot unless a rival is close enough to take the ball away.
        const EventState &state = sim.event_state;
        const QString owner = state.has(EventState::OWNER) ? state.owner : QString();
        const qint64 charge = state.has(EventState::CHARGE) ? state.charge : 0;
        // Only a charge that is the bot's own or nobody's is worth waiting for. In the other cases
        // the kick still has to pass the direction rule further down.
        if (charge < GC::POWER_CHARGE_TICKS && (owner.isEmpty() || owner == actor) &&
            !rival_near_ball(sim, self->team, 3.0)) {
            return false;
        }
    }
    if (sim.mode() == Gameplay::SNIPER || sim.mode() == Gameplay::DODGEBALL) {
        // A flatter kick than in the other modes is enough, and there is no exception for clearing
        // backward.
        return radial.x * attack > 0.15;
    }
    // Forward enough means at most about 75 degrees off the straight line toward the rival end.
    if (radial.x * attack > 0.25) {
        return true;
    }
    // A clearance out of the own corner: back along the end wall toward the near side wall.
    return ball.x * attack < -sim.field.x / 2.0 + 1.5 &&
           std::abs(ball.y) > sim.goal_width / 2.0 + GC::PLAYER_RADIUS && radial.x * attack < -0.25 &&
           radial.y * sign_of(ball.y) >= 0.0;
}

Vec2 TrainingBot::forecast(const MatchSimulation &sim, double seconds) {
    BallForecast flight;
    return flight.at(sim, seconds);
}

Vec2 TrainingBot::_ball_at(const MatchSimulation &sim, double seconds) const {
    // The answer is the same either way; the shared forecast only saves steps that another bot has
    // already asked for.
    if (_forecast) return _forecast->at(sim, seconds);
    return forecast(sim, seconds);
}

// The smallest room that any rival leaves a ball rolling from start to end. Contact distance is
// already taken off, so 0 means a rival who just touches the ball and a negative value one who
// stands in its way. Rivals count where they are now, without their velocity. With no rivals the
// result stays at 1000.
double TrainingBot::corridor(const MatchSimulation &sim, Vec2 start, Vec2 end, qint64 team) {
    double room = 1000.0;
    for (const auto &entry : sim.players) {
        if (entry.state.team == team) {
            continue;
        }
        const Vec2 p = entry.state.position;
        room = std::min(room, static_cast<double>(p.distance_to(nearest_on_segment(p, start, end))) - CONTACT);
    }
    return room;
}

Vec2 TrainingBot::cover_target(const MatchSimulation &sim, Vec2 intercept, double attack) {
    BallForecast flight;
    return _cover_target(sim, intercept, attack, flight);
}

Vec2 TrainingBot::_cover(const MatchSimulation &sim, Vec2 intercept, double attack) const {
    if (_forecast) return _cover_target(sim, intercept, attack, *_forecast);
    return cover_target(sim, intercept, attack);
}

// A spot 2.6 in front of the own end line. It follows the ball sideways only by 55 percent, which
// keeps the bot near the middle: an intercept at y 4 gives 2.2.
Vec2 TrainingBot::_cover_target(const MatchSimulation &sim, Vec2 intercept, double attack, BallForecast &flight) {
    const double x = -attack * (sim.field.x / 2.0 - 2.6);
    double y = intercept.y * 0.55;
    const Vec2 ball = sim.ball;
    const Vec2 velocity = sim.ball_velocity;
    // Only a ball moving toward the own end is followed to the line, and the bound also keeps the
    // divisor away from zero.
    if (velocity.x * attack < -0.5) {
        const double arrival = (x - ball.x) / velocity.x;
        // With x at -15, the ball at x -12 and a velocity of -10 the ball arrives after 0.3 and
        // its forecast y is used. A negative time means that it has already passed the line.
        if (arrival >= 0.0 && arrival <= 0.5) {
            y = flight.at(sim, arrival).y;
        }
    }
    // Slightly wider than the posts, which stand at half the goal width.
    const double limit = 0.55 * sim.goal_width;
    return {static_cast<float>(x), static_cast<float>(std::clamp(y, -limit, limit))};
}

// --- plans ---

Vec2 TrainingBot::plan_shot(const MatchSimulation &sim, const QString &actor) {
    // Besides returning the direction, this sets intention. Later steps replace earlier ones: a
    // lane, then a pass, then the two clearances, so their order decides which plan wins.
    const PlayerState *self = sim.players.find(actor);
    const qint64 team = self != nullptr ? self->team : 0;
    const double attack = attack_of(team);
    const Vec2 ball = sim.ball;

    // Three lanes: the centre first, so that it wins when all are equally free.
    const float line_x = static_cast<float>(attack * (sim.field.x / 2.0 + GC::BALL_RADIUS));
    const double half = sim.goal_width / 2.0 - GC::BALL_RADIUS;
    Vec2 aim;
    double best = -std::numeric_limits<double>::infinity();
    for (const double factor : {0.0, -0.55, 0.55}) {
        const Vec2 lane(line_x, static_cast<float>(factor * half));
        // Room beyond 4 earns nothing more, and a side lane costs 0.55 * 0.15 = 0.0825. With every
        // lane wide open the centre has 4 against 3.9175.
        const double merit = std::min(corridor(sim, ball, lane, team), 4.0) - std::abs(factor) * 0.15;
        if (merit > best) {
            best = merit;
            aim = lane;
        }
    }
    intention = SHOOT;

    // No free lane: pass to a teammate ahead with room around him.
    if (active_difficulty >= 1 && best < 0.15) {
        double best_pass = 0.0;
        for (const auto &entry : sim.players) {
            if (&entry.state == self || entry.state.team != team) {
                continue;
            }
            const double ahead = (entry.state.position.x - ball.x) * attack;
            const double distance = entry.state.position.distance_to(ball);
            if (ahead < 2.0 || distance > GC::BOT_PASS_RANGE || distance < 2.0) {
                continue;
            }
            // Aims where the mate will be 0.2 later: one running at 5 gets the ball 1 ahead of
            // him.
            const Vec2 option = entry.state.position + entry.state.velocity * 0.2;
            const double room = corridor(sim, ball, option, team);
            // Progress and room weigh the same: 4 ahead with room 1 makes 5 and beats 3 ahead with
            // room 1.5. Room of 0.3 or less is too narrow however far ahead the mate is.
            if (room > 0.3 && ahead + room > best_pass) {
                best_pass = ahead + room;
                aim = option;
                intention = PASS;
            }
        }
    }

    Vec2 direction = (aim - ball).normalized();
    // Tight against a side wall there is little room to get outside the ball. The plan sends it
    // forward and about 19 degrees into the wall, so the place behind the shot lies on the inner
    // side.
    if (std::abs(ball.y) > sim.field.y / 2.0 - 1.1 * CONTACT) {
        direction = Vec2(static_cast<float>(attack), static_cast<float>(sign_of(ball.y) * 0.35)).normalized();
        intention = SIDE_WALL_CLEAR;
    }
    // Tested last, because a ball in the own corner can also be close to the side wall and this
    // plan must win. The bounds equal those of the exception at the end of safe_kick(), which
    // would otherwise refuse a kick going backward; change both together.
    if (ball.x * attack < -sim.field.x / 2.0 + 1.5 && std::abs(ball.y) > sim.goal_width / 2.0 + GC::PLAYER_RADIUS) {
        direction = Vec2(static_cast<float>(-attack), static_cast<float>(sign_of(ball.y) * 0.45)).normalized();
        intention = OWN_WALL_CLEAR;
    }

    // A small aim wobble, its phase fixed by the id so that bots wobble out of step.
    const qint64 phase_index = (static_cast<qint64>(id_hash(actor)) + GC::SEED) % 1000;
    const double phase = static_cast<double>(phase_index) * 0.01;
    // The angle depends only on tick, id and level, so the same state of the match gives the same
    // shot again.
    const double angle = MatchMath::sin(static_cast<double>(sim.tick) * GC::DT + phase) * aim_wobble(active_difficulty);
    return rotated(direction, angle);
}

bool TrainingBot::is_opening(const MatchSimulation &sim, qint64 team) const {
    if ((sim.mode() != Gameplay::CLASSIC && sim.mode() != Gameplay::FUTSAL) || sim.practice || sim.finished ||
        sim.celebration > 0.0) {
        return false;
    }
    // While the kick-off window is open, the team alone decides: the rivals have no opening.
    if (sim.kickoff_active()) {
        return team == sim.kickoff_team;
    }
    // The match's first kickoff has no window: it is an opening only while the ball is untouched on the spot.
    if (sim.last_goal != -1 || sim.tick >= GC::KICKOFF_TICKS || sim.ball.length() > 0.2f ||
        sim.ball_velocity.length() > 0.2f || sim.last_ball_touch.has_value()) {
        return false;
    }
    // Once this bot has a plan, the tests below no longer apply. Its own run to the ball would
    // otherwise bring it within 2.5 of the spot and cancel the opening.
    if (kickoff_index == sim.kickoff) {
        return true;
    }
    if (sim.tick >= GC::BOT_REACTION_TICKS[0]) {
        return false;
    }
    bool rival = false;
    bool rival_in_middle = false;
    qint64 own = 0;
    for (const auto &entry : sim.players) {
        const Vec2 p = entry.state.position;
        // A disc of either team this near the spot means that play has already begun.
        if (p.length() < 2.5f) {
            return false;
        }
        if (entry.state.team == team) {
            ++own;
        } else {
            rival = true;
            rival_in_middle = rival_in_middle || (std::abs(p.y) < 2.1f && std::abs(p.x) > 5.0f);
        }
    }
    // A lone bot gets the opening only if no rival waits in the middle lane; with a teammate any
    // rival will do. Without rivals there is no opening.
    return rival && (own > 1 || !rival_in_middle);
}

Vec2 TrainingBot::plan_kickoff(const MatchSimulation &sim, const QString &actor, double attack) {
    // The plan is made once per kick-off and then repeated, so the aim does not swing while the
    // bot runs up. The intention is put back because plan_shot() has just overwritten it.
    if (kickoff_index == sim.kickoff) {
        intention = kickoff_intention;
        return kickoff_direction;
    }
    const PlayerState *self = sim.players.find(actor);
    const qint64 team = self != nullptr ? self->team : 0;
    const Vec2 ball = sim.ball;

    // Kickoffs alternate sides: after a plan to one side the next one tries the other side first.
    double preferred = (sim.kickoff + (id_hash(actor) & 1u)) % 4 < 2 ? 1.0 : -1.0;
    // The id hash decides the side only until there is an earlier plan. kickoff_direction still
    // holds that plan here, so it must not be overwritten before this point.
    if (kickoff_direction.y != 0.0f) {
        preferred = -sign_of(kickoff_direction.y);
    }

    Vec2 aim;
    double best = -std::numeric_limits<double>::infinity();
    for (const double side : {preferred, -preferred}) {
        const Vec2 point(static_cast<float>(attack * 0.26 * sim.field.x), static_cast<float>(side * 0.3 * sim.field.y));
        const double merit = std::min(corridor(sim, ball, point, team), 4.0);
        // The preferred side comes first and only a strictly better one replaces it, so two lanes
        // that are both capped at 4 leave the preferred side chosen.
        if (merit > best) {
            best = merit;
            aim = point;
        }
    }
    intention = KICKOFF_LANE;

    if (active_difficulty >= 1) {
        for (const auto &entry : sim.players) {
            if (&entry.state == self || entry.state.team != team) {
                continue;
            }
            Vec2 option = entry.state.position + entry.state.velocity * 0.25;
            const double across = std::abs(option.y - ball.y);
            // A mate standing wide is given a ball to run onto. At 6 across, the aim moves to 0.78
            // * 6 = 4.68 ahead of the centre, unless he is further forward already.
            if (option.x * attack >= -2.2 && across >= 2.5) {
                const double forward = std::max(std::max(3.5, 0.78 * across), static_cast<double>(option.x) * attack);
                option.x = static_cast<float>(attack * forward);
            }
            if ((option.x - ball.x) * attack < 1.5 || option.distance_to(ball) > GC::BOT_PASS_RANGE) {
                continue;
            }
            // The bonus favours a pass over an open lane: room 3.5 makes 4.15 and beats a lane's
            // 4. The bound of 1.2 asks for more than 0.55 of real room.
            const double merit = std::min(corridor(sim, ball, option, team), 4.0) + 0.65;
            if (merit > best && merit > 1.2) {
                best = merit;
                aim = option;
                intention = KICKOFF_PASS;
            }
        }
    }

    // Storing the index marks the plan as made, which is_opening() and _press() check. The
    // direction and the intention belong to it and must be stored along with it.
    kickoff_index = sim.kickoff;
    kickoff_direction = (aim - ball).normalized();
    kickoff_intention = intention;
    return kickoff_direction;
}

// On true, intention and shot_direction hold the dribble. On false the caller goes on with the
// plan from plan_shot(), so that has to run first.
bool TrainingBot::try_dribble(const MatchSimulation &sim, const PlayerState &player, double attack) {
    const Vec2 ball = sim.ball;
    if ((sim.mode() != Gameplay::CLASSIC && sim.mode() != Gameplay::FUTSAL) || active_difficulty < 1 || sim.kickoff_active() ||
        sim.finished || sim.celebration > 0.0) {
        dribble_until = -1;
        return false;
    }
    // The run breaks off when the ball is out of reach, when the disc has got ahead of it or when
    // the ball is too fast to carry. With -1 stored, the start conditions must be met again.
    if (player.position.distance_to(ball) > 2.1f || (player.position.x - ball.x) * attack > 0.2 ||
        sim.ball_velocity.length() > 1.1 * GC::PLAYER_SPEED) {
        dribble_until = -1;
        return false;
    }
    if (sim.tick >= dribble_until) {
        // Asked only at the start, so a run under way is not stopped by them. Requiring SHOOT puts
        // passes and clearances before a dribble, and the ball must be away from the own end and
        // the side walls.
        if (sim.tick < next_dribble || intention != SHOOT || ball.x * attack < -0.23 * sim.field.x ||
            std::abs(ball.y) > 0.34 * sim.field.y) {
            return false;
        }
        bool pressed = false;
        for (const auto &entry : sim.players) {
            if (entry.state.team == player.team) {
                continue;
            }
            const Vec2 offset = entry.state.position - ball;
            const float length = offset.length();
            // Looks for a rival in front who is near enough to beat but not yet on the ball. One
            // at (2.5, 1) from the ball, with attack toward +x, is about 2.7 away and fits.
            if (offset.x * attack > 0.55 && length > 1.8f && length < 3.5f && std::abs(offset.y) < 1.6f) {
                pressed = true;
                break;
            }
        }
        if (!pressed) {
            return false;
        }
        const Vec2 reach_x(static_cast<float>(3.0 * attack), 0.0f);
        const double low = corridor(sim, ball, ball + reach_x + Vec2(0.0f, -2.5f), player.team);
        const double high = corridor(sim, ball, ball + reach_x + Vec2(0.0f, 2.5f), player.team);
        // The side with more room wins, and equal room goes to +y. The choice is kept for the
        // whole run.
        dribble_side = low > high ? -1.0 : 1.0;
        dribble_start = sim.tick;
        dribble_until = sim.tick + GC::BOT_DRIBBLE_TICKS;
        // The pause is counted from the start of this run, not from its end.
        next_dribble = sim.tick + GC::BOT_DRIBBLE_COOLDOWN_TICKS;
    }
    // One run has two parts: the feint for the first BOT_FEINT_TICKS, then the carry along the
    // direction set below, about 32 degrees off straight ahead.
    intention = sim.tick - dribble_start < GC::BOT_FEINT_TICKS ? FEINT : DRIBBLE;
    shot_direction = Vec2(static_cast<float>(attack), static_cast<float>(dribble_side * 0.62)).normalized();
    return true;
}

// --- targets ---

Vec2 TrainingBot::target_position(const MatchSimulation &sim, const QString &actor) {
    const PlayerState *self_state = sim.players.find(actor);
    if (self_state == nullptr) {
        return sim.ball;
    }
    const PlayerState &self = *self_state;
    const qint64 team = self.team;
    const double attack = attack_of(team);
    const Vec2 ball = sim.ball;
    const qint64 level = clamp_level(active_difficulty);

    // Comes first because try_dribble() reads the intention it sets and the approach further down
    // needs the direction. An opening or a dribble may replace both.
    shot_direction = plan_shot(sim, actor);
    const double distance = self.position.distance_to(ball);
    // The bot's own entry among its teammates is the one holding `self` (ids are unique).
    const TeamEntries teammates = team_entries(sim, team);
    const auto is_self = [&self](const PlayerMap::Entry *entry) { return entry != nullptr && &entry->state == &self; };

    // Protecting a lead: the teammate nearest the cover spot drops back when the ball runs at the own goal.
    if (protecting_lead && !is_opening(sim, team) && distance > 4.0 && ball.x * attack < -0.25 * sim.field.x &&
        sim.ball_velocity.x * attack < -2.0) {
        const Vec2 cover = _cover(sim, ball, attack);
        const PlayerMap::Entry *nearest = nullptr;
        double best = std::numeric_limits<double>::infinity();
        for (const PlayerMap::Entry *mate : teammates) {
            const double d = (mate->state.position - cover).length_squared();
            if (d < best) {
                best = d;
                nearest = mate;
            }
        }
        // If another mate is nearest to the spot, this bot goes on to the usual sharing of jobs.
        // Dropping back also ends a dribble, so that an old run is not resumed later.
        if (is_self(nearest)) {
            role = COVER;
            dribble_until = -1;
            return cover;
        }
    }

    // Roughly the time in which disc and ball can meet, capped by the level: 3 apart at a combined
    // speed of 15 gives 0.2. The divisor is held to at least 1.
    const double look = std::min(GC::BOT_LOOKAHEAD[level],
                                 distance / std::max(1.0, GC::PLAYER_SPEED + sim.ball_velocity.length()));
    const Vec2 intercept = _ball_at(sim, look);
    // This forecast does not depend on the bot's own distance, so teammates of equal level compare
    // their costs to the same point and agree on the chaser.
    const Vec2 assignment = _ball_at(sim, GC::BOT_LOOKAHEAD[level]);

    const PlayerMap::Entry *chaser = nullptr;
    double best_cost = std::numeric_limits<double>::infinity();
    for (const PlayerMap::Entry *entry : teammates) {
        const PlayerState &mate = entry->state;
        double cost = mate.position.distance_to(assignment);
        // A mate ahead of the ball would first have to go round it. At 3 away he costs 5 and loses
        // to one behind the ball at 4.5.
        if ((mate.position.x - ball.x) * attack > 0.3) {
            cost += 2.0;
        }
        if (cost < best_cost - COST_TOLERANCE) {
            best_cost = cost;
            chaser = entry;
        }
    }

    Vec2 target;
    if (is_self(chaser)) {
        role = ATTACK;
        // An opening comes before a dribble and ends any run still stored.
        if (is_opening(sim, team)) {
            dribble_until = -1;
            shot_direction = plan_kickoff(sim, actor, attack);
        } else if (try_dribble(sim, self, attack)) {
            // The target lies 0.2 inside contact distance, so the disc keeps pushing the ball
            // instead of stopping as it touches.
            Vec2 carry = ball - shot_direction * (CONTACT - 0.2);
            if (intention == FEINT) {
                // The feint is a short step back and away from the side the dribble will take.
                carry = self.position + Vec2(static_cast<float>(-attack * 0.12), static_cast<float>(-dribble_side * 0.32));
            }
            return project(sim, carry);
        }

        // The ball in a goal pocket: come in along the lane instead of pinning it against a post.
        const double end_line = sim.field.x / 2.0;
        if (std::abs(ball.x) > end_line && self.position.x * sign_of(ball.x) <= end_line + 0.35) {
            const double lane = GC::nearest_goal_y(ball, sim.mode(), sim.field);
            const float end = static_cast<float>(sign_of(ball.x));
            const Vec2 pocket = project(sim, Vec2(static_cast<float>(end * (end_line + GC::GOAL_DEPTH)), static_cast<float>(lane)));
            const double lane_width = GC::goal_lane_width(
                sim.mode(), DiscPhysics::side_width(sim.goal_width, sim.goal_end_widths(), ball.x), lane);
            // If project() has moved the point back to the end line or further in, no pocket is
            // open there, and the normal approach goes on.
            if (std::abs(pocket.x) > end_line && std::abs(ball.y - lane) < lane_width / 2.0) {
                // The bot lines up with the lane in front of the goal first and enters once it is
                // within 0.5 of the middle, which keeps it off the posts.
                if (std::abs(self.position.y - lane) > 0.5) {
                    return project(sim, Vec2(static_cast<float>(end * (end_line - GC::PLAYER_RADIUS)), static_cast<float>(lane)));
                }
                return pocket;
            }
        }

        const Vec2 relative = self.position - ball;
        const double behind = relative.dot(shot_direction);
        // From a distance the target leaves a gap of 0.35 behind the ball, so the bot takes its
        // place first; close up it reaches 0.2 into the ball and runs through it.
        target = intercept - shot_direction * (distance < 2.5 * CONTACT ? CONTACT - 0.2 : CONTACT + 0.35);

        // Not behind the ball and the straight way runs through it: go round.
        const bool blocked = ball.distance_to(nearest_on_segment(ball, self.position, target)) <= CONTACT + 0.1;
        // behind is negative when the disc stands on the far side of the ball from the shot.
        // Anything above -0.8 of the contact distance is not far enough round yet.
        if (behind > -0.8 * CONTACT && blocked && distance < 4.0 * CONTACT) {
            // The way round is chosen once and kept until the orbit ends, or the bot could
            // hesitate between both sides.
            if (orbit_sign == 0.0) {
                // Takes the shorter turn: for a shot toward +x and a disc at (0, 1) from the ball
                // the sign is +1, which turns it toward (-1, 0), the place behind the ball.
                // Straight in front both ways are equal, and the ball's half of the field decides.
                orbit_sign = sign_of(cross(relative, -shot_direction));
                if (orbit_sign == 0.0) {
                    orbit_sign = ball.y >= 0.0f ? -1.0 : 1.0;
                }
            }
            const double radius = CONTACT + GC::BOT_ORBIT_PADDING;
            target = ball + rotated(relative.normalized(), orbit_sign * GC::BOT_ORBIT_STEP) * radius;
            // A point that project() moves cannot be reached, so the bot turns back and stays with
            // the other way round.
            if (!project(sim, target).is_equal_approx(target)) {
                orbit_sign = -orbit_sign;
                target = ball + rotated(relative.normalized(), orbit_sign * GC::BOT_ORBIT_STEP) * radius;
            }
        } else {
            orbit_sign = 0.0;
        }
        return project(sim, target);
    }

    dribble_until = -1;
    if (is_opening(sim, team)) {
        role = SUPPORT;
        double side = (id_hash(actor) % 2u) == 0u ? 1.0 : -1.0;
        // A bot clearly on one side stays there; the id hash decides only near the middle.
        if (std::abs(self.position.y) > 0.2f) {
            side = sign_of(self.position.y);
        }
        // At 1.4 behind the centre the bot still counts for the wide pass in plan_kickoff(), which
        // reaches back to 2.2.
        return {static_cast<float>(-attack * 1.4), static_cast<float>(side * 0.28 * sim.field.y)};
    }

    const PlayerMap::Entry *keeper = nullptr;
    double deepest = std::numeric_limits<double>::infinity();
    for (const PlayerMap::Entry *mate : teammates) {
        if (mate == chaser) {
            continue;
        }
        // The mate deepest on the own side covers. The chaser is left out, so in a team of two the
        // other one covers.
        const double depth = mate->state.position.x * attack;
        if (depth < deepest) {
            deepest = depth;
            keeper = mate;
        }
    }
    if (is_self(keeper)) {
        role = COVER;
        target = _cover(sim, intercept, attack);
    } else {
        role = SUPPORT;
        // The bot's place among the teammates that neither chase nor keep.
        qint64 slot = -1;
        qint64 place = 0;
        for (const PlayerMap::Entry *mate : teammates) {
            if (mate == chaser || mate == keeper) {
                continue;
            }
            if (is_self(mate)) {
                slot = place;
                break;
            }
            ++place;
        }
        // Even places go toward -y and odd ones toward +y, with each further pair a little wider:
        // places 0 and 1 stand at 0.22 of the field's width, 2 and 3 at 0.27.
        const double lane_y = (slot % 2 == 0 ? -1.0 : 1.0) * sim.field.y * (0.22 + 0.05 * static_cast<double>(slot / 2));
        // Even places run 3.2 ahead of the ball, where plan_shot() can find them for a pass. They
        // stay 3.5 behind, like the odd ones, while a lead is protected or play is near the own
        // end.
        const double advance =
            !protecting_lead && slot % 2 == 0 && intercept.x * attack > -0.25 * sim.field.x ? 3.2 : -3.5;
        target = Vec2(static_cast<float>(intercept.x + attack * advance), static_cast<float>(lane_y));
    }
    return project(sim, target);
}

Vec2 TrainingBot::sniper_target(const MatchSimulation &sim, const QString &actor) {
    const PlayerState *self = sim.players.find(actor);
    const qint64 team = self != nullptr ? self->team : 0;
    const double attack = attack_of(team);
    const Vec2 ball = sim.ball;

    Vec2 aim;
    double widest = -std::numeric_limits<double>::infinity();
    for (const double lane : {-0.285, 0.0, 0.285}) {
        const Vec2 point(static_cast<float>(attack * sim.field.x / 2.0), static_cast<float>(lane * sim.field.y));
        // Room is not capped here and side lanes cost nothing, so the widest lane wins outright.
        // Equal lanes, as when no rival is left, go to the first in the list.
        const double room = corridor(sim, ball, point, team);
        if (room > widest) {
            widest = room;
            aim = point;
        }
    }
    shot_direction = (aim - ball).normalized();

    DiscBody body;
    // The bot attacks only a ball it can reach from its own side of the barrier; otherwise it
    // waits 3 in front of its own end.
    if (ball.x * attack < GC::SNIPER_LINE - GC::BALL_RADIUS) {
        role = ATTACK;
        body.position = ball - shot_direction * (CONTACT - 0.12);
    } else {
        role = COVER;
        const double x = -attack * (sim.field.x / 2.0 - 3.0);
        // The time until the ball reaches the cover line. An almost still ball would make the
        // quotient huge, so its present y is used, and a ball moving away gives a negative time
        // that is clamped to 0.
        const double horizon = std::abs(sim.ball_velocity.x) > 0.1f ? (x - ball.x) / sim.ball_velocity.x : 0.0;
        body.position = Vec2(static_cast<float>(x), _ball_at(sim, std::clamp(horizon, 0.0, 0.5)).y);
    }
    // The spot behind the ball can lie across the barrier, so both cases pass through it before
    // the target is projected.
    GC::sniper_barrier(body, team);
    return project(sim, body.position, Gameplay::SNIPER);
}

Vec2 TrainingBot::dodge_target(const MatchSimulation &sim, const QString &actor) {
    const PlayerState *self = sim.players.find(actor);
    const qint64 team = self != nullptr ? self->team : 0;
    const double attack = attack_of(team);
    const Vec2 ball = sim.ball;

    // With no active rival the bot throws straight across, at a point 7 into the other half.
    Vec2 enemy(static_cast<float>(attack * 7.0), 0.0f);
    double nearest = std::numeric_limits<double>::infinity();
    for (const QString &id : sim.active_players()) {
        const PlayerState *other = sim.players.find(id);
        if (other->team == team) {
            continue;
        }
        const double d = other->position.distance_to(ball);
        if (d < nearest) {
            nearest = d;
            enemy = other->position;
        }
    }
    shot_direction = (enemy - ball).normalized();
    role = ATTACK;
    DiscBody body{ball - shot_direction * CONTACT, Vec2()};

    // A ball more than 1 into the other half is out of reach, so the bot waits 2.5 behind the
    // middle line and follows it sideways.
    if (ball.x * attack > 1.0) {
        role = DEFEND;
        const double limit = 0.4 * sim.field.y;
        body.position = Vec2(static_cast<float>(-attack * 2.5), static_cast<float>(std::clamp<double>(ball.y, -limit, limit)));
        // Step out of the line of a fast ball coming over.
        if (self != nullptr && sim.ball_velocity.x * attack < -DODGE_EVADE_SPEED &&
            self->position.distance_to(ball) <= 5.0f) {
            // Steps toward the side where the bot already is, so it does not cross the ball's
            // path. This comes after the clamp and may pass its limit, so constrain() has to run
            // last.
            body.position.y += self->position.y >= ball.y ? 2.5f : -2.5f;
        }
    }
    EventRules::constrain(body, team, Gameplay::DODGEBALL, sim.event_state, sim.field, sim.goal_width);
    return body.position;
}

Vec2 TrainingBot::penalty_target(const MatchSimulation &sim, const QString &actor) {
    const PlayerState *self = sim.players.find(actor);
    const qint64 team = self != nullptr ? self->team : 0;
    const Vec2 ball = sim.ball;
    const qint64 turn = penalty_turn(sim);

    // Both teams use the +x goal, so the side that is not striking guards it and faces -x.
    if (team != striking_team(sim)) {
        role = KEEPER;
        shot_direction = Vec2(-1.0f, 0.0f);
        const double goal_x = sim.field.x / 2.0 - 1.1;
        double y = ball.y;
        if (sim.ball_velocity.x > 0.1f) {
            // Meets the ball where it will cross the keeper's line: 5 away at a velocity of (10,
            // 2) adds 2 * 0.5 = 1 to y. A ball already past the line adds nothing.
            y += sim.ball_velocity.y * std::max(0.0, (goal_x - ball.x) / sim.ball_velocity.x);
        }
        // Keeps the whole disc between the posts.
        const double limit = sim.goal_width / 2.0 - GC::PLAYER_RADIUS;
        return {static_cast<float>(goal_x), static_cast<float>(std::clamp(y, -limit, limit))};
    }

    role = ATTACK;
    double keeper_y = 0.0;
    for (const auto &entry : sim.players) {
        if (entry.state.team != team) {
            keeper_y = entry.state.position.y;
            break;
        }
    }
    // Away from a keeper who has committed to a side, otherwise alternating corners by attempt.
    double side = turn % 4 < 2 ? 1.0 : -1.0;
    // The turn counts the attempts of both teams, so taking it modulo 4 makes each team alternate:
    // team 0 has +y on turn 0 and -y on turn 2, team 1 the same on turns 1 and 3.
    if (std::abs(keeper_y) > 0.7) {
        side = -sign_of(keeper_y);
    }
    // Takes off the same ball and post radii as the penalty rule in safe_kick() and 0.65 more, so
    // that a slightly inexact strike still passes that test.
    const double corner = side * (sim.goal_width / 2.0 - GC::BALL_RADIUS - GC::GOAL_POST_RADIUS - 0.65);
    shot_direction =
        (Vec2(static_cast<float>(sim.field.x / 2.0 + GC::BALL_RADIUS), static_cast<float>(corner)) - ball).normalized();
    return ball - shot_direction * (CONTACT - 0.03);
}

Vec2 TrainingBot::arena_target(const MatchSimulation &sim, const QString &actor) {
    const QVarLengthArray<QString, 4> seats = arena_slots(sim);
    const qsizetype slot = seats.indexOf(actor);
    // Without a seat there is no own goal to reason from. The bot heads for the ball, and role and
    // shot_direction keep their earlier values.
    if (seats.isEmpty() || slot < 0) {
        return sim.ball;
    }
    const Vec2 ball = sim.ball;
    const Vec2 own = EventRules::arena_goal_position(slot, sim.field);

    // Stays in use when no other seat is active: the point opposite the own goal.
    Vec2 aim = -own;
    double nearest = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < seats.size(); ++i) {
        if (i == slot || !EventRules::active(sim, seats.at(i))) {
            continue;
        }
        const Vec2 goal = EventRules::arena_goal_position(i, sim.field);
        // Of the active rivals' goals, the one nearest to the ball is attacked.
        const double d = goal.distance_to(ball);
        if (d < nearest) {
            nearest = d;
            aim = goal;
        }
    }
    shot_direction = (aim - ball).normalized();
    role = ATTACK;

    // The dot product is the ball's speed toward the own goal. Within 5 of it and faster than 1,
    // the bot gives up the attack and stands 60 percent of the way from goal to ball, in its path.
    if (ball.distance_to(own) <= 5.0f && sim.ball_velocity.dot((own - ball).normalized()) > 1.0f) {
        role = KEEPER;
        return own + (ball - own) * 0.6;
    }
    return ball - shot_direction * (CONTACT - 0.03);
}

}  // namespace kovrat
