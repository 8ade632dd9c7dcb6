#include "core/catalog/remote_market.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "online/voice/dedicated_voice_room.h"
#include "online/voice/eos_voice_service.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "platform/rtc_audio.h"
#include "platform/tone_capture.h"
#include "support/admission.h"
#include "support/server_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One headless player of the real server with voice: socket transport, room service, the real-time voice
// stand-in on the server's relay, and a synthetic tone in place of the microphone.
struct Client {
    QTemporaryDir folder;
    DeviceKey key;
    DedicatedTransport transport;
    RemoteMarket market;
    DedicatedLobbyService lobby{market};
    ToneCapture tone;
    RtcAudio rtc;
    EOSVoiceService voice{&rtc};
    QList<QVariantMap> packets;

    explicit Client(double frequency) : tone(frequency, 0.5) {
        key.load_or_create(folder.filePath("device.key"));
        lobby.setup(&transport);
        rtc.set_capture(&tone);
        QObject::connect(&transport, &ITransport::packet_received,
                         [this](const QString &, const QVariantMap &data) { packets.append(data); });
    }
    QString actor() const { return DeviceKey::actor_of(key.public_der()); }
    bool connect_to(const ServerProcess &server) {
        rtc.set_relay_origin(server.origin());
        const QString ticket = kovrat::testing::admission_ticket(
            server.origin(), ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()));
        return transport.connect_server(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port()), ticket) ==
               NetError::OK;
    }
    void update() {
        transport.update();
        lobby.update();
        voice.update();
    }
    QString voice_room() const { return voice.room; }
};

class VoiceRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        for (Client *c : clients()) ASSERT_TRUE(c->connect_to(server));
        ASSERT_TRUE(until([&] {
            for (Client *c : clients()) {
                if (!c->transport.is_authenticated) return false;
            }
            return true;
        }));
        for (Client *c : clients()) c->voice.bind_dedicated(&c->lobby);
    }
    QList<Client *> clients() { return {&ana, &bora, &cem, &dora}; }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < limit_ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            for (Client *c : clients()) c->update();
            if (done()) return true;
        }
        return false;
    }
    QString room() const { return ana.lobby.view.value("id").toString(); }
    void enter_room(Client &c) {
        c.lobby.join(room());
        ASSERT_TRUE(until([&] { return c.lobby.accepted; }));
    }
    // Joined to the voice room, listening to everyone, microphone on.
    void talk(Client &c) {
        ASSERT_TRUE(until([&] { return !c.voice_room().isEmpty(); })) << c.voice.status.toStdString();
        ASSERT_EQ(c.voice.set_scope("all"), NetError::OK);
        c.voice.toggle_microphone();
        ASSERT_TRUE(until([&] { return c.voice.microphone_active; })) << c.voice.status.toStdString();
    }

    ServerProcess server;
    Client ana{440.0};
    Client bora{660.0};
    Client cem{550.0};
    Client dora{330.0};
};

TEST_F(VoiceRelayTest, TwoPlayersHearEachOthersToneThroughTheRelay) {
    ana.lobby.create({{"name", "Sesli oda"}, {"size", 2}, {"seconds", 180}});
    ASSERT_TRUE(until([&] { return ana.lobby.accepted; }));
    enter_room(bora);
    talk(ana);
    talk(bora);
    ASSERT_TRUE(until([&] {
        return ana.rtc.participant_level(ana.voice_room(), bora.actor()) > 0.2 &&
               bora.rtc.participant_level(bora.voice_room(), ana.actor()) > 0.2;
    })) << "levels " << ana.rtc.participant_level(ana.voice_room(), bora.actor()) << " "
        << bora.rtc.participant_level(bora.voice_room(), ana.actor());
    // A sine of amplitude 0.5 has an RMS level of 0.354; once the encoder has settled, the codec keeps it near that.
    ASSERT_TRUE(until([&] {
        return ana.rtc.frames_received(ana.voice_room(), bora.actor()) >= 25 &&
               bora.rtc.frames_received(bora.voice_room(), ana.actor()) >= 25;
    }));
    EXPECT_NEAR(ana.rtc.participant_level(ana.voice_room(), bora.actor()), 0.354, 0.1);
    EXPECT_NEAR(bora.rtc.participant_level(bora.voice_room(), ana.actor()), 0.354, 0.1);
    EXPECT_TRUE(until([&] { return ana.voice.status.contains(QStringLiteral("Konuşan")); }))
        << ana.voice.status.toStdString();
    EXPECT_EQ(ana.voice.participant_count(), 2);
}

TEST_F(VoiceRelayTest, ABlockedPlayersFramesNeverArriveAndAnOutsiderGetsNoGrant) {
    ana.lobby.create({{"name", "Sesli oda"}, {"size", 2}, {"seconds", 180}});
    ASSERT_TRUE(until([&] { return ana.lobby.accepted; }));
    enter_room(bora);
    enter_room(cem);
    // Only the answer to this block counts: a social view that came before it says nothing of the block.
    cem.packets.clear();
    cem.lobby.social_action("block", ana.actor());
    ASSERT_TRUE(until([&] {
        for (const QVariantMap &p : std::as_const(cem.packets)) {
            if (p.value("type") == "social") return true;
        }
        return false;
    }));
    talk(ana);
    ASSERT_TRUE(until([&] { return !bora.voice_room().isEmpty() && !cem.voice_room().isEmpty(); }));
    ASSERT_TRUE(until([&] { return bora.rtc.frames_received(bora.voice_room(), ana.actor()) >= 25; }));
    EXPECT_EQ(cem.rtc.frames_received(cem.voice_room(), ana.actor()), 0) << "the relay drops Ana's frames for Cem";
    EXPECT_TRUE(cem.rtc.participants(cem.voice_room()).contains(ana.actor())) << "Cem still sees Ana in the room";

    // Dora is in no room: the server refuses her a grant for this one.
    dora.packets.clear();
    dora.transport.send_packet("@server", {{"type", "voice"}, {"room", room()}, {"request", 1}}, true);
    ASSERT_TRUE(until([&] {
        for (const QVariantMap &p : std::as_const(dora.packets)) {
            if (p.value("type").toString().startsWith("voice_")) return true;
        }
        return false;
    }));
    for (const QVariantMap &p : std::as_const(dora.packets)) {
        if (p.value("type").toString().startsWith("voice_")) {
            EXPECT_EQ(p.value("type").toString(), "voice_error");
            EXPECT_FALSE(p.contains("token"));
        }
    }
    EXPECT_TRUE(dora.voice_room().isEmpty());
}

}  // namespace
}  // namespace kovrat
