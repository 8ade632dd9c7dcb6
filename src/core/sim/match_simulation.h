#pragma once

#include "core/sim/ball_touch.h"
#include "core/sim/effect_event.h"
#include "core/sim/event_state.h"
#include "core/sim/game_config.h"
#include "core/sim/gameplay.h"
#include "core/sim/goal_record.h"
#include "core/sim/goal_show.h"
#include "core/sim/input_command.h"
#include "core/sim/last_shot.h"
#include "core/sim/match_stats.h"
#include "core/sim/player_map.h"
#include "core/sim/practice_tuning.h"
#include "core/sim/vec2.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariantMap>

#include <array>
#include <optional>

namespace kovrat {

class MatchSnapshot;

// The whole state of one match and its deterministic tick of DT = 1/60 s. Pure logic: its owner feeds input
// commands and calls step() from a fixed-rate update. Every field is public; other subsystems read them.
//
// The creator sets gameplay, field, goal_width, duration, goal_limit, room_id, epoch, practice and
// practice_tuning before adding players; nothing else configures a match.
class MatchSimulation {
public:
    static constexpr qint64 ASSIST_TICKS = 10 * GameConfig::TICK_RATE;
    static constexpr qsizetype MAX_EFFECTS = 8;
    // A player whose commands stop coasts after this many ticks without one.
    static constexpr qint64 INPUT_TIMEOUT_TICKS = 30;
    // The kickoff counter wraps back to 1 past this value.
    static constexpr qint64 MAX_KICKOFF = 200;

    PlayerMap players;  // insertion order is the processing order
    Vec2 ball;
    Vec2 ball_velocity;
    std::array<qint64, 2> score{0, 0};
    qint64 tick = 0;   // ticks stepped, stoppage included
    qint64 epoch = 1;  // authority epoch; snapshots of older epochs are refused
    QString room_id = QStringLiteral("training");
    double duration = 180.0;  // seconds of play
    qint64 goal_limit = 5;    // 0: no limit
    bool finished = false;
    QString finish_reason = QStringLiteral("normal");  // "normal", "forfeit" or "abandoned"
    qint64 forfeit_winner = -1;
    bool practice = false;
    QVariantMap practice_tuning;  // PracticeTuning
    double celebration = 0.0;     // seconds of stoppage left
    qint64 last_goal = -1;        // team that scored last
    std::optional<BallTouch> last_ball_touch;
    std::optional<BallTouch> assist_touch;
    std::optional<GoalRecord> goal_record;
    QString goal_assist;
    MatchStats match_stats;
    bool stats_supported = true;
    std::optional<LastShot> last_shot;
    std::optional<GoalShow> goal_show;
    qint64 stoppage_ticks = 0;
    qint64 kickoff = 0;         // +1 on every position reset
    qint64 kickoff_team = -1;   // team taking the kickoff, -1 none
    qint64 kickoff_until = 0;   // tick at which the kickoff restriction ends, 0 none
    EventState event_state;
    QString gameplay = QStringLiteral("classic");
    Vec2 field = GameConfig::FIELD;
    double goal_width = GameConfig::GOAL_WIDTH;
    QList<EffectEvent> effects;  // the last MAX_EFFECTS events, oldest first
    qint64 effect_sequence = 0;
    qint64 last_contact_tick = -10;
    qint64 last_ball_contact_tick = -60;

    // Adds a disc at its team's start spot. Callers add only new ids; team is 0 or 1.
    void add_player(const QString &id, qint64 team);
    // Takes one decoded command; false (nothing changed) when refused.
    bool apply(const QString &id, const InputCommand &command);
    // One outer step: variant set-up, the tick proper and the variants' after-step rules.
    void step(double dt = GameConfig::DT);
    // The gameplay as the rules read it: `gameplay` by its enum, looked up again only when `gameplay` changes.
    Gameplay mode() const {
        if (_mode_known && gameplay.constData() == _mode_name.constData() && gameplay.size() == _mode_name.size()) {
            return _mode;
        }
        return _read_mode();
    }
    // The match clock: (tick - stoppage_ticks) × DT.
    double elapsed_seconds() const;
    // Ids in insertion order for which EventRules::active holds.
    QStringList active_players() const;
    void emit_effect(EffectKind kind, Vec2 at, double gain = 1.0, const QString &actor = QString(),
                     Vec2 origin = Vec2());
    void settle_player_contacts(bool avoid_ball = false);

    // Kicks, touches, goals and kickoff.
    // Inline: the passes of one tick ask these for every disc.
    bool kickoff_active() const {
        return !practice && !finished && celebration <= 0.0 &&
               in_kickoff_window(mode(), kickoff_team, tick, kickoff_until);
    }
    bool kickoff_blocked(const PlayerState &player) const { return kickoff_active() && player.team != kickoff_team; }
    static bool in_kickoff_window(const QString &gameplay, qint64 team, qint64 tick, qint64 until);
    static bool in_kickoff_window(Gameplay gameplay, qint64 team, qint64 tick, qint64 until) {
        const bool without = gameplay == Gameplay::SNIPER || gameplay == Gameplay::DODGEBALL ||
                             gameplay == Gameplay::PENALTY || gameplay == Gameplay::ARENA;
        return !without && (team == 0 || team == 1) && tick < until;
    }
    // Per-end goal widths in split, otherwise (0, 0), which stands for goal_width at both ends.
    Vec2 goal_end_widths() const;
    void reset_positions();
    bool try_player_kick(const QString &id, DiscBody &ball_body, double dt);
    void record_ball_touch(const QString &id, qint64 team);
    void credit_stat(const QString &id, qint64 index);
    // Start spot of the `index`-th disc (0-based) of a team.
    static Vec2 start_spot(qint64 team, qint64 index);
    static double start_yaw(qint64 team);

    // Records at the boundary, defined by the wire library (core/wire), the one place that reads dictionaries
    // into the model: the match links them only where it also links the wire.
    // Takes one InputCommand record; false (nothing changed) when refused.
    bool command(const QString &id, const QVariantMap &data);
    // Snapshots (MatchSnapshot).
    QVariantMap snapshot() const;
    bool restore(const QVariantMap &snapshot);
    // The same for a typed snapshot taken in this process (MatchSnapshot::capture): validated on its fields.
    bool restore(const MatchSnapshot &snapshot);
    static bool valid_snapshot(const QVariantMap &snapshot);

private:
    void _tick(double dt);
    void _movement_pass(double dt, Vec2 ends);
    void _collision_pass();
    // `kickoff_on`: kickoff_active(), which no constraint changes, taken once by the caller.
    void _constrain_player(PlayerState &player, bool kickoff_on);
    // Whether _constrain_player changes anything at all (sniper line, event rules or a kickoff).
    bool _constrains_players(bool kickoff_on) const;
    void _contact_pass(DiscBody &ball_body);
    void _kick_pass(DiscBody &ball_body, double dt);
    // try_player_kick for a player already found.
    bool _try_kick(const QString &id, PlayerState *player, DiscBody &ball_body, double dt);
    void _score_goal();
    // The player's input while it is fresh, read in place (no pass that reads it changes it); null when none.
    const PlayerInput *_live_input(const PlayerState &player) const {
        return tick - player.last_input < INPUT_TIMEOUT_TICKS && player.input ? &*player.input : nullptr;
    }

    // The gameplay `_mode_name` (a copy sharing `gameplay`'s text, so an unchanged text keeps its address) is.
    Gameplay _read_mode() const;
    mutable QString _mode_name;
    mutable Gameplay _mode = Gameplay::CLASSIC;
    mutable bool _mode_known = false;
    // practice_tuning as the tick reads it, read again only when the dictionary changes (it then no longer
    // shares its data with `_tuning_record`).
    const PracticeTuning &_tuning() const;
    mutable QVariantMap _tuning_record;
    mutable PracticeTuning _tuning_value;
    mutable bool _tuning_known = false;
    // Indices of `players` in ascending id order (code points), sorted again only when an id changes.
    static constexpr qsizetype ID_ORDER_CAPACITY = 16;
    QVarLengthArray<qsizetype, ID_ORDER_CAPACITY> _id_order() const;
    mutable std::array<QString, ID_ORDER_CAPACITY> _order_ids;
    mutable std::array<qsizetype, ID_ORDER_CAPACITY> _order{};
    mutable qsizetype _order_count = -1;
    double _contact_strength = 0.0;  // strongest ball contact of the tick
    bool _kicked = false;            // a kick happened in this tick
};

}  // namespace kovrat
