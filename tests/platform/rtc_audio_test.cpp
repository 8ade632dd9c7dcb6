/*
 * Joins voice rooms through RtcAudio against a scripted relay on loopback and checks what comes
 * out on each side. FakeRelay records the join message, answers or closes, and keeps the binary
 * frames sent to it; CountingPlayback stands in for the speaker and measures what is written.
 * Results arrive through signals and sockets, so the tests wait in the event loop before they
 * check anything. The longer test is one continuous scenario: its frame counts and sequence
 * numbers carry on from step to step.
 */
#include "platform/online_services_binding.h"
#include "platform/opus_voice_codec.h"
#include "platform/rtc_audio.h"
#include "platform/rtc_room_connection.h"
#include "platform/tone_capture.h"
#include "platform/voice_playback.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kovrat {
namespace {

// Both are 32 hex digits because a frame carries its speaker as the 16 bytes they decode to.
const QString OWN(32, u'1');
const QString SPEAKER(32, u'2');

// A scripted voice relay on loopback: it answers the join as the test says and sends the frames the test makes.
class FakeRelay {
public:
    // Port 0 lets the system pick a free port, which origin() reads back. The join is stored
    // before either answer goes out, so a test that has seen join_completed can already read it.
    FakeRelay() : server(QStringLiteral("relay"), QWebSocketServer::NonSecureMode) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QWebSocket::textMessageReceived, client, [this](const QString &text) {
                join = QJsonDocument::fromJson(text.toUtf8()).object();
                if (refuse) {
                    client->close(QWebSocketProtocol::CloseCode(1008), QStringLiteral("TOKEN_REJECTED"));
                } else {
                    client->sendTextMessage(QStringLiteral("{\"type\":\"joined\",\"participants\":[\"%1\"]}").arg(SPEAKER));
                }
            });
            QObject::connect(client, &QWebSocket::binaryMessageReceived, client,
                             [this](const QByteArray &bytes) { received.append(bytes); });
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    // Lays out a relayed frame: the byte 1, the speaker's 16 bytes, the sequence as two bytes with
    // the high one first, then the Opus packet. Sequence 4 goes out as 00 04, and the packet
    // starts at byte 19. Call it only once a client has connected, since it writes to `client`
    // directly.
    void frame(const QString &speaker, int sequence, const QByteArray &packet) {
        QByteArray bytes;
        bytes.append(char(1)).append(QByteArray::fromHex(speaker.toLatin1()));
        bytes.append(char(sequence >> 8)).append(char(sequence & 0xff)).append(packet);
        client->sendBinaryMessage(bytes);
    }

    QWebSocketServer server;
    QWebSocket *client = nullptr;
    QJsonObject join;
    QList<QByteArray> received;
    bool refuse = false;
};

// Stream handles count up from 0. `written` sums samples over the whole test, while `last_level`
// is the root mean square of the latest write alone, so it must be read before another frame is
// played.
struct CountingPlayback : VoicePlayback {
    int open_stream() override { return opened++; }
    void write(int, const float *samples, int count) override {
        written += count;
        double sum = 0;
        for (int i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
        last_level = std::sqrt(sum / count);
    }
    void close_stream(int) override { closed += 1; }
    int opened = 0;
    int closed = 0;
    qint64 written = 0;
    double last_level = 0;
};

// The connection goes to the origin given to set_relay_origin, not to this base URL, which is how
// these options reach the loopback relay.
RtcJoinOptions options() {
    RtcJoinOptions join;
    join.room_name = QStringLiteral("kovrat-room");
    join.client_base_url = QStringLiteral("wss://voice.example.org/rtc");
    join.participant_id = OWN;
    join.participant_token = QString(40, u't');
    return join;
}

TEST(RtcAudioTest, ARefusedTokenAndAMissingRelayFailTheJoin) {
    FakeRelay relay;
    relay.refuse = true;
    RtcAudio rtc;
    rtc.set_relay_origin(relay.origin());
    QSignalSpy joined(&rtc, &RtcAudio::join_completed);
    // The 7 is the caller's own number for this request; it must come back as the signal's third
    // argument.
    rtc.join_room(options(), 7);
    ASSERT_TRUE(joined.wait(5000));
    EXPECT_EQ(joined.at(0).at(1).toInt(), OnlineServicesBinding::INVALID_USER);
    EXPECT_EQ(joined.at(0).at(2).toLongLong(), 7);
    EXPECT_EQ(relay.join.value("token").toString(), QString(40, u't'));
    EXPECT_FALSE(rtc.in_room("kovrat-room"));

    // Nothing is expected to listen on port 1, so the connection itself fails. That has to be
    // reported differently from a relay that answers and refuses.
    RtcAudio nowhere;
    nowhere.set_relay_origin(QStringLiteral("http://127.0.0.1:1"));
    QSignalSpy failed(&nowhere, &RtcAudio::join_completed);
    nowhere.join_room(options(), 8);
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(1).toInt(), OnlineServicesBinding::NO_CONNECTION);
}

TEST(RtcAudioTest, FramesAreDecodedInOrderWithShortGapsConcealedAndRepeatsDropped) {
    FakeRelay relay;
    RtcAudio rtc;
    CountingPlayback playback;
    rtc.set_playback(&playback);
    rtc.set_relay_origin(relay.origin());
    QSignalSpy joined(&rtc, &RtcAudio::join_completed);
    QSignalSpy present(&rtc, &RtcAudio::participant_status_changed);
    rtc.join_room(options(), 1);
    ASSERT_TRUE(joined.wait(5000));
    ASSERT_EQ(joined.at(0).at(1).toInt(), OnlineServicesBinding::SUCCESS);
    // The joined message names SPEAKER as already present, and that one participant accounts for
    // the single playback stream opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rtc.participants("kovrat-room").contains(SPEAKER); }, 5000));
    EXPECT_EQ(playback.opened, 1);

    OpusVoiceEncoder encoder;
    ToneCapture tone(500.0, 0.5);
    QVector<float> samples;
    QObject::connect(&tone, &VoiceCapture::frame_captured, [&](const QVector<float> &s) { samples = s; });
    // The frame_captured handler fills `samples` during emit_frame, so the encode that follows
    // sees the new frame. One encoder makes all the packets, as a real speaker's stream would.
    auto packet = [&] {
        tone.emit_frame();
        return encoder.encode(samples.constData());
    };
    // 0, 1, then 4 (two lost: concealed), 4 again (a repeat), 3 (late), then an unknown speaker and a broken frame.
    relay.frame(SPEAKER, 0, packet());
    relay.frame(SPEAKER, 1, packet());
    relay.frame(SPEAKER, 4, packet());
    relay.frame(SPEAKER, 4, packet());
    relay.frame(SPEAKER, 3, packet());
    relay.frame(QString(32, u'9'), 5, packet());
    relay.client->sendBinaryMessage(QByteArray(3, char(1)));
    relay.frame(SPEAKER, 5, packet());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rtc.frames_received("kovrat-room", SPEAKER) == 4; }, 5000));
    // Had the repeat or the late frame been counted, the total would reach 4 before frame 5 was
    // handled. The pause lets the rest arrive, so the exact check below would then see more than
    // 4.
    QTest::qWait(50);
    EXPECT_EQ(rtc.frames_received("kovrat-room", SPEAKER), 4) << "0, 1, 4 and 5";
    // Played in order: 0, 1, two concealed for 2 and 3, then 4 and 5, which makes six. The late 3
    // adds nothing because its place was already filled.
    EXPECT_EQ(playback.written, 6 * VoiceFrame::SAMPLES) << "four frames and two concealed";
    EXPECT_GT(rtc.participant_level("kovrat-room", SPEAKER), 0.1) << "the tone, not silence";

    // Volumes scale what is played: receiving 25 and the participant at 50 play half the level.
    const double full = playback.last_level;
    rtc.update_receiving_volume("kovrat-room", 25.0, 2);
    // Sequence 6 follows 5 directly, so the last write is this decoded frame and not a concealed
    // one. The tolerance below allows for a lossy codec.
    relay.frame(SPEAKER, 6, packet());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rtc.frames_received("kovrat-room", SPEAKER) == 5; }, 5000));
    EXPECT_NEAR(playback.last_level, full / 2, 0.08);

    // Sending: nothing goes out until sending is on, then each captured frame does.
    ToneCapture mic(300.0, 0.5);
    // With the timer off, the two emit_frame calls are the only source of frames, so exactly two
    // may reach the relay.
    mic.timed = false;
    rtc.set_capture(&mic);
    rtc.update_sending("kovrat-room", true, 3);
    EXPECT_TRUE(mic.running());
    mic.emit_frame();
    mic.emit_frame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.received.size() == 2; }, 5000));
    // An outgoing frame has no speaker field: the sequence follows the leading 1 at once. Counting
    // starts at 0, so the second frame carries 00 01; the explicit length keeps the zero byte in
    // the expected value.
    EXPECT_EQ(relay.received[1].at(0), char(1));
    EXPECT_EQ(relay.received[1].mid(1, 2), QByteArray("\0\1", 2)) << "the second frame's sequence";
    rtc.update_sending("kovrat-room", false, 4);
    EXPECT_FALSE(mic.running());

    rtc.leave_room("kovrat-room");
    // Objects released with deleteLater are destroyed only when their posted event is handled, so
    // those events are delivered here before the closed stream is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(playback.closed, 1);
}

}  // namespace
}  // namespace kovrat
