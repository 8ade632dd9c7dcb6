// The server wire: encode + decode of a 10-player snapshot message and inflate + validate of its compact frame
// (target: at most 30 us per snapshot, printed beside the figure with the ratio to a bare JSON parse of the same
// text run side by side), the client's one-pass typed decode of the server's own 10-player snapshot text
// (target: at most 2x a simdjson DOM parse of the same text, run side by side, when libsimdjson-dev is there),
// and messages per second through the transport and kovrat-server on loopback.
#include "bench_support.h"
#include "core/sim/match_simulation.h"
#include "online/server/dedicated_session.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "protocol/wire_json_reader.h"
#include "server/rooms/snapshot_text.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef KOVRAT_HAVE_SIMDJSON
#include <simdjson.h>
#endif
#ifdef KOVRAT_HAVE_RAPIDJSON
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

namespace {

using namespace kovrat;

constexpr double SNAPSHOT_TARGET_US = 30.0;

QByteArray ten_player_snapshot() {
    MatchSimulation simulation;
    for (int i = 0; i < 10; ++i) simulation.add_player(QStringLiteral("player-%1").arg(i), i % 2);
    for (int tick = 0; tick < 240; ++tick) simulation.step();
    return DedicatedWire::encode({{QStringLiteral("type"), QStringLiteral("snapshot")},
                                  {QStringLiteral("state"), simulation.snapshot()}});
}

// The peer figure: parsing the same text into a QVariantMap with no limits checked.
double bare_parse_us(const QByteArray &text) {
    constexpr int ROUNDS = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < ROUNDS; ++i) benchmark::DoNotOptimize(QJsonDocument::fromJson(text).object().toVariantMap());
    return double(timer.nsecsElapsed()) / 1000.0 / ROUNDS;
}

// The figure beside its target and its peer: microseconds per snapshot, the 30 us target, the bare parse.
void report(benchmark::State &state, const QByteArray &text, const QElapsedTimer &timer) {
    const double us = double(timer.nsecsElapsed()) / 1000.0 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double peer = bare_parse_us(text);
    state.counters["us_per_snapshot"] = us;
    state.counters["target_us"] = SNAPSHOT_TARGET_US;
    state.counters["of_target"] = us / SNAPSHOT_TARGET_US;
    state.counters["bare_parse_us"] = peer;
    state.counters["ratio_to_bare_parse"] = us / peer;
    state.counters["bytes"] = double(text.size());
}

void BM_SnapshotEncodeDecode(benchmark::State &state) {
    const QByteArray text = ten_player_snapshot();
    const QVariantMap message = DedicatedWire::decode(text);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QByteArray bytes = DedicatedWire::encode(message);
        benchmark::DoNotOptimize(DedicatedWire::decode_from_server(bytes, false));
    }
    report(state, text, timer);
}
BENCHMARK(BM_SnapshotEncodeDecode)->Unit(benchmark::kMicrosecond);

void BM_CompactFrameInflateValidate(benchmark::State &state) {
    const QByteArray text = ten_player_snapshot();
    const QByteArray frame = DedicatedWire::compact_snapshot(text);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) benchmark::DoNotOptimize(DedicatedWire::decode_from_server(frame, true));
    report(state, text, timer);
    state.counters["frame_bytes"] = double(frame.size());
}
BENCHMARK(BM_CompactFrameInflateValidate)->Unit(benchmark::kMicrosecond);

// The server's most frequent read, one per player per tick: a client's input message (as the clients encode
// it) read by the typed road into one reused message, as a match thread reads its members' inputs.
void BM_InputRoadRead(benchmark::State &state) {
    const QByteArray text =
        DedicatedWire::encode({{"type", "input"}, {"room", QStringLiteral("0123456789abcdef01234567")}, {"epoch", 2},
                               {"input", InputCommand::make(12345, Vec2{0.6f, -0.8f}, 1.25, false, 617)}});
    InputMessage message;
    if (!DedicatedWire::decode_input(text, message)) state.SkipWithError("the typed road refused the input");
    for (auto _ : state) {
        benchmark::DoNotOptimize(DedicatedWire::decode_input(text, message));
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_InputRoadRead)->Unit(benchmark::kNanosecond);

// The server's own broadcast text of a 10-player match (defaults left out), as the client receives it.
QByteArray ten_player_server_text() {
    MatchSimulation simulation;
    for (int i = 0; i < 10; ++i) simulation.add_player(QStringLiteral("player-%1").arg(i), i % 2);
    for (int tick = 0; tick < 240; ++tick) simulation.step();
    return server::SnapshotText::message(MatchSnapshot::capture(simulation));
}

constexpr double TYPED_TARGET_RATIO = 2.0;

#ifdef KOVRAT_HAVE_SIMDJSON
// The peer: simdjson's DOM parse of the same text, its buffer padded once, the parser reused.
double simdjson_parse_us(const QByteArray &text) {
    constexpr int ROUNDS = 20000;
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text.constData(), size_t(text.size()));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < ROUNDS; ++i) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) return -1.0;
        benchmark::DoNotOptimize(root);
    }
    return double(timer.nsecsElapsed()) / 1000.0 / ROUNDS;
}
#endif

// Decode and validate straight into the typed snapshot; beside it the record road (decode, then parse) and
// the peer's parse of the same text.
void BM_TypedSnapshotDecode(benchmark::State &state) {
    const QByteArray text = ten_player_server_text();
    if (!DedicatedWire::decode_snapshot(text, false) || !WireJsonReader::read_snapshot(text)) {
        state.SkipWithError("the server's text does not take the typed road");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) benchmark::DoNotOptimize(DedicatedWire::decode_snapshot(text, false));
    const double us = double(timer.nsecsElapsed()) / 1000.0 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    constexpr int ROUNDS = 2000;
    QElapsedTimer record_timer;
    record_timer.start();
    for (int i = 0; i < ROUNDS; ++i) {
        benchmark::DoNotOptimize(MatchSnapshot::parse(DedicatedWire::decode(text).value(QStringLiteral("state")).toMap()));
    }
    state.counters["us_per_snapshot"] = us;
    state.counters["record_road_us"] = double(record_timer.nsecsElapsed()) / 1000.0 / ROUNDS;
    state.counters["bytes"] = double(text.size());
#ifdef KOVRAT_HAVE_SIMDJSON
    const double peer = simdjson_parse_us(text);
    state.counters["simdjson_dom_us"] = peer;
    state.counters["ratio_to_simdjson"] = us / peer;
    state.counters["target_ratio"] = TYPED_TARGET_RATIO;
#else
    (void)TYPED_TARGET_RATIO;
#endif
}
BENCHMARK(BM_TypedSnapshotDecode)->Unit(benchmark::kMicrosecond);

#ifdef KOVRAT_HAVE_RAPIDJSON
using RapidWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void rapid_string(RapidWriter &writer, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

void rapid_vector(RapidWriter &writer, const Vec2 &vector) {
    writer.StartObject();
    writer.Key("$v2");
    writer.StartArray();
    writer.Double(double(vector.x));
    writer.Double(double(vector.y));
    writer.EndArray();
    writer.EndObject();
}

// The small records both writers take through their lists (touches, shots, statistics, event state).
void rapid_value(RapidWriter &writer, const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        writer.StartArray();
        for (const QVariant &item : value.toList()) rapid_value(writer, item);
        writer.EndArray();
        break;
    case QMetaType::QVariantMap: {
        writer.StartObject();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            rapid_string(writer, it.key());
            rapid_value(writer, it.value());
        }
        writer.EndObject();
        break;
    }
    case QMetaType::QString: rapid_string(writer, value.toString()); break;
    case QMetaType::Bool: writer.Bool(value.toBool()); break;
    case QMetaType::Double: writer.Double(value.toDouble()); break;
    case QMetaType::Int:
    case QMetaType::LongLong: writer.Int64(value.toLongLong()); break;
    default:
        if (value.canConvert<Vec2>()) {
            rapid_vector(writer, value.value<Vec2>());
        } else {
            writer.Null();
        }
    }
}

template <typename Record>
void rapid_optional(RapidWriter &writer, const char *name, const std::optional<Record> &record) {
    if (!record) return;
    writer.Key(name);
    rapid_value(writer, record->to_list());
}

// The peer of the server's snapshot writer: rapidjson's Writer over the same typed record, the same members in
// the same order, the defaults left out alike. Its components go out as the doubles of the floats (rapidjson
// has no shortest float form), so its text is longer than ours.
void rapid_snapshot(RapidWriter &writer, const MatchSnapshot &s) {
    writer.StartObject();
    writer.Key("state");
    writer.StartObject();
    writer.Key("actors");
    writer.StartObject();
    for (const auto &[id, actor] : s.actors) {
        rapid_string(writer, id);
        writer.StartArray();
        rapid_vector(writer, actor.position);
        rapid_vector(writer, actor.velocity);
        writer.Int64(actor.team);
        writer.Double(actor.yaw);
        writer.StartArray();
        writer.Bool(false);
        writer.Int(0);
        writer.Double(actor.charge.cooldown);
        writer.Bool(actor.charge.was_down);
        writer.Int64(actor.charge.serial);
        writer.EndArray();
        writer.Int64(actor.sequence);
        writer.EndArray();
    }
    writer.EndObject();
    rapid_optional(writer, "assist_touch", s.assist_touch);
    writer.Key("ball");
    rapid_vector(writer, s.ball);
    writer.Key("celebration");
    writer.Double(s.celebration);
    writer.Key("duration");
    writer.Double(s.duration);
    if (s.effect_seq != 0) {
        writer.Key("effect_seq");
        writer.Int64(s.effect_seq);
    }
    if (!s.effects.isEmpty()) {
        writer.Key("effects");
        writer.StartArray();
        for (const EffectEvent &event : s.effects) {
            writer.StartArray();
            writer.Int64(event.sequence);
            writer.Int64(event.tick);
            writer.Int64(static_cast<qint64>(event.kind));
            rapid_vector(writer, event.at);
            writer.Double(event.gain);
            if (event.with_actor) {
                rapid_string(writer, event.actor);
                rapid_vector(writer, event.origin);
            }
            writer.EndArray();
        }
        writer.EndArray();
    }
    writer.Key("epoch");
    writer.Int64(s.epoch);
    if (!s.event_state.empty()) {
        writer.Key("event_state");
        rapid_value(writer, s.event_state.to_map());
    }
    writer.Key("field");
    rapid_vector(writer, s.field);
    writer.Key("finished");
    writer.Bool(s.finished);
    rapid_optional(writer, "goal_record", s.goal_record);
    rapid_optional(writer, "goal_show", s.goal_show);
    writer.Key("goal_width");
    writer.Double(s.goal_width);
    rapid_optional(writer, "last_ball_touch", s.last_ball_touch);
    rapid_optional(writer, "last_shot", s.last_shot);
    writer.Key("limit");
    writer.Int64(s.limit);
    if (s.match_stats) {
        writer.Key("match_stats");
        rapid_value(writer, s.match_stats->to_map());
    }
    writer.Key("room");
    rapid_string(writer, s.room);
    writer.Key("score");
    writer.StartArray();
    writer.Int64(s.score[0]);
    writer.Int64(s.score[1]);
    writer.EndArray();
    writer.Key("tick");
    writer.Int64(s.tick);
    writer.Key("velocity");
    rapid_vector(writer, s.velocity);
    writer.EndObject();
    writer.Key("type");
    writer.String("snapshot");
    writer.EndObject();
}
#endif

// The server's snapshot text of a 10-player match written from its typed record; beside it rapidjson's Writer
// over the same record (target: ours no slower), run side by side.
void BM_TypedSnapshotEncode(benchmark::State &state) {
    MatchSimulation simulation;
    for (int i = 0; i < 10; ++i) simulation.add_player(QStringLiteral("player-%1").arg(i), i % 2);
    for (int tick = 0; tick < 240; ++tick) simulation.step();
    const MatchSnapshot snapshot = MatchSnapshot::capture(simulation);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) benchmark::DoNotOptimize(server::SnapshotText::message(snapshot));
    const double us = double(timer.nsecsElapsed()) / 1000.0 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["us_per_snapshot"] = us;
    state.counters["bytes"] = double(server::SnapshotText::message(snapshot).size());
#ifdef KOVRAT_HAVE_RAPIDJSON
    constexpr int ROUNDS = 20000;
    rapidjson::StringBuffer buffer;
    QElapsedTimer peer_timer;
    peer_timer.start();
    for (int i = 0; i < ROUNDS; ++i) {
        buffer.Clear();
        RapidWriter writer(buffer);
        rapid_snapshot(writer, snapshot);
        // The same hand-over as ours: the text as a byte array.
        benchmark::DoNotOptimize(QByteArray(buffer.GetString(), qsizetype(buffer.GetSize())));
    }
    const double peer = double(peer_timer.nsecsElapsed()) / 1000.0 / ROUNDS;
    state.counters["rapidjson_writer_us"] = peer;
    state.counters["rapidjson_bytes"] = double(buffer.GetSize());
    state.counters["ratio_to_rapidjson"] = us / peer;
    state.counters["target_ratio"] = 1.0;
#endif
}
BENCHMARK(BM_TypedSnapshotEncode)->Unit(benchmark::kMicrosecond);

// Round trips of a small message through the transport, the socket and the server, as many in flight as the pump queues, the
// transport's update run as the frame loop would run it (here: as fast as the loop turns).
void BM_TransportMessagesPerSecond(benchmark::State &state) {
    kovrat::bench::BenchServer server;
    QTemporaryDir data;
    qputenv("KOVRAT_DATA_DIR", QFile::encodeName(data.path()));
    if (!server.start()) {
        state.SkipWithError(("kovrat-server did not start: " + server.output).toStdString().c_str());
        return;
    }
    EOSSetup setup;
    QVariantMap configuration;
    QObject::connect(&setup, &EOSSetup::completed, &setup, [&configuration](const QVariantMap &values) { configuration = values; });
    EOSIdentity identity;
    DedicatedSession session;
    bool connected = false;
    QObject::connect(&session, &DedicatedSession::connected, &session, [&connected] { connected = true; });
    const bool asked = setup.start_automatic(server.origin);
    const QDeadlineTimer set_up_deadline(5000);
    while (asked && setup.busy && !set_up_deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (configuration.isEmpty() || !identity.import_values(configuration)) {
        state.SkipWithError("set-up failed");
        return;
    }
    identity.login(QStringLiteral("Bench"));
    if (!session.open(server.origin, &identity)) {
        state.SkipWithError("admission did not start");
        return;
    }
    const QDeadlineTimer admitted(5000);
    while (!connected && !admitted.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (session.transport) session.transport->update();
    }
    if (!connected) {
        state.SkipWithError("not admitted");
        return;
    }
    DedicatedTransport *transport = session.transport;
    qint64 answered = 0;
    QObject::connect(transport, &ITransport::packet_received, transport,
                     [&answered](const QString &, const QVariantMap &) { ++answered; });
    const QVariantMap message{{QStringLiteral("type"), QStringLiteral("bench_echo")}};
    constexpr int IN_FLIGHT = SocketPump::MAX_PENDING_PACKETS;
    qint64 sent = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        while (sent - answered < IN_FLIGHT && transport->send_packet(QStringLiteral("@server"), message) == NetError::OK) ++sent;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        transport->update();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    state.counters["messages_per_s"] = double(answered) / seconds;
    state.counters["rtt_ms"] = transport->get_ping(QStringLiteral("@server"));
    qunsetenv("KOVRAT_DATA_DIR");
}
BENCHMARK(BM_TransportMessagesPerSecond)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
