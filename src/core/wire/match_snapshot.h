#pragma once

#include "core/base/strict.h"
#include "core/sim/ball_touch.h"
#include "core/sim/effect_event.h"
#include "core/sim/event_state.h"
#include "core/sim/goal_record.h"
#include "core/sim/goal_show.h"
#include "core/sim/last_shot.h"
#include "core/sim/match_simulation.h"
#include "core/sim/match_stats.h"
#include "core/sim/vec2.h"
#include "core/wire/snapshot_actor.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <optional>
#include <utility>

namespace kovrat {

// The whole state of a MatchSimulation as one dictionary with the wire key names that peers and the game
// server exchange, and its strict reading. Every snapshot from outside is parsed in full before anything is
// taken from it; parse() is that validation, apply() takes a parsed one.
//
// The reading rules stand once: parse() reads the dictionary's shapes and types (which keys, which value
// types, whole numbers where whole numbers are asked) into the typed record, and valid() judges every range,
// bound and agreement of its fields. Inside one process a snapshot need not become a dictionary at all:
// capture() takes the typed record straight from the model, valid() judges it, and apply() restores it.
// to_map() is the dictionary, built once, where a snapshot leaves for the wire or a file.
//
// "actors" is an OrderedRecord in the simulation's player order, so a restore adds new actors in the sender's
// order and steps as the sender does; a snapshot whose actors are a plain QVariantMap restores them in key order.
// Other dictionaries may arrive as OrderedRecord too (read from ordered JSON text); they are taken as plain ones.
class MatchSnapshot {
public:
    static constexpr qint64 MAX_WHOLE = Strict::MAX_WHOLE;
    static constexpr qsizetype MAX_ACTORS = 10;
    static constexpr qint64 MAX_KICKOFF = MatchSimulation::MAX_KICKOFF;
    // Longest match clock and goal limit a snapshot may carry (a day of play; the score bound).
    static constexpr double MAX_DURATION = 86400.0;
    static constexpr qint64 MAX_GOAL_LIMIT = 99;
    // The longest stoppage any rule sets: a goal pause with its replay.
    static constexpr double MAX_CELEBRATION = 6.5;
    static constexpr double MIN_GOAL_WIDTH = 1.0;

    QString room;
    qint64 epoch = 1;
    qint64 tick = 0;
    Vec2 ball;
    Vec2 velocity;
    std::array<qint64, 2> score{0, 0};
    QList<std::pair<QString, SnapshotActor>> actors;
    double duration = 180.0;
    qint64 limit = 5;
    EventState event_state;
    QString gameplay;
    QString finish_reason;
    bool finished = false;
    double celebration = 0.0;
    Vec2 field;
    double goal_width = 7.0;
    QList<EffectEvent> effects;
    qint64 effect_seq = 0;
    qint64 kickoff = 0;
    qint64 kickoff_team = -1;
    qint64 kickoff_until = 0;
    std::optional<BallTouch> last_ball_touch;
    std::optional<GoalRecord> goal_record;
    std::optional<LastShot> last_shot;
    std::optional<GoalShow> goal_show;
    qint64 stoppage = 0;
    std::optional<BallTouch> assist_touch;
    QString goal_assist;
    std::optional<MatchStats> match_stats;  // empty: the snapshot had no statistics
    qint64 forfeit_winner = -1;

    // The snapshot of a simulation: a fresh dictionary that later changes to the simulation do not reach.
    static QVariantMap take(const MatchSimulation &sim);
    // The same snapshot as a typed record (what parse() gives for take()'s dictionary).
    static MatchSnapshot capture(const MatchSimulation &sim);
    // The dictionary of a typed snapshot: take(sim) is capture(sim).to_map().
    QVariantMap to_map() const;
    // Every range, bound and agreement of the fields (the variant state's by its gameplay's rules).
    bool valid() const;
    // The snapshot's shapes read into the typed record, then valid(); nothing when either fails.
    static std::optional<MatchSnapshot> parse(const QVariantMap &snapshot);
    // Takes every carried field into `sim` (room, epoch and tick ordering are the caller's test).
    void apply(MatchSimulation &sim) const;

    // A canonical byte form of a record (dictionaries in key order, every value tagged with its type, numbers
    // and vectors bit for bit), and its SHA-256 in hex: what the determinism checks compare.
    static QByteArray canonical_bytes(const QVariant &value);
    static QString digest(const QVariantMap &snapshot);

private:
    bool _valid_event_state() const;
};

}  // namespace kovrat
