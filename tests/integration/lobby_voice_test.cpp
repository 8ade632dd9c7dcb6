#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "online/peer/peer_relay_client.h"
#include "online/voice/dedicated_voice_room.h"
#include "online/voice/eos_lobby_voice_room.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "shell/quick_match_road.h"
#include "shell/road_identity_binding.h"
#include "support/voice_player.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// A device of the online services: signed in with the same device key the player admits itself with, its
// lobbies' voice rooms on the player's real-time voice. Its hub is its own connection to the stand-in that the
// server hosts: two devices meet only through the server.
class Device : public OnlineServicesBinding {
public:
    Device(const QString &key_file, RtcAudio *audio) {
        key.load_or_create(key_file);
        user = DeviceKey::actor_of(key.public_der());
        platform_up = true;
        set_rtc(audio);
    }
    // Whatever token `forge` makes of the real one takes its place.
    std::function<QString(const QString &)> forge;
    QVariantMap copy_id_token() override {
        QVariantMap token = OnlineServicesBinding::copy_id_token();
        if (forge) token.insert("json_web_token", forge(token.value("json_web_token").toString()));
        return token;
    }
};

// One headless player of the real server in its lobby voice mode.
struct Client : kovrat::testing::VoicePlayer {
    Device device;
    PeerRelayClient services;

    explicit Client(double frequency) : VoicePlayer(frequency), device(folder.filePath("device.key"), &rtc) {
        voice.lobby_voice->binding = &device;
    }
    // Signs in to the stand-in at the port the server's welcome announced.
    bool sign_in_to_services() { return services.open(transport.services_port, device); }
};

class LobbyVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start({"--voice-mode", "lobby"})) << server.output().toStdString();
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::admit_players(clients(), server, 20000));
        for (Client *c : {&ana, &bora}) {
            ASSERT_EQ(c->transport.voice_mode, "lobby");
            ASSERT_NE(c->transport.services_port, 0) << "the welcome names the stand-in's port";
            ASSERT_TRUE(c->sign_in_to_services());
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

    ServerProcess server;
    Client ana{440.0};
    Client bora{660.0};
    Client cem{550.0};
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

// The stand-in acts only for the device whose key signed the token: a forged token, or a second sign-in of a
// device already signed in, is refused, and a device signed in as itself cannot find or enter a voice lobby it
// was not invited to.
TEST_F(LobbyVoiceTest, TheServersOnlineServicesActOnlyForTheDeviceThatSignedTheToken) {
    const auto flip_signature = [](const QString &token) {
        QString forged = token;
        forged[forged.size() - 3] = forged[forged.size() - 3] == u'A' ? u'B' : u'A';
        return forged;
    };
    const auto other_payload = [&](const QString &token) {
        // Cem's claims (he is not signed in yet) under the forger's own signature.
        const QString cem_token = ConnectToken::make(cem.key, QDateTime::currentSecsSinceEpoch());
        return cem_token.section(u'.', 0, 1) + u'.' + token.section(u'.', 2);
    };
    struct Case {
        const char *what;
        std::function<QString(const QString &)> forge;
    };
    const Case refused[] = {{"a flipped signature", flip_signature}, {"another device's claims", other_payload},
                            {"no token", [](const QString &) { return QString(); }}};
    for (const Case &c : refused) {
        Client forger(330.0);
        forger.device.forge = c.forge;
        forger.transport.services_port = ana.transport.services_port;
        EXPECT_FALSE(forger.sign_in_to_services()) << c.what;
        EXPECT_FALSE(forger.services.connected()) << c.what;
    }
    QTemporaryDir twin_folder;
    ASSERT_TRUE(QFile::copy(ana.folder.filePath("device.key"), twin_folder.filePath("device.key")));
    RtcAudio twin_rtc;
    Device second(twin_folder.filePath("device.key"), &twin_rtc);
    PeerRelayClient second_hub;
    EXPECT_FALSE(second_hub.open(ana.transport.services_port, second)) << "Ana is signed in there already";

    open_room();
    talk(ana);
    ASSERT_TRUE(until([&] { return ana.voice.lobby_voice->lobby && !ana.voice_room().isEmpty(); }));
    const QString lobby_id = ana.voice.lobby_voice->lobby->id();
    ASSERT_TRUE(cem.sign_in_to_services());
    const std::optional<QList<LobbyDetails>> seen = cem.device.search_lobbies(EOSLobbyVoiceRoom::BUCKET);
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->isEmpty()) << "the invite-only voice lobby is hidden from Cem";
    EXPECT_EQ(cem.device.join_lobby(lobby_id), nullptr);
    EXPECT_EQ(cem.device.last_join_result(), int(OnlineServicesBinding::INVALID_USER));
}

// The program's own binding: once the road is admitted it signs in to the server's stand-in with the road's
// key, and two roads of two data folders share its lobbies.
TEST(RoadServicesTest, TheRoadsBindingSharesLobbiesThroughTheServer) {
    ServerProcess server;
    ASSERT_TRUE(server.start({"--voice-mode", "lobby"})) << server.output().toStdString();
    RemoteMarket market;
    CosmeticCatalog catalog(market);
    QTemporaryDir ana_folder, bora_folder;
    QuickMatchRoad ana(market, catalog), bora(market, catalog);
    ana.key_file = ana_folder.filePath("device.key");
    bora.key_file = bora_folder.filePath("device.key");
    ASSERT_TRUE(ana.sign_in(server.origin()));
    ASSERT_TRUE(bora.sign_in(server.origin()));
    QElapsedTimer waited;
    waited.start();
    while (!(ana.signed_in() && bora.signed_in()) && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ana.update();
        bora.update();
    }
    ASSERT_TRUE(ana.signed_in() && bora.signed_in());
    auto *ana_binding = qobject_cast<RoadIdentityBinding *>(ana.account_identity()->binding());
    auto *bora_binding = qobject_cast<RoadIdentityBinding *>(bora.account_identity()->binding());
    ASSERT_TRUE(ana_binding && bora_binding);
    EXPECT_FALSE(ana_binding->use_shared_services(0)) << "no port announced: no stand-in";
    ASSERT_TRUE(ana_binding->use_shared_services(ana.transport.services_port));
    ASSERT_TRUE(bora_binding->use_shared_services(bora.transport.services_port));
    EXPECT_TRUE(ana_binding->use_shared_services(ana.transport.services_port)) << "signed in already";

    LobbySettings settings;
    settings.bucket = EOSLobbyVoiceRoom::BUCKET;
    settings.max_members = 2;
    settings.voice = true;
    settings.invite_only = true;
    std::unique_ptr<OnlineLobby> lobby = ana_binding->create_lobby(settings);
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->owner(), ana.key_actor());
    ASSERT_EQ(lobby->send_invite(bora.key_actor()), int(OnlineServicesBinding::SUCCESS));
    const std::optional<QList<LobbyInvitation>> invitations = bora_binding->received_invitations();
    ASSERT_TRUE(invitations.has_value());
    ASSERT_EQ(invitations->size(), 1);
    EXPECT_EQ(invitations->first().lobby.id, lobby->id());
    std::unique_ptr<OnlineLobby> joined = bora_binding->join_lobby(lobby->id());
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(lobby->member_ids().size(), 2);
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
