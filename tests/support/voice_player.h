#pragma once

#include "core/catalog/remote_market.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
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

namespace kovrat::testing {

// One headless player of the real server with voice: socket transport, room service, the real-time voice
// stand-in on the server's relay, and a synthetic tone in place of the microphone.
struct VoicePlayer {
    QTemporaryDir folder;
    DeviceKey key;
    DedicatedTransport transport;
    RemoteMarket market;
    DedicatedLobbyService lobby{market};
    ToneCapture tone;
    RtcAudio rtc;
    EOSVoiceService voice{&rtc};
    QList<QVariantMap> packets;

    explicit VoicePlayer(double frequency) : tone(frequency, 0.5) {
        key.load_or_create(folder.filePath("device.key"));
        lobby.setup(&transport);
        rtc.set_capture(&tone);
        QObject::connect(&transport, &ITransport::packet_received,
                         [this](const QString &, const QVariantMap &data) { packets.append(data); });
    }
    QString actor() const { return DeviceKey::actor_of(key.public_der()); }
    bool connect_to(const ServerProcess &server) {
        rtc.set_relay_origin(server.origin());
        const QString ticket =
            admission_ticket(server.origin(), ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()));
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

// Runs every player until `done` holds; whether it did within `limit_ms`.
template <typename Player>
bool run_players_until(const QList<Player *> &players, const std::function<bool()> &done, qint64 limit_ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        for (Player *p : players) p->update();
        if (done()) return true;
    }
    return false;
}

// Admits every player on the server's socket and waits until each is signed in.
template <typename Player>
void admit_players(const QList<Player *> &players, const ServerProcess &server, qint64 limit_ms) {
    for (Player *p : players) ASSERT_TRUE(p->connect_to(server));
    ASSERT_TRUE(run_players_until<Player>(players, [&] {
        for (Player *p : players) {
            if (!p->transport.is_authenticated) return false;
        }
        return true;
    }, limit_ms));
}

// Joined to the voice room, listening to everyone, microphone on.
template <typename Player>
void start_talking(const QList<Player *> &players, Player &c, qint64 limit_ms) {
    ASSERT_TRUE(run_players_until<Player>(players, [&] { return !c.voice_room().isEmpty(); }, limit_ms))
        << c.voice.status.toStdString();
    ASSERT_EQ(c.voice.set_scope("all"), NetError::OK);
    c.voice.toggle_microphone();
    ASSERT_TRUE(run_players_until<Player>(players, [&] { return c.voice.microphone_active; }, limit_ms))
        << c.voice.status.toStdString();
}

}  // namespace kovrat::testing
