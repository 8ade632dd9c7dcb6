/*
 * Drives the server's voice feature from both ends: players ask for grants over their game
 * sockets, then present the tokens on separate relay sockets and exchange binary voice frames. The
 * fixtures build on one another: VoiceFaceTest opens rooms and asks for grants, PartyVoiceTest
 * brings four players through the queue, PartyVoiceLobbyTest switches the voice mode and
 * VoiceResetTest counts revocations. A room test needs its steps in order, as a player must be in
 * the room before asking and must hold a token before joining the relay. The server runs inside
 * the test process, so tests also call its sweep and refresh directly instead of waiting for them.
 * Where silence is the expected result, a test waits a short fixed time and then counts what
 * arrived.
 */
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "protocol/dedicated_wire.h"
#include "server/faces/room_face.h"
#include "server/faces/socket_face.h"
#include "server/game_server.h"
#include "server/in_process_server_test.h"
#include "server/socket_players.h"
#include "server/voice/voice_face.h"
#include "server/voice/voice_grants.h"
#include "server/voice/voice_relay.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat::server {
namespace {

// Time is passed in as a number, so no clock is involved. A token issued at 1000 holds up to 1000
// + LIFETIME_MS - 1 and is refused at 1000 + LIFETIME_MS: the end of the lifetime is exclusive.
TEST(VoiceGrantsTest, TokensHoldOnlyForTheirActorChannelAndLifetime) {
    const VoiceGrants grants;
    ASSERT_TRUE(grants.ready());
    const QString actor(32, u'a'), other(32, u'b');
    const QString token = grants.issue(actor, QStringLiteral("kovrat-room1"), 1000);
    ASSERT_GE(token.size(), 16);
    EXPECT_TRUE(grants.check(token, actor, QStringLiteral("kovrat-room1"), 1000));
    EXPECT_TRUE(grants.check(token, actor, QStringLiteral("kovrat-room1"), 1000 + VoiceGrants::LIFETIME_MS - 1));
    struct Case {
        const char *what;
        QString token, actor, channel;
        qint64 now;
    };
    QString forged = token;
    // Swaps the last character but one for a different one, 'A' becoming 'B' and any other
    // becoming 'A', so the forged token keeps its length and is sure to differ. The size check
    // above keeps the index in range.
    forged[forged.size() - 2] = forged[forged.size() - 2] == u'A' ? u'B' : u'A';
    // The first four rows each change one input of the call accepted above, so a refusal points at
    // that input. The fifth comes from a second VoiceGrants given the same actor, channel and
    // time, which shows that a token is bound to the instance that issued it.
    const Case refused[] = {
        {"expired", token, actor, QStringLiteral("kovrat-room1"), 1000 + VoiceGrants::LIFETIME_MS},
        {"another actor", token, other, QStringLiteral("kovrat-room1"), 1000},
        {"another room", token, actor, QStringLiteral("kovrat-room2"), 1000},
        {"forged signature", forged, actor, QStringLiteral("kovrat-room1"), 1000},
        {"another server's secret", VoiceGrants().issue(actor, QStringLiteral("kovrat-room1"), 1000), actor,
         QStringLiteral("kovrat-room1"), 1000},
        {"not a token", QStringLiteral("abc"), actor, QStringLiteral("kovrat-room1"), 1000},
    };
    for (const Case &c : refused) EXPECT_FALSE(grants.check(c.token, c.actor, c.channel, c.now)) << c.what;
}

// A player's socket on the voice relay.
struct RelaySocket {
    QWebSocket socket;
    QList<QJsonObject> texts;
    QList<QByteArray> frames;
    bool closed = false;
    int close_code = 0;

    // The handlers are connected before the socket opens, so an early message or close is not
    // missed. They capture this, so the object has to stay where it was built. A failed connection
    // is recorded with EXPECT, and the constructor still returns.
    explicit RelaySocket(quint16 port) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString &text) {
            texts.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket,
                         [this](const QByteArray &bytes) { frames.append(bytes); });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] {
            closed = true;
            close_code = int(socket.closeCode());
        });
        // The spy exists before open() is called, because wait() sees only signals emitted after
        // the spy was attached.
        QSignalSpy opened(&socket, &QWebSocket::connected);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/voice").arg(port)));
        EXPECT_TRUE(opened.wait(5000));
    }
    void join(const QString &channel, const QString &actor, const QString &token) {
        const QJsonObject message{{"type", "join"}, {"channel", channel}, {"participant", actor}, {"token", token}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    // True only if the first text message is "joined" and the socket is still open. The wait also
    // ends on a close, so a refusal is reported at once rather than after the full five seconds,
    // and the last test then turns it into false. Silence for five seconds gives false as well.
    bool joined() {
        return QTest::qWaitFor([&] { return closed || (!texts.isEmpty() && texts.first().value("type") == "joined"); },
                               5000) &&
               !closed;
    }
    // Builds a frame as a speaker sends it: a byte of 1, the sequence in two bytes with the high
    // one first, then the packet. Sequence 10 gives 01 00 0A before the packet. The speaker is not
    // named here; the relay puts the actor in when it forwards the frame.
    void speak(quint16 sequence, const QByteArray &packet) {
        QByteArray frame;
        frame.append(char(1)).append(char(sequence >> 8)).append(char(sequence & 0xff)).append(packet);
        socket.sendBinaryMessage(frame);
    }
};

class VoiceFaceTest : public SocketPlayersTest {
protected:
    // Ana opens a public room and Bora joins it.
    QString open_room(Player &ana, Player &bora) {
        // The server picks the room's id, so it is read from the view Ana receives and then passed
        // to Bora's join. Bora's own view must name the same id, which shows that the join was
        // handled before the tests go on to ask for voice.
        ana.send({{"type", "create"}, {"options", QVariantMap{{"visibility", "public"}, {"player_name", "Ana"}}}});
        const QString room = ana.next("room").value("view").toMap().value("id").toString();
        bora.send({{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Bora"}, {"disk_skin", "nova"}});
        EXPECT_EQ(bora.next("room").value("view").toMap().value("id").toString(), room);
        return room;
    }

    QVariantMap ask(Player &player, const QString &room, qint64 request) {
        // Clearing first keeps an answer to an earlier request from being taken for this one, but
        // it also throws away every other message the player had. Read room views and resets
        // before calling this.
        player.received.clear();
        player.send({{"type", "voice"}, {"room", room}, {"request", request}});
        // Stays empty if no grant or error comes within five seconds. The result of the wait is
        // ignored because an empty map has neither answer type, so the callers' checks on its type
        // or token fail by themselves.
        QVariantMap answer;
        (void)QTest::qWaitFor(
            [&] {
                for (const QVariantMap &m : std::as_const(player.received)) {
                    const QString type = m.value("type").toString();
                    if (type == "voice_grant" || type == "voice_error") {
                        answer = m;
                        return true;
                    }
                }
                return false;
            },
            5000);
        return answer;
    }
};

TEST_F(VoiceFaceTest, MembersOfAVoiceRoomGetAGrantAndOthersAnError) {
    auto ana = connect("ana.pem");
    EXPECT_EQ(welcome.value("voice_available"), QVariant(true));
    EXPECT_EQ(welcome.value("voice_mode"), QVariant("direct"));
    auto bora = connect("bora.pem");
    auto cem = connect("cem.pem");
    const QString room = open_room(*ana, *bora);

    // The request number is an arbitrary 7 so that its return in the grant shows it was copied
    // from the question and not counted by the server.
    const QVariantMap grant = ask(*ana, room, 7);
    ASSERT_EQ(grant.value("type").toString(), "voice_grant");
    EXPECT_EQ(grant.value("room").toString(), room);
    EXPECT_EQ(grant.value("request").toLongLong(), 7);
    EXPECT_EQ(grant.value("actor").toString(), ana->actor);
    EXPECT_EQ(grant.value("channel").toString(), VoiceFace::channel_of(room));
    // The token is checked with the grants object of the running server, since another VoiceGrants
    // would refuse it. Real time is used here because the server issued it by its clock.
    EXPECT_TRUE(server.voice_face().grants().check(grant.value("token").toString(), ana->actor,
                                                   VoiceFace::channel_of(room), QDateTime::currentMSecsSinceEpoch()));

    // A player outside the room gets no grant for it.
    const QVariantMap refused = ask(*cem, room, 1);
    EXPECT_EQ(refused.value("type").toString(), "voice_error");
    // The request number comes back on an error too, so a client can tell which question was
    // refused.
    EXPECT_EQ(refused.value("request").toLongLong(), 1);
}

TEST_F(VoiceFaceTest, RelayRefusesTokensOfAnotherRoomActorOrTime) {
    auto ana = connect("ana.pem");
    auto bora = connect("bora.pem");
    auto cem = connect("cem.pem");
    auto dora = connect("dora.pem");
    const QString room = open_room(*ana, *bora);
    const QString other_room = open_room(*cem, *dora);
    // Both tokens are drawn before the clock is moved below, so they are still current when the
    // relay sees them, and only the mismatch with the claimed channel or actor can get them
    // refused.
    const QString ana_token = ask(*ana, room, 1).value("token").toString();
    const QString cem_token = ask(*cem, other_room, 1).value("token").toString();
    ASSERT_FALSE(ana_token.isEmpty());
    ASSERT_FALSE(cem_token.isEmpty());
    // Sets the clock that stamps new grants back by one lifetime and a millisecond, so Bora's next
    // token has already run out when she receives it. The expired case depends on the relay
    // judging tokens by a clock that this does not move.
    server.voice_face().wall_clock = [] { return QDateTime::currentMSecsSinceEpoch() - VoiceGrants::LIFETIME_MS - 1; };
    const QString stale = ask(*bora, room, 2).value("token").toString();
    ASSERT_FALSE(stale.isEmpty());

    struct Case {
        const char *what;
        QString channel, actor, token;
    };
    // Each row claims an actor and a channel next to a real token. Cem's token is offered for
    // Ana's room, Ana's for Cem's room and by Bora, and Bora's own token is right in everything
    // but its time.
    const Case cases[] = {
        {"a grant for another room", VoiceFace::channel_of(room), cem->actor, cem_token},
        {"another room's channel with this room's grant", VoiceFace::channel_of(other_room), ana->actor, ana_token},
        {"someone else's grant", VoiceFace::channel_of(room), bora->actor, ana_token},
        {"an expired grant", VoiceFace::channel_of(room), bora->actor, stale},
    };
    for (const Case &c : cases) {
        // A refusal closes the socket, so each case needs a new one.
        RelaySocket relay(server.port());
        relay.join(c.channel, c.actor, c.token);
        EXPECT_FALSE(relay.joined()) << c.what;
        EXPECT_EQ(relay.close_code, VoiceRelay::CLOSE_POLICY) << c.what;
    }
    // Ana's token was refused twice above under wrong claims. Its acceptance here shows that those
    // refusals came from the claims, and that failed attempts do not use a token up.
    RelaySocket good(server.port());
    good.join(VoiceFace::channel_of(room), ana->actor, ana_token);
    EXPECT_TRUE(good.joined());
}

TEST_F(VoiceFaceTest, RelayForwardsToTheOthersExceptThoseWhoBlockTheSpeaker) {
    auto ana = connect("ana.pem");
    auto bora = connect("bora.pem");
    auto cem = connect("cem.pem");
    const QString room = open_room(*ana, *bora);
    cem->send({{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Cem"}, {"disk_skin", "nova"}});
    ASSERT_EQ(cem->next("room").value("view").toMap().value("id").toString(), room);
    // Cem blocks Ana.
    cem->send({{"type", "social_block"}, {"target", ana->actor}, {"name", "Cem"}});
    // The "social" answer shows that the server has handled the block, so it is in place before
    // any relay socket joins.
    ASSERT_FALSE(cem->next("social").isEmpty());

    const QString channel = VoiceFace::channel_of(room);
    RelaySocket ana_relay(server.port()), bora_relay(server.port()), cem_relay(server.port());
    // The joins are awaited one by one so that the order is fixed. Cem comes third and his
    // "joined" message lists two participants, while Ana, who came first, gets her own "joined"
    // and then two announcements, three texts in all.
    ana_relay.join(channel, ana->actor, ask(*ana, room, 1).value("token").toString());
    ASSERT_TRUE(ana_relay.joined());
    bora_relay.join(channel, bora->actor, ask(*bora, room, 1).value("token").toString());
    ASSERT_TRUE(bora_relay.joined());
    cem_relay.join(channel, cem->actor, ask(*cem, room, 1).value("token").toString());
    ASSERT_TRUE(cem_relay.joined());
    EXPECT_EQ(cem_relay.texts.first().value("participants").toArray().size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ana_relay.texts.size() >= 3; }, 5000)) << "Bora and Cem announced";

    // Each packet is filled with its own sequence number, so a frame's sequence and content can be
    // checked against each other. Bora should receive ten frames and Cem only Bora's one.
    for (quint16 seq = 0; seq < 10; ++seq) ana_relay.speak(seq, QByteArray(40, char(seq)));
    bora_relay.speak(0, QByteArray(40, 'b'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bora_relay.frames.size() == 10 && cem_relay.frames.size() == 1; }, 5000));
    // A forwarded frame has the speaker's 16 bytes between the leading 1 and the sequence: byte 0
    // is 1, bytes 1 to 16 are the actor, 17 and 18 the sequence, and the packet starts at 19. The
    // 32 hex digits of an actor id are those 16 bytes written out.
    const QByteArray first = bora_relay.frames.first();
    EXPECT_EQ(first.at(0), char(1));
    EXPECT_EQ(first.mid(1, 16).toHex(), ana->actor.toLatin1());
    // The length is given because a plain literal would end at its first zero byte and compare as
    // empty.
    EXPECT_EQ(first.mid(17, 2), QByteArray("\0\0", 2));
    EXPECT_EQ(first.mid(19), QByteArray(40, char(0)));
    EXPECT_EQ(cem_relay.frames.first().mid(1, 16).toHex(), bora->actor.toLatin1()) << "Cem hears Bora only";
    // The wait above ends as soon as the expected frames are in. The extra time lets a wrongly
    // forwarded frame arrive before the counts are read again.
    QTest::qWait(100);
    EXPECT_EQ(cem_relay.frames.size(), 1) << "Ana's frames never reach Cem, who blocks her";
    EXPECT_EQ(ana_relay.frames.size(), 1) << "Ana hears Bora, and not herself";
    // The ten are Ana's frames that were kept from Cem, one for each frame and blocked listener.
    // Bora's frame went to both of the others and adds nothing.
    EXPECT_EQ(server.voice_face().relay().dropped_frames(), 10);

    // A block made while both are in the channel holds from the relay's next check on.
    bora->send({{"type", "social_block"}, {"target", ana->actor}, {"name", "Bora"}});
    ASSERT_FALSE(bora->next("social").isEmpty());
    // Makes the relay look at the blocks now instead of at its own next check, so the frames sent
    // below already meet the new block.
    server.voice_face().relay().refresh();
    const qsizetype bora_had = bora_relay.frames.size();
    // Ana speaks first and Cem after her, so the arrival of Cem's frame is a sign that Ana's has
    // probably been handled. They use different sockets, which have no common order, so the extra
    // wait below is still needed. Bora goes from 10 frames to 11.
    ana_relay.speak(10, QByteArray(40, 'x'));
    cem_relay.speak(1, QByteArray(40, 'c'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bora_relay.frames.size() == bora_had + 1; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(bora_relay.frames.last().mid(1, 16).toHex(), cem->actor.toLatin1()) << "Bora hears Cem, not Ana";
    EXPECT_EQ(bora_relay.frames.size(), bora_had + 1);
}

// The relay reads whom a newcomer blocks on the database worker: while another connection holds the database,
// the newcomer is still admitted and the others still hear each other, and the frames meant for the newcomer wait,
// even when the read gives up. Once the database is free they arrive, but never those of the speaker it blocks.
TEST_F(VoiceFaceTest, BlockReadsWaitOnTheDatabaseAndABlockedSpeakerStaysUnheard) {
    auto ana = connect("ana.pem");
    auto bora = connect("bora.pem");
    auto cem = connect("cem.pem");
    const QString room = open_room(*ana, *bora);
    cem->send({{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Cem"}, {"disk_skin", "nova"}});
    ASSERT_EQ(cem->next("room").value("view").toMap().value("id").toString(), room);
    cem->send({{"type", "social_block"}, {"target", ana->actor}, {"name", "Cem"}});
    ASSERT_FALSE(cem->next("social").isEmpty());
    const QString channel = VoiceFace::channel_of(room);
    // The token is fetched while the database is still free, so the join made under the lock
    // depends on the relay alone.
    const QString cem_token = ask(*cem, room, 1).value("token").toString();
    RelaySocket ana_relay(server.port()), bora_relay(server.port());
    ana_relay.join(channel, ana->actor, ask(*ana, room, 1).value("token").toString());
    ASSERT_TRUE(ana_relay.joined());
    bora_relay.join(channel, bora->actor, ask(*bora, room, 1).value("token").toString());
    ASSERT_TRUE(bora_relay.joined());
    // Ana's and Bora's blocks are known before the database is taken.
    bora_relay.speak(0, QByteArray(40, 'b'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ana_relay.frames.size() == 1; }, 5000));

    // A connection of its own name, separate from the server's, because a transaction on the
    // server's own connection would not hold that connection up.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("voice-holder"));
    holder.setDatabaseName(folder.filePath(QString::fromLatin1(ServerDatabase::FILE_NAME)));
    ASSERT_TRUE(holder.open());
    {
        // The query lives in an inner block so that it is gone before removeDatabase() runs; Qt
        // warns when a connection is removed while queries still use it. Cem's relay socket ends
        // with the same block.
        QSqlQuery lock(holder);
        // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
        // that needs it. Nothing is written; the open transaction itself is what holds up the
        // server's read.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        RelaySocket cem_relay(server.port());
        cem_relay.join(channel, cem->actor, cem_token);
        ASSERT_TRUE(cem_relay.joined()) << "the join does not wait on the disk";
        // Ana sends five frames and Bora three, numbered 1 to 3 because Bora's 0 went out before
        // Cem joined. Bora must hear all five at once, and Cem may in the end hear only the three.
        for (quint16 seq = 0; seq < 5; ++seq) ana_relay.speak(seq, QByteArray(40, 'a'));
        for (quint16 seq = 1; seq < 4; ++seq) bora_relay.speak(seq, QByteArray(40, 'b'));
        EXPECT_TRUE(QTest::qWaitFor([&] { return bora_relay.frames.size() == 5; }, 5000)) << "Bora hears Ana meanwhile";
        QTest::qWait(300);
        EXPECT_TRUE(cem_relay.frames.isEmpty()) << "Cem's frames wait for his blocks";
        // Held past SQLite's busy wait (5 s) the read fails: that is no answer, and the frames go on waiting.
        QTest::qWait(5800);
        EXPECT_TRUE(cem_relay.frames.isEmpty()) << "a failed read lets nothing through";

        // Ends the transaction and frees the database without having changed it. The frames must
        // then arrive without a new join, so the relay has to try its read again by itself.
        lock.exec(QStringLiteral("ROLLBACK"));
        // Three is the number of frames Bora sent while Cem was waiting. Ana's five were held in
        // the same time and must be discarded once Cem's blocks are known.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cem_relay.frames.size() == 3; }, 5000)) << cem_relay.frames.size();
        QTest::qWait(200);
        EXPECT_EQ(cem_relay.frames.size(), 3);
        for (const QByteArray &frame : std::as_const(cem_relay.frames)) {
            EXPECT_EQ(frame.mid(1, 16).toHex(), bora->actor.toLatin1()) << "only Bora, never Ana whom Cem blocks";
        }
    }
    holder.close();
    // Drops the last handle to the connection. removeDatabase() expects that no QSqlDatabase
    // object refers to the name any more.
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("voice-holder"));
}

TEST_F(VoiceFaceTest, LeavingTheRoomEndsTheRelaySocket) {
    auto ana = connect("ana.pem");
    auto bora = connect("bora.pem");
    const QString room = open_room(*ana, *bora);
    RelaySocket bora_relay(server.port());
    bora_relay.join(VoiceFace::channel_of(room), bora->actor, ask(*bora, room, 1).value("token").toString());
    ASSERT_TRUE(bora_relay.joined());
    bora->send({{"type", "leave"}});
    // Nothing here calls refresh() or sweep(), so the server has to notice by itself, within five
    // seconds, that Bora is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bora_relay.closed; }, 5000));
    EXPECT_EQ(bora_relay.close_code, VoiceRelay::CLOSE_POLICY);
}

}  // namespace
}  // namespace kovrat::server

namespace kovrat::server {
namespace {

// A party that queued together has a voice channel of its own in its queue's room: its players see it in their
// own views and are granted it, the players who came alone are refused, and the party hears itself.
class PartyVoiceTest : public VoiceFaceTest {
protected:
    // Ana and Bora queue as a party for 2v2, Can and Dem alone; all accept. The room's id.
    QString queue_room(Player &ana, Player &bora, Player &can, Player &dem) {
        // The party is formed first: the two become friends, Ana creates it and invites Bora, and
        // Bora accepts. Each step waits for its answer before the next one that depends on it is
        // sent.
        befriend(ana, bora);
        ana.send({{"type", "party_create"}, {"skin", "plain"}});
        EXPECT_FALSE(ana.next("party").isEmpty());
        ana.send({{"type", "party_invite"}, {"target", bora.actor}});
        const QString token = bora.next("party_invite").value("token").toString();
        bora.send({{"type", "social_get"}, {"target", ""}, {"name", "Bora"}});
        // The invitation is accepted with the token listed in Bora's social view, which must hold
        // exactly one.
        const QVariantList invites = bora.next("social").value("view").toMap().value("party_invites").toList();
        EXPECT_EQ(invites.size(), 1);
        // ASSERT cannot be used in a function that returns a value. The empty id is returned
        // instead, and the callers stop on it with their own ASSERT_FALSE.
        if (invites.isEmpty()) return {};
        bora.send({{"type", "party_accept"}, {"token", invites.first().toMap().value("token")}, {"skin", "nova"}});
        EXPECT_FALSE(bora.next("party").isEmpty());
        // Both members report ready before Ana starts the search for the party.
        for (Player *member : {&ana, &bora}) member->send({{"type", "party_ready"}, {"ready", true}, {"skin", "plain"}});
        // Size 2 means two players a side, so the party of two needs both lone players. Can is
        // seen searching before the party enters the queue, and Dem comes last to complete the
        // four.
        can.send({{"type", "queue_join"}, {"size", 2}, {"name", "Can"}, {"disk_skin", "plain"}});
        EXPECT_EQ(can.next("queue").value("phase").toString(), QStringLiteral("searching"));
        ana.send({{"type", "party_search"}});
        dem.send({{"type", "queue_join"}, {"size", 2}, {"name", "Dem"}, {"disk_skin", "plain"}});
        // Each player's messages are scanned for an offer, and if there are several the latest is
        // kept. The reply has to carry the id from the offer, and all four accept because the
        // match needs every one of them.
        for (Player *player : {&ana, &bora, &can, &dem}) {
            QVariantMap offer;
            EXPECT_TRUE(QTest::qWaitFor([&] {
                for (const QVariantMap &m : std::as_const(player->received)) {
                    if (m.value("type") == QVariant("queue") && m.value("phase") == QVariant("offer")) offer = m;
                }
                return !offer.isEmpty();
            }, 5000));
            player->send({{"type", "queue_reply"}, {"offer", offer.value("offer")}, {"accept", true}});
        }
        // The room appears only some time after the last acceptance, so the hub is polled until it
        // names one for Ana.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !server.room_face().hub().room_of(ana.actor).isEmpty(); }, 5000));
        return server.room_face().hub().room_of(ana.actor);
    }
    // The player's latest view of `room`.
    QVariantMap view_in(Player &player, const QString &room) {
        // Later matches overwrite earlier ones, but the wait ends as soon as one view is there, so
        // this is the latest view received so far. The messages are left in place, which lets it
        // find views that came while the room was being made.
        QVariantMap view;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (const QVariantMap &m : std::as_const(player.received)) {
                const QVariantMap v = m.value("view").toMap();
                if (m.value("type") == QVariant("room") && v.value("id") == QVariant(room)) view = v;
            }
            return !view.isEmpty();
        }, 5000));
        return view;
    }
};

TEST_F(PartyVoiceTest, APartyInAQueueRoomTalksOnItsOwnChannelAndTheOthersHaveNoVoice) {
    auto ana = connect("ana.pem");
    auto bora = connect("bora.pem");
    auto can = connect("can.pem");
    auto dem = connect("dem.pem");
    const QString room = queue_room(*ana, *bora, *can, *dem);
    ASSERT_FALSE(room.isEmpty());
    const QVariantMap ana_view = view_in(*ana, room);
    ASSERT_TRUE(ana_view.value("matchmaking").toBool());
    const QString party = ana_view.value("party_voice").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(party).hasMatch()) << party.toStdString();
    EXPECT_EQ(view_in(*bora, room).value("party_voice").toString(), party) << "one channel for the party";
    for (Player *alone : {can.get(), dem.get()}) {
        // The view has to be read before ask() is called, because ask() clears the messages the
        // view is found in. Ana's and Bora's views are read before their own requests for the same
        // reason.
        const QVariantMap view = view_in(*alone, room);
        EXPECT_EQ(view.value("party_voice"), QVariant(QString())) << "a lone player's view names no channel";
        EXPECT_EQ(ask(*alone, room, 3).value("type").toString(), "voice_error");
    }

    const QVariantMap ana_grant = ask(*ana, room, 1);
    const QVariantMap bora_grant = ask(*bora, room, 1);
    ASSERT_EQ(ana_grant.value("type").toString(), "voice_grant");
    ASSERT_EQ(bora_grant.value("type").toString(), "voice_grant");
    const QString channel = VoiceFace::party_channel_of(party);
    EXPECT_EQ(ana_grant.value("channel").toString(), channel);
    EXPECT_EQ(bora_grant.value("channel").toString(), channel);

    // The third socket belongs to Ana too: she presents her valid party token, but for the channel
    // of the whole room. Only the channel is wrong, so the refusal shows what the token is bound
    // to.
    RelaySocket ana_relay(server.port()), bora_relay(server.port()), stray(server.port());
    ana_relay.join(channel, ana->actor, ana_grant.value("token").toString());
    ASSERT_TRUE(ana_relay.joined());
    bora_relay.join(channel, bora->actor, bora_grant.value("token").toString());
    ASSERT_TRUE(bora_relay.joined());
    // The party's token holds for its own channel only, never for the whole room's.
    stray.join(VoiceFace::channel_of(room), ana->actor, ana_grant.value("token").toString());
    EXPECT_FALSE(stray.joined());
    for (quint16 seq = 0; seq < 5; ++seq) ana_relay.speak(seq, QByteArray(40, 'a'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bora_relay.frames.size() == 5; }, 5000));
    EXPECT_EQ(bora_relay.frames.first().mid(1, 16).toHex(), ana->actor.toLatin1());

    // A player who leaves the room loses the party's voice.
    bora->received.clear();
    bora->send({{"type", "leave"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return bora_relay.closed; }, 5000)) << "the relay ends the leaver's socket";
    // Called after the relay socket has closed, which shows that the server has already handled
    // the leave; the sweep then finds Bora holding a grant for a room she is no longer in.
    server.voice_face().sweep();
    bool reset = false;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const QVariantMap &m : std::as_const(bora->received)) reset = reset || m.value("type") == QVariant("voice_reset");
        return reset;
    }, 5000));
}

// In lobby mode a party's voice lobby holds the party's players only.
class PartyVoiceLobbyTest : public PartyVoiceTest {
protected:
    // Replaces the mode that the fixtures above run with, in which the welcome message announces
    // "direct". In this mode a voice request is answered with "voice_lobby" instead of a grant.
    void configure(GameServer::Settings &settings) override { settings.voice.mode = QStringLiteral("lobby"); }
    QVariantMap assignment(Player &player, const QString &room) {
        // Every call sends the same request number, so clearing the old messages is what ties the
        // answer to this question. An error also ends the wait, so a refused player does not cost
        // the full five seconds.
        player.received.clear();
        player.send({{"type", "voice"}, {"room", room}, {"request", 1}});
        QVariantMap answer;
        (void)QTest::qWaitFor([&] {
            for (const QVariantMap &m : std::as_const(player.received)) {
                if (m.value("type") == QVariant("voice_lobby") || m.value("type") == QVariant("voice_error")) answer = m;
            }
            return !answer.isEmpty();
        }, 5000);
        return answer;
    }
};

TEST_F(PartyVoiceLobbyTest, APartysVoiceLobbyHoldsItsOwnPlayersOnly) {
    auto ana = connect("ana.pem");
    auto bora = connect("bora.pem");
    auto can = connect("can.pem");
    auto dem = connect("dem.pem");
    const QString room = queue_room(*ana, *bora, *can, *dem);
    ASSERT_FALSE(room.isEmpty());
    const QVariantMap lobby = assignment(*bora, room);
    ASSERT_EQ(lobby.value("type").toString(), "voice_lobby");
    // Both lists are sorted because only who is in the lobby matters, not the order the server
    // names them in.
    QStringList actors = lobby.value("actors").toStringList();
    actors.sort();
    QStringList party{ana->actor, bora->actor};
    party.sort();
    EXPECT_EQ(actors, party);
    EXPECT_TRUE(party.contains(lobby.value("owner").toString()));
    EXPECT_EQ(assignment(*ana, room).value("channel"), lobby.value("channel")) << "one lobby for the party";
    EXPECT_EQ(assignment(*can, room).value("type").toString(), "voice_error") << "Can came alone";
}

class VoiceResetTest : public VoiceFaceTest {
protected:
    // The "voice_reset" messages the player got since the last look, by room.
    QStringList resets(Player &player) {
        QStringList rooms;
        // The index moves on only when nothing was taken, since takeAt() shifts the next message
        // into the same place. With room, voice_reset, queue, the reset is taken at index 1 and
        // the queue message is then read at index 1. Taken resets are gone, so a second call
        // reports only new ones.
        for (qsizetype i = 0; i < player.received.size();) {
            if (player.received.at(i).value("type") == QVariant("voice_reset")) {
                EXPECT_EQ(player.received.at(i).size(), 2) << "type and room only";
                rooms.append(player.received.takeAt(i).value("room").toString());
            } else {
                ++i;
            }
        }
        return rooms;
    }
    // Lets the server read what the players sent, then sweeps.
    void sweep_after(Player &moved, const QString &type) {
        // The awaited message shows that the server has handled the change, so the sweep sees the
        // new state. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_FALSE(moved.next(type).isEmpty());
        server.voice_face().sweep();
        QTest::qWait(100);
    }
};

TEST_F(VoiceResetTest, AGrantIsRevokedWhenItsHolderLeavesOrTheRoomStopsAllowingVoice) {
    auto ana = connect("ana.pem");
    auto bora = connect("bora.pem");
    auto cem = connect("cem.pem");
    const QString room = open_room(*ana, *bora);
    cem->send({{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Cem"}, {"disk_skin", "nova"}});
    ASSERT_EQ(cem->next("room").value("view").toMap().value("id").toString(), room);
    // Ana and Bora each draw a grant and Cem does not, though he is in the same room. That sets up
    // the three cases below: a holder who leaves, one who stays, and a member who must hear
    // nothing.
    const QString ana_token = ask(*ana, room, 1).value("token").toString();
    ASSERT_EQ(ask(*bora, room, 1).value("type").toString(), "voice_grant");
    ASSERT_FALSE(ana_token.isEmpty());
    RelaySocket ana_relay(server.port());
    ana_relay.join(VoiceFace::channel_of(room), ana->actor, ana_token);
    ASSERT_TRUE(ana_relay.joined());

    // Nothing changed: nobody is reset, and Cem, who never asked, is never told anything.
    server.voice_face().sweep();
    QTest::qWait(100);
    EXPECT_TRUE(resets(*ana).isEmpty());
    EXPECT_TRUE(resets(*bora).isEmpty());

    bora->send({{"type", "leave"}});
    // The room update that reaches Ana is the sign that Bora's leave has been handled.
    sweep_after(*ana, "room");
    EXPECT_EQ(resets(*bora), QStringList{room}) << "the leaver's grant is revoked";
    EXPECT_TRUE(resets(*ana).isEmpty()) << "the others keep their voice room";

    // The room's rules stop allowing voice (a matchmaking room without a party channel).
    server.room_face().hub().room(room)->matchmaking = true;
    server.voice_face().sweep();
    // The polling call consumes the resets it finds, so Ana has none left when the later sweep is
    // checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !resets(*ana).isEmpty(); }, 5000));
    EXPECT_TRUE(resets(*cem).isEmpty());
    server.voice_face().relay().refresh();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ana_relay.closed; }, 5000)) << "and its relay socket ends";
    // Revoked once: a later sweep says nothing more.
    server.voice_face().sweep();
    QTest::qWait(100);
    EXPECT_TRUE(resets(*ana).isEmpty());
    // The reset takes back more than the old token: Ana is still in the room, yet a new request is
    // refused as well.
    EXPECT_EQ(ask(*ana, room, 2).value("type").toString(), "voice_error");
}

}  // namespace
}  // namespace kovrat::server
