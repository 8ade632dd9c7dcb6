/*
 * Carries a match between a running simulation, the typed MatchSnapshot and the dictionary sent on
 * the wire. Outward, capture() copies the simulation and to_map() builds the record; inward,
 * parse() indexes the dictionary once through Fields, runs one reader per group of fields for
 * types alone, and then lets valid() judge ranges and how the fields agree. apply() writes a
 * snapshot over a simulation without checking it, so it has to come after valid(). The digest
 * takes a separate path: encode() turns the dictionary itself into tagged bytes, which are then
 * hashed. The wire names and their sorted index are built once and shared by all snapshots.
 */
#include "core/wire/match_snapshot.h"

#include "core/base/ordered_record.h"
#include "core/base/strict.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "core/wire/event_state_records.h"

#include <QCryptographicHash>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Sections:
//   1. keys and readers: snapshot keys and readers of the optional records it carries
//   2. canonical encoding: the tagged bytes a digest is taken over
//   3. capture and to_map: a snapshot from a simulation and its record form
//   4. parse: reading a record back field group by field group
//   5. validation: valid() and the event state check
//   6. apply, canonical bytes and digest

namespace kovrat {

// Raising one of these two constants without the other stops the build here.
static_assert(SplitRules::MAX_ENTRIES == MatchSnapshot::MAX_ACTORS, "a state entry per actor a snapshot may carry");

namespace {

// The wire names, built once: a snapshot is taken and read many times a second.
struct Keys {
    // A new wire name needs a member here, a Field value, a row in sorted_names(), a reader and a
    // put() in to_map(). Without the row in sorted_names(), Fields would treat the key as absent
    // even when the dictionary has it.
    const QString room = QStringLiteral("room");
    const QString epoch = QStringLiteral("epoch");
    const QString tick = QStringLiteral("tick");
    const QString ball = QStringLiteral("ball");
    const QString velocity = QStringLiteral("velocity");
    const QString score = QStringLiteral("score");
    const QString actors = QStringLiteral("actors");
    const QString duration = QStringLiteral("duration");
    const QString limit = QStringLiteral("limit");
    const QString event_state = QStringLiteral("event_state");
    const QString gameplay = QStringLiteral("gameplay");
    const QString finish_reason = QStringLiteral("finish_reason");
    const QString finished = QStringLiteral("finished");
    const QString celebration = QStringLiteral("celebration");
    const QString field = QStringLiteral("field");
    const QString goal_width = QStringLiteral("goal_width");
    const QString effects = QStringLiteral("effects");
    const QString effect_seq = QStringLiteral("effect_seq");
    const QString kickoff = QStringLiteral("kickoff");
    const QString kickoff_team = QStringLiteral("kickoff_team");
    const QString kickoff_until = QStringLiteral("kickoff_until");
    const QString last_ball_touch = QStringLiteral("last_ball_touch");
    const QString goal_record = QStringLiteral("goal_record");
    const QString last_shot = QStringLiteral("last_shot");
    const QString goal_show = QStringLiteral("goal_show");
    const QString stoppage = QStringLiteral("stoppage");
    const QString assist_touch = QStringLiteral("assist_touch");
    const QString goal_assist = QStringLiteral("goal_assist");
    const QString match_stats = QStringLiteral("match_stats");
    const QString forfeit_winner = QStringLiteral("forfeit_winner");
    // From here on the strings are values of "finish_reason" and "gameplay", not keys, so they
    // have no counterpart in Field.
    const QString normal = QStringLiteral("normal");
    const QString forfeit = QStringLiteral("forfeit");
    const QString abandoned = QStringLiteral("abandoned");
    const QString classic = QStringLiteral("classic");
};

// The static is created on the first call and lives until the program ends, so references to its
// strings can be held freely.
const Keys &keys() {
    static const Keys names;
    return names;
}

// An optional fixed-slot record: [] for none.
template <typename Record>
QVariantList optional_list(const std::optional<Record> &record) {
    // The empty list is what optional_record() reads back as no record, so an absent record
    // survives the round trip.
    return record ? record->to_list() : QVariantList();
}

// The snapshot's fields, in the order of the Keys above.
enum class Field {
    // The values serve as indexes into the arrays of Fields, so they have to stay contiguous from
    // 0.
    ROOM,
    EPOCH,
    TICK,
    BALL,
    VELOCITY,
    SCORE,
    ACTORS,
    DURATION,
    LIMIT,
    EVENT_STATE,
    GAMEPLAY,
    FINISH_REASON,
    FINISHED,
    CELEBRATION,
    FIELD,
    GOAL_WIDTH,
    EFFECTS,
    EFFECT_SEQ,
    KICKOFF,
    KICKOFF_TEAM,
    KICKOFF_UNTIL,
    LAST_BALL_TOUCH,
    GOAL_RECORD,
    LAST_SHOT,
    GOAL_SHOW,
    STOPPAGE,
    ASSIST_TOUCH,
    GOAL_ASSIST,
    MATCH_STATS,
    FORFEIT_WINNER,
    // Has to stay last: it is the size of both arrays in Fields.
    COUNT
};

// The values of a snapshot dictionary by field, found in one ordered walk (the dictionary's keys and the
// sorted wire names are both in ascending order) instead of a lookup per rule. Records read from ordered text
// (JsonReader, document limits) are taken as plain dictionaries, except the actors, which keep their order.
class Fields {
public:
    // The index keeps pointers into `map`, so the dictionary must outlive this object and stay
    // unchanged meanwhile. Some pointers lead into this object's own _plain array, and a copy
    // would still point into the original; the readers therefore take Fields by reference.
    explicit Fields(const QVariantMap &map) {
        const auto &names = sorted_names();
        auto name = names.begin();
        // Both sides only move forward. With the keys "ball", "foo" and "tick", the names advance
        // to "ball" and match; for "foo" they stop at "forfeit_winner", the first name not below
        // it, and the key is skipped; for "tick" they go on from there. An unknown key is thus
        // ignored rather than refused.
        for (auto it = map.constBegin(); it != map.constEnd() && name != names.end(); ++it) {
            while (name != names.end() && name->first < it.key()) ++name;
            if (name == names.end() || name->first != it.key()) continue;
            const auto index = static_cast<size_t>(name->second);
            // A flattened value needs a home of its own, since the dictionary still holds the
            // record; _plain provides it and the pointer leads there. Without this step a nested
            // record would fail the checks for a plain QVariantMap, such as the one in
            // read_event_state().
            if (name->second != Field::ACTORS && OrderedRecord::holds_record(it.value())) {
                _plain[index] = OrderedRecord::plain(it.value());
                _values[index] = &_plain[index];
            } else {
                _values[index] = &it.value();
            }
        }
    }
    bool has(Field field) const { return _values[static_cast<size_t>(field)] != nullptr; }
    const QVariant &get(Field field) const {
        // Static, so that the reference returned for an absent key stays valid after the call.
        static const QVariant none;
        const QVariant *value = _values[static_cast<size_t>(field)];
        return value ? *value : none;
    }
    // The value, or `fallback` for an absent key.
    QVariant get_or(Field field, const QVariant &fallback) const { return has(field) ? get(field) : fallback; }

private:
    static const std::vector<std::pair<QString, Field>> &sorted_names() {
        // Built and sorted on first use only. Each row ties a name to its Field explicitly, so the
        // order in which the rows are written does not matter.
        static const std::vector<std::pair<QString, Field>> names = [] {
            const Keys &k = keys();
            std::vector<std::pair<QString, Field>> result{
                {k.room, Field::ROOM},
                {k.epoch, Field::EPOCH},
                {k.tick, Field::TICK},
                {k.ball, Field::BALL},
                {k.velocity, Field::VELOCITY},
                {k.score, Field::SCORE},
                {k.actors, Field::ACTORS},
                {k.duration, Field::DURATION},
                {k.limit, Field::LIMIT},
                {k.event_state, Field::EVENT_STATE},
                {k.gameplay, Field::GAMEPLAY},
                {k.finish_reason, Field::FINISH_REASON},
                {k.finished, Field::FINISHED},
                {k.celebration, Field::CELEBRATION},
                {k.field, Field::FIELD},
                {k.goal_width, Field::GOAL_WIDTH},
                {k.effects, Field::EFFECTS},
                {k.effect_seq, Field::EFFECT_SEQ},
                {k.kickoff, Field::KICKOFF},
                {k.kickoff_team, Field::KICKOFF_TEAM},
                {k.kickoff_until, Field::KICKOFF_UNTIL},
                {k.last_ball_touch, Field::LAST_BALL_TOUCH},
                {k.goal_record, Field::GOAL_RECORD},
                {k.last_shot, Field::LAST_SHOT},
                {k.goal_show, Field::GOAL_SHOW},
                {k.stoppage, Field::STOPPAGE},
                {k.assist_touch, Field::ASSIST_TOUCH},
                {k.goal_assist, Field::GOAL_ASSIST},
                {k.match_stats, Field::MATCH_STATS},
                {k.forfeit_winner, Field::FORFEIT_WINNER}};
            // The constructor's walk depends on this order being the one QMap uses for its keys,
            // which is operator< on QString.
            std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            return result;
        }();
        return names;
    }

    // Null stands for a key the dictionary does not have; has() tests just that, so a key present
    // with an odd value still counts as present.
    std::array<const QVariant *, static_cast<size_t>(Field::COUNT)> _values{};
    std::array<QVariant, static_cast<size_t>(Field::COUNT)> _plain;
};

bool known_finish_reason(const QString &reason) {
    const Keys &k = keys();
    return reason == k.normal || reason == k.forfeit || reason == k.abandoned;
}

// An optional record within its limits (none counts as within).
template <typename Record, typename Check>
bool optional_valid(const std::optional<Record> &record, Check check) {
    return !record || check(*record);
}

// The rule of the goal limit, shared by both readings: a limit may come as a real, and its bound holds before
// its fraction is dropped (99.5 is past it), so the record's reading judges the real and valid() the whole.
bool goal_limit_within(double limit) { return limit >= 0.0 && limit <= MatchSnapshot::MAX_GOAL_LIMIT; }

// The shapes a snapshot's values take. Each reader refuses only a wrong type; every range, bound and agreement
// is MatchSnapshot::valid()'s, judged once on the typed record.
std::optional<QString> any_text(const QVariant &value) {
    return Strict::text(value, std::numeric_limits<qsizetype>::max());
}

std::optional<QVariantList> any_list(const QVariant &value) {
    return Strict::list(value, 0, std::numeric_limits<qsizetype>::max());
}

// "tick" and "epoch" may come as reals: their whole part, read through the double as they always were. The
// part is taken downwards, so a real below a field's whole lower bound stays below it. An integer is taken as it
// stands: through a double, one past the exact doubles would be read as a neighbour and pass the bounds changed.
std::optional<qint64> whole_part(const QVariant &value) {
    // Only reals go through the floor below. For example 12.9 gives 12, and -0.5 gives -1, which
    // valid() refuses as a tick, whereas cutting towards zero would have turned it into an
    // acceptable 0.
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float) return Strict::whole(value);
    // 2^63 as a double: anything at or past it cannot be converted to a 64-bit integer.
    constexpr double LIMIT = 9223372036854775808.0;
    const std::optional<double> number = Strict::finite(value);
    // The two bounds differ on purpose: -2^63 is itself a 64-bit integer and may pass, while +2^63
    // is one past the largest. Converting a double outside this range would be undefined
    // behaviour, so the test has to stand before the cast.
    if (!number || *number >= LIMIT || *number < -LIMIT) return std::nullopt;
    return static_cast<qint64>(std::floor(*number));
}

// An optional fixed-slot record: nothing when the value is malformed; an empty inner optional for [].
template <typename Record, typename Read>
std::optional<std::optional<Record>> optional_record(const QVariant &value, qsizetype slot_count, Read read) {
    // The outer optional says whether the value could be read, the inner one whether there is a
    // record. For three slots, [] gives a readable none, three items go to `read`, and one, two or
    // four items make the value malformed.
    const std::optional<QVariantList> list = Strict::list(value, 0, slot_count);
    if (!list) return std::nullopt;
    if (list->isEmpty()) return std::optional<Record>();
    if (list->size() != slot_count) return std::nullopt;
    std::optional<Record> record = read(*list);
    // This test cannot be folded into the return below: an empty `record` returned directly would
    // be wrapped as a readable none, and a malformed record would pass for an absent one.
    if (!record) return std::nullopt;
    return record;
}

// [actor, team, tick]
std::optional<BallTouch> ball_touch(const QVariantList &list) {
    // The slots are taken with at() and no size check here, because optional_record() calls this
    // reader only with a list of exactly the stated slot count. The same holds for the three
    // readers that follow.
    const std::optional<QString> actor = any_text(list.at(0));
    const std::optional<qint64> team = Strict::whole(list.at(1));
    const std::optional<qint64> tick = Strict::whole(list.at(2));
    if (!actor || !team || !tick) return std::nullopt;
    return BallTouch{*actor, *team, *tick};
}

// [actor, position, tick]
std::optional<LastShot> last_shot(const QVariantList &list) {
    const std::optional<QString> actor = any_text(list.at(0));
    const std::optional<Vec2> position = Vec2::from_variant(list.at(1));
    const std::optional<qint64> tick = Strict::whole(list.at(2));
    if (!actor || !position || !tick) return std::nullopt;
    return LastShot{*actor, *position, *tick};
}

// [lead, position, distance]
std::optional<GoalShow> goal_show(const QVariantList &list) {
    const std::optional<QString> lead = any_text(list.at(0));
    const std::optional<Vec2> position = Vec2::from_variant(list.at(1));
    const std::optional<double> distance = Strict::finite(list.at(2));
    if (!lead || !position || !distance) return std::nullopt;
    return GoalShow{*lead, *position, *distance};
}

// [tick, team, scorer, own goal, score0, score1]
std::optional<GoalRecord> goal_record(const QVariantList &list) {
    const std::optional<qint64> tick = Strict::whole(list.at(0));
    const std::optional<qint64> team = Strict::whole(list.at(1));
    const std::optional<QString> scorer = any_text(list.at(2));
    const std::optional<bool> own_goal = Strict::boolean(list.at(3));
    const std::optional<qint64> score0 = Strict::whole(list.at(4));
    const std::optional<qint64> score1 = Strict::whole(list.at(5));
    if (!tick || !team || !scorer || !own_goal || !score0 || !score1) return std::nullopt;
    return GoalRecord{*tick, *team, *scorer, *own_goal, *score0, *score1};
}

// [sequence, tick, kind, at, gain], and a kick's [actor, origin] after them: five items or seven.
std::optional<EffectEvent> effect_event(const QVariant &value) {
    const std::optional<QVariantList> list = Strict::list(value, 5, 7);
    // Strict::list() can only bound the size between 5 and 7, so six items, an actor without an
    // origin, have to be excluded by hand.
    if (!list || list->size() == 6) return std::nullopt;
    const std::optional<qint64> sequence = Strict::whole(list->at(0));
    const std::optional<qint64> tick = Strict::whole(list->at(1));
    const std::optional<qint64> kind = Strict::whole(list->at(2));
    const std::optional<Vec2> at = Vec2::from_variant(list->at(3));
    const std::optional<double> gain = Strict::finite(list->at(4));
    if (!sequence || !tick || !kind || !at || !gain) return std::nullopt;
    EffectEvent event{*sequence, *tick, static_cast<EffectKind>(*kind), *at, *gain, false, QString(), Vec2()};
    // with_actor records which of the two forms arrived, so that a kick's actor and origin can be
    // told from the blank defaults set above.
    if (list->size() == 7) {
        const std::optional<QString> actor = any_text(list->at(5));
        const std::optional<Vec2> origin = Vec2::from_variant(list->at(6));
        if (!actor || !origin) return std::nullopt;
        event.with_actor = true;
        event.actor = *actor;
        event.origin = *origin;
    }
    return event;
}

// {actor: [goals, assists]}
std::optional<MatchStats> match_stats(const QVariant &value) {
    // Entries are taken whole or not at all: one malformed pair refuses the entire table. The
    // numbers are not judged here; valid() does that against the bound it derives for the score.
    const std::optional<QVariantMap> map = Strict::map(value);
    if (!map) return std::nullopt;
    MatchStats stats;
    for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
        const std::optional<QVariantList> pair = Strict::list(it.value(), 2, 2);
        if (!pair) return std::nullopt;
        const std::optional<qint64> goals = Strict::whole(pair->at(0));
        const std::optional<qint64> assists = Strict::whole(pair->at(1));
        if (!goals || !assists) return std::nullopt;
        stats.entries.insert(it.key(), {*goals, *assists});
    }
    return stats;
}

// --- canonical encoding ---

void append_tagged(QByteArray &out, char tag, const void *data, size_t size) {
    // The tag goes in front of the bytes so that values of different types with equal bytes still
    // differ in the digest.
    out.append(tag);
    out.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Widened to 64 bits and put in little-endian order, so the bytes do not depend on the host's
// integer size or byte order. A length of 2 becomes the tag followed by 02 and seven zero bytes.
void append_length(QByteArray &out, char tag, qsizetype length) {
    const quint64 value = qToLittleEndian(static_cast<quint64>(length));
    append_tagged(out, tag, &value, sizeof value);
}

// Appends one value and recurses into containers. Each form is either of fixed size or led by its
// length, so neighbours cannot run together: ["ab", "c"] and ["a", "bc"] hold the same letters but
// differ in their string lengths. Changing a tag, a width or the order of the tests changes the
// digest of the values concerned, so both ends that compare digests would have to change together.
void encode(QByteArray &out, const QVariant &value) {
    // Tried before the switch, so whatever reads as a vector gets the 'V' form. The components go
    // out as their 32-bit patterns, eight bytes after the tag, with no rounding through text or
    // double.
    if (const std::optional<Vec2> vector = Vec2::from_variant(value)) {
        quint32 bits[2];
        std::memcpy(&bits[0], &vector->x, 4);
        std::memcpy(&bits[1], &vector->y, 4);
        bits[0] = qToLittleEndian(bits[0]);
        bits[1] = qToLittleEndian(bits[1]);
        append_tagged(out, 'V', bits, sizeof bits);
        return;
    }
    // OrderedRecord is a registered type whose id is known only at run time, so it cannot be a
    // case label; it is sent to the dictionary case instead.
    const bool record = value.metaType() == QMetaType::fromType<OrderedRecord>();
    switch (record ? QMetaType::QVariantMap : value.typeId()) {
    case QMetaType::QVariantMap: {
        // A record's order is not part of the canonical form: it encodes as the same dictionary would.
        const QVariantMap map = value.toMap();
        append_length(out, 'M', map.size());
        // QMap iterates in ascending key order, which makes the bytes independent of the order in
        // which the entries were inserted.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            encode(out, it.key());
            encode(out, it.value());
        }
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // A string list is turned into a list of variants first, so it gives the same bytes as a
        // QVariantList holding the same strings.
        const QVariantList list = value.toList();
        append_length(out, 'L', list.size());
        for (const QVariant &item : list) encode(out, item);
        return;
    }
    case QMetaType::QString: {
        const QByteArray text = value.toString().toUtf8();
        // The length counts UTF-8 bytes, not characters, because it has to say where the text that
        // follows ends.
        append_length(out, 'S', text.size());
        out.append(text);
        return;
    }
    case QMetaType::Bool:
        out.append('B');
        out.append(value.toBool() ? '\1' : '\0');
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        // A float is widened to double, so both real types share one form. The bit pattern is what
        // counts: 0.0 and -0.0 encode differently although they compare equal.
        const double number = value.toDouble();
        quint64 bits;
        std::memcpy(&bits, &number, sizeof bits);
        bits = qToLittleEndian(bits);
        append_tagged(out, 'D', &bits, sizeof bits);
        return;
    }
    default:
        // Integers of different widths share one 64-bit form, so an int 5 and a qint64 5 agree. A
        // real 5.0 does not agree with them, since it goes out under 'D'.
        if (Strict::is_number(value)) {
            const quint64 bits = qToLittleEndian(static_cast<quint64>(value.toLongLong()));
            append_tagged(out, 'I', &bits, sizeof bits);
            return;
        }
        // For a type outside the cases above only its name is encoded, not its value. The nested
        // call gets a QString and so ends in the string case.
        out.append('X');
        encode(out, QString::fromLatin1(value.metaType().name()));
        return;
    }
}

}  // namespace

// --- capture and to_map ---

QVariantMap MatchSnapshot::take(const MatchSimulation &sim) { return capture(sim).to_map(); }

// Copies the state without judging it; valid() is not called here. A player's pending input is not
// carried, which is why apply() resets it.
MatchSnapshot MatchSnapshot::capture(const MatchSimulation &sim) {
    MatchSnapshot s;
    s.room = sim.room_id;
    s.epoch = sim.epoch;
    s.tick = sim.tick;
    s.ball = sim.ball;
    s.velocity = sim.ball_velocity;
    s.score = sim.score;
    s.actors.reserve(sim.players.size());
    // The actors keep the order of the player map, and to_map() passes that order on in an
    // OrderedRecord.
    for (const PlayerMap::Entry &entry : sim.players) {
        const PlayerState &player = entry.state;
        s.actors.append({entry.id, SnapshotActor{player.position, player.velocity, player.team, player.yaw,
                                                 player.charge.pack(), player.sequence}});
    }
    s.duration = sim.duration;
    s.limit = sim.goal_limit;
    // Asked of EventRules rather than copied from sim.event_state, although apply() writes the
    // field back directly.
    s.event_state = EventRules::snapshot_state(sim);
    s.gameplay = sim.gameplay;
    s.finish_reason = sim.finish_reason;
    s.finished = sim.finished;
    s.celebration = sim.celebration;
    s.field = sim.field;
    s.goal_width = sim.goal_width;
    s.effects = sim.effects;
    s.effect_seq = sim.effect_sequence;
    s.kickoff = sim.kickoff;
    s.kickoff_team = sim.kickoff_team;
    s.kickoff_until = sim.kickoff_until;
    s.last_ball_touch = sim.last_ball_touch;
    s.goal_record = sim.goal_record;
    s.last_shot = sim.last_shot;
    s.goal_show = sim.goal_show;
    s.stoppage = sim.stoppage_ticks;
    s.assist_touch = sim.assist_touch;
    s.goal_assist = sim.goal_assist;
    s.match_stats = sim.match_stats;
    s.forfeit_winner = sim.forfeit_winner;
    return s;
}

QVariantMap MatchSnapshot::to_map() const {
    const Keys &k = keys();
    // The record keeps the order of `actors`, where a QVariantMap would sort them by id.
    // read_actors() relies on this to give the receiver the sender's order.
    OrderedRecord actor_record;
    for (const auto &[id, actor] : actors) actor_record.insert(id, actor.to_list());
    QVariantList effect_list;
    effect_list.reserve(effects.size());
    for (const EffectEvent &event : effects) effect_list.append(QVariant(event.to_list()));

    // The keys in ascending order, each placed at the end without a search.
    QVariantMap snapshot;
    // The end is a hint for the insertion and is right only while the calls below stay in
    // ascending key order. A misplaced key would still land in its sorted position, but at the
    // cost of a search. Note that '_' sorts before lower-case letters, so "effect_seq" precedes
    // "effects" and "finish_reason" precedes "finished".
    const auto put = [&snapshot](const QString &key, const QVariant &value) {
        snapshot.insert(snapshot.cend(), key, value);
    };
    put(k.actors, QVariant::fromValue(actor_record));
    put(k.assist_touch, optional_list(assist_touch));
    put(k.ball, ball.to_variant());
    put(k.celebration, celebration);
    put(k.duration, duration);
    put(k.effect_seq, effect_seq);
    put(k.effects, effect_list);
    put(k.epoch, epoch);
    put(k.event_state, event_state.to_map());
    put(k.field, field.to_variant());
    put(k.finish_reason, finish_reason);
    put(k.finished, finished);
    // Left out when there is no forfeit; read_counters() puts -1 back for the absent key. Writing
    // the -1 out would change the digest of every snapshot without a forfeit.
    if (forfeit_winner != -1) {
        put(k.forfeit_winner, forfeit_winner);
    }
    put(k.gameplay, gameplay);
    put(k.goal_assist, goal_assist);
    put(k.goal_record, optional_list(goal_record));
    put(k.goal_show, optional_list(goal_show));
    put(k.goal_width, goal_width);
    put(k.kickoff, kickoff);
    put(k.kickoff_team, kickoff_team);
    put(k.kickoff_until, kickoff_until);
    put(k.last_ball_touch, optional_list(last_ball_touch));
    put(k.last_shot, optional_list(last_shot));
    put(k.limit, limit);
    // Absent and empty statistics are different things: apply() sets stats_supported from the
    // presence of this key, so an empty table still has to be sent.
    if (match_stats) {
        put(k.match_stats, match_stats->to_map());
    }
    put(k.room, room);
    put(k.score, QVariantList{score[0], score[1]});
    put(k.stoppage, stoppage);
    put(k.tick, tick);
    put(k.velocity, velocity.to_variant());
    return snapshot;
}

// --- parse ---

namespace {

// The passes of MatchSnapshot::parse(): each reads its fields' shapes into the typed record and fails only on a
// missing or mistyped value.

// The match's numbers and names. An absent optional key takes the value a fresh match has.
bool read_scalars(const Fields &map, MatchSnapshot &s) {
    // Everything is read into locals first and written to `s` only once all of it has passed, so a
    // failure here leaves `s` untouched.
    const Keys &k = keys();
    const std::optional<QString> room = any_text(map.get(Field::ROOM));
    const std::optional<qint64> tick = whole_part(map.get(Field::TICK));
    const std::optional<qint64> epoch = whole_part(map.get(Field::EPOCH));
    const std::optional<double> duration = Strict::finite(map.get(Field::DURATION));
    const std::optional<double> limit = Strict::finite(map.get(Field::LIMIT));
    const std::optional<double> celebration = Strict::finite(map.get(Field::CELEBRATION));
    const std::optional<bool> finished = Strict::boolean(map.get(Field::FINISHED));
    const std::optional<QString> gameplay = any_text(map.get_or(Field::GAMEPLAY, k.classic));
    const std::optional<QString> finish_reason = any_text(map.get_or(Field::FINISH_REASON, k.normal));
    if (!room || !tick || !epoch || !duration || !limit || !goal_limit_within(*limit) || !celebration ||
        !finished || !gameplay || !finish_reason) {
        return false;
    }
    // The split rules count raw ticks: a split snapshot carries its tick as a whole number, not a real.
    if (*gameplay == QLatin1String("split") && Strict::whole(map.get(Field::TICK)) != tick) {
        return false;
    }
    s.room = *room;
    s.tick = *tick;
    s.epoch = *epoch;
    s.duration = *duration;
    // The range was checked on the real above, so this cast cannot overflow. A limit of 7.9
    // becomes 7, and 0.5 becomes 0, the value for which valid() bounds the score by the tick.
    s.limit = static_cast<qint64>(std::trunc(*limit));
    s.celebration = *celebration;
    s.finished = *finished;
    s.gameplay = *gameplay;
    s.finish_reason = *finish_reason;
    return true;
}

// The whole numbers of the kick-off, the stoppage, the effect sequence and the forfeit.
bool read_counters(const Fields &map, MatchSnapshot &s) {
    // The defaults are those of a match with no forfeit and no kick-off under way: -1 stands for
    // no team, 0 for no count or tick. valid() accepts a set kickoff_until only together with a
    // team, so the two defaults have to agree.
    const std::optional<qint64> forfeit_winner = Strict::whole(map.get_or(Field::FORFEIT_WINNER, -1));
    const std::optional<qint64> kickoff = Strict::whole(map.get_or(Field::KICKOFF, 0));
    const std::optional<qint64> kickoff_team = Strict::whole(map.get_or(Field::KICKOFF_TEAM, -1));
    const std::optional<qint64> kickoff_until = Strict::whole(map.get_or(Field::KICKOFF_UNTIL, 0));
    const std::optional<qint64> stoppage = Strict::whole(map.get_or(Field::STOPPAGE, 0));
    const std::optional<qint64> effect_seq = Strict::whole(map.get_or(Field::EFFECT_SEQ, 0));
    if (!forfeit_winner || !kickoff || !kickoff_team || !kickoff_until || !stoppage || !effect_seq) {
        return false;
    }
    s.forfeit_winner = *forfeit_winner;
    s.kickoff = *kickoff;
    s.kickoff_team = *kickoff_team;
    s.kickoff_until = *kickoff_until;
    s.stoppage = *stoppage;
    s.effect_seq = *effect_seq;
    return true;
}

bool read_pitch(const Fields &map, MatchSnapshot &s) {
    // None of these four keys has a default; parse() has already made sure that they are present.
    const std::optional<Vec2> ball = Vec2::from_variant(map.get(Field::BALL));
    const std::optional<Vec2> velocity = Vec2::from_variant(map.get(Field::VELOCITY));
    const std::optional<Vec2> field = Vec2::from_variant(map.get(Field::FIELD));
    const std::optional<double> goal_width = Strict::finite(map.get(Field::GOAL_WIDTH));
    if (!ball || !velocity || !field || !goal_width) return false;
    s.ball = *ball;
    s.velocity = *velocity;
    s.field = *field;
    s.goal_width = *goal_width;
    return true;
}

// The score, the goal's records and the statistics.
bool read_goals(const Fields &map, MatchSnapshot &s) {
    // Exactly two items, which makes the fixed indexes 0 and 1 in the loop valid for both the list
    // and the score.
    const std::optional<QVariantList> score = Strict::list(map.get(Field::SCORE), 2, 2);
    if (!score) return false;
    for (int team = 0; team < 2; ++team) {
        const std::optional<qint64> goals = Strict::whole(score->at(team));
        if (!goals) return false;
        s.score[static_cast<size_t>(team)] = *goals;
    }
    // An absent key reads as [], so a record that was left out and one sent empty end up as the
    // same empty optional.
    const QVariant none = QVariantList();
    const auto shot = optional_record<LastShot>(map.get_or(Field::LAST_SHOT, none), 3, last_shot);
    const auto show = optional_record<GoalShow>(map.get_or(Field::GOAL_SHOW, none), 3, goal_show);
    const auto touch = optional_record<BallTouch>(map.get_or(Field::LAST_BALL_TOUCH, none), 3, ball_touch);
    const auto assist = optional_record<BallTouch>(map.get_or(Field::ASSIST_TOUCH, none), 3, ball_touch);
    const auto record = optional_record<GoalRecord>(map.get_or(Field::GOAL_RECORD, none), 6, goal_record);
    const std::optional<QString> goal_assist = any_text(map.get_or(Field::GOAL_ASSIST, QString()));
    if (!shot || !show || !touch || !assist || !record || !goal_assist) return false;
    s.last_shot = *shot;
    s.goal_show = *show;
    s.last_ball_touch = *touch;
    s.assist_touch = *assist;
    s.goal_record = *record;
    s.goal_assist = *goal_assist;
    // has() is asked first because a missing table is legal and leaves match_stats empty, while a
    // present one that cannot be read fails the snapshot. After the assignment an empty optional
    // can therefore only mean malformed.
    if (map.has(Field::MATCH_STATS)) {
        s.match_stats = match_stats(map.get(Field::MATCH_STATS));
        if (!s.match_stats) return false;
    }
    return true;
}

bool read_effects(const Fields &map, MatchSnapshot &s) {
    // The events are appended in the order received and are neither sorted nor counted here;
    // valid() requires ascending sequence numbers and limits their number.
    const std::optional<QVariantList> effects = any_list(map.get_or(Field::EFFECTS, QVariantList()));
    if (!effects) return false;
    for (const QVariant &item : *effects) {
        const std::optional<EffectEvent> event = effect_event(item);
        if (!event) return false;
        s.effects.append(*event);
    }
    return true;
}

// An actor is a list of numbers, vectors and one list: a record anywhere in it fails its reading.
bool read_actor(const QString &id, const QVariant &value, MatchSnapshot &s) {
    const std::optional<SnapshotActor> actor = SnapshotActor::from_variant(value);
    if (!actor) return false;
    s.actors.append({id, *actor});
    return true;
}

// In the sender's order when the actors came as a record; a plain dictionary gives its key order (walked as it
// stands, the common case, rather than copied into a record first).
bool read_actors(const Fields &map, MatchSnapshot &s) {
    const QVariant &actors = map.get(Field::ACTORS);
    // to_map() puts the actors in as an OrderedRecord, which is not of this type id, so a snapshot
    // handed over without going through text takes the second path below.
    if (actors.typeId() == QMetaType::QVariantMap) {
        const QVariantMap plain = actors.toMap();
        s.actors.reserve(plain.size());
        for (auto it = plain.constBegin(); it != plain.constEnd(); ++it) {
            if (!read_actor(it.key(), it.value(), s)) return false;
        }
        return true;
    }
    const std::optional<OrderedRecord> record = Strict::record(actors);
    if (!record) return false;
    s.actors.reserve(record->size());
    for (const auto &[id, value] : *record) {
        if (!read_actor(id, value, s)) return false;
    }
    return true;
}

bool read_event_state(const Fields &map, MatchSnapshot &s) {
    // An absent key becomes an empty dictionary, which still goes through
    // EventStateRecords::read() like a sent one. A value of any other type is refused, since
    // toMap() would quietly turn it into an empty dictionary.
    const QVariant state = map.get_or(Field::EVENT_STATE, QVariantMap());
    if (state.typeId() != QMetaType::QVariantMap) return false;
    std::optional<EventState> read = EventStateRecords::read(state.toMap());
    if (!read) return false;
    s.event_state = std::move(*read);
    return true;
}

}  // namespace

// The required keys are checked first, then the shapes, then valid(). The chain stops at the first
// failure, so valid() sees only a fully read snapshot and a half-filled `s` is never returned.
std::optional<MatchSnapshot> MatchSnapshot::parse(const QVariantMap &snapshot) {
    const Fields map(snapshot);
    for (const Field required : {Field::ROOM, Field::EPOCH, Field::TICK, Field::BALL, Field::VELOCITY, Field::SCORE,
                                 Field::ACTORS, Field::DURATION, Field::LIMIT, Field::FINISHED, Field::CELEBRATION,
                                 Field::FIELD, Field::GOAL_WIDTH}) {
        if (!map.has(required)) return std::nullopt;
    }
    MatchSnapshot s;
    if (!read_scalars(map, s) || !read_counters(map, s) || !read_pitch(map, s) || !read_goals(map, s) ||
        !read_effects(map, s) || !read_actors(map, s) || !read_event_state(map, s) || !s.valid()) {
        return std::nullopt;
    }
    return s;
}

// --- validation ---

bool MatchSnapshot::valid() const {
    // The tick and the limit are settled first because later checks use them as bounds: the
    // kick-off, the stoppage, the effects, the goal records and the score are all measured against
    // them.
    const bool scalars = tick >= 0 && tick <= MAX_WHOLE && epoch >= 1 && epoch <= MAX_WHOLE && std::isfinite(duration) &&
                         duration >= 0.0 && duration <= MAX_DURATION && goal_limit_within(static_cast<double>(limit)) &&
                         std::isfinite(celebration) && celebration >= 0.0 && celebration <= MAX_CELEBRATION &&
                         GameConfig::GAMEPLAY_MODES.contains(gameplay);
    // The comparisons here refuse on being too large or too small, and a NaN would satisfy none of
    // them, so each finiteness test has to come before its ranges. The extra 0.01 leaves room for
    // a ball at BALL_MAX_SPEED whose computed length comes out slightly above it.
    if (!scalars || !ball.is_finite() || ball.length() > 100.0f || !velocity.is_finite() ||
        velocity.length() > GameConfig::BALL_MAX_SPEED + 0.01 || !field.is_finite() || field.x < 24.0f ||
        field.x > 48.0f || field.y < 16.0f || field.y > 30.0f) {
        return false;
    }
    // The upper bound takes a corner radius off each end of the goal line, so on a field 20 high
    // the goal may be at most 20 minus two radii. It relies on field.y having been checked above.
    if (!std::isfinite(goal_width) || goal_width < MIN_GOAL_WIDTH ||
        goal_width > field.y - 2.0 * GameConfig::CORNER_RADIUS) {
        return false;
    }
    // These two modes are pinned to one field and one goal width, compared exactly. Other modes
    // may use any size that passed the ranges above.
    if ((gameplay == QLatin1String("futsal") &&
         (field != GameConfig::FUTSAL_FIELD || goal_width != GameConfig::FUTSAL_GOAL_WIDTH)) ||
        (gameplay == QLatin1String("sniper") &&
         (field != GameConfig::SNIPER_FIELD || goal_width != GameConfig::SNIPER_GOAL_WIDTH))) {
        return false;
    }
    // A named winner needs both the forfeit reason and a finished match. The reverse is not
    // demanded: a forfeit with -1 as its winner passes.
    if (!known_finish_reason(finish_reason) || forfeit_winner < -1 || forfeit_winner > 1 ||
        (forfeit_winner != -1 && (finish_reason != keys().forfeit || !finished))) {
        return false;
    }
    // A kick-off may end at most KICKOFF_TICKS after the snapshot's tick, and a set end needs a
    // team to take it. The stoppage cannot be longer than the match has run, so at tick 50 a
    // stoppage of 51 is refused.
    if (kickoff < 0 || kickoff > MAX_KICKOFF || kickoff_team < -1 || kickoff_team > 1 || kickoff_until < 0 ||
        kickoff_until > tick + GameConfig::KICKOFF_TICKS || (kickoff_until > 0 && kickoff_team == -1) ||
        stoppage < 0 || stoppage > tick) {
        return false;
    }
    if (effect_seq < 0 || effect_seq > MAX_WHOLE || effects.size() > MatchSimulation::MAX_EFFECTS) {
        return false;
    }
    // Sequences must rise strictly and not pass effect_seq. With effect_seq at 6, the run 4, 6
    // passes; 4, 5, 5 fails on the repeat and 4, 7 fails on the counter. Starting from -1 lets a
    // first sequence of 0 through this comparison.
    qint64 previous_sequence = -1;
    for (const EffectEvent &event : effects) {
        if (!event.valid(tick) || event.sequence <= previous_sequence || event.sequence > effect_seq) return false;
        previous_sequence = event.sequence;
    }
    // Without a goal limit the tick bounds the score, so at tick 300 a score of 301 is refused.
    // With a limit the bound is MAX_GOAL_LIMIT, not the limit itself, so a score above the match's
    // own limit is not refused here. The statistics are held to the same bound below.
    const qint64 bound = limit == 0 ? tick : MAX_GOAL_LIMIT;
    if (score[0] < 0 || score[0] > bound || score[1] < 0 || score[1] > bound) {
        return false;
    }
    const auto touch = [this](const BallTouch &record) { return record.valid(tick); };
    if (!optional_valid(last_shot, [this](const LastShot &record) { return record.valid(tick); }) ||
        !optional_valid(goal_show, [](const GoalShow &record) { return record.valid(); }) ||
        !optional_valid(last_ball_touch, touch) || !optional_valid(assist_touch, touch) ||
        !optional_valid(goal_record, [this](const GoalRecord &record) { return record.valid(tick, score); })) {
        return false;
    }
    // An assist makes sense only beside a goal record that is not an own goal and names a scorer
    // other than the assistant. The test of goal_record has to come first, since the ones after it
    // look inside the record.
    if (!Strict::characters_within(goal_assist, PlayerMap::MAX_ID_LENGTH) ||
        (!goal_assist.isEmpty() && (!goal_record || goal_record->own_goal || goal_record->scorer.isEmpty() ||
                                    goal_record->scorer == goal_assist))) {
        return false;
    }
    if (match_stats && !match_stats->valid(bound)) {
        return false;
    }
    // Checked before the loop below, which compares each actor with all earlier ones and so grows
    // with the square of their number, and before _valid_event_state(), whose inline array holds
    // MAX_ACTORS ids.
    if (actors.size() > MAX_ACTORS) {
        return false;
    }
    // An OrderedRecord or a snapshot filled in by hand gives no promise of unique ids, so
    // duplicates are looked for here.
    for (qsizetype i = 0; i < actors.size(); ++i) {
        const QString &id = actors.at(i).first;
        if (!Strict::characters_within(id, PlayerMap::MAX_ID_LENGTH) || !actors.at(i).second.valid()) return false;
        for (qsizetype j = 0; j < i; ++j) {
            // Ids mostly differ in their first or last character: compared whole only when both agree.
            const QString &other = actors.at(j).first;
            // Sizes are compared first, so when `id` is empty `other` is too, and front() and
            // back() are not called on an empty string. "p1" and "p2" agree in size and first
            // character but part at the last, so they are told apart without a full comparison.
            if (other.size() == id.size() &&
                (id.isEmpty() || (other.front() == id.front() && other.back() == id.back())) && other == id) {
                return false;
            }
        }
    }
    return _valid_event_state();
}

// Called last by valid(), when the gameplay name, the tick and the number of actors have already
// passed. The split mode has rules of its own and returns before any ids are gathered.
bool MatchSnapshot::_valid_event_state() const {
    const Gameplay mode = gameplay_from_name(gameplay);
    if (mode == Gameplay::SPLIT) {
        return SplitRules::valid(event_state, tick);
    }
    // Only the event variants' rules read the actors (a gameplay without them asks for an empty state).
    QVarLengthArray<QString, MAX_ACTORS> ids;
    if (EventRules::enabled(mode)) {
        for (const auto &[id, actor] : actors) ids.append(id);
    }
    return EventRules::valid(event_state, mode, ids.data(), ids.size(), tick);
}

// --- apply, canonical bytes and digest ---

void MatchSnapshot::apply(MatchSimulation &sim) const {
    // The room is not written, since restore() accepts only a snapshot of the simulation's own
    // room. The match's fields are set before its players, so add_player() further down runs on a
    // simulation that already has the snapshot's gameplay, field and tick.
    sim.kickoff = kickoff;
    sim.kickoff_team = kickoff_team;
    sim.kickoff_until = kickoff_until;
    sim.epoch = epoch;
    sim.tick = tick;
    sim.ball = ball;
    sim.ball_velocity = velocity;
    sim.score = score;
    sim.duration = duration;
    sim.goal_limit = limit;
    sim.finished = finished;
    sim.finish_reason = finish_reason;
    sim.forfeit_winner = forfeit_winner;
    sim.celebration = celebration;
    sim.event_state = event_state;
    sim.gameplay = gameplay;
    sim.field = field;
    sim.goal_width = goal_width;
    sim.effects = effects;
    sim.effect_sequence = effect_seq;
    sim.last_ball_touch = last_ball_touch;
    sim.goal_record = goal_record;
    sim.assist_touch = assist_touch;
    sim.goal_assist = goal_assist;
    sim.match_stats = match_stats.value_or(MatchStats());
    // Tells a snapshot that had no statistics from one whose table was empty, a difference the
    // line above loses when it puts in a blank MatchStats.
    sim.stats_supported = match_stats.has_value();
    sim.last_shot = last_shot;
    sim.goal_show = goal_show;
    sim.stoppage_ticks = stoppage;
    // The side that conceded the carried goal kicks off after the pause; snapshots do not carry the scoring
    // team itself, so it is taken from the goal record.
    sim.last_goal = goal_record ? goal_record->team : -1;

    // The ids are collected first and removed afterwards, because removing an entry inside the
    // loop would change the container being walked. They are held as copies, so they stay good
    // once their entries are gone.
    QStringList gone;
    for (const PlayerMap::Entry &entry : sim.players) {
        bool kept = false;
        for (const auto &actor : actors) kept = kept || actor.first == entry.id;
        if (!kept) gone.append(entry.id);
    }
    for (const QString &id : gone) sim.players.remove(id);
    // Players already present are updated in place, and only the missing ones are added, before
    // find() looks them up. State that a snapshot does not carry therefore stays with an existing
    // player unless it is reset below.
    for (const auto &[id, actor] : actors) {
        if (!sim.players.contains(id)) {
            sim.add_player(id, actor.team);
        }
        PlayerState &player = *sim.players.find(id);
        player.position = actor.position;
        player.velocity = actor.velocity;
        // A player moved to the other team keeps the team the authority gave it.
        player.team = actor.team;
        player.yaw = actor.yaw;
        player.charge.unpack(actor.charge);
        player.sequence = actor.sequence;
        // Input held from before the restore belongs to the replaced state, so it is dropped
        // together with any pending press. last_input is moved to the restored tick, so the player
        // counts as heard from at that moment rather than at a tick of the old timeline.
        player.input.reset();
        player.press_pending = false;
        player.press_until = -1;
        player.last_input = tick;
    }
}

// Never fails: a value of an unexpected type still yields bytes, so two sides can compare results
// without an error path.
QByteArray MatchSnapshot::canonical_bytes(const QVariant &value) {
    QByteArray out;
    encode(out, value);
    return out;
}

// SHA-256 over the canonical bytes, as 64 lower-case hex digits. The dictionary is hashed as
// given, without parsing, so keys that parse() would ignore count as well, and an absent key
// differs from the same key sent with its default. The order of the actors does not count.
QString MatchSnapshot::digest(const QVariantMap &snapshot) {
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical_bytes(snapshot), QCryptographicHash::Sha256).toHex());
}

}  // namespace kovrat
