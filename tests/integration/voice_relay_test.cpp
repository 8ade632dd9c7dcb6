/*
 * Runs voice clients against a real server process and checks whose sound the relay passes on, to
 * whom, and who is let into a room's voice at all. The fixture admits four players and ties each
 * one's voice to its lobby. A test then has Ana create a room, lets others join by its id, starts
 * them talking and reads levels and frame counts from the receiving side. Every wait goes through
 * the fixture's `until`, which is handed all four clients, so no test blocks on one player alone.
 */
#include "online/voice/dedicated_voice_room.h"
#include "support/voice_player.h"

#include <QList>

#include <gtest/gtest.h>

#include <functional>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;
using Client = kovrat::testing::VoicePlayer;

class VoiceRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        // A failed ASSERT inside a helper leaves only that helper; this wrapper stops SetUp too,
        // so no voice is bound for players who were never admitted.
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::admit_players(clients(), server, 8000));
        for (Client *c : clients()) c->voice.bind_dedicated(&c->lobby);
    }
    QList<Client *> clients() { return {&ana, &bora, &cem, &dora}; }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        return kovrat::testing::run_players_until(clients(), done, limit_ms);
    }
    // The id comes from Ana's lobby view, so it is empty until her room exists; create and wait
    // for her acceptance before anyone joins.
    QString room() const { return ana.lobby.view.value("id").toString(); }
    void enter_room(Client &c) {
        c.lobby.join(room());
        ASSERT_TRUE(until([&] { return c.lobby.accepted; }));
    }
    void talk(Client &c) { kovrat::testing::start_talking(clients(), c, 8000); }

    // Declared before the clients, so it is destroyed after them and outlives their connections.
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
        // 0.2 lies well below the expected 0.354, so this wait ends once sound arrives in both
        // directions; the tighter check follows after more frames.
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
    // Ana starts talking only after the block is answered; a frame relayed earlier would already
    // count for Cem and spoil the zero below.
    talk(ana);
    ASSERT_TRUE(until([&] { return !bora.voice_room().isEmpty() && !cem.voice_room().isEmpty(); }));
    // Bora's 25 frames prove that Ana's sound went through the relay, so Cem's zero means dropped
    // frames and not a silent sender.
    ASSERT_TRUE(until([&] { return bora.rtc.frames_received(bora.voice_room(), ana.actor()) >= 25; }));
    EXPECT_EQ(cem.rtc.frames_received(cem.voice_room(), ana.actor()), 0) << "the relay drops Ana's frames for Cem";
    EXPECT_TRUE(cem.rtc.participants(cem.voice_room()).contains(ana.actor())) << "Cem still sees Ana in the room";

    // Dora is in no room: the server refuses her a grant for this one.
    dora.packets.clear();
    // The request is sent straight over the transport, so it is the server's answer that is
    // tested, not a check in Dora's own lobby.
    dora.transport.send_packet("@server", {{"type", "voice"}, {"room", room()}, {"request", 1}}, true);
    ASSERT_TRUE(until([&] {
        for (const QVariantMap &p : std::as_const(dora.packets)) {
            if (p.value("type").toString().startsWith("voice_")) return true;
        }
        return false;
    }));
    // The wait above guarantees at least one voice answer here; each one must be an error without
    // a token.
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
