/*
 * Runs the voice service against a scripted audio backend and a manual clock. Changed settings are
 * not all sent at once: update() compares them with what the room has and issues one request per
 * pass, then waits for its answer. Muting is the exception, as it goes out immediately and expects
 * no answer. The first fixture joins a room granted by a server; the last test instead feeds the
 * service a peer lobby's room through a callback.
 */
#include "online/voice/dedicated_voice_room.h"
#include "online/voice/eos_voice_service.h"
#include "core/sim/match_simulation.h"
#include "platform/online_services_binding.h"

#include "voice_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using namespace kovrat::testing;

// The voice service on the server's direct voice room, joined to "kovrat-<ROOM>" with OWN, OTHER and THIRD in it.
class EOSVoiceServiceTest : public VoiceFixture {
protected:
    // The order follows the join: bind and enter the room, let update() ask for a grant, answer
    // it, then complete the join and announce the participants. A test starts in a joined room
    // with no settings sent yet.
    void SetUp() override {
        connect_transport();
        voice.bind_dedicated(&lobby);
        enter();
        voice.update();
        const QList<QVariantMap> asked = sent("voice");
        ASSERT_EQ(asked.size(), 1);
        // The grant repeats the request value taken from the service's own message, so it answers
        // that very request.
        server({{"type", "voice_grant"},
                {"room", ROOM},
                {"request", asked.first().value("request")},
                {"actor", OWN},
                {"channel", CHANNEL},
                {"token", QString(40, u't')},
                {"url", "wss://voice.example.org/rtc"}});
        // The join call's client data is handed back in join_completed, which ties the completion
        // to that call.
        const qint64 join_data = rtc.calls.last().client_data;
        emit rtc.join_completed(CHANNEL, 0, join_data);
        for (const QString &id : {OWN, OTHER, THIRD}) emit rtc.participant_status_changed(CHANNEL, id, true);
        flush();
        // The join traffic is cleared so that tests see only the calls made after it.
        rtc.calls.clear();
    }
    // One frame SYNC_SPACING_MS after the last; the requests it made that wait for an answer.
    QList<ScriptedRtc::Call> pass(qint64 step = EOSVoiceService::SYNC_SPACING_MS) {
        // The clock moves before update(), so a default pass lands exactly on the spacing and is
        // already allowed to ask.
        clock.advance(step);
        voice.update();
        return rtc.take_answered();
    }
    // Runs passes, answering each request with success, until a pass asks nothing; the requests in order.
    QList<ScriptedRtc::Call> settle() {
        QList<ScriptedRtc::Call> all;
        // The limit of 20 ends the loop even if the service never stops asking. Every pass moves
        // the clock, the last empty one included, so settle() also uses up time that timers in a
        // test will see.
        for (int i = 0; i < 20; ++i) {
            const QList<ScriptedRtc::Call> asked = pass();
            if (asked.isEmpty()) break;
            for (const ScriptedRtc::Call &c : asked) rtc.answer(c);
            all += asked;
        }
        return all;
    }
    static QStringList kinds(const QList<ScriptedRtc::Call> &calls) {
        QStringList out;
        // Only the first character of the participant is kept, which is enough because the ids
        // with a volume differ there: a is THIRD and f is OTHER.
        for (const ScriptedRtc::Call &c : calls)
            out.append(c.what + (c.participant.isEmpty() ? "" : ":" + c.participant.left(1)));
        return out;
    }

    const QString CHANNEL = "kovrat-" + ROOM;
    // Holds the address of the inherited rtc. A derived class's members are destroyed before its
    // base, so the backend outlives the service.
    EOSVoiceService voice{&rtc};
};

TEST_F(EOSVoiceServiceTest, ANewRoomSendsReceivingThenSendingThenEachVolumeOnePerPass) {
    const QList<ScriptedRtc::Call> first = pass();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(voice.room, CHANNEL);
    EXPECT_EQ(first[0].what, "receive");
    EXPECT_EQ(first[0].value.toDouble(), 50.0);
    rtc.answer(first[0]);
    // One millisecond short of the spacing must give nothing, even though the previous request has
    // been answered.
    EXPECT_TRUE(pass(EOSVoiceService::SYNC_SPACING_MS - 1).isEmpty()) << "passes stay 250 ms apart";
    const QList<ScriptedRtc::Call> rest = settle();
    // The listener gets no volume request, although participant_count() includes them: three
    // participants, two volumes.
    EXPECT_EQ(kinds(rest), (QStringList{"send", "volume:a", "volume:f"}));
    EXPECT_FALSE(rest[0].value.toBool());
    EXPECT_EQ(rest[1].value.toDouble(), 50.0) << "full gain is volume 50, never above";
    EXPECT_EQ(voice.status, QStringLiteral("Ses bağlı · Mikrofon kapalı"));
    EXPECT_EQ(voice.participant_count(), 3);
}

TEST_F(EOSVoiceServiceTest, BlocksAndLevelsSetTheListeningVolume) {
    settle();
    // Only the first entry is kept: 42 is not a string and the last is 65 characters long.
    voice.set_blocked_participants({OTHER, 42, QString(65, u'x')});
    voice.set_participant_level(THIRD, 0.5);
    const QList<ScriptedRtc::Call> changed = settle();
    ASSERT_EQ(kinds(changed), (QStringList{"volume:a", "volume:f"}));
    EXPECT_EQ(changed[0].value.toDouble(), 25.0) << "level 0.5 of full gain";
    EXPECT_EQ(changed[1].value.toDouble(), 0.0) << "a blocked participant is silent even at level 1";
    EXPECT_EQ(voice.blocked_participants.size(), 1);

    // A 129th new actor's level is not stored; a stored one still changes.
    QSignalSpy levels(&voice, &EOSVoiceService::participant_level_changed);
    // The loop is bounded by the size of the map, not by i, because THIRD is already stored.
    // Levels of 1.0 take up places too, though an unknown actor reads as 1.0 anyway.
    for (int i = 0; voice.participant_levels.size() < EOSVoiceService::MAX_PARTICIPANTS; ++i) {
        voice.set_participant_level(QString::number(i), 1.0);
    }
    levels.clear();
    voice.set_participant_level(QStringLiteral("new"), 0.3);
    EXPECT_EQ(levels.size(), 0);
    EXPECT_EQ(voice.participant_level(QStringLiteral("new")), 1.0);
    // The map is full, but THIRD has an entry, so its level still moves from 0.5 to 1.0 and is
    // announced.
    voice.set_participant_level(THIRD, 2.0);
    ASSERT_EQ(levels.size(), 1);
    EXPECT_EQ(levels.at(0).at(1).toDouble(), 1.0) << "clamped";
}

TEST_F(EOSVoiceServiceTest, NearbyInAMatchFollowsTheDistanceBetweenDiscs) {
    settle();
    MatchSimulation match;
    PlayerState own, other, third;
    own.team = 0;
    other.team = 1;
    third.team = 1;
    own.position = Vec2(0.0f, 0.0f);
    other.position = Vec2(5.97f, 0.0f);  // gain 0.73, snapped to 0.7
    third.position = Vec2(0.0f, 20.0f);
    match.players.insert(OWN, own);
    match.players.insert(OTHER, other);
    match.players.insert(THIRD, third);
    voice.simulation = &match;
    // The personal level is applied after the gain is snapped: 0.73 becomes 0.7, and 0.7 x 0.5 x
    // 50 = 17.5. Snapping last would give a different volume.
    voice.set_participant_level(OTHER, 0.5);
    const QList<ScriptedRtc::Call> changed = settle();
    ASSERT_EQ(kinds(changed), (QStringList{"volume:a", "volume:f"}));
    EXPECT_DOUBLE_EQ(changed[0].value.toDouble(), 0.0) << "20 units away";
    EXPECT_DOUBLE_EQ(changed[1].value.toDouble(), 17.5) << "0.7 x 0.5 = 0.35 of volume 50";
    // A move inside the same 0.1 step of gain sends nothing.
    match.players.find(OTHER)->position = Vec2(6.0f, 0.0f);
    EXPECT_TRUE(settle().isEmpty());
    // The simulation is a local of this test, while voice lives until the fixture is destroyed, so
    // the pointer is cleared before it would dangle.
    voice.simulation = nullptr;
}

TEST_F(EOSVoiceServiceTest, ResyncsNeverRunPassesCloserThanTheSpacing) {
    settle();
    // Four volumes change at once, and every request is answered at once: still four passes, 250 ms apart.
    voice.set_blocked_participants({OTHER, THIRD});
    const QList<ScriptedRtc::Call> first = pass();
    ASSERT_EQ(first.size(), 1);
    rtc.answer(first[0]);
    // These calls change the wanted state or change it and put it back. Each is a reason to sync
    // again, and none may shorten the wait that began with the last pass.
    voice.set_participant_level(THIRD, 0.2);
    voice.toggle_deafened();
    voice.toggle_deafened();
    clock.advance(100);
    voice.update();
    EXPECT_TRUE(rtc.take_answered().isEmpty()) << "a resync does not bring the next pass forward";
    clock.advance(149);
    voice.update();
    EXPECT_TRUE(rtc.take_answered().isEmpty());
    // 100 + 149 + 1 makes exactly 250 ms since that pass, the first moment at which the next
    // request may go out.
    clock.advance(1);
    voice.update();
    EXPECT_EQ(rtc.take_answered().size(), 1);
}

TEST_F(EOSVoiceServiceTest, ScopeOffAndDeafeningMuteAtOnce) {
    settle();
    // An unknown scope is refused and leaves the current one as it was.
    EXPECT_EQ(voice.set_scope("loud"), NetError::INVALID_PARAMETER);
    EXPECT_EQ(voice.scope, "nearby");
    ASSERT_EQ(voice.set_scope("off"), NetError::OK);
    // The clock has not moved since set_scope, so these calls came from it directly and not from a
    // pass. Listening stops first, then sending.
    ASSERT_GE(rtc.calls.size(), 2);
    EXPECT_EQ(rtc.calls[0].what, "receive");
    EXPECT_EQ(rtc.calls[0].value.toDouble(), 0.0);
    EXPECT_FALSE(rtc.calls[0].answer) << "fire-and-forget";
    EXPECT_EQ(rtc.calls[1].what, "send");
    EXPECT_FALSE(rtc.calls[1].value.toBool());
    EXPECT_FALSE(voice.can_listen());

    rtc.calls.clear();
    QSignalSpy changed(&voice, &EOSVoiceService::changed);
    voice.toggle_microphone();
    EXPECT_FALSE(voice.microphone_requested) << "no microphone while the scope is off";
    // The refused toggle still emits changed once, so listeners hear of the call although the flag
    // stays false.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(rtc.take_answered().isEmpty());
}

TEST_F(EOSVoiceServiceTest, TheMicrophoneGoesOnThroughEchoCancellationAndSending) {
    settle();
    voice.toggle_microphone();
    const QList<ScriptedRtc::Call> on = settle();
    // Sending is requested only after the device request has been answered, so echo cancellation
    // is asked for before any sound goes out.
    EXPECT_EQ(kinds(on), (QStringList{"device", "send"}));
    EXPECT_TRUE(on[1].value.toBool());
    EXPECT_TRUE(voice.microphone_active);
    EXPECT_EQ(voice.device_setup_note,
              QStringLiteral("Varsayılan mikrofon · desteklenen aygıtlarda yankı azaltma istendi"));
    emit rtc.audio_input_state(CHANNEL, RtcAudio::RECORDING);
    flush();
    pass();
    EXPECT_EQ(voice.status, QStringLiteral("Ses bağlı · Mikrofon açık"));
    EXPECT_TRUE(voice.diagnostics().contains(QStringLiteral("Mikrofon: Ses yakalanıyor")));

    emit rtc.audio_input_state(CHANNEL, RtcAudio::FAILED);
    flush();
    // A failed input withdraws the wish for a microphone, so later passes do not turn it on again;
    // the passes that follow bring the status up to date.
    EXPECT_FALSE(voice.microphone_requested);
    settle();
    EXPECT_EQ(voice.status, QStringLiteral("Mikrofon kullanılamıyor; aygıtı ve sistem iznini kontrol edin"));
}

TEST_F(EOSVoiceServiceTest, TimeOutsFailuresAndLateAnswers) {
    const QList<ScriptedRtc::Call> first = pass();
    ASSERT_EQ(first.size(), 1);
    // No answer within 5 s: the request is dropped, the microphone is off, nothing for 3 s.
    clock.advance(EOSVoiceService::REQUEST_WAIT_MS + 1);
    voice.update();
    EXPECT_EQ(voice.error_text, QStringLiteral("Ses işlemi zaman aşımı; mikrofon kapalı"));
    EXPECT_EQ(voice.status, voice.error_text) << "shown at once, not after the retry";
    rtc.take_answered();
    // The two passes split the wait: 2999 ms brings nothing and one more millisecond brings the
    // retry.
    EXPECT_TRUE(pass(EOSVoiceService::TIMEOUT_RETRY_MS - 1).isEmpty());
    const QList<ScriptedRtc::Call> again = pass(1);
    ASSERT_EQ(again.size(), 1);
    // The late answer belongs to the first request. The retry has its own id and must stay
    // pending, or a stale success would be taken for its result.
    rtc.answer(first[0]);
    EXPECT_FALSE(voice.pending.isEmpty()) << "an answer with a dropped id matches nothing";

    rtc.answer(again[0], OnlineServicesBinding::NOT_FOUND);
    EXPECT_EQ(voice.error_text, QStringLiteral("Ses kullanılamıyor: EOS_NotFound"));
    // Stops one spacing short of the failure wait, so that the next default pass reaches it
    // exactly.
    EXPECT_TRUE(pass(EOSVoiceService::FAILURE_RETRY_MS - EOSVoiceService::SYNC_SPACING_MS).isEmpty());
    EXPECT_EQ(voice.status, QStringLiteral("Ses kullanılamıyor: EOS_NotFound"));
    EXPECT_EQ(pass(EOSVoiceService::SYNC_SPACING_MS).size(), 1);
}

TEST_F(EOSVoiceServiceTest, ThePermissionWindowAndTheBackground) {
    settle();
    bool granted = false;
    QStringList asked;
    voice.android = true;
    // The lambdas capture by reference, so a test grants or withdraws the permission by assigning
    // granted.
    voice.permission_granted_check = [&] { return granted; };
    voice.request_permission = [&](const QString &permission) { asked.append(permission); };
    voice.toggle_microphone();
    EXPECT_EQ(asked, QStringList{EOSVoiceService::MIC_PERMISSION});
    EXPECT_EQ(voice.status, QStringLiteral("Mikrofon izni bekleniyor"));
    // The platform's dialog takes the focus; the grant arrives in the background and counts on the return.
    voice.set_foreground(false);
    granted = true;
    voice.permission_result(EOSVoiceService::MIC_PERMISSION, true);
    // The grant alone does not open the microphone while the app is in the background;
    // set_foreground(true) applies it.
    EXPECT_FALSE(voice.microphone_requested);
    voice.set_foreground(true);
    EXPECT_TRUE(voice.microphone_requested);

    // A grant after the window has closed leaves the microphone off, with no error.
    voice.force_mute();
    granted = false;
    voice.toggle_microphone();
    // 16 seconds outlast the time for which a toggle waits for the permission, so the grant that
    // follows no longer has a wish to fulfil.
    clock.advance(16000);
    granted = true;
    voice.permission_result(EOSVoiceService::MIC_PERMISSION, true);
    voice.update();
    EXPECT_FALSE(voice.microphone_requested);
    EXPECT_TRUE(voice.error_text.isEmpty());

    // Going to the background mutes and stops listening at once; returning brings listening back, not the microphone.
    voice.microphone_requested = true;
    // The flag was set directly, which skips the permission steps. The calls are cleared so that
    // index 0 is the first one made by going to the background.
    rtc.calls.clear();
    voice.set_foreground(false);
    EXPECT_FALSE(voice.can_listen());
    ASSERT_GE(rtc.calls.size(), 2);
    EXPECT_EQ(rtc.calls[0].what, "receive");
    EXPECT_EQ(rtc.calls[0].value.toDouble(), 0.0);
    voice.set_foreground(true);
    const QList<ScriptedRtc::Call> back = settle();
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(back[0].what, "receive");
    EXPECT_EQ(back[0].value.toDouble(), 50.0);
    EXPECT_FALSE(voice.microphone_requested);
}

TEST_F(EOSVoiceServiceTest, TheStatusNamesWhoTalksAndTheReportTellsTheState) {
    settle();
    // The listener is announced as talking as well, and the status lists them as "Ben".
    for (const QString &id : {OWN, OTHER, THIRD}) emit rtc.participant_updated(CHANNEL, id, true);
    flush();
    pass();
    EXPECT_EQ(voice.status, QStringLiteral("Ses bağlı · Mikrofon kapalı · Konuşan: Ben, Ufuk, Ozan"))
        << "the first three talkers, the listener among them";
    voice.toggle_deafened();
    settle();
    EXPECT_EQ(voice.status, QStringLiteral("Ses ve mikrofon kapalı"));
    // Ten lines joined by newlines: six facts, the status once more, an empty line and two hints.
    // The first hint speaks of the nearby scope, which is the one in use here.
    EXPECT_EQ(voice.diagnostics(),
              QStringList({QStringLiteral("Kanal: Bağlı"), QStringLiteral("Ses kanalındaki oyuncu: 3"),
                           QStringLiteral("Mikrofon izni: Var"), QStringLiteral("Mikrofon: Kapalı"),
                           QStringLiteral("Dinleme: Kapalı"), QStringLiteral("Kapsam: Yakınlık · 14 metre"),
                           QStringLiteral("Ses ve mikrofon kapalı"), QString(),
                           QStringLiteral("Yakınlık modunda uzaktaki oyuncular duyulmaz; denemek "
                                          "için Tüm oyuncular seç."),
                           QStringLiteral("Kulaklık, sistem ses düzeyi ve diğer oyuncunun "
                                          "mikrofonunu kontrol et.")})
                  .join(u'\n'));
}

TEST_F(EOSVoiceServiceTest, LeavingTheRoomMutesAndShowsTheRoomsStatus) {
    settle();
    voice.toggle_microphone();
    settle();
    ASSERT_TRUE(voice.microphone_active);
    rtc.calls.clear();
    // The new view names another room and no grant for it has arrived, so the service has a room
    // to leave but none to join.
    enter(voice_room_view({{"id", ROOM2}}));
    voice.update();
    EXPECT_TRUE(voice.room.isEmpty());
    EXPECT_FALSE(voice.microphone_active);
    bool muted = false;
    // voice.room is empty by now, so the call must carry the old channel's name. as_const keeps
    // the loop from detaching the shared Qt list.
    for (const ScriptedRtc::Call &c : std::as_const(rtc.calls))
        muted = muted || (c.what == "send" && c.room == CHANNEL);
    EXPECT_TRUE(muted) << "the mute acts on the old room";
    EXPECT_EQ(voice.status, QStringLiteral("Ses sunucusuna bağlanılıyor"));
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

// Takes the service through the stages of a peer lobby in order, with one service for all steps. A
// room is chosen only when the lobby has voice, its room is connected and the lobby service has
// accepted the player.
TEST(EOSVoicePeerSourceTest, ThePeerLobbysVoiceRoomIsChosenOnceConnected) {
    ManualClock clock(5000);
    kovrat::testing::ScriptedRtc rtc;
    EOSVoiceService voice(&rtc);
    ILobbyService peer_lobby;
    voice.service = &peer_lobby;
    EOSVoiceService::PeerRoom peer;
    // The callback returns the current value of peer, so each step only edits the struct and the
    // next update() sees it.
    voice.peer_room = [&] { return peer; };
    struct Step {
        const char *what;
        bool has_lobby, has_rtc_room, connected, accepted;
        QString room, status;
    };
    const Step steps[] = {
        {"no lobby", false, false, false, false, "", EOSVoiceService::NO_ROOM_STATUS},
        {"a lobby without voice", true, false, false, true, "", QStringLiteral("Bu odada ses kapalı")},
        {"voice not connected yet", true, true, false, true, "", QStringLiteral("Ses sunucusu bağlantısı bekleniyor")},
        {"connected but not accepted", true, true, true, false, "", QStringLiteral("Ses sunucusu bağlantısı bekleniyor")},
        {"connected and accepted", true, true, true, true, "lobby-rtc", QString()},
    };
    for (const Step &s : steps) {
        peer.has_lobby = s.has_lobby;
        peer.has_rtc_room = s.has_rtc_room;
        peer.connected = s.connected;
        // The name is filled in at every step, even without a lobby, so an empty voice.room shows
        // that the flags decide and not the name.
        peer.rtc_room = QStringLiteral("lobby-rtc");
        peer_lobby.accepted = s.accepted;
        // 300 ms is more than the spacing of 250, so each step gets a pass of its own.
        clock.advance(300);
        voice.update();
        EXPECT_EQ(voice.room, s.room) << s.what;
        // An empty status in the table means that it is not checked, as in the last step, where
        // only the room matters.
        if (!s.status.isEmpty()) {
            EXPECT_EQ(voice.status, s.status) << s.what;
        }
    }
    peer.in_room = {kovrat::testing::OWN, kovrat::testing::OTHER};
    // With a peer lobby the count comes from the in_room list; no participant signal was sent in
    // this test.
    EXPECT_EQ(voice.participant_count(), 2);
}

}  // namespace
}  // namespace kovrat
