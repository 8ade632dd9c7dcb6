/*
 * Puts voice tests into a game-server room without a network or real audio. connect_transport
 * comes first: it opens the scripted socket and ties the lobby service to the transport, after
 * which enter feeds in a room view as if the server had sent it. Audio requests made through
 * ScriptedRtc are only recorded, and nothing comes back until the test answers them. What goes out
 * to the server is read from the socket script.
 */
#pragma once

#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "fake_server_socket.h"
#include "welcomed_transport.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "platform/rtc_audio.h"
#include "protocol/dedicated_wire.h"
#include "protocol/room_member.h"
#include "core/sim/vec2.h"

#include <QCoreApplication>
#include <QList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace kovrat::testing {

// Player ids are 32 hexadecimal characters and room ids 24. As inline variables they are one
// shared object for all test sources that include this header.
inline const QString OWN = QStringLiteral("0123456789abcdef0123456789abcdef");
inline const QString OTHER = QStringLiteral("fedcba9876543210fedcba9876543210");
inline const QString THIRD = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
inline const QString ROOM = QStringLiteral("0123456789abcdef01234567");
inline const QString ROOM2 = QStringLiteral("76543210fedcba9876543210");

// The real-time voice requests as the voice code makes them, answered by the test.
class ScriptedRtc : public RtcAudio {
public:
    // The meaning of value depends on what: the participant token for a join, the on/off flag for
    // a send, the volume for receive and volume, and nothing for leave and device. client_data is
    // kept so that an answer can be matched to its request.
    struct Call {
        QString what;  // join, leave, send, receive, volume, device
        QString room;
        QVariant value;
        qint64 client_data = 0;
        bool answer = true;
        QString participant;
    };
    QList<Call> calls;

    void join_room(const RtcJoinOptions &options, qint64 client_data) override {
        calls.append({"join", options.room_name, options.participant_token, client_data, true, options.participant_id});
    }
    void leave_room(const QString &room) override { calls.append({"leave", room, {}, 0, false, {}}); }
    // Default arguments follow the static type, so a call through an RtcAudio pointer uses the
    // default declared there, not this one.
    void update_sending(const QString &room, bool enabled, qint64 client_data, bool answer = true) override {
        calls.append({"send", room, enabled, client_data, answer, {}});
    }
    void update_receiving_volume(const QString &room, double volume, qint64 client_data, bool answer = true) override {
        calls.append({"receive", room, volume, client_data, answer, {}});
    }
    void update_participant_volume(const QString &room, const QString &participant, double volume,
                                   qint64 client_data) override {
        calls.append({"volume", room, volume, client_data, true, participant});
    }
    void set_input_device_settings(const RtcInputDeviceOptions &, qint64 client_data) override {
        calls.append({"device", {}, {}, client_data, true, {}});
    }
    // The requests that expect an answer, taken.
    QList<Call> take_answered() {
        // The whole record is cleared, including leaves and requests that want no answer, so a
        // test that cares about those has to look at calls first.
        QList<Call> taken;
        for (const Call &c : std::as_const(calls)) {
            if (c.answer && c.what != "leave") taken.append(c);
        }
        calls.clear();
        return taken;
    }
    // Answers one request with `result`.
    void answer(const Call &call, int result = 0) {
        // Room and client_data are sent back as they were recorded. A join matches none of these
        // branches, so answering one emits nothing.
        if (call.what == "send") emit sending_updated(call.room, result, call.client_data);
        if (call.what == "receive") emit receiving_updated(call.room, result, call.client_data);
        if (call.what == "volume")
            emit participant_volume_updated(call.room, call.participant, result, call.client_data);
        if (call.what == "device") emit input_device_updated(result, call.client_data);
    }
};

inline QVariantMap voice_room_view(const QVariantMap &changes = {}) {
    QVariantMap view{{"id", ROOM},
                     {"name", "Oda"},
                     {"visibility", "public"},
                     {"size", 1},
                     {"members", QVariantMap{{OWN, RoomMember::make("Ben", 0, false, "plain")},
                                             {OTHER, RoomMember::make("Ozan", 1, false, "plain")},
                                             {THIRD, RoomMember::make("Ufuk", 1, false, "plain")}}},
                     {"admin", OWN},
                     {"host", "@server"},
                     {"epoch", 1},
                     {"started", false},
                     {"paused", false},
                     {"seconds", 180},
                     {"gameplay", "classic"},
                     {"goals", 5},
                     {"field", Vec2{32.0f, 20.0f}.to_variant()},
                     {"goal_width", 7.0},
                     {"arena_theme", "classic"},
                     {"ball_skin", "classic"}};
    // A change replaces the whole value under its key: {"epoch", 2} leaves the rest as it is,
    // while a new "members" map drops all three default players.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) view.insert(it.key(), it.value());
    return view;
}

// An authenticated game-server transport on a scripted socket, its lobby service, and a hand-stepped clock.
class VoiceFixture : public ::testing::Test {
protected:
    void connect_transport(const QVariantMap &welcome_extra = {{"voice_available", true}}) {
        // A fatal failure inside a helper returns from that helper alone; this wrapper also stops
        // here, before the transport is used.
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, OWN, welcome_extra));
        ASSERT_TRUE(transport.is_authenticated);
        lobby.setup(&transport);
        // Whatever the handshake and the setup sent is thrown away, so sent() starts with the
        // messages the test itself causes.
        script->take_sent();
    }
    // The signal is emitted on the transport directly, so the message skips the socket and its
    // decoding.
    void server(const QVariantMap &message) { emit transport.packet_received(QStringLiteral("@server"), message); }
    void enter(const QVariantMap &view = voice_room_view()) { server({{"type", "room"}, {"view", view}}); }
    // Reading empties the script: messages of other types are dropped along with the ones
    // returned, so asking for a second type afterwards finds only newer messages.
    QList<QVariantMap> sent(const QString &type = {}) {
        QList<QVariantMap> messages;
        for (const QByteArray &bytes : script->take_sent()) {
            const QVariantMap m = DedicatedWire::decode(bytes);
            if (type.isEmpty() || m.value("type") == QVariant(type)) messages.append(m);
        }
        return messages;
    }
    // Slots connected through the event queue run only when events are processed, so a test calls
    // this before it checks their effect.
    static void flush() { QCoreApplication::processEvents(); }

    // The clock is declared first, so it exists before the transport and the services are built
    // and outlasts them.
    ManualClock clock{100000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    RemoteMarket market;
    // The service takes market as it is built and transport in connect_transport, so both are
    // declared above it and outlive it.
    DedicatedLobbyService lobby{market};
    ScriptedRtc rtc;
};

}  // namespace kovrat::testing
