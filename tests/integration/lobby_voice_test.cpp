#include "online/voice/dedicated_voice_room.h"
#include "online/voice/eos_lobby_voice_room.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "platform/online_services_hub.h"
#include "support/voice_player.h"

#include <QList>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// A device of the online services: signed in with the same device key the player admits itself with, on the
// hub that every device of the test shares, its lobbies' voice rooms on the player's real-time voice.
class Device : public OnlineServicesBinding {
public:
    Device(const QString &key_file, OnlineServicesHub *hub, RtcAudio *audio) {
        key.load_or_create(key_file);
        user = DeviceKey::actor_of(key.public_der());
        platform_up = true;
        attach_hub(hub);
        set_rtc(audio);
    }
};

// One headless player of the real server in its lobby voice mode.
struct Client : kovrat::testing::VoicePlayer {
    Device device;

    Client(double frequency, OnlineServicesHub *hub)
        : VoicePlayer(frequency), device(folder.filePath("device.key"), hub, &rtc) {
        voice.lobby_voice->binding = &device;
    }
};

class LobbyVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start({"--voice-mode", "lobby"})) << server.output().toStdString();
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::admit_players(clients(), server, 20000));
        for (Client *c : clients()) {
            ASSERT_EQ(c->transport.voice_mode, "lobby");
            c->voice.bind_dedicated(&c->lobby);
        }
    }
    QList<Client *> clients() { return {&ana, &bora, &cem}; }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 20000) {
        return kovrat::testing::run_players_until(clients(), done, limit_ms);
    }
    QString room() const { return ana.lobby.view.value("id").toString(); }
    void open_room() {
        ana.lobby.create({{"name", "Sesli oda"}, {"size", 2}, {"seconds", 180}});
        ASSERT_TRUE(until([&] { return ana.lobby.accepted; }));
        bora.lobby.join(room());
        ASSERT_TRUE(until([&] { return bora.lobby.accepted; }));
    }
    void talk(Client &c) { kovrat::testing::start_talking(clients(), c, 20000); }

    OnlineServicesHub hub;
    ServerProcess server;
    Client ana{440.0, &hub};
    Client bora{660.0, &hub};
    Client cem{550.0, &hub};
};

TEST_F(LobbyVoiceTest, TwoMembersOfAVoiceLobbyHearEachOtherThroughTheRelay) {
    open_room();
    talk(ana);
    talk(bora);
    ASSERT_EQ(ana.voice.lobby_voice->lobby_owner, ana.actor()) << "the admin owns the voice lobby";
    EXPECT_EQ(ana.voice_room(), bora.voice_room()) << "both are in the lobby's one voice room";
    ASSERT_TRUE(until([&] {
        return ana.rtc.frames_received(ana.voice_room(), bora.actor()) >= 25 &&
               bora.rtc.frames_received(bora.voice_room(), ana.actor()) >= 25;
    })) << ana.rtc.frames_received(ana.voice_room(), bora.actor()) << " "
        << bora.rtc.frames_received(bora.voice_room(), ana.actor());
    EXPECT_NEAR(ana.rtc.participant_level(ana.voice_room(), bora.actor()), 0.354, 0.1);
    EXPECT_NEAR(bora.rtc.participant_level(bora.voice_room(), ana.actor()), 0.354, 0.1);
    EXPECT_EQ(ana.voice.participant_count(), 2);
    EXPECT_TRUE(until([&] { return ana.voice.status.contains(QStringLiteral("Konuşan")); }))
        << ana.voice.status.toStdString();

    // Cem is not in the game room: his own connect token does not take him into its voice lobby's room.
    RtcJoinOptions options;
    options.room_name = ana.voice_room();
    options.participant_id = cem.actor();
    options.participant_token = ConnectToken::make(cem.key, QDateTime::currentSecsSinceEpoch());
    cem.rtc.set_relay_origin(server.origin());
    QSignalSpy joined(&cem.rtc, &RtcAudio::join_completed);
    cem.rtc.join_room(options, 7);
    ASSERT_TRUE(until([&] { return !joined.isEmpty(); }, 8000));
    EXPECT_NE(joined.first().at(1).toInt(), int(OnlineServicesBinding::SUCCESS));
    EXPECT_EQ(ana.rtc.frames_received(ana.voice_room(), cem.actor()), 0);
}

TEST_F(LobbyVoiceTest, WhenTheOwnerLeavesTheOthersMeetInANewLobby) {
    open_room();
    talk(bora);
    const QString first_channel = bora.voice.lobby_voice->channel;
    ana.lobby.leave();
    // The server gives the channel a new owner at once; nobody waits for a lobby that its owner took along.
    ASSERT_TRUE(until([&] { return bora.voice.lobby_voice->lobby_owner == bora.actor(); }))
        << bora.voice.lobby_voice->lobby_owner.toStdString();
    EXPECT_NE(bora.voice.lobby_voice->channel, first_channel);
    EXPECT_TRUE(until([&] { return bora.voice.lobby_voice->lobby && !bora.voice_room().isEmpty(); }))
        << bora.voice.status.toStdString();
}

}  // namespace
}  // namespace kovrat
