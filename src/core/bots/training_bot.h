#pragma once

#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/vec2.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace kovrat {

class BallForecast;
class MatchSimulation;
struct PlayerState;

// What a bot's disc is for in its team's plan, and what it means to do with the ball next. Their names
// ("attack", "kickoff-lane", ...) are only for writing them out.
enum class BotRole : quint8 { ATTACK, COVER, SUPPORT, KEEPER, DEFEND };
enum class BotIntention : quint8 {
    NONE,
    APPROACH,
    SHOOT,
    PASS,
    SIDE_WALL_CLEAR,
    OWN_WALL_CLEAR,
    FEINT,
    DRIBBLE,
    KICKOFF_LANE,
    KICKOFF_PASS,
};

// One computer-controlled disc of an offline match. Each tick it reads the simulation and returns the input
// command its disc would get from a player's touch controls: stick, facing, shot button with its press
// counter and, in split, the ability serial. It has no random source: everything follows from the match
// state, the tick, its actor id and GameConfig::SEED, so the same state always gives the same command.
//
// Between decisions (spaced by the level's reaction time) it holds its stick and facing; the shot button is
// decided every tick. The planners pick a target point per gameplay and set the role, the shot direction and
// the intention; they are public so that their decisions can be checked one by one, but only command() and
// the planners themselves call them during play.
class TrainingBot {
public:
    // Ball speed (m/s along x) at which a dodgeball defender steps out of the ball's line.
    static constexpr double DODGE_EVADE_SPEED = 4.0;

    qint64 difficulty = 1;           // configured level 0..3
    bool adaptive = false;           // let the score set the level
    bool beginner_opponents = false; // one level lower when adaptive, and slower reactions
    qint64 active_difficulty = 1;    // level in force at the last command
    bool protecting_lead = false;    // adaptive and the bot's team leads
    qint64 last_decision = -1000;    // tick of the last decision; -1000 forces one
    Vec2 move;                       // stick held between decisions
    double yaw = 0.0;                // facing held between decisions
    Vec2 shot_direction{1.0f, 0.0f}; // unit direction in which the ball should leave
    double orbit_sign = 0.0;         // -1, 0 or +1: direction of a run around the ball
    BotRole role = BotRole::ATTACK;
    BotIntention intention = BotIntention::APPROACH;
    qint64 kickoff_index = -1;       // kickoff counter for which the kickoff plan was made
    Vec2 kickoff_direction;          // planned kickoff shot direction
    BotIntention kickoff_intention = BotIntention::NONE;  // KICKOFF_LANE or KICKOFF_PASS once planned
    qint64 dribble_until = -1;       // tick at which the current dribble ends, -1 none
    qint64 dribble_start = -1;
    double dribble_side = 0.0;       // -1 or +1
    qint64 next_dribble = 0;         // first tick at which a new dribble may begin

    explicit TrainingBot(qint64 level = 1, bool adapt_to_score = false);

    // The command of the bot's disc for this tick; empty when there is nothing to send (the disc is absent,
    // knocked out or eliminated). `sequence` is the controller's rising command counter. `forecast` is the
    // ball forecast of the bot's team: the bots of one match ask for the same ball's flight, so whoever holds
    // them keeps one and hands it to each (the answers are the same without it, worked out afresh).
    QVariantMap command(const MatchSimulation &sim, const QString &actor, qint64 sequence);
    QVariantMap command(const MatchSimulation &sim, const QString &actor, qint64 sequence, BallForecast &forecast);
    // The same command typed, for MatchSimulation::apply without a record in between; nothing also when the
    // record would be refused on decoding (a stick or facing that is not finite).
    std::optional<InputCommand> input(const MatchSimulation &sim, const QString &actor, qint64 sequence);
    std::optional<InputCommand> input(const MatchSimulation &sim, const QString &actor, qint64 sequence,
                                      BallForecast &forecast);

    // "attack", "cover", "support", "keeper", "defend".
    static QString role_name(BotRole role);
    // "approach", "shoot", "pass", "side-wall-clear", "own-wall-clear", "feint", "dribble", "kickoff-lane",
    // "kickoff-pass"; the empty text for none.
    static QString intention_name(BotIntention intention);

    // Per-level tuning (index = level in force, clamped to 0..3).
    static qint64 reaction_ticks(qint64 level, bool beginner = false);
    static double aim_wobble(qint64 level);
    static double shot_alignment(qint64 level);
    static double steering_response(qint64 reaction);

    // Whether a kick sending the ball along the unit vector `radial` is acceptable for the actor.
    static bool safe_kick(const MatchSimulation &sim, const QString &actor, Vec2 radial);
    // Where the ball alone (no discs) will be after `seconds` (at most 30 ticks ahead).
    static Vec2 forecast(const MatchSimulation &sim, double seconds);
    // Free width of the ball lane from `start` to `end` against every disc not of `team`; 1000 when none.
    static double corridor(const MatchSimulation &sim, Vec2 start, Vec2 end, qint64 team);
    // The defensive spot 2.6 m in front of the own goal.
    static Vec2 cover_target(const MatchSimulation &sim, Vec2 intercept, double attack);
    // The stable 32-bit hash of an actor id that decides sides and aim phases.
    static quint32 id_hash(const QString &actor);

    // Planners.
    Vec2 target_position(const MatchSimulation &sim, const QString &actor);
    bool is_opening(const MatchSimulation &sim, qint64 team) const;
    Vec2 plan_kickoff(const MatchSimulation &sim, const QString &actor, double attack);
    bool try_dribble(const MatchSimulation &sim, const PlayerState &player, double attack);
    Vec2 plan_shot(const MatchSimulation &sim, const QString &actor);
    Vec2 sniper_target(const MatchSimulation &sim, const QString &actor);
    Vec2 dodge_target(const MatchSimulation &sim, const QString &actor);
    Vec2 penalty_target(const MatchSimulation &sim, const QString &actor);
    Vec2 arena_target(const MatchSimulation &sim, const QString &actor);

private:
    std::optional<InputCommand> _next_command(const MatchSimulation &sim, const QString &actor, qint64 sequence,
                                              BallForecast &forecast);
    std::optional<InputCommand> _next_command(const MatchSimulation &sim, const QString &actor, qint64 sequence);
    // The ball after `seconds`, and the cover spot, from the team's forecast during a command, afresh otherwise.
    Vec2 _ball_at(const MatchSimulation &sim, double seconds) const;
    Vec2 _cover(const MatchSimulation &sim, Vec2 intercept, double attack) const;
    static Vec2 _cover_target(const MatchSimulation &sim, Vec2 intercept, double attack, BallForecast &forecast);
    void _decide(const MatchSimulation &sim, const QString &actor, const PlayerState &self);
    bool _press(const MatchSimulation &sim, const QString &actor, const PlayerState &self) const;
    bool _use_ability(const MatchSimulation &sim, const QString &actor) const;

    BallForecast *_forecast = nullptr;  // the team's, only while command() or input() runs
};

}  // namespace kovrat
