/*
 * Steps the voice room through its lobby mode with a controlled clock and server messages, while
 * two devices on one hub stand for two players. The room asks for a channel and receives an
 * assignment. As owner it creates a lobby, publishes its id and invites the others; as member it
 * waits for a published id and joins the invitation that matches. Binding calls stay pending until
 * flush(), so the order of server(), step() and flush() decides what a check can see.
 */
#include "online/voice/eos_lobby_voice_room.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "platform/online_services_hub.h"

#include "voice_fixture.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using namespace kovrat::testing;

class Device : public OnlineServicesBinding {
public:
    // Sets the user and the platform flag directly, so no login is needed. The hub and the audio
    // object are passed as plain pointers and have to outlive the device.
    Device(OnlineServicesHub *hub, const QString &id, RtcAudio *audio) {
        user = id;
        platform_up = true;
        attach_hub(hub);
        set_rtc(audio);
    }
};

const QString CHANNEL(32, u'c');

// Defaults to an assignment owned by the own actor with no lobby published yet. Changes overwrite
// entries of the same name, so a case names just what it alters.
QVariantMap assignment(const QVariantMap &changes = {}) {
    QVariantMap m{{"type", "voice_lobby"}, {"room", ROOM},  {"channel", CHANNEL}, {"actors", QStringList{OWN, OTHER}},
                  {"owner", OWN},          {"lobby_id", ""}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) m.insert(it.key(), it.value());
    return m;
}

TEST(EOSLobbyVoiceRoomRulesTest, AssignmentsAreCheckedWhole) {
    QStringList thirteen;
    // 10 + i runs from 10 to 22 and keeps two digits, so each id has 30 + 2 = 32 characters and
    // none repeats. The ids themselves give no reason to refuse the list.
    for (int i = 0; i < 13; ++i) thirteen.append(QString(30, u'0') + QString::number(10 + i));
    struct Case {
        const char *what;
        QVariantMap changes;
        bool valid;
    };
    // The row without the own actor also moves the owner to OTHER. Otherwise the owner would be
    // outside the list too, and the row would not show which rule refused it.
    const Case cases[] = {
        {"as sent", {}, true},
        {"13 actors", {{"actors", thirteen + QStringList{OWN}}}, false},
        {"a repeated actor", {{"actors", QStringList{OWN, OWN}}}, false},
        {"an actor of 31 characters", {{"actors", QStringList{OWN, OTHER.left(31)}}}, false},
        {"an owner outside the list", {{"owner", THIRD}}, false},
        {"without the own actor", {{"actors", QStringList{OTHER, THIRD}}, {"owner", OTHER}}, false},
        {"a lobby id of 64 characters", {{"lobby_id", QString(64, u'L')}}, true},
        {"a lobby id of 65 characters", {{"lobby_id", QString(65, u'L')}}, false},
        {"a lobby id with a dot", {{"lobby_id", "lobby.1"}}, false},
        {"a channel of 31 digits", {{"channel", CHANNEL.left(31)}}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EOSLobbyVoiceRoom::valid_assignment(assignment(c.changes), OWN), c.valid) << c.what;
}

class EOSLobbyVoiceRoomTest : public VoiceFixture {
protected:
    void SetUp() override {
        connect_transport({{"voice_available", true}, {"voice_mode", "lobby"}});
        room.binding = &own_device;
        room.enabled = true;
        room.bind(&lobby);
        enter();
        // A fatal failure in SetUp keeps the test body from running, so the tests can take an
        // active room for granted.
        ASSERT_TRUE(room.active());
    }
    // A frame at least one step after the last.
    void step() {
        // The room does its periodic work once per step, so the clock has to move by STEP_MS
        // before update() for the next action to be due.
        clock.advance(EOSLobbyVoiceRoom::STEP_MS);
        room.update();
    }

    // The order of these members matters: the devices take the addresses of the hub and audio
    // objects above them, and the room points to own_device. Destruction runs in reverse, so the
    // users go before what they use.
    OnlineServicesHub hub;
    RtcAudio own_rtc;
    RtcAudio other_rtc;
    Device own_device{&hub, OWN, &own_rtc};
    Device other_device{&hub, OTHER, &other_rtc};
    EOSLobbyVoiceRoom room;
};

TEST_F(EOSLobbyVoiceRoomTest, TheOwnerCreatesPublishesAndInvites) {
    room.update();
    ASSERT_EQ(sent("voice").size(), 1);
    server(assignment());
    EXPECT_EQ(room.status, QStringLiteral("EOS ses lobisine bağlanılıyor · mikrofon kapalı"));
    step();
    // The create call is still waiting here; the lobby appears once flush() delivers its
    // completion.
    ASSERT_EQ(room.calls.size(), 1);
    flush();
    ASSERT_TRUE(room.lobby);
    const QList<QVariantMap> published = sent("voice_publish");
    ASSERT_EQ(published.size(), 1) << "published right after creating";
    EXPECT_EQ(published.first().value("lobby_id").toString(), room.lobby->id());
    EXPECT_EQ(published.first().value("channel").toString(), CHANNEL);
    step();
    EXPECT_EQ(sent("voice_publish").size(), 1) << "and again every step";
    ASSERT_EQ(other_device.received_invitations()->size(), 1);
    EXPECT_EQ(other_device.received_invitations()->first().lobby.bucket, EOSLobbyVoiceRoom::BUCKET);
    // The lobby's voice room opens muted, and counts only once it is connected (the relay is not here).
    ASSERT_TRUE(room.lobby->rtc_local_options());
    EXPECT_TRUE(room.lobby->rtc_local_options()->local_audio_input_muted);
    EXPECT_EQ(room.lobby->rtc_room_name(), QStringLiteral("kovrat-lobby-") + room.lobby->id());
    EXPECT_TRUE(room.room.isEmpty());
    EXPECT_TRUE(room.participants.isEmpty());
}

TEST_F(EOSLobbyVoiceRoomTest, AMemberJoinsOnlyTheMatchingInvitation) {
    LobbySettings decoy;
    decoy.bucket = QStringLiteral("another-bucket");
    decoy.max_members = 12;
    decoy.invite_only = true;
    decoy.voice = true;
    std::unique_ptr<OnlineLobby> wrong = other_device.create_lobby(decoy);
    ASSERT_TRUE(wrong);
    wrong->send_invite(OWN);
    // Copied from the decoy with just the bucket changed, so the bucket alone explains why one
    // lobby is joined and the other is not.
    LobbySettings right = decoy;
    right.bucket = EOSLobbyVoiceRoom::BUCKET;
    std::unique_ptr<OnlineLobby> voice_lobby = other_device.create_lobby(right);
    ASSERT_TRUE(voice_lobby);
    voice_lobby->send_invite(OWN);

    room.update();
    server(assignment({{"owner", OTHER}}));
    step();
    EXPECT_TRUE(room.calls.isEmpty()) << "waiting for the owner to publish";
    // Here the published id does match an invitation, which leaves the bucket as the reason not to
    // join.
    server(assignment({{"owner", OTHER}, {"lobby_id", wrong->id()}}));
    step();
    flush();
    flush();
    EXPECT_FALSE(room.lobby) << "a lobby of another bucket is never joined";
    // THIRD is in the actor list, so the assignment is valid by itself and is dropped for changing
    // the owner. The expected id staying the same shows that the lobby id in it was not taken over
    // either.
    server(assignment({{"owner", THIRD}, {"actors", QStringList{OWN, OTHER, THIRD}}, {"lobby_id", voice_lobby->id()}}));
    EXPECT_EQ(room.expected_id, wrong->id()) << "another owner for the same channel is dropped";
    // From the known owner a new lobby id is accepted, so the room can move on from the first one.
    server(assignment({{"owner", OTHER}, {"lobby_id", voice_lobby->id()}}));
    step();
    flush();
    flush();
    ASSERT_TRUE(room.lobby);
    EXPECT_EQ(room.lobby->id(), voice_lobby->id());
    room.update();
    ASSERT_TRUE(room.lobby->rtc_local_options()) << "joined with the voice service's local options";
    EXPECT_TRUE(room.lobby->rtc_local_options()->local_audio_input_muted);
    EXPECT_TRUE(room.room.isEmpty()) << "not connected to a relay here";
}

TEST_F(EOSLobbyVoiceRoomTest, LostCompletionsExpireInsteadOfBlockingVoice) {
    // The binding never completes these calls. Each one times out into a stop and a fresh start; were the lost
    // calls kept, the fifth attempt would find four waiting and the room would never try again.
    QObject::disconnect(&room, &EOSLobbyVoiceRoom::completion, &room, nullptr);
    room.update();
    ASSERT_EQ(sent("voice").size(), 1);
    // Six attempts go past the fifth, where calls that were never dropped would block the room.
    for (int attempt = 0; attempt < 6; ++attempt) {
        server(assignment());
        step();
        EXPECT_TRUE(room.pending.contains("operation")) << "attempt " << attempt << " starts its create call";
        EXPECT_LT(room.calls.size(), EOSLobbyVoiceRoom::MAX_CALLS);
        // One millisecond past the wait, so the call has expired under either reading of the
        // limit.
        clock.advance(EOSLobbyVoiceRoom::CALL_WAIT_MS + 1);
        room.update();
        EXPECT_EQ(room.status, QStringLiteral("Ses bağlantısı zaman aşımı · yeniden denenecek"));
        // The stop after the timeout sends no request by itself; this next step does, and the
        // assignment at the top of the loop answers it.
        step();
        EXPECT_EQ(sent("voice").size(), 1) << "asks for a channel again";
    }
}

TEST_F(EOSLobbyVoiceRoomTest, ACreateThatSucceedsAfterAStopDestroysItsLobby) {
    QString created;
    // The room does not keep this lobby, so its id has to be taken from the completion as it
    // passes.
    QObject::connect(&room, &EOSLobbyVoiceRoom::completion, &room,
                     [&](const QVariantMap &data) { created = data.value("lobby_id").toString(); });
    room.update();
    server(assignment());
    step();
    ASSERT_EQ(room.calls.size(), 1);
    // Stopping while the create call is still waiting makes its success arrive for a room that no
    // longer wants it.
    room.stop();
    flush();
    flush();
    ASSERT_FALSE(created.isEmpty());
    EXPECT_FALSE(room.lobby);
    const std::optional<LobbyDetails> left = hub.lobby(created);
    // Two outcomes are fine: the hub no longer knows the lobby, or still lists it without the own
    // user.
    EXPECT_TRUE(!left || !left->members.contains(OWN)) << "the stale lobby is not kept";
}

TEST_F(EOSLobbyVoiceRoomTest, DirectModeOrARoomWithoutVoiceKeepsItInactive) {
    enter(voice_room_view({{"matchmaking", true}}));
    EXPECT_FALSE(room.active());
    room.update();
    EXPECT_TRUE(sent("voice").isEmpty());
    // Entering the default view again, as SetUp does, leaves the voice mode as the one difference
    // for the next check.
    enter();
    transport.voice_mode = "direct";
    EXPECT_FALSE(room.active());
}

}  // namespace
}  // namespace kovrat
