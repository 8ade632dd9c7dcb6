#include "bench_support.h"

#include "engine/audio/live_pcm_stream.h"

#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "online/voice/eos_voice_service.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "platform/rtc_audio.h"
#include "platform/rtc_room_connection.h"
#include "platform/tone_capture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace kovrat;

namespace {

// One voice player of the real kovrat-server: its socket, room service, the voice stand-in on the server's
// relay and a tone stepped by hand in place of the microphone.
struct VoicePlayer {
    QTemporaryDir folder;
    DeviceKey key;
    DedicatedTransport transport;
    RemoteMarket market;
    DedicatedLobbyService lobby{market};
    ToneCapture tone{440.0, 0.5};
    RtcAudio rtc;
    EOSVoiceService voice{&rtc};

    bool connect_to(const QString &origin, quint16 port) {
        key.load_or_create(folder.filePath("device.key"));
        lobby.setup(&transport);
        tone.timed = false;
        rtc.set_capture(&tone);
        rtc.set_relay_origin(origin);
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(origin + QStringLiteral("/auth")));
        request.setRawHeader("Authorization",
                             "Bearer " + ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()).toLatin1());
        QNetworkReply *reply = network.post(request, QByteArray());
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        const QString ticket = QJsonDocument::fromJson(reply->readAll()).toVariant().toMap().value("ticket").toString();
        reply->deleteLater();
        if (transport.connect_server(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port), ticket) != NetError::OK)
            return false;
        voice.bind_dedicated(&lobby);
        return true;
    }
    void update() {
        transport.update();
        lobby.update();
        voice.update();
    }
    QString actor() const { return DeviceKey::actor_of(key.public_der()); }
};

// A room of `count` players of the real server, each joined to its voice channel with the microphone on.
class VoiceRoom {
public:
    bool open(int count) {
        qputenv("KOVRAT_DATA_DIR", QFile::encodeName(data.path()));
        if (!server.start()) {
            error = "kovrat-server did not start: " + server.output.toStdString();
            return false;
        }
        const quint16 port = quint16(QUrl(server.origin).port());
        for (int i = 0; i < count; ++i) {
            players.push_back(std::make_unique<VoicePlayer>());
            if (!players.back()->connect_to(server.origin, port)) return _fail("no socket");
        }
        if (!until([&] {
                return std::all_of(players.begin(), players.end(),
                                   [](auto &p) { return p->transport.is_authenticated; });
            })) {
            return _fail("not admitted");
        }
        players[0]->lobby.create({{"name", "Ses"}, {"size", 5}, {"seconds", 1800}});
        if (!until([&] { return players[0]->lobby.accepted; })) return _fail("no room");
        const QString room = players[0]->lobby.view.value("id").toString();
        for (size_t i = 1; i < players.size(); ++i) players[i]->lobby.join(room);
        if (!until([&] {
                return std::all_of(players.begin(), players.end(), [](auto &p) { return p->lobby.accepted; });
            })) {
            return _fail("not all in the room");
        }
        for (auto &p : players) {
            if (!until([&] { return !p->voice.room.isEmpty(); })) return _fail("no voice room");
            p->voice.set_scope("all");
            p->voice.toggle_microphone();
        }
        if (!until([&] {
                return std::all_of(players.begin(), players.end(), [&](auto &p) {
                    return p->voice.microphone_active &&
                           p->rtc.participants(p->voice.room).size() == qsizetype(players.size() - 1);
                });
            })) {
            return _fail("microphones did not open");
        }
        return true;
    }
    ~VoiceRoom() { qunsetenv("KOVRAT_DATA_DIR"); }

    bool until(const std::function<bool()> &done, qint64 ms = 10000) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            for (auto &p : players) p->update();
            if (done()) return true;
        }
        return false;
    }
    // Runs the event loop for `ms`, each player speaking one frame every 20 ms when `speak`.
    void run(qint64 ms, bool speak, const std::function<void(int)> &spoke = nullptr) {
        const qint64 start = MonotonicClock::msec();
        qint64 next = start;
        while (MonotonicClock::msec() - start < ms) {
            if (speak && MonotonicClock::msec() >= next) {
                for (size_t i = 0; i < players.size(); ++i) {
                    if (spoke) spoke(int(i));
                    players[i]->tone.emit_frame();
                }
                next += 20;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            for (auto &p : players) p->update();
        }
    }
    // Nanoseconds the server's main thread (where the relay runs) has spent on a CPU.
    qint64 server_cpu_ns() const {
        QFile file(QStringLiteral("/proc/%1/schedstat").arg(server.process.processId()));
        if (!file.open(QIODevice::ReadOnly)) return -1;
        return file.readAll().split(' ').value(0).toLongLong();
    }

    kovrat::bench::BenchServer server;
    QTemporaryDir data;
    std::vector<std::unique_ptr<VoicePlayer>> players;
    std::string error;

private:
    bool _fail(const char *why) {
        error = why;
        return false;
    }
};

// The server's CPU time per frame it forwards: six players of one room all talking (each frame goes to the five
// others), less what the same server spends in the same time with everybody silent.
void BM_VoiceRelayCostPerForwardedFrame(benchmark::State &state) {
    VoiceRoom room;
    if (!room.open(6)) {
        state.SkipWithError(room.error.c_str());
        return;
    }
    constexpr qint64 SPAN_MS = 4000;
    qint64 forwarded = 0;
    double idle_ns = 0, busy_ns = 0;
    for (auto _ : state) {
        const qint64 idle_start = room.server_cpu_ns();
        room.run(SPAN_MS, false);
        idle_ns = double(room.server_cpu_ns() - idle_start);
        qint64 received_before = 0;
        for (auto &p : room.players) {
            for (auto &other : room.players) {
                if (other != p) received_before += p->rtc.frames_received(p->voice.room, other->actor());
            }
        }
        const qint64 busy_start = room.server_cpu_ns();
        room.run(SPAN_MS, true);
        room.run(200, false);  // the last frames arrive
        busy_ns = double(room.server_cpu_ns() - busy_start);
        qint64 received = 0;
        for (auto &p : room.players) {
            for (auto &other : room.players) {
                if (other != p) received += p->rtc.frames_received(p->voice.room, other->actor());
            }
        }
        forwarded = received - received_before;
        state.SetIterationTime(busy_ns / 1e9);
    }
    const double per_frame_us =
        forwarded > 0 ? (busy_ns - idle_ns * (SPAN_MS + 200.0) / SPAN_MS) / 1e3 / double(forwarded) : 0;
    state.counters["forwarded_frames"] = double(forwarded);
    state.counters["relay_us_per_forwarded_frame"] = per_frame_us;
    state.counters["server_idle_ms_per_s"] = idle_ns / 1e6 / (SPAN_MS / 1000.0);
}
BENCHMARK(BM_VoiceRelayCostPerForwardedFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Mouth to ear over loopback: from the moment a 20 ms frame is complete at the speaker (captured) to the moment
// the listener has decoded it (ready for the mixer), through the encoder, the server's relay and the decoder.
// The frame's own 20 ms of capture come on top; the target is at most 60 ms beyond it. The figure is printed
// alone and with the mixer's start buffer added; the audio device's own buffer is outside what is measured.
void BM_VoiceMouthToEar(benchmark::State &state) {
    VoiceRoom room;
    if (!room.open(2)) {
        state.SkipWithError(room.error.c_str());
        return;
    }
    std::vector<qint64> spoken_ns;
    std::vector<double> delays_ms;
    QElapsedTimer clock;
    clock.start();
    VoicePlayer &listener = *room.players[1];
    RtcRoomConnection *connection = listener.rtc.connection(listener.voice.room);
    if (!connection) {
        state.SkipWithError("no listener room");
        return;
    }
    size_t heard = 0;
    connection->frame_observer = [&](const QString &speaker, const float *) {
        if (speaker != room.players[0]->actor() || heard >= spoken_ns.size()) return;
        delays_ms.push_back(double(clock.nsecsElapsed() - spoken_ns[heard]) / 1e6);
        heard += 1;
    };
    for (auto _ : state) {
        // Only the first player speaks; frames are counted in order (the relay keeps it on one socket).
        room.players[1]->voice.toggle_microphone();
        room.run(300, false);
        const qint64 start = MonotonicClock::msec();
        qint64 next = start;
        while (MonotonicClock::msec() - start < 4000) {
            if (MonotonicClock::msec() >= next) {
                spoken_ns.push_back(clock.nsecsElapsed());
                room.players[0]->tone.emit_frame();
                next += 20;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            for (auto &p : room.players) p->update();
        }
        room.run(300, false);
        state.SetIterationTime(4.0);
    }
    connection->frame_observer = nullptr;
    if (delays_ms.empty()) {
        state.SkipWithError("nothing heard");
        return;
    }
    std::sort(delays_ms.begin(), delays_ms.end());
    const double median = delays_ms[delays_ms.size() / 2];
    const double p99 = delays_ms[std::min(delays_ms.size() - 1, delays_ms.size() * 99 / 100)];
    state.counters["frames"] = double(delays_ms.size());
    state.counters["median_ms_beyond_frame"] = median;
    state.counters["p99_ms_beyond_frame"] = p99;
    // The mixer's live stream holds its start buffer before it plays: on top of the road, before the device.
    const double playback_ms = LivePcmStream::START_SAMPLES * 1000.0 / 48000.0;
    state.counters["p99_with_playback_buffer_ms"] = p99 + playback_ms;
    state.counters["target_ms_beyond_frame"] = 60.0;
    state.counters["with_playback_over_target"] = (p99 + playback_ms) / 60.0;
}
BENCHMARK(BM_VoiceMouthToEar)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
