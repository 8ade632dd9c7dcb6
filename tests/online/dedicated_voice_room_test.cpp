/*
 * Tests how voice follows the player's game room. On update() the room asks the game server for a
 * grant, a valid grant starts a muted join in the voice client, and that client's completion
 * signal makes the room active. Server messages, voice signals and the manual clock are all driven
 * by hand, and each step is checked through the sent "voice" requests, the recorded client calls
 * and the status text. The request number ties a grant to its question, and the client data ties a
 * completion to its join.
 */
#include "online/voice/dedicated_voice_room.h"

#include "voice_fixture.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using namespace kovrat::testing;

// A grant that passes for the player OWN in ROOM; the changes replace single fields after it is
// built.
QVariantMap grant(qint64 request, const QVariantMap &changes = {}) {
    QVariantMap m{{"type", "voice_grant"}, {"room", ROOM}, {"request", request}, {"actor", OWN},
                  {"channel", "kovrat-" + ROOM}, {"token", QString(40, u't')}, {"url", "wss://voice.example.org/rtc"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) m.insert(it.key(), it.value());
    return m;
}

TEST(DedicatedVoiceRoomRulesTest, GrantsAreCheckedWhole) {
    struct Case {
        const char *what;
        QVariantMap changes;
        bool valid;
    };
    const Case cases[] = {
        {"the grant as sent", {}, true},
        {"another player's actor", {{"actor", OTHER}}, false},
        {"a channel of 96 characters", {{"channel", "kovrat-" + QString(89, u'a')}}, true},
        {"a channel of 97 characters", {{"channel", "kovrat-" + QString(90, u'a')}}, false},
        {"a channel without the prefix", {{"channel", "voice-" + ROOM}}, false},
        {"a channel with a blank", {{"channel", "kovrat-a b"}}, false},
        {"a channel with a dot", {{"channel", "kovrat-a.b"}}, false},
        {"a token of 15 characters", {{"token", QString(15, u't')}}, false},
        {"a token of 16 characters", {{"token", QString(16, u't')}}, true},
        {"a token of 4096 characters", {{"token", QString(4096, u't')}}, true},
        {"a token of 4097 characters", {{"token", QString(4097, u't')}}, false},
        {"wss with port 443", {{"url", "wss://voice.example.org:443/rtc"}}, true},
        {"https without a path", {{"url", "https://voice.example.org"}}, true},
        {"another port", {{"url", "wss://voice.example.org:8443/rtc"}}, false},
        {"a test port on 127.0.0.1", {{"url", "wss://127.0.0.1:38211/voice"}}, true},
        {"a test port on localhost", {{"url", "https://localhost:8080"}}, true},
        {"a test port on 127.10.0.255", {{"url", "wss://127.10.0.255:9000/voice"}}, true},
        {"port 0 on a loopback host", {{"url", "wss://127.0.0.1:0/voice"}}, false},
        {"port 65536 on a loopback host", {{"url", "wss://127.0.0.1:65536/voice"}}, false},
        {"port 443 written with a leading zero", {{"url", "wss://voice.example.org:0443/rtc"}}, false},
        {"a test port on a name that only starts like loopback", {{"url", "wss://127.0.0.1.example.org:9000"}}, false},
        {"a test port on a name ending in localhost", {{"url", "wss://evil-localhost:9000"}}, false},
        {"a test port on 128.0.0.1", {{"url", "wss://128.0.0.1:9000"}}, false},
        {"a query", {{"url", "wss://voice.example.org/rtc?x=1"}}, false},
        {"a user part", {{"url", "wss://me@voice.example.org/rtc"}}, false},
        {"plain ws", {{"url", "ws://voice.example.org/rtc"}}, false},
        {"a URL of 513 characters", {{"url", "wss://v.org/" + QString(501, u'a')}}, false},
        {"a token that is not text", {{"token", 12345678901234567.0}}, false},
    };
    for (const Case &c : cases) EXPECT_EQ(DedicatedVoiceRoom::valid_grant(grant(1, c.changes), OWN), c.valid) << c.what;
}

class DedicatedVoiceRoomTest : public VoiceFixture {
protected:
    void SetUp() override {
        connect_transport();
        // Enabled before binding, so the room is ready to act from the first lobby state it sees.
        room.enabled = true;
        room.bind(&lobby);
    }
    // Runs frames until the room has sent a "voice" request; its request number.
    qint64 request() {
        // A single update must be enough, so callers first advance the clock past any retry delay.
        // Exactly one new request is expected; -1 is returned when there is none.
        room.update();
        const QList<QVariantMap> asked = sent("voice");
        EXPECT_EQ(asked.size(), 1);
        return asked.isEmpty() ? -1 : asked.first().value("request").toLongLong();
    }

    // Holds a pointer to the fixture's voice client. That is a base class member, so it is built
    // earlier and destroyed later than the room.
    DedicatedVoiceRoom room{&rtc};
};

TEST_F(DedicatedVoiceRoomTest, AGrantJoinsMutedAndJoinedRoomsReportParticipants) {
    room.update();
    EXPECT_TRUE(sent("voice").isEmpty()) << "not in a room yet";
    enter();
    const qint64 asked = request();
    // The number sent is the room's current generation, so a later request makes answers to this
    // one recognisable as old.
    EXPECT_EQ(asked, room.generation);
    EXPECT_EQ(room.status, QStringLiteral("Ses sunucusuna bağlanılıyor"));
    server(grant(asked));
    // The order matters: were the join first, the microphone could be open for a moment in the new
    // room.
    ASSERT_EQ(rtc.calls.size(), 2);
    EXPECT_EQ(rtc.calls[0].what, "send") << "sending is disabled before the join";
    EXPECT_FALSE(rtc.calls[0].value.toBool());
    EXPECT_EQ(rtc.calls[1].what, "join");
    EXPECT_EQ(rtc.calls[1].participant, OWN);
    EXPECT_EQ(room.joining, "kovrat-" + ROOM);
    server(grant(asked));
    EXPECT_EQ(rtc.calls.size(), 2) << "a second grant for the same request is dropped";

    emit rtc.room_before_join("kovrat-" + ROOM);
    EXPECT_EQ(rtc.calls.last().what, "send") << "muted again before the join completes";
    // Result 0 means success, and the client data of the recorded join is handed back so that the
    // room can match the two.
    emit rtc.join_completed("kovrat-" + ROOM, 0, rtc.calls[1].client_data);
    EXPECT_EQ(room.room, "kovrat-" + ROOM);
    EXPECT_EQ(room.status, QStringLiteral("Ses bağlı · Mikrofon kapalı"));
    emit rtc.participant_status_changed(room.room, OTHER, true);
    emit rtc.participant_updated(room.room, OTHER, true);
    // The participant signals take effect in the room's tables after flush(), so reading them
    // earlier would show the old state.
    flush();
    EXPECT_TRUE(room.participants.contains(OTHER));
    EXPECT_TRUE(room.talking.value(OTHER));
    emit rtc.participant_status_changed(room.room, OTHER, false);
    flush();
    EXPECT_FALSE(room.participants.contains(OTHER));
    // No signal said that the player stopped talking; leaving has to clear that entry too, or it
    // would stay set.
    EXPECT_FALSE(room.talking.contains(OTHER));
}

TEST_F(DedicatedVoiceRoomTest, RefusalsAndTimeOutsRetryOnTheirDelays) {
    enter();
    qint64 asked = request();
    server({{"type", "voice_error"}, {"room", ROOM}, {"request", asked}});
    EXPECT_EQ(room.status, QStringLiteral("Ses sunucusu şu anda kullanılamıyor"));
    // One millisecond short of the delay there must be no request; the next millisecond brings it.
    clock.advance(DedicatedVoiceRoom::REFUSED_RETRY_MS - 1);
    room.update();
    EXPECT_TRUE(sent("voice").isEmpty());
    clock.advance(1);
    const qint64 after_error = request();
    EXPECT_GT(after_error, asked);

    // The request number is right but the actor is not. A grant that fails the check waits for the
    // same delay as a refusal by the server.
    server(grant(after_error, {{"actor", OTHER}}));
    EXPECT_EQ(room.status, QStringLiteral("Ses bağlantısı doğrulanamadı"));
    clock.advance(DedicatedVoiceRoom::REFUSED_RETRY_MS);
    asked = request();

    clock.advance(DedicatedVoiceRoom::GRANT_WAIT_MS + 1);
    room.update();
    EXPECT_EQ(room.status, QStringLiteral("Ses bağlantısı zaman aşımı · tekrar denenecek"));
    // The update that notices the time-out does not ask again itself; it starts a new delay of
    // RETRY_MS.
    EXPECT_TRUE(sent("voice").isEmpty());
    clock.advance(DedicatedVoiceRoom::RETRY_MS);
    EXPECT_GT(request(), asked) << "the next request carries a higher number";

    // A failed join retries after 5 s.
    server(grant(room.generation));
    // Any result but 0 is a failed join; 7 is just an example. The pending join must be cleared,
    // or the retry could not start.
    emit rtc.join_completed("kovrat-" + ROOM, 7, rtc.calls.last().client_data);
    EXPECT_EQ(room.status, QStringLiteral("Ses bağlantısı kurulamadı · tekrar denenecek"));
    EXPECT_TRUE(room.joining.isEmpty());
    clock.advance(DedicatedVoiceRoom::RETRY_MS);
    request();
}

TEST_F(DedicatedVoiceRoomTest, ResetsStaleJoinsAndRoomsWithoutVoice) {
    enter();
    const qint64 asked = request();
    server(grant(asked));
    const qint64 data = rtc.calls.last().client_data;
    emit rtc.join_completed("kovrat-" + ROOM, 0, data);
    ASSERT_FALSE(room.room.isEmpty());

    server({{"type", "voice_reset"}, {"room", ROOM2}});
    EXPECT_FALSE(room.room.isEmpty()) << "a reset for another room is ignored";
    // The message has no request number, so the game room is the only thing it is matched by.
    server({{"type", "voice_reset"}, {"room", ROOM}});
    EXPECT_TRUE(room.room.isEmpty()) << "a reset needs no pending request";
    EXPECT_EQ(room.status, QStringLiteral("Ses odası yenileniyor · mikrofon kapalı"));
    EXPECT_EQ(rtc.calls.last().what, "leave");

    // A join that succeeds after the game room changed is left at once.
    clock.advance(DedicatedVoiceRoom::RETRY_MS);
    server(grant(request()));
    const qint64 late = rtc.calls.last().client_data;
    // The player changes rooms while the join is still under way, so its completion below belongs
    // to a room that is no longer wanted.
    enter(voice_room_view({{"id", ROOM2}}));
    // Cleared so that the leave found below can only come from the late completion.
    rtc.calls.clear();
    emit rtc.join_completed("kovrat-" + ROOM, 0, late);
    ASSERT_FALSE(rtc.calls.isEmpty());
    EXPECT_EQ(rtc.calls.last().what, "leave");
    // The leave must name the old channel, since the voice client has in fact joined it.
    EXPECT_EQ(rtc.calls.last().room, "kovrat-" + ROOM);
    EXPECT_TRUE(room.room.isEmpty());

    // A matchmaking room without a party voice channel asks for nothing.
    enter(voice_room_view({{"matchmaking", true}}));
    room.update();
    EXPECT_TRUE(sent("voice").isEmpty());
    // Voice is not merely waiting here: the room has let go of the game room and is back at its
    // idle status.
    EXPECT_TRUE(room.game_room.isEmpty());
    EXPECT_EQ(room.status, DedicatedVoiceRoom::IDLE_STATUS);
}

TEST_F(DedicatedVoiceRoomTest, LobbyModeAndAMissingVoiceServiceSendNothing) {
    transport.voice_available = false;
    enter();
    room.update();
    EXPECT_TRUE(sent("voice").isEmpty());
    EXPECT_EQ(room.status, QStringLiteral("Sunucuda sesli sohbet yapılandırılmamış"));

    transport.voice_available = true;
    // No time has passed since the service was missing, so its absence must not have started a
    // retry delay.
    server(grant(request()));
    emit rtc.join_completed("kovrat-" + ROOM, 0, rtc.calls.last().client_data);
    ASSERT_FALSE(room.room.isEmpty());
    transport.voice_mode = "lobby";
    room.update();
    EXPECT_TRUE(room.room.isEmpty()) << "the lobby voice room serves voice now";
    // A full minute, well past the 5 s retry, shows that the silence is lasting and not a delay.
    clock.advance(60000);
    room.update();
    EXPECT_TRUE(sent("voice").isEmpty());

    room.shutdown();
    // Mode, room and time would all allow a request again, so shutdown() is the one thing holding
    // it back.
    transport.voice_mode = "direct";
    enter(voice_room_view({{"id", ROOM2}}));
    clock.advance(60000);
    room.update();
    EXPECT_TRUE(sent("voice").isEmpty()) << "nothing starts after shutdown";
}

TEST_F(DedicatedVoiceRoomTest, LosingTheSocketStops) {
    enter();
    server(grant(request()));
    emit rtc.join_completed("kovrat-" + ROOM, 0, rtc.calls.last().client_data);
    // The signal is emitted directly and the transport itself is not failed, so the room must stop
    // on the signal alone, without waiting for an update().
    emit transport.connection_lost("SERVER_TIMEOUT");
    EXPECT_TRUE(room.room.isEmpty());
    EXPECT_EQ(room.status, QStringLiteral("Ses bağlantısı kesildi · oyun bağlantısı bekleniyor"));
}

}  // namespace
}  // namespace kovrat
