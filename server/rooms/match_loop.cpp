#include "server/rooms/match_loop.h"

#include "core/base/log.h"
#include "core/sim/game_config.h"
#include "core/wire/match_snapshot.h"
#include "protocol/message_keys.h"
#include "server/rooms/replacement_votes.h"
#include "server/rooms/snapshot_text.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kovrat::server {

namespace {

// A match is over once it is finished and the celebration of its last goal has run out: until then the loop
// goes on stepping it, so that every member sees the celebration end as a local match plays it out.
bool match_over(const MatchSimulation &match) { return match.finished && match.celebration <= 0.0; }

// A bot's id ("bot-" and its digits; a person's is a digest): asked of every member of every room a pass steps,
// so read character by character here, not through the general comparison with a Latin-1 text.
bool is_bot(const QString &id) {
    return id.size() >= 4 && id[0] == u'b' && id[1] == u'o' && id[2] == u't' && id[3] == u'-';
}

// The snapshot keys a reader takes at their default when they are absent, with that default: a broadcast leaves
// them out while they hold it (most of a match). "match_stats" stays: its presence is itself read.
void drop_defaults(QVariantMap &state) {
    static const QStringList EMPTY_WHEN_DEFAULT = {
        QStringLiteral("event_state"),  QStringLiteral("effects"),   QStringLiteral("last_ball_touch"),
        QStringLiteral("goal_record"),  QStringLiteral("last_shot"), QStringLiteral("goal_show"),
        QStringLiteral("assist_touch"), QStringLiteral("goal_assist")};
    static const QList<std::pair<QString, qint64>> WHOLE_DEFAULTS = {
        {QStringLiteral("kickoff"), 0},    {QStringLiteral("kickoff_team"), -1}, {QStringLiteral("kickoff_until"), 0},
        {QStringLiteral("effect_seq"), 0}, {QStringLiteral("stoppage"), 0}};
    for (const QString &key : EMPTY_WHEN_DEFAULT) {
        const auto found = state.constFind(key);
        if (found == state.cend()) continue;
        const QVariant &value = found.value();
        const bool empty = value.typeId() == QMetaType::QVariantList  ? value.toList().isEmpty()
                           : value.typeId() == QMetaType::QVariantMap ? value.toMap().isEmpty()
                           : value.typeId() == QMetaType::QString     ? value.toString().isEmpty()
                                                                      : false;
        if (empty) state.remove(key);
    }
    for (const auto &[key, whole] : WHOLE_DEFAULTS) {
        const auto found = state.constFind(key);
        if (found != state.cend() && (found->typeId() == QMetaType::LongLong || found->typeId() == QMetaType::Int) &&
            found->toLongLong() == whole) {
            state.remove(key);
        }
    }
    if (state.value(QStringLiteral("gameplay")) == QVariant(QStringLiteral("classic"))) state.remove(QStringLiteral("gameplay"));
    if (state.value(QStringLiteral("finish_reason")) == QVariant(QStringLiteral("normal"))) {
        state.remove(QStringLiteral("finish_reason"));
    }
}

QVariantMap snapshot_of(const MatchSimulation &match) {
    QVariantMap state = match.snapshot();
    drop_defaults(state);
    return {{MessageKeys::TYPE, MessageKeys::SNAPSHOT}, {MessageKeys::STATE, state}};
}

}  // namespace

MatchLoop::MatchLoop(RoomHub &room_hub) : hub(room_hub) { set_threads(1); }

MatchLoop::~MatchLoop() = default;

void MatchLoop::set_threads(int count) {
    threads = std::make_unique<MatchThreads>(count);
    packers.clear();
    for (int i = 0; i < threads->count(); ++i) packers.push_back(std::make_unique<SnapshotPacker>());
}

void MatchLoop::start(RoomHub::Room &room) {
    const RoomState &state = room.state;
    room.match = std::make_unique<MatchSimulation>();
    MatchSimulation &match = *room.match;
    match.gameplay = state.gameplay;
    match.room_id = state.id;
    match.epoch = state.epoch;
    match.duration = room.match_seconds > 0 ? room.match_seconds : state.seconds;
    match.goal_limit = state.goals;
    match.field = state.field;
    match.goal_width = state.goal_width;
    room.bots.clear();
    QVariantMap players;
    for (const QString &actor : state.arrival) {
        const QVariantMap member = state.members.value(actor).toMap();
        const int team = member.value(MessageKeys::TEAM).toInt();
        if (team >= 2) continue;
        match.add_player(actor, team);
        if (member.value(MessageKeys::BOT).toBool()) {
            add_bot(room, actor);
        } else {
            players.insert(actor, member);
        }
    }
    room.starters.clear();
    for (auto it = players.cbegin(); it != players.cend(); ++it) {
        const QVariantMap member = it.value().toMap();
        room.starters.insert(it.key(), QVariantMap{{QStringLiteral("team"), member.value(MessageKeys::TEAM).toInt()},
                                                   {QStringLiteral("name"), member.value(QStringLiteral("name"))}});
    }
    room.match_started_ms = hub.now_ms;
    if (room.matchmaking) {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        room.result_id = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    }
    room.steps = 0;
    // Step 0 lies on the hub's own 60 Hz grid (the last tick of it at or before now): every room then steps in
    // the same turn of the loop, one pass a tick for them all, where rooms each on a grid of their own would
    // make a pass (and a wake-up of every match thread) of every turn. Their snapshots still spread over three
    // ticks, as the rooms started on different ones.
    room.loop_origin_ms = (hub.now_ms * GameConfig::TICK_RATE / 1000 * 1000 + GameConfig::TICK_RATE - 1) /
                          GameConfig::TICK_RATE;
    if (room.loop_origin_ms > hub.now_ms) room.loop_origin_ms = hub.now_ms;
    Log::event(QStringLiteral("match_started"), {{QStringLiteral("room"), state.id}, {QStringLiteral("epoch"), state.epoch}});
    emit hub.match_started(state.id, players);
}

bool MatchLoop::running(const RoomHub::Room &room) {
    return room.match && !room.state.paused && !match_over(*room.match);
}

qint64 MatchLoop::steps_due(const RoomHub::Room &room, qint64 now) {
    return (now - room.loop_origin_ms) * GameConfig::TICK_RATE / 1000 - room.steps;
}

qint64 MatchLoop::next_step_at(const RoomHub::Room &room, qint64 steps) {
    // The first whole millisecond at which steps_due() counts one more than `steps`.
    const qint64 step = room.steps + steps + 1;
    return room.loop_origin_ms + (step * 1000 + GameConfig::TICK_RATE - 1) / GameConfig::TICK_RATE;
}

void MatchLoop::step(const std::vector<RoomHub::Room *> &rooms, qint64 now) {
    std::vector<Stepped> stepped(rooms.size());
    // A thread is worth waking from a few rooms up; fewer rooms step on the loop's thread alone. The rooms go
    // to whichever thread is free, so one that the machine wakes late does not hold up the pass.
    const std::size_t wanted = (rooms.size() + MIN_ROOMS_PER_THREAD - 1) / MIN_ROOMS_PER_THREAD;
    const int lanes = int(std::clamp<std::size_t>(wanted, 1, std::size_t(threads->count())));
    if (match_sockets) match_sockets->begin_pass(lanes);
    threads->share(rooms.size(), lanes, [&](std::size_t i, int lane) {
        stepped[i] = _advance(*rooms[i], now, *packers[std::size_t(lane)], lane);
    });
    for (std::size_t i = 0; i < rooms.size(); ++i) _deliver(*rooms[i], stepped[i]);
    // Last: what the members sent beside their inputs is served now (its handlers keep the hub's time; the
    // rooms step in the next pass).
    if (match_sockets) match_sockets->end_pass(now);
}

template <typename Visit>
void MatchLoop::_each_member(RoomHub::Room &room, Visit visit) const {
    RoomHub::Room::Served &served = room.served;
    if (served.changes != hub.actor_rooms.changes() || !served.members.isSharedWith(room.state.members)) {
        served.actors.clear();
        const QVariantMap &members = room.state.members;
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (is_bot(it.key())) continue;
            // An actor is in one room at a time; a socket is never served by two threads at once.
            const auto own = hub.actor_rooms.constFind(it.key());
            if (own == hub.actor_rooms.cend() || own.value() != room.state.id) continue;
            served.actors.push_back(it.key());
        }
        served.members = room.state.members;
        served.changes = hub.actor_rooms.changes();
    }
    for (const QString &actor : served.actors) visit(actor);
}

void MatchLoop::_apply(RoomHub::Room &room, const QString &actor, const InputMessage &message) {
    if (!room.match || room.state.paused || room.match->finished) return;
    if (message.room != room.state.id) return;
    if (message.epoch != room.state.epoch || !room.match->players.contains(actor)) return;
    if (message.command && room.match->apply(actor, *message.command)) room.inputs_applied += 1;
}

MatchLoop::Stepped MatchLoop::_advance(RoomHub::Room &room, qint64 now, SnapshotPacker &packer, int lane) const {
    Stepped out;
    if (!running(room)) return out;
    // Steps on the 60 Hz grid from the loop's origin, in whole milliseconds so that no rounding drifts; a
    // stalled server does not run away catching up: the origin moves on instead.
    qint64 due = steps_due(room, now);
    if (due > RoomHub::MAX_STEPS_PER_ADVANCE) {
        room.loop_origin_ms = now - (room.steps + RoomHub::MAX_STEPS_PER_ADVANCE) * 1000 / GameConfig::TICK_RATE;
        due = RoomHub::MAX_STEPS_PER_ADVANCE;
    }
    if (match_sockets && due > 0) {
        // The members' inputs up to now go into the steps now due, as they would had the hub's thread read them.
        const RoomHub::MatchSockets::Apply apply = [&room](const QString &actor, const InputMessage &message) {
            _apply(room, actor, message);
        };
        _each_member(room, [&](const QString &actor) { match_sockets->read(lane, actor, now, apply); });
    }
    bool snapshot_due = false;
    for (qint64 i = 0; i < due && !match_over(*room.match); ++i) {
        _drive_bots(room);
        room.match->step(GameConfig::DT);
        room.steps += 1;
        snapshot_due = snapshot_due || room.steps % RoomHub::SNAPSHOT_EVERY_STEPS == 0;
        if (room.cup && !room.overtime && room.match->finished && room.match->score[0] == room.match->score[1]) {
            _start_overtime(room);
            out.overtime = true;
        }
    }
    if (match_over(*room.match)) {
        out.over = true;
    } else if (snapshot_due) {
        _encode(room, packer, out);
        if (match_sockets && out.snapshot && !out.overtime && !out.frames.text.isEmpty()) {
            _each_member(room, [&](const QString &actor) { match_sockets->send(lane, actor, out.frames); });
            out.sent = true;
            // Given back here, by the thread that wrote them, not one by one on the hub's thread after the pass.
            out.frames = {};
        }
    }
    return out;
}

void MatchLoop::_deliver(RoomHub::Room &room, const Stepped &stepped) {
    if (stepped.overtime) {
        Log::event(QStringLiteral("cup_overtime"), {{QStringLiteral("room"), room.state.id}});
        hub._broadcast_view(room);
    }
    if (stepped.over) {
        _finish(room);
    } else if (stepped.snapshot && !stepped.sent) {
        _send(room, stepped);
    }
}

// A cup match level at the whistle goes on to a golden goal: the next goal wins it. The golden-goal phase lasts
// at most one more match length; still level then, the match ends drawn and the cup decides it.
void MatchLoop::_start_overtime(RoomHub::Room &room) {
    MatchSimulation &match = *room.match;
    room.overtime = true;
    match.finished = false;
    match.duration = match.elapsed_seconds() + std::max(match.duration, 1.0);
    match.goal_limit = match.score[0] + 1;
    match.reset_positions();
}

QVariantMap MatchLoop::snapshot_message(const RoomHub::Room &room) const {
    return room.match ? snapshot_of(*room.match) : QVariantMap();
}

void MatchLoop::_encode(const RoomHub::Room &room, SnapshotPacker &packer, Stepped &out) const {
    if (!send_frames) {
        out.message = snapshot_of(*room.match);
        out.snapshot = true;
        return;
    }
    // One text and one frame per broadcast, written from the typed state: every member gets the same bytes.
    out.frames.text = SnapshotText::message(MatchSnapshot::capture(*room.match));
    if (out.frames.text.isEmpty()) return;  // past the wire's limit: no member could take it
    out.frames.compact = packer.pack(out.frames.text);
    out.snapshot = true;
}

void MatchLoop::_send(const RoomHub::Room &room, const Stepped &encoded) {
    const QVariantMap &members = room.state.members;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (is_bot(it.key())) continue;
        if (send_frames) {
            send_frames(it.key(), encoded.frames);
        } else {
            hub.send(it.key(), encoded.message);
        }
    }
}

void MatchLoop::_drive_bots(RoomHub::Room &room) {
    MatchSimulation &match = *room.match;
    for (auto &[id, bot] : room.bots) {
        const PlayerState *disc = match.players.find(id);
        if (!disc) continue;
        // Each command follows the disc's last one, so a disc a bot takes over keeps a rising sequence.
        if (const std::optional<InputCommand> command = bot.input(match, id, disc->sequence + 1, room.bot_forecast)) {
            match.apply(id, *command);
        }
    }
}

void MatchLoop::add_bot(RoomHub::Room &room, const QString &id) {
    room.bots.emplace_back(id, TrainingBot(room.bot_levels.value(id, RoomHub::BOT_LEVEL)));
}

void MatchLoop::forget_bot(RoomHub::Room &room, const QString &id) {
    std::erase_if(room.bots, [&](const auto &entry) { return entry.first == id; });
}

void MatchLoop::_finish(RoomHub::Room &room) {
    hub.votes->close_all(room);
    QVariantMap players;
    for (auto it = room.starters.cbegin(); it != room.starters.cend(); ++it) {
        QVariantMap player = it.value().toMap();
        const bool gone = !room.state.members.contains(it.key()) || room.dropped_ms.contains(it.key());
        player.insert(QStringLiteral("left"), gone);
        // The player's own goals and assists, as a match record carries them (at most 99 each).
        const std::array<qint64, 2> own = room.match->match_stats.of(it.key());
        player.insert(QStringLiteral("stats"), QVariantList{std::min<qint64>(own[0], 99), std::min<qint64>(own[1], 99)});
        players.insert(it.key(), player);
    }
    const QVariantMap result{{QStringLiteral("room"), room.state.id},
                             {QStringLiteral("size"), room.state.size},
                             {QStringLiteral("red"), room.match->score[0]},
                             {QStringLiteral("blue"), room.match->score[1]},
                             {QStringLiteral("matchmaking"), room.matchmaking},
                             {QStringLiteral("ranked"), room.ranked},
                             {QStringLiteral("cup"), room.cup},
                             {QStringLiteral("elapsed_s"), (hub.now_ms - room.match_started_ms) / 1000},
                             {QStringLiteral("result_id"), room.result_id},
                             {QStringLiteral("players"), players}};
    room.starters.clear();
    room.dropped_ms.clear();
    room.deserters.clear();
    Stepped last;
    _encode(room, *packers.front(), last);  // the match threads are idle between passes
    if (last.snapshot) _send(room, last);
    Log::event(QStringLiteral("match_finished"), {{QStringLiteral("room"), room.state.id},
                                                  {QStringLiteral("red"), room.match->score[0]},
                                                  {QStringLiteral("blue"), room.match->score[1]}});
    if (!players.isEmpty()) emit hub.match_finished(room.state.id, result);
    if (!room.matchmaking) {
        room.finished_at_ms = hub.now_ms;
        return;
    }
    // A queue's room lives for one match only.
    for (const QString &member : room.state.members.keys()) {
        hub.actor_rooms.remove(member);
        if (!member.startsWith(QLatin1String("bot-"))) hub.send(member, {{MessageKeys::TYPE, MessageKeys::LEFT}});
    }
    hub.rooms.remove(room.state.id);
}

}  // namespace kovrat::server
