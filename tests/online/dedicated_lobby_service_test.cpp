/*
 * Feeds server messages to a DedicatedLobbyService and checks what it emits and what it sends
 * back. The messages enter as packet_received from an already welcomed transport, and slots turn
 * the lobby's signals into strings in signals_seen, whose order counts. Requests leave through a
 * fake socket, and sent() decodes and drains them. A room view that includes the own actor admits
 * the player; chat, management messages and leaving build on that state. The last test checks the
 * validation of social views without a transport.
 */
#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "core/sim/vec2.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "protocol/room_member.h"

#include "fake_server_socket.h"
#include "welcomed_transport.h"

#include <gtest/gtest.h>

#include <functional>

namespace kovrat {
namespace {

using kovrat::testing::FakeServerSocket;

const QString OWN = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString OTHER = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString ROOM = QStringLiteral("0123456789abcdef01234567");

// A view that passes validation, with OWN as both member and admin, so that a case has to state
// just the key it breaks. `changes` replaces whole values: a new "members" map is not merged with
// these two.
QVariantMap room_view(const QVariantMap &changes = {}) {
    QVariantMap view{{"id", ROOM}, {"name", "Oda"}, {"visibility", "public"}, {"size", 1},
                     {"members", QVariantMap{{OWN, RoomMember::make("Ben", 0, false, "plain")},
                                             {OTHER, RoomMember::make("O", 1, false, "plain")}}},
                     {"admin", OWN}, {"host", "@server"}, {"epoch", 1}, {"started", false}, {"paused", false},
                     {"seconds", 180}, {"gameplay", "classic"}, {"goals", 5}, {"field", Vec2{32.0f, 20.0f}.to_variant()},
                     {"goal_width", 7.0}, {"arena_theme", "classic"}, {"ball_skin", "classic"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) view.insert(it.key(), it.value());
    return view;
}
QVariantMap room_message(const QVariantMap &changes = {}) { return {{"type", "room"}, {"view", room_view(changes)}}; }

// An open vote with the nine keys the lobby accepts; a tenth gets it refused. The numbers sit at
// or inside the limits: 8000 ms passes and 8001 does not, and with a total of 2, yes 2 plus no 1
// makes 3 and is dropped.
QVariantMap vote(const QVariantMap &changes = {}) {
    QVariantMap m{{"type", "replacement_vote"}, {"id", QString(32, QLatin1Char('a'))}, {"remaining_ms", 8000},
                  {"yes", 1}, {"no", 0}, {"total", 2}, {"answered", false}, {"closed", false}, {"added", false}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) m.insert(it.key(), it.value());
    return m;
}

// Members are public because the lambdas of the case table reach them through a reference to this
// class; protected access from the class that TEST_F derives would not allow that.
class DedicatedLobbyServiceTest : public ::testing::Test {
public:
    void SetUp() override {
        // A fatal assertion in the helper returns just from the helper, so this wrapper is what
        // ends SetUp too.
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, OWN));
        ASSERT_TRUE(transport.is_authenticated);
        lobby.setup(&transport);
        auto record = [this](const QString &name) { return [this, name] { signals_seen.append(name); }; };
        QObject::connect(&lobby, &ILobbyService::rooms_changed, [this](const QVariantList &rows) {
            // The row count shows how many rows survived: of the three in the "rooms with one bad
            // row" case, size 9 and id "x" are dropped, which leaves rooms_changed:1.
            signals_seen.append(QStringLiteral("rooms_changed:%1").arg(rows.size()));
        });
        QObject::connect(&lobby, &ILobbyService::room_changed, [this](const QVariantMap &room) {
            signals_seen.append(room.isEmpty() ? "room_changed:{}" : "room_changed");
        });
        QObject::connect(&lobby, &ILobbyService::failed, [this](const QString &r) { signals_seen.append("failed:" + r); });
        QObject::connect(&lobby, &ILobbyService::admitted, record("admitted"));
        QObject::connect(&lobby, &ILobbyService::departed, record("departed"));
        QObject::connect(&lobby, &ILobbyService::match_started, record("match_started"));
        QObject::connect(&lobby, &ILobbyService::management_changed, record("management_changed"));
        QObject::connect(&lobby, &ILobbyService::chat_received, [this](const QString &t) {
            // The length is logged in place of the text, so that the cut is visible: 300
            // characters come out as chat:220.
            signals_seen.append(QStringLiteral("chat:%1").arg(t.size()));
        });
        QObject::connect(&lobby, &ILobbyService::resumed, record("resumed"));
        QObject::connect(&lobby, &DedicatedLobbyService::abandoned, record("abandoned"));
        QObject::connect(&lobby, &DedicatedLobbyService::resume_rejected, [this](const QString &c) {
            signals_seen.append("resume_rejected:" + c);
        });
        QObject::connect(&lobby, &DedicatedLobbyService::replacement_vote_changed, record("vote_changed"));
        QObject::connect(&lobby, &DedicatedLobbyService::share_ready, record("share_ready"));
        QObject::connect(&lobby, &DedicatedLobbyService::social_changed, record("social_changed"));
        QObject::connect(&lobby, &DedicatedLobbyService::invite_received, record("invite_received"));
        script->take_sent();
    }

    // Enters above the socket: the message is not encoded or decoded on the way, and a case can
    // name a sender other than the server.
    void server(const QVariantMap &message, const QString &sender = QStringLiteral("@server")) {
        emit transport.packet_received(sender, message);
    }
    // take_sent() empties the script's list, so a second call returns just what was sent since the
    // first. Tests rely on this to count requests step by step.
    QList<QVariantMap> sent() {
        QList<QVariantMap> messages;
        for (const QByteArray &bytes : script->take_sent()) messages.append(DedicatedWire::decode(bytes));
        return messages;
    }

    // Order matters: the clock exists before whatever may read it, and the transport and market
    // outlive the lobby, which is built and set up with them.
    ManualClock clock{1000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    RemoteMarket market;
    DedicatedLobbyService lobby{market};
    QStringList signals_seen;
};

TEST_F(DedicatedLobbyServiceTest, ScriptedServerMessagesGiveTheseSignals) {
    struct Case {
        const char *label;
        std::function<void(DedicatedLobbyServiceTest &)> before;
        QList<QVariantMap> messages;
        // The complete log in order; an empty list means the message was dropped with no signal.
        QStringList expected;
    };
    auto in_room = [](DedicatedLobbyServiceTest &t) { t.server(room_message()); t.signals_seen.clear(); };
    // The loss in a started match makes the next view a rejoin: it gives "admitted" and "resumed"
    // where a first started view gives "match_started", and a BANNED error becomes resume_rejected
    // instead of failed.
    auto lost_in_started_room = [](DedicatedLobbyServiceTest &t) {
        t.server(room_message({{"started", true}}));
        emit t.transport.connection_lost("SERVER_TIMEOUT");
        t.signals_seen.clear();
    };
    QVariantMap no_own = room_view();
    no_own.insert("members", QVariantMap{{OTHER, RoomMember::make("O", 1, false, "plain")}});
    QVariantMap bad_member = room_view();
    bad_member.insert("members", QVariantMap{{OWN, QVariantMap{{"name", QString(25, QLatin1Char('x'))}, {"team", 0},
                                                               {"ready", false}, {"disk_skin", "plain"}}}});
    const QList<Case> cases{
        {"first view", nullptr, {room_message()}, {"management_changed", "room_changed", "admitted"}},
        {"first view already started", nullptr, {room_message({{"started", true}})},
         {"management_changed", "room_changed", "admitted", "match_started"}},
        {"view turns started", in_room, {room_message({{"started", true}})},
         {"management_changed", "room_changed", "match_started"}},
        {"rejoin after loss", lost_in_started_room, {room_message({{"started", true}})},
         {"management_changed", "room_changed", "admitted", "resumed"}},
        {"view without own actor", nullptr, {{{"type", "room"}, {"view", no_own}}}, {}},
        {"view from another host", nullptr, {room_message({{"host", OTHER}})}, {}},
        {"view with a bad room id", nullptr, {room_message({{"id", "abc"}})}, {}},
        {"view with a long member name", nullptr, {{{"type", "room"}, {"view", bad_member}}}, {}},
        {"view with epoch as text", nullptr, {room_message({{"epoch", "2"}})}, {}},
        {"view with bad gameplay", nullptr, {room_message({{"gameplay", "rugby"}})}, {}},
        {"from another sender", nullptr, {}, {}},
        {"left", in_room, {{{"type", "left"}}}, {"vote_changed", "room_changed:{}", "departed"}},
        {"removed", in_room, {{{"type", "removed"}}}, {"vote_changed", "room_changed:{}", "departed"}},
        {"chat before admission", nullptr, {{{"type", "chat"}, {"text", "x"}}}, {}},
        {"long chat", in_room, {{{"type", "chat"}, {"text", QString(300, QLatin1Char('c'))}}}, {"chat:220"}},
        {"management for admin", in_room, {{{"type", "management"}, {"room", ROOM}, {"bans", QVariantList{}}}},
         {"management_changed"}},
        {"management for another room", in_room,
         {{{"type", "management"}, {"room", QString(24, QLatin1Char('f'))}, {"bans", QVariantList{}}}}, {}},
        {"management to a non-admin", [](DedicatedLobbyServiceTest &t) {
             // With OTHER as admin, a management message that is accepted in the admin case must
             // be ignored.
             t.server(room_message({{"admin", OTHER}})); t.signals_seen.clear(); },
         {{{"type", "management"}, {"room", ROOM}, {"bans", QVariantList{}}}}, {}},
        {"invite link", in_room, {{{"type", "invite_link"}, {"room", ROOM}, {"token", QString(48, QLatin1Char('a'))}}},
         {"share_ready"}},
        {"invite link other room", in_room,
         {{{"type", "invite_link"}, {"room", QString(24, QLatin1Char('f'))}, {"token", QString(48, QLatin1Char('a'))}}}, {}},
        {"invite link outside a room", nullptr,
         {{{"type", "invite_link"}, {"room", ROOM}, {"token", QString(48, QLatin1Char('a'))}}}, {}},
        {"rooms with one bad row", nullptr,
         {{{"type", "rooms"}, {"rooms", QVariantList{
             QVariantMap{{"id", ROOM}, {"name", "A"}, {"visibility", "public"}, {"size", 1}, {"count", 1}, {"capacity", 4}},
             QVariantMap{{"id", ROOM}, {"name", "B"}, {"visibility", "public"}, {"size", 9}, {"count", 1}, {"capacity", 4}},
             QVariantMap{{"id", "x"}, {"name", "C"}, {"visibility", "public"}, {"size", 1}, {"count", 1}, {"capacity", 4}}}}}},
         {"rooms_changed:1"}},
        {"error banned", nullptr, {{{"type", "error"}, {"code", "BANNED"}}},
         {"failed:Bu odaya girişin oda yöneticisi tarafından engellendi."}},
        {"error banned in rejoin", lost_in_started_room, {{{"type", "error"}, {"code", "BANNED"}}},
         {"resume_rejected:BANNED"}},
        {"error without code", nullptr, {{{"type", "error"}}}, {"failed:SERVER_REJECTED"}},
        {"error passed through", nullptr, {{{"type", "error"}, {"code", "VOICE_TERMS_REQUIRED"}}},
         {"failed:VOICE_TERMS_REQUIRED"}},
        {"server's password code", nullptr, {{{"type", "error"}, {"code", "BAD_PASSWORD"}}},
         {"failed:Oda şifresi yanlış."}},
        {"social view", nullptr, {{{"type", "social"}, {"view", QVariantMap{{"code", QString(32, QLatin1Char('a'))}}}}},
         {"social_changed"}},
        {"bad social view", nullptr, {{{"type", "social"}, {"view", QVariantMap{{"code", "x"}}}}}, {}},
        {"social notice without text", nullptr, {{{"type", "social_notice"}}}, {"failed:"}},
        {"friend invite", nullptr, {{{"type", "friend_invite"}, {"room", ROOM}, {"token", QString(48, QLatin1Char('b'))}}},
         {"invite_received"}},
        {"friend invite bad token", nullptr, {{{"type", "friend_invite"}, {"room", ROOM}, {"token", "b"}}}, {}},
        {"vote", nullptr, {vote()}, {"vote_changed"}},
        {"vote tenth key", nullptr, {vote({{"extra", 1}})}, {}},
        {"vote over total", nullptr, {vote({{"yes", 2}, {"no", 1}})}, {}},
        {"vote long remaining", nullptr, {vote({{"remaining_ms", 8001}})}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one lobby, so the room, vote or loss left by the previous one must go
        // first. The log is emptied after _clear(), so that nothing it emits counts against the
        // case.
        lobby._clear();
        signals_seen.clear();
        if (c.before) c.before(*this);
        for (const QVariantMap &m : c.messages) server(m);
        // `messages` carries no sender, so this case is sent here: a valid room view that differs
        // in its sender alone. QLatin1String compares the text, where == on the two char pointers
        // would compare addresses.
        if (QLatin1String(c.label) == QLatin1String("from another sender")) server(room_message(), OTHER);
        EXPECT_EQ(signals_seen, c.expected);
    }
}

TEST_F(DedicatedLobbyServiceTest, ClosedVoteEmptiesIt) {
    server(vote());
    // A closing vote is announced like an open one but leaves replacement_vote empty, which tells
    // listeners that there is no vote.
    server(vote({{"closed", true}}));
    EXPECT_TRUE(lobby.replacement_vote.isEmpty());
    EXPECT_EQ(signals_seen, (QStringList{"vote_changed", "vote_changed"}));
}

TEST_F(DedicatedLobbyServiceTest, OneJoinInFlightAndLeaveFinishesLocallyAfterItsLimit) {
    // Joins and creates share one slot: of these three calls the first is sent, and the others are
    // dropped until an answer or the time limit frees the slot.
    lobby.join(ROOM, "pw");
    lobby.join(ROOM, "pw");
    lobby.create({});
    EXPECT_EQ(sent().size(), 1) << "a double press sends one request";
    server({{"type", "error"}, {"code", "FULL"}});
    lobby.join(ROOM);
    EXPECT_EQ(sent().size(), 1) << "an answer frees the next request";
    // The limit is inclusive: exactly JOIN_TIMEOUT_MS is enough, once update() has looked at the
    // clock.
    clock.advance(DedicatedLobbyService::JOIN_TIMEOUT_MS);
    lobby.update();
    lobby.join(ROOM);
    EXPECT_EQ(sent().size(), 1) << "an unanswered join frees itself after its limit";
    server(room_message());

    lobby.leave();
    lobby.join(ROOM);
    const QList<QVariantMap> leaving = sent();
    ASSERT_EQ(leaving.size(), 1) << "no join while the leave is out";
    EXPECT_EQ(leaving.first().value("type").toString(), QStringLiteral("leave"));
    EXPECT_FALSE(lobby.view.isEmpty()) << "the room is kept until the server answers";
    signals_seen.clear();
    // One millisecond short of the limit the room is still there; the next one ends it without an
    // answer from the server, with the same signals as a "left" message.
    clock.advance(DedicatedLobbyService::LEAVE_TIMEOUT_MS - 1);
    lobby.update();
    EXPECT_FALSE(lobby.view.isEmpty());
    clock.advance(1);
    lobby.update();
    EXPECT_TRUE(lobby.view.isEmpty());
    EXPECT_EQ(signals_seen, (QStringList{"vote_changed", "room_changed:{}", "departed"}));
}

TEST_F(DedicatedLobbyServiceTest, RequestsCarryWhatTheServerReads) {
    server(room_message());
    sent();
    lobby.action("ready");
    // The data holds a "type" of its own, but the action name wins, so a caller cannot turn one
    // request into another this way.
    lobby.action("team", {{"type", "chat"}, {"actor", OWN}, {"team", 2}});
    // Both calls are one character short in one argument: tokens have 48 characters and room ids
    // 24.
    lobby.join_invite(ROOM, QString(47, QLatin1Char('a')));
    lobby.join_invite(ROOM.left(23), QString(48, QLatin1Char('a')));
    const QList<QVariantMap> out = sent();
    ASSERT_EQ(out.size(), 2) << "malformed invites send nothing";
    EXPECT_EQ(out[0].value("ready"), QVariant(true)) << "a member without the flag becomes ready";
    EXPECT_EQ(out[1].value("type").toString(), QStringLiteral("team"));

    // Without an authenticated transport no answer can come, so leave() finishes within the call
    // and adds "abandoned", where the test above had to wait for LEAVE_TIMEOUT_MS.
    transport.is_authenticated = false;
    signals_seen.clear();
    lobby.leave();
    EXPECT_EQ(signals_seen, (QStringList{"vote_changed", "room_changed:{}", "departed", "abandoned"}));
    lobby.refresh();
    EXPECT_EQ(signals_seen.last(), QStringLiteral("failed:Sunucu bağlantısı hazır değil."));
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

QVariantMap contact_row(const QVariantMap &extra = {}) {
    QVariantMap row{{"account", QString(32, QLatin1Char('c'))}, {"name", "Dost"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) row.insert(it.key(), it.value());
    return row;
}

// Repeats one row, so a case tests the length of a list alone; the repeated accounts are accepted,
// as the "full lists" case shows.
QVariantList rows(int count, const QVariantMap &row) {
    QVariantList out;
    for (int i = 0; i < count; ++i) out.append(row);
    return out;
}

TEST(DedicatedSocialViewTest, ViewIsCheckedWhole) {
    const RemoteMarket market;
    const QString code(32, QLatin1Char('a'));
    const QVariantMap player = contact_row({{"actor", QString(32, QLatin1Char('d'))}, {"team", 1}, {"skin", "plain"}});
    const QVariantMap recent = contact_row({{"skin", "plain"}, {"played_at", 1700000000}});
    // `id` and `token` must be the same string; the "party token differs" case changes just the
    // token and is refused.
    const QVariantMap party{{"id", QString(32, QLatin1Char('e'))}, {"token", QString(32, QLatin1Char('e'))},
                            {"sender", "x"}, {"name", "P"}, {"read", false}, {"remaining_ms", 60000}};
    // `expires` is a whole number held as a double, and passes; 4102444800 is the start of 2100 in
    // UTC, and a `played_at` one second later is refused.
    const QVariantMap request_note{{"id", QString(32, QLatin1Char('1'))}, {"sender", QString(32, QLatin1Char('2'))},
                                   {"kind", "request"}, {"read", false}, {"active", true}, {"name", "N"},
                                   {"created", 0}, {"expires", 4102444800.0}};
    // Copied from the valid request note; an invite needs a token as well, which is left out here
    // so that its case is refused.
    QVariantMap invite_note = request_note;
    invite_note.insert("kind", "invite");
    invite_note.insert("room", QString(24, QLatin1Char('0')));
    struct Case { const char *label; QVariantMap extra; bool valid; };
    // The limits sit between neighbouring cases: 12 players, 20 recent, 64 friends and one party
    // invite pass together, and one more of a kind fails the whole view.
    const QList<Case> cases{
        {"only code", {}, true},
        {"full lists", {{"players", rows(12, player)}, {"recent", rows(20, recent)}, {"friends", rows(64, contact_row())},
                        {"party_invites", rows(1, party)}, {"notifications", QVariantList{request_note}}}, true},
        {"13 players", {{"players", rows(13, player)}}, false},
        {"21 recent", {{"recent", rows(21, recent)}}, false},
        {"65 friends", {{"friends", rows(65, contact_row())}}, false},
        {"2 party invites", {{"party_invites", rows(2, party)}}, false},
        {"party token differs", {{"party_invites", QVariantList{[&] { QVariantMap p = party; p.insert("token", QString(32, QLatin1Char('f'))); return p; }()}}}, false},
        {"invite without token", {{"notifications", QVariantList{invite_note}}}, false},
        {"played_at fraction", {{"recent", QVariantList{contact_row({{"skin", "plain"}, {"played_at", 5.5}})}}}, false},
        {"played_at past 2100", {{"recent", QVariantList{contact_row({{"skin", "plain"}, {"played_at", 4102444801LL}})}}}, false},
        {"player team 3", {{"players", QVariantList{contact_row({{"actor", QString(32, QLatin1Char('d'))}, {"team", 3}, {"skin", "plain"}})}}}, false},
        {"recent unknown skin", {{"recent", QVariantList{contact_row({{"skin", "nope"}, {"played_at", 1}})}}}, false},
        {"friends not a list", {{"friends", "x"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QVariantMap view = c.extra;
        view.insert("code", code);
        EXPECT_EQ(DedicatedLobbyService::valid_social(market, view), c.valid);
    }
    // The same note with a 48-character token passes, which shows that the missing token was the
    // cause of the refusal above.
    QVariantMap valid_invite = invite_note;
    valid_invite.insert("token", QString(48, QLatin1Char('a')));
    EXPECT_TRUE(DedicatedLobbyService::valid_social(market, QVariantMap{{"code", code},
                                                                 {"notifications", QVariantList{valid_invite}}}));
}

}  // namespace
}  // namespace kovrat
