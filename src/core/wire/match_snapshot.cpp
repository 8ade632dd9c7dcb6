#include "core/wire/match_snapshot.h"

#include "core/base/ordered_record.h"
#include "core/base/strict.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace kovrat {

static_assert(SplitRules::MAX_ENTRIES == MatchSnapshot::MAX_ACTORS, "a state entry per actor a snapshot may carry");

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

// An optional fixed-slot record: [] for none.
template <typename Record>
QVariantList optional_list(const std::optional<Record> &record) {
    return record ? record->to_list() : QVariantList();
}

// A key that may be absent: its value, or `fallback` when absent.
QVariant value_or(const QVariantMap &map, const char *name, const QVariant &fallback) {
    const auto it = map.constFind(key(name));
    return it == map.constEnd() ? fallback : it.value();
}

std::optional<Vec2> finite_vector(const QVariant &value) {
    const std::optional<Vec2> vector = Vec2::from_variant(value);
    if (!vector || !vector->is_finite()) return std::nullopt;
    return vector;
}

// "tick" and "epoch": a whole number or a real, range-checked before it is truncated.
std::optional<qint64> truncated(const QVariant &value, double min, double max) {
    const std::optional<double> number = Strict::real(value, min, max);
    if (!number) return std::nullopt;
    return static_cast<qint64>(std::trunc(*number));
}

// An optional fixed-slot record: nothing when the value is malformed; an empty inner optional for [].
template <typename Record, typename Parse>
std::optional<std::optional<Record>> optional_record(const QVariant &value, qsizetype slot_count, Parse parse) {
    const std::optional<QVariantList> list = Strict::list(value, 0, slot_count);
    if (!list) return std::nullopt;
    if (list->isEmpty()) return std::optional<Record>();
    if (list->size() != slot_count) return std::nullopt;
    std::optional<Record> record = parse(*list);
    if (!record) return std::nullopt;
    return record;
}

void append_tagged(QByteArray &out, char tag, const void *data, size_t size) {
    out.append(tag);
    out.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
}

void append_length(QByteArray &out, char tag, qsizetype length) {
    const quint64 value = qToLittleEndian(static_cast<quint64>(length));
    append_tagged(out, tag, &value, sizeof value);
}

void encode(QByteArray &out, const QVariant &value) {
    if (const std::optional<Vec2> vector = Vec2::from_variant(value)) {
        quint32 bits[2];
        std::memcpy(&bits[0], &vector->x, 4);
        std::memcpy(&bits[1], &vector->y, 4);
        bits[0] = qToLittleEndian(bits[0]);
        bits[1] = qToLittleEndian(bits[1]);
        append_tagged(out, 'V', bits, sizeof bits);
        return;
    }
    const bool record = value.metaType() == QMetaType::fromType<OrderedRecord>();
    switch (record ? QMetaType::QVariantMap : value.typeId()) {
    case QMetaType::QVariantMap: {
        // A record's order is not part of the canonical form: it encodes as the same dictionary would.
        const QVariantMap map = value.toMap();
        append_length(out, 'M', map.size());
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            encode(out, it.key());
            encode(out, it.value());
        }
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        append_length(out, 'L', list.size());
        for (const QVariant &item : list) encode(out, item);
        return;
    }
    case QMetaType::QString: {
        const QByteArray text = value.toString().toUtf8();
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
        const double number = value.toDouble();
        quint64 bits;
        std::memcpy(&bits, &number, sizeof bits);
        bits = qToLittleEndian(bits);
        append_tagged(out, 'D', &bits, sizeof bits);
        return;
    }
    default:
        if (Strict::is_number(value)) {
            const quint64 bits = qToLittleEndian(static_cast<quint64>(value.toLongLong()));
            append_tagged(out, 'I', &bits, sizeof bits);
            return;
        }
        out.append('X');
        encode(out, QString::fromLatin1(value.metaType().name()));
        return;
    }
}

}  // namespace

QVariantMap MatchSnapshot::take(const MatchSimulation &sim) {
    OrderedRecord actors;
    for (const PlayerMap::Entry &entry : sim.players) {
        const PlayerState &player = entry.state;
        actors.insert(entry.id, SnapshotActor{player.position, player.velocity, player.team, player.yaw,
                                              player.charge.pack(), player.sequence}
                                    .to_list());
    }
    QVariantList effects;
    for (const EffectEvent &event : sim.effects) effects.append(QVariant(event.to_list()));

    QVariantMap snapshot;
    snapshot.insert(key("room"), sim.room_id);
    snapshot.insert(key("epoch"), sim.epoch);
    snapshot.insert(key("tick"), sim.tick);
    snapshot.insert(key("ball"), sim.ball.to_variant());
    snapshot.insert(key("velocity"), sim.ball_velocity.to_variant());
    snapshot.insert(key("score"), QVariantList{sim.score[0], sim.score[1]});
    snapshot.insert(key("actors"), QVariant::fromValue(actors));
    snapshot.insert(key("duration"), sim.duration);
    snapshot.insert(key("limit"), sim.goal_limit);
    snapshot.insert(key("event_state"), EventRules::snapshot_state(sim).to_map());
    snapshot.insert(key("gameplay"), sim.gameplay);
    snapshot.insert(key("finish_reason"), sim.finish_reason);
    snapshot.insert(key("finished"), sim.finished);
    snapshot.insert(key("celebration"), sim.celebration);
    snapshot.insert(key("field"), sim.field.to_variant());
    snapshot.insert(key("goal_width"), sim.goal_width);
    snapshot.insert(key("effects"), effects);
    snapshot.insert(key("effect_seq"), sim.effect_sequence);
    snapshot.insert(key("kickoff"), sim.kickoff);
    snapshot.insert(key("kickoff_team"), sim.kickoff_team);
    snapshot.insert(key("kickoff_until"), sim.kickoff_until);
    snapshot.insert(key("last_ball_touch"), optional_list(sim.last_ball_touch));
    snapshot.insert(key("goal_record"), optional_list(sim.goal_record));
    snapshot.insert(key("last_shot"), optional_list(sim.last_shot));
    snapshot.insert(key("goal_show"), optional_list(sim.goal_show));
    snapshot.insert(key("stoppage"), sim.stoppage_ticks);
    snapshot.insert(key("assist_touch"), optional_list(sim.assist_touch));
    snapshot.insert(key("goal_assist"), sim.goal_assist);
    snapshot.insert(key("match_stats"), sim.match_stats.to_map());
    if (sim.forfeit_winner != -1) {
        snapshot.insert(key("forfeit_winner"), sim.forfeit_winner);
    }
    return snapshot;
}

std::optional<MatchSnapshot> MatchSnapshot::parse(const QVariantMap &snapshot) {
    // Records read from ordered text (OrderedJson) reach the rules below as plain dictionaries; only the
    // actors keep their order.
    QVariantMap map = snapshot;
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it) {
        if (it.key() != key("actors") && OrderedRecord::holds_record(it.value())) {
            map.insert(it.key(), OrderedRecord::plain(it.value()));
        }
    }

    for (const char *required : {"room", "epoch", "tick", "ball", "velocity", "score", "actors", "duration", "limit",
                                 "finished", "celebration", "field", "goal_width"}) {
        if (!map.contains(key(required))) return std::nullopt;
    }
    MatchSnapshot s;

    // Scalars first: the later rules are judged against tick, score bound and gameplay.
    const std::optional<QString> room = Strict::text(map.value(key("room")), std::numeric_limits<qsizetype>::max());
    const std::optional<qint64> tick = truncated(map.value(key("tick")), 0.0, static_cast<double>(MAX_WHOLE));
    const std::optional<qint64> epoch = truncated(map.value(key("epoch")), 1.0, static_cast<double>(MAX_WHOLE));
    const std::optional<double> duration = Strict::real(map.value(key("duration")), 0.0, MAX_DURATION);
    const std::optional<double> limit = Strict::real(map.value(key("limit")), 0.0, static_cast<double>(MAX_GOAL_LIMIT));
    const std::optional<double> celebration = Strict::real(map.value(key("celebration")), 0.0, MAX_CELEBRATION);
    const std::optional<bool> finished = Strict::boolean(map.value(key("finished")));
    const std::optional<QString> gameplay = Strict::text(value_or(map, "gameplay", QStringLiteral("classic")), 64);
    if (!room || !tick || !epoch || !duration || !limit || !celebration || !finished || !gameplay ||
        !GameConfig::GAMEPLAY_MODES.contains(*gameplay)) {
        return std::nullopt;
    }
    s.room = *room;
    s.tick = *tick;
    s.epoch = *epoch;
    s.duration = *duration;
    s.limit = static_cast<qint64>(std::trunc(*limit));
    s.celebration = *celebration;
    s.finished = *finished;
    s.gameplay = *gameplay;

    const std::optional<Vec2> ball = finite_vector(map.value(key("ball")));
    const std::optional<Vec2> velocity = finite_vector(map.value(key("velocity")));
    const std::optional<Vec2> field = finite_vector(map.value(key("field")));
    if (!ball || ball->length() > 100.0f || !velocity || velocity->length() > GameConfig::BALL_MAX_SPEED + 0.01 ||
        !field || field->x < 24.0f || field->x > 48.0f || field->y < 16.0f || field->y > 30.0f) {
        return std::nullopt;
    }
    s.ball = *ball;
    s.velocity = *velocity;
    s.field = *field;
    // The goal must fit on the straight part of the end line.
    const std::optional<double> goal_width =
        Strict::real(map.value(key("goal_width")), MIN_GOAL_WIDTH, s.field.y - 2.0 * GameConfig::CORNER_RADIUS);
    if (!goal_width) return std::nullopt;
    s.goal_width = *goal_width;
    if (s.gameplay == QLatin1String("futsal") &&
        (s.field != GameConfig::FUTSAL_FIELD || s.goal_width != GameConfig::FUTSAL_GOAL_WIDTH)) {
        return std::nullopt;
    }
    if (s.gameplay == QLatin1String("sniper") &&
        (s.field != GameConfig::SNIPER_FIELD || s.goal_width != GameConfig::SNIPER_GOAL_WIDTH)) {
        return std::nullopt;
    }

    const std::optional<QString> finish_reason = Strict::text(value_or(map, "finish_reason", QStringLiteral("normal")), 16);
    if (!finish_reason || !QStringList{QStringLiteral("normal"), QStringLiteral("forfeit"), QStringLiteral("abandoned")}
                               .contains(*finish_reason)) {
        return std::nullopt;
    }
    s.finish_reason = *finish_reason;
    const std::optional<qint64> forfeit_winner = Strict::whole(value_or(map, "forfeit_winner", -1), -1, 1);
    if (!forfeit_winner ||
        (*forfeit_winner != -1 && (s.finish_reason != QLatin1String("forfeit") || !s.finished))) {
        return std::nullopt;
    }
    s.forfeit_winner = *forfeit_winner;

    const std::optional<qint64> kickoff = Strict::whole(value_or(map, "kickoff", 0), 0, MAX_KICKOFF);
    const std::optional<qint64> kickoff_team = Strict::whole(value_or(map, "kickoff_team", -1), -1, 1);
    const std::optional<qint64> kickoff_until =
        Strict::whole(value_or(map, "kickoff_until", 0), 0, s.tick + GameConfig::KICKOFF_TICKS);
    const std::optional<qint64> stoppage = Strict::whole(value_or(map, "stoppage", 0), 0, s.tick);
    if (!kickoff || !kickoff_team || !kickoff_until || (*kickoff_until > 0 && *kickoff_team == -1) || !stoppage) {
        return std::nullopt;
    }
    s.kickoff = *kickoff;
    s.kickoff_team = *kickoff_team;
    s.kickoff_until = *kickoff_until;
    s.stoppage = *stoppage;

    // Effects: at most MAX_EFFECTS, sequences strictly rising and none beyond "effect_seq".
    const std::optional<qint64> effect_seq = Strict::whole(value_or(map, "effect_seq", 0), 0, MAX_WHOLE);
    const std::optional<QVariantList> effects =
        Strict::list(value_or(map, "effects", QVariantList()), 0, MatchSimulation::MAX_EFFECTS);
    if (!effect_seq || !effects) return std::nullopt;
    s.effect_seq = *effect_seq;
    qint64 previous_sequence = -1;
    for (const QVariant &item : *effects) {
        const std::optional<EffectEvent> event = EffectEvent::from_variant(item, s.tick);
        if (!event || event->sequence <= previous_sequence || event->sequence > s.effect_seq) return std::nullopt;
        previous_sequence = event->sequence;
        s.effects.append(*event);
    }

    // Score and the bound of every count.
    const std::optional<QVariantList> score = Strict::list(map.value(key("score")), 2, 2);
    if (!score) return std::nullopt;
    const qint64 bound = s.limit == 0 ? s.tick : MAX_GOAL_LIMIT;
    for (int team = 0; team < 2; ++team) {
        const std::optional<qint64> goals = Strict::whole(score->at(team), 0, bound);
        if (!goals) return std::nullopt;
        s.score[static_cast<size_t>(team)] = *goals;
    }

    const auto last_shot = optional_record<LastShot>(value_or(map, "last_shot", QVariantList()), 3,
                                                     [&](const QVariantList &l) { return LastShot::from_list(l, s.tick); });
    const auto goal_show = optional_record<GoalShow>(value_or(map, "goal_show", QVariantList()), 3,
                                                     [](const QVariantList &l) { return GoalShow::from_list(l); });
    const auto touch = [&](const QVariantList &l) { return BallTouch::from_list(l, s.tick); };
    const auto last_ball_touch = optional_record<BallTouch>(value_or(map, "last_ball_touch", QVariantList()), 3, touch);
    const auto assist_touch = optional_record<BallTouch>(value_or(map, "assist_touch", QVariantList()), 3, touch);
    const auto goal_record =
        optional_record<GoalRecord>(value_or(map, "goal_record", QVariantList()), 6,
                                    [&](const QVariantList &l) { return GoalRecord::from_list(l, s.tick, s.score); });
    if (!last_shot || !goal_show || !last_ball_touch || !assist_touch || !goal_record) return std::nullopt;
    s.last_shot = *last_shot;
    s.goal_show = *goal_show;
    s.last_ball_touch = *last_ball_touch;
    s.assist_touch = *assist_touch;
    s.goal_record = *goal_record;

    const std::optional<QString> goal_assist =
        Strict::characters(value_or(map, "goal_assist", QString()), PlayerMap::MAX_ID_LENGTH);
    if (!goal_assist) return std::nullopt;
    if (!goal_assist->isEmpty() && (!s.goal_record || s.goal_record->own_goal || s.goal_record->scorer.isEmpty() ||
                                    s.goal_record->scorer == *goal_assist)) {
        return std::nullopt;
    }
    s.goal_assist = *goal_assist;

    if (map.contains(key("match_stats"))) {
        s.match_stats = MatchStats::from_variant(map.value(key("match_stats")), bound);
        if (!s.match_stats) return std::nullopt;
    }

    // In the sender's order when it came as a record; a plain dictionary gives its key order.
    const std::optional<OrderedRecord> ordered_actors = Strict::record(map.value(key("actors")));
    if (!ordered_actors || ordered_actors->size() > MAX_ACTORS) return std::nullopt;
    for (const auto &[id, value] : *ordered_actors) {
        if (!Strict::characters(id, PlayerMap::MAX_ID_LENGTH)) return std::nullopt;
        const std::optional<SnapshotActor> actor = SnapshotActor::from_variant(OrderedRecord::plain(value));
        if (!actor) return std::nullopt;
        s.actors.append({id, *actor});
    }
    const std::optional<QVariantMap> actors = Strict::map(map.value(key("actors")));

    // The variant state, judged by the variant's own rules against the actors and the tick.
    const QVariant state = value_or(map, "event_state", QVariantMap());
    if (s.gameplay == QLatin1String("split")) {
        // The split rules count raw ticks, so a split snapshot's tick must be a whole number.
        const std::optional<QVariantMap> split_state = Strict::map(state);
        if (!Strict::whole(map.value(key("tick")), 0, MAX_WHOLE) || !split_state ||
            !SplitRules::valid(*split_state, *actors, s.tick)) {
            return std::nullopt;
        }
    } else if (!EventRules::valid(state, s.gameplay, *actors, s.tick)) {
        return std::nullopt;
    }
    s.event_state = EventState::from_map(state.toMap());
    return s;
}

void MatchSnapshot::apply(MatchSimulation &sim) const {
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
    sim.stats_supported = match_stats.has_value();
    sim.last_shot = last_shot;
    sim.goal_show = goal_show;
    sim.stoppage_ticks = stoppage;
    // The side that conceded the carried goal kicks off after the pause; snapshots do not carry the scoring
    // team itself, so it is taken from the goal record.
    sim.last_goal = goal_record ? goal_record->team : -1;

    QStringList gone;
    for (const PlayerMap::Entry &entry : sim.players) {
        bool kept = false;
        for (const auto &actor : actors) kept = kept || actor.first == entry.id;
        if (!kept) gone.append(entry.id);
    }
    for (const QString &id : gone) sim.players.remove(id);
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
        player.input.reset();
        player.press_pending = false;
        player.press_until = -1;
        player.last_input = tick;
    }
}

QByteArray MatchSnapshot::canonical_bytes(const QVariant &value) {
    QByteArray out;
    encode(out, value);
    return out;
}

QString MatchSnapshot::digest(const QVariantMap &snapshot) {
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical_bytes(snapshot), QCryptographicHash::Sha256).toHex());
}

}  // namespace kovrat
