#include "core/base/monotonic_clock.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/wire/match_snapshot.h"
#include "online/server/dedicated_authority.h"
#include "protocol/dedicated_wire.h"
#include "protocol/input_message.h"
#include "protocol/snapshot_packer.h"
#include "online/simulated/simulated_transport.h"
#include "server/rooms/room_hub.h"
#include "server/rooms/snapshot_text.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace kovrat;
using kovrat::server::RoomHub;

namespace {

// Actor ids as the server gives them: 32 hex digits that look random (they compress like real ones).
QString actor_id(int index) {
    const QByteArray digest = QCryptographicHash::hash(QByteArray::number(index), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32));
}

// The bytes a snapshot's values take at their own widths, with no names, no structure and no compression: an id
// of 32 (24) hex digits 16 (12) bytes, a vector component 4, a real 8, a whole number 4, a flag 1. What any
// frame that stands alone must carry of a match's discs and ball; random float digits do not compress.
qint64 value_bytes(const MatchSnapshot &s) {
    qint64 bytes = 12 + 3 * 4 + 3 * 8 + 4 * 8 + 2 * 4 + 7 * 4;  // room; ball, velocity, field; reals; score; wholes
    for (const auto &[id, actor] : s.actors) {
        bytes += id.size() / 2 + 4 * 4 + 8 + 1 + 8 + 1 + 4 + 4;  // id, vectors, team, yaw, cooldown, flag, serial, seq
    }
    for (const EffectEvent &event : s.effects) bytes += 3 * 4 + 2 * 4 + 8 + (event.with_actor ? event.actor.size() / 2 + 8 : 0);
    for (const auto &touch : {s.last_ball_touch, s.assist_touch}) bytes += touch ? touch->actor.size() / 2 + 8 : 0;
    if (s.last_shot) bytes += s.last_shot->actor.size() / 2 + 8 + 4;
    return bytes;
}

// One started server room of `per_team` a side whose members all send one scripted command per tick; what the
// hub sends is encoded for the wire as the socket face does it (snapshots once per broadcast, as compact
// frames), and its bytes counted.
class BenchRoom {
public:
    explicit BenchRoom(int per_team)
        : hub([this](const QString &actor, const QVariantMap &message) { _sink(actor, message); }) {
        hub.set_frame_sender([this](const QString &actor, const RoomHub::SnapshotFrames &frames) {
            if (!actors.isEmpty() && actor == actors[0]) {
                snapshots_down += 1;
                text_bytes_down += frames.text.size();
                // Reading the snapshot back is the bench's own work: only the downlink figure asks for it.
                const std::optional<MatchSnapshot> typed =
                    counting_values ? DedicatedWire::decode_snapshot(frames.text, false) : std::nullopt;
                if (typed) value_bytes_down += value_bytes(*typed);
            }
            _take(actor, frames.compact);
        });
        const int players = per_team * 2;
        for (int i = 0; i < players; ++i) actors.append(actor_id(i));
        hub.receive(actors[0], {{"type", "create"}, {"options", QVariantMap{{"size", per_team}, {"seconds", 1800},
                                                                            {"goals", 99}}}});
        room = hub.room_of(actors[0]);
        for (int i = 1; i < players; ++i) {
            hub.receive(actors[i], {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "P"}, {"disk_skin", "plain"}});
        }
        for (const QString &a : actors) hub.receive(a, {{"type", "ready"}, {"ready", true}});
        hub.receive(actors[0], {{"type", "start"}});
        epoch = hub.room(room)->state.epoch;
        // The longest clock a snapshot may carry: a long benchmark run must not play past the match's end, after
        // which a room costs nothing.
        hub.room(room)->match->duration = MatchSnapshot::MAX_DURATION;
        bytes_down = 0;
        snapshots_down = 0;
        text_bytes_down = 0;
        value_bytes_down = 0;
    }

    // One second of play in 60 ticks: every member's command, then the loop's step.
    void play_second() {
        for (int t = 0; t < 60; ++t) {
            seq += 1;
            const MatchSimulation &sim = *hub.room(room)->match;
            for (const QString &a : actors) {
                const PlayerState *p = const_cast<MatchSimulation &>(sim).players.find(a);
                const Vec2 to_ball = p ? sim.ball - p->position : Vec2();
                const double yaw = MatchMath::atan2(-to_ball.x, -to_ball.y);
                // What the socket face hands the hub: the message typed.
                InputMessage message{room, epoch, InputCommand{}};
                message.command->seq = seq;
                message.command->move = to_ball.normalized();
                message.command->yaw = yaw;
                message.command->kick = seq / 20;
                if (recording_inputs) {
                    input_texts.push_back(DedicatedWire::encode(
                        {{"type", "input"}, {"room", room}, {"epoch", epoch},
                         {"input", InputCommand::make(seq, to_ball.normalized(), yaw, false, seq / 20)}}));
                }
                hub.input(a, message);
            }
            now_ms += (seq % 3 == 0) ? 17 : 16;
            hub.advance_to(now_ms);
        }
    }

    RoomHub hub;
    QStringList actors;
    QString room;
    qint64 epoch = 0;
    qint64 seq = 0;
    qint64 now_ms = 0;
    qint64 bytes_down = 0;  // to the first member
    qint64 snapshots_down = 0;
    qint64 text_bytes_down = 0;  // the snapshots' JSON text before compression
    qint64 value_bytes_down = 0;  // the snapshots' values at their own widths (value_bytes)
    std::vector<QByteArray> frames;  // what the first member received, when recording
    bool recording = false;
    bool counting_values = false;  // value_bytes_down is counted (each snapshot read back)
    std::vector<QByteArray> input_texts;  // the wire text of every input handed to the hub, when recording them
    bool recording_inputs = false;

private:
    void _sink(const QString &actor, const QVariantMap &message) {
        QByteArray bytes = DedicatedWire::encode(message);
        if (message.value("type") == QVariant("snapshot")) bytes = DedicatedWire::compact_snapshot(bytes);
        _take(actor, bytes);
    }
    void _take(const QString &actor, const QByteArray &bytes) {
        if (!actors.isEmpty() && actor == actors[0]) {
            bytes_down += bytes.size();
            if (recording) frames.push_back(bytes);
        }
        benchmark::DoNotOptimize(bytes);
    }
};

// The wire text of one second of a 3 v 3 room's inputs (360 messages), as its clients write them.
std::vector<QByteArray> input_texts_of_a_second() {
    BenchRoom bench(3);
    bench.recording_inputs = true;
    bench.play_second();
    return bench.input_texts;
}

// The bare simulation of a `per_team` a side match playing the room's script (every disc chasing and facing
// the ball, a kick every 20 ticks), each command handed to the match typed: what the match alone costs, the
// peer row of a server room.
class BareMatch {
public:
    explicit BareMatch(int per_team) {
        for (int i = 0; i < per_team * 2; ++i) {
            ids.append(actor_id(i));
            sim.add_player(ids.last(), i % 2);
        }
        sim.goal_limit = 0;
        sim.duration = 1e9;
    }
    void play_second() {
        for (int t = 0; t < 60; ++t) {
            seq += 1;
            for (const QString &id : ids) {
                const PlayerState *p = sim.players.find(id);
                const Vec2 to_ball = sim.ball - p->position;
                InputCommand command;
                command.seq = seq;
                command.move = to_ball.normalized();
                command.yaw = MatchMath::atan2(-to_ball.x, -to_ball.y);
                command.kick = seq / 20;
                sim.apply(id, command);
            }
            sim.step();
        }
    }
    // Seconds of this match one core plays per second, measured over `seconds` of play now.
    double per_core(int seconds) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < seconds; ++i) play_second();
        return double(seconds) * 1e9 / double(std::max<qint64>(1, timer.nsecsElapsed()));
    }

private:
    MatchSimulation sim;
    QStringList ids;
    qint64 seq = 0;
};

// Many started 3 v 3 rooms in one hub on `threads` match threads, every member sending one command per tick,
// snapshots encoded and compressed once per broadcast on the match threads. The members' commands are handed
// over typed on the hub's thread and their snapshots sent from there, or, with `on_match_threads`, read and
// sent by the match thread stepping the room, as the socket face serves the members of a running match.
class BenchHub : private RoomHub::MatchSockets {
public:
    BenchHub(int rooms, int per_team, int threads, bool on_match_threads = false)
        : hub([](const QString &, const QVariantMap &message) { benchmark::DoNotOptimize(message); }),
          served(on_match_threads) {
        hub.set_match_threads(threads);
        if (served) hub.set_match_sockets(this);
        hub.set_frame_sender([](const QString &, const RoomHub::SnapshotFrames &frames) {
            benchmark::DoNotOptimize(frames.compact);
        });
        for (int r = 0; r < rooms; ++r) {
            Room room;
            for (int i = 0; i < per_team * 2; ++i) room.actors.append(actor_id(r * 100 + i));
            hub.receive(room.actors[0], {{"type", "create"}, {"options", QVariantMap{{"size", per_team}, {"seconds", 1800},
                                                                                    {"goals", 99}}}});
            room.id = hub.room_of(room.actors[0]);
            for (int i = 1; i < room.actors.size(); ++i) {
                hub.receive(room.actors[i], {{"type", "join"}, {"room", room.id}, {"password", ""}, {"name", "P"},
                                             {"disk_skin", "plain"}});
            }
            for (const QString &a : room.actors) hub.receive(a, {{"type", "ready"}, {"ready", true}});
            hub.receive(room.actors[0], {{"type", "start"}});
            room.epoch = hub.room(room.id)->state.epoch;
            hub.room(room.id)->match->duration = MatchSnapshot::MAX_DURATION;
            list.push_back(room);
        }
        for (std::size_t r = 0; r < list.size(); ++r) {
            for (const QString &a : list[r].actors) room_of.insert(a, r);
        }
    }

    void play_second() {
        for (int t = 0; t < 60; ++t) {
            seq += 1;
            if (!served) {
                for (const Room &room : list) {
                    for (const QString &a : room.actors) hub.input(a, _command(room, a));
                }
            }
            now_ms += (seq % 3 == 0) ? 17 : 16;
            hub.advance_to(now_ms);
        }
    }
    // Room-seconds played per second of wall time over `seconds` of play now.
    double rooms_per_second(int seconds) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < seconds; ++i) play_second();
        return double(list.size()) * double(seconds) * 1e9 / double(std::max<qint64>(1, timer.nsecsElapsed()));
    }

private:
    struct Room {
        QString id;
        QStringList actors;
        qint64 epoch = 0;
    };
    // The member's command of this tick, aimed at the ball.
    InputMessage _command(const Room &room, const QString &actor) {
        const MatchSimulation &sim = *hub.room(room.id)->match;
        const PlayerState *p = const_cast<MatchSimulation &>(sim).players.find(actor);
        const Vec2 to_ball = p ? sim.ball - p->position : Vec2();
        InputMessage message{room.id, room.epoch, InputCommand{}};
        message.command->seq = seq;
        message.command->move = to_ball.normalized();
        message.command->yaw = MatchMath::atan2(-to_ball.x, -to_ball.y);
        message.command->kick = seq / 20;
        return message;
    }
    void begin_pass(int) override {}
    void read(int, const QString &actor, qint64, const Apply &apply) override {
        apply(actor, _command(list[room_of.value(actor)], actor));
    }
    void send(int, const QString &, const RoomHub::SnapshotFrames &frames) override {
        benchmark::DoNotOptimize(frames.compact);
    }
    void end_pass(qint64) override {}

    RoomHub hub;
    const bool served;
    std::vector<Room> list;
    QHash<QString, std::size_t> room_of;
    qint64 seq = 0;
    qint64 now_ms = 0;
};

// The machine's own ratio for `threads` threads: that many threads each playing bare 3 v 3 matches, nothing
// shared and no pass to wait for, beside one such thread in the same run. What a room's threads cannot beat
// on this machine (its cores' share of the other work running, their caches, the host's placing of them).
double machine_ratio(int threads, int seconds) {
    const double one = BareMatch(3).per_core(seconds);
    std::vector<std::thread> running;
    QElapsedTimer timer;
    timer.start();
    for (int t = 0; t < threads; ++t) running.emplace_back([seconds] { BareMatch(3).per_core(seconds); });
    for (std::thread &thread : running) thread.join();
    const double all = double(threads) * double(seconds) * 1e9 / double(std::max<qint64>(1, timer.nsecsElapsed()));
    return all / std::max(1e-9, double(threads) * one);
}

// Rooms one server keeps at 60 Hz with its match threads: rooms_per_machine on `threads` threads beside the same
// hub on one thread in the same run (one_thread), for `rooms` 3 v 3 rooms. Target at 8 threads: ratio
// (rooms_per_machine over 8 times one_thread) at least 0.8. Beside it machine_ratio, the same ratio for threads
// that share nothing (machine_ratio()), and ratio_to_machine, what of that the hub's passes keep. A pass of 96
// rooms lasts about 0.1 ms on 8 threads, so waking them and waiting for the last weigh on it as they do not on
// a full server's passes, which last milliseconds: the rows of 96 rooms a thread show that.
void rooms_on_threads(benchmark::State &state, bool served) {
    const int threads = int(state.range(0));
    const int count = int(state.range(1));
    BenchHub many(count, 3, threads, served);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) many.play_second();
    const double rooms = double(count) * double(state.iterations()) * 1e9 / double(std::max<qint64>(1, timer.nsecsElapsed()));
    BenchHub one_hub(count, 3, 1, served);
    const double one = one_hub.rooms_per_second(std::max<int>(3, int(state.iterations()) / std::max(1, threads)));
    const double ratio = rooms / std::max(1e-9, double(threads) * one);
    const double machine = machine_ratio(threads, 400);
    state.counters["rooms_per_machine"] = rooms;
    state.counters["one_thread"] = one;
    state.counters["ratio"] = ratio;
    state.counters["target_ratio"] = 0.8;
    state.counters["machine_ratio"] = machine;
    state.counters["ratio_to_machine"] = ratio / std::max(1e-9, machine);
}

// The members' sockets served on the hub's thread.
void BM_ServerRoomsOnMatchThreads(benchmark::State &state) { rooms_on_threads(state, false); }
BENCHMARK(BM_ServerRoomsOnMatchThreads)
    ->ArgNames({"threads", "rooms"})
    ->Args({2, 96})
    ->Args({4, 96})
    ->Args({8, 96})
    ->Args({8, 768})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// The members served by the match threads stepping their rooms (inputs read, snapshots sent there).
void BM_ServerRoomsWithMembersOnMatchThreads(benchmark::State &state) { rooms_on_threads(state, true); }
BENCHMARK(BM_ServerRoomsWithMembersOnMatchThreads)
    ->ArgNames({"threads", "rooms"})
    ->Args({4, 96})
    ->Args({8, 96})
    ->Args({4, 384})
    ->Args({8, 768})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// A room-second's broadcasts in two parts, each measured alone on the room's match as it stands: writing the
// snapshot's text from the typed state, and compressing that text into its frame (milliseconds per room-second
// at the server's snapshot rate). Beside the bare match, the compression is the floor the frame format sets.
struct BroadcastSplit {
    double text_ms = 0.0;
    double deflate_ms = 0.0;
};

BroadcastSplit broadcast_split(const MatchSimulation &match) {
    constexpr int FRAMES = 2000;
    constexpr double PER_SECOND = 60.0 / RoomHub::SNAPSHOT_EVERY_STEPS;
    QByteArray text;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < FRAMES; ++i) {
        text = server::SnapshotText::message(MatchSnapshot::capture(match));
        benchmark::DoNotOptimize(text);
    }
    const double text_ns = double(timer.nsecsElapsed()) / FRAMES;
    SnapshotPacker packer;
    timer.restart();
    for (int i = 0; i < FRAMES; ++i) benchmark::DoNotOptimize(packer.pack(text));
    const double pack_ns = double(timer.nsecsElapsed()) / FRAMES;
    return {text_ns * PER_SECOND / 1e6, pack_ns * PER_SECOND / 1e6};
}

// Server cost of one room for one second of a 3 v 3 or 5 v 5 match (inputs handed over typed, steps, snapshots
// encoded once per broadcast). rooms_per_core = how many such rooms one core keeps at 60 Hz, beside the bare
// simulation of the same match measured in the same run; targets: 2000 and 0.66 of the bare simulation for
// 3 v 3, 800 for 5 v 5. Without the decoding of the inputs' text: BM_ServerRoomSecondWithDecode counts that too.
// Beside them the split of a room-second in milliseconds: room_ms in all, bare_ms the match alone, text_ms and
// deflate_ms its snapshots' text and compression.
void BM_ServerRoomSecond(benchmark::State &state) {
    const int per_team = int(state.range(0));
    BenchRoom bench(per_team);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) bench.play_second();
    const double rooms = double(state.iterations()) * 1e9 / double(std::max<qint64>(1, timer.nsecsElapsed()));
    state.counters["rooms_per_core"] = rooms;
    state.counters["target_rooms"] = per_team == 3 ? 2000 : 800;
    // The bare simulation in the same run, so that the ratio holds whatever else the machine is doing.
    const double bare = BareMatch(per_team).per_core(std::max<int>(200, int(state.iterations())));
    state.counters["bare_per_core"] = bare;
    state.counters["ratio_to_bare"] = rooms / std::max(1e-9, bare);
    if (per_team == 3) state.counters["target_ratio"] = 0.66;
    // Where the room-second goes: the whole, the bare match, and the broadcasts' two parts alone.
    const BroadcastSplit split = broadcast_split(*bench.hub.room(bench.room)->match);
    state.counters["room_ms"] = 1000.0 / std::max(1e-9, rooms);
    state.counters["bare_ms"] = 1000.0 / std::max(1e-9, bare);
    state.counters["text_ms"] = split.text_ms;
    state.counters["deflate_ms"] = split.deflate_ms;
}
BENCHMARK(BM_ServerRoomSecond)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// The same second with the decoding the socket face does first: each iteration also reads the 360 input
// texts of a 3 v 3 second (recorded from a room of the same script) into typed messages.
void BM_ServerRoomSecondWithDecode(benchmark::State &state) {
    const std::vector<QByteArray> texts = input_texts_of_a_second();
    BenchRoom bench(3);
    for (auto _ : state) {
        bench.play_second();
        for (const QByteArray &text : texts) benchmark::DoNotOptimize(DedicatedWire::decode_input(text));
    }
    state.counters["rooms_per_core"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["target_rooms_3v3"] = 2000;
}
BENCHMARK(BM_ServerRoomSecondWithDecode)->Unit(benchmark::kMillisecond);

// What the socket face does with each input before the hub sees it: the wire text read and checked whole,
// straight into the typed message. A 3 v 3 room takes 360 of them a second; per_room_second_3v3 is the core
// time they take per room and second. The peer row, BM_ServerInputDecodeGeneral, is the general road
// (the message record, then typed) over the same texts: what every input took before.
void BM_ServerInputDecode(benchmark::State &state) {
    const std::vector<QByteArray> texts = input_texts_of_a_second();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DedicatedWire::decode_input(texts[next]));
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
    state.counters["inputs_per_core"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["per_room_second_3v3"] =
        benchmark::Counter(double(state.iterations()) / 360.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ServerInputDecode)->Unit(benchmark::kMicrosecond);

void BM_ServerInputDecodeGeneral(benchmark::State &state) {
    const std::vector<QByteArray> texts = input_texts_of_a_second();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(InputMessage::from_record(DedicatedWire::decode(texts[next])));
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
    state.counters["inputs_per_core"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["per_room_second_3v3"] =
        benchmark::Counter(double(state.iterations()) / 360.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ServerInputDecodeGeneral)->Unit(benchmark::kMicrosecond);

// The peer run: the bare core simulation of the same match, one second, no room, no wire. The ratio of the
// two rows is what the server adds on top of the model.
void BM_BareMatchSecond(benchmark::State &state) {
    BareMatch match(int(state.range(0)));
    for (auto _ : state) match.play_second();
    state.counters["matches_per_core"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareMatchSecond)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// Bytes per second down to one client of a 5 v 5 match, compact frames; target: at most 100 kbit/s. Beside it
// the frame's text and compact sizes and values_kbit_per_s, the same snapshots' values alone at their widths:
// the floor of frames that each stand alone, whatever their form.
void BM_DownlinkPerClient(benchmark::State &state) {
    BenchRoom bench(5);
    bench.counting_values = true;
    qint64 seconds = 0;
    for (auto _ : state) {
        bench.play_second();
        seconds += 1;
    }
    state.counters["kbit_per_s"] = double(bench.bytes_down) * 8.0 / 1000.0 / double(std::max<qint64>(1, seconds));
    state.counters["target_kbit_max"] = 100;
    const double snapshots = double(std::max<qint64>(1, bench.snapshots_down));
    state.counters["snapshots_per_s"] = double(bench.snapshots_down) / double(std::max<qint64>(1, seconds));
    state.counters["text_bytes"] = double(bench.text_bytes_down) / snapshots;
    state.counters["frame_bytes"] = double(bench.bytes_down) / snapshots;
    // The floor of frames that each stand alone: the values alone, at their widths, at the same rate.
    state.counters["values_kbit_per_s"] =
        double(bench.value_bytes_down) * 8.0 / 1000.0 / double(std::max<qint64>(1, seconds));
}
BENCHMARK(BM_DownlinkPerClient)->Arg(5)->Unit(benchmark::kMillisecond);

// Client cost per received snapshot of a 5 v 5 match: decode the compact frame, check and restore it, push it
// into the render buffer and reconcile the prediction, as the authority does on the main thread.
void BM_ClientSnapshot(benchmark::State &state) {
    BenchRoom bench(5);
    bench.recording = true;
    for (int s = 0; s < 10; ++s) bench.play_second();
    std::vector<QByteArray> frames;
    for (const QByteArray &f : bench.frames) {
        if (DedicatedWire::decode_from_server(f, true).value("type") == QVariant("snapshot")) frames.push_back(f);
    }
    ManualClock clock(1000);
    size_t next = 0;
    std::unique_ptr<SimulatedTransport> link;
    std::unique_ptr<DedicatedAuthority> authority;
    auto fresh = [&] {
        link = std::make_unique<SimulatedTransport>();
        authority = std::make_unique<DedicatedAuthority>();
        authority->setup(link.get(), bench.actors[0], RoomHub::view_of(*bench.hub.room(bench.room)));
        next = 0;
    };
    fresh();
    for (auto _ : state) {
        if (next == frames.size()) {
            state.PauseTiming();
            fresh();
            state.ResumeTiming();
        }
        const QVariantMap message = DedicatedWire::decode_from_server(frames[next++], true);
        clock.advance(50);
        emit link->packet_received(QStringLiteral("@server"), message);
    }
    state.counters["snapshots"] = double(frames.size());
}
BENCHMARK(BM_ClientSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
