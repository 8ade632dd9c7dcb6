/*
 * Drives the room rules through RoomState: configuration, admission, teams, reservations,
 * succession, match start, bans, bots and the transfer record. Tests get their rooms from
 * room_with, which leaves OWNER as admin, host and a red player, then bring others in through join
 * and read the outcome from return values or the room's own fields. They pass the time in as
 * seconds, so waits and expiries are exact. Some write fields such as bans, visibility or started
 * directly, to reach a state without the calls that normally lead there.
 */
#include "core/base/seeded_random.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "protocol/room_state.h"

#include <gtest/gtest.h>

#include <functional>

namespace kovrat {
namespace {

const QString OWNER = QStringLiteral("a0");
// The built-in cosmetics only: nothing is installed in this market.
const RemoteMarket MARKET;
// Globals in one source file are initialised from top to bottom, so MARKET, which this constructor
// takes, has to stay above it.
const CosmeticCatalog CATALOG(MARKET);

RoomState room_with(const QVariantMap &options) {
    RoomState room;
    room.configure(CATALOG, OWNER, options);
    return room;
}

// Pads to two digits, so actor(1) is "p01" and actor(10) is "p10": ids up to 99 sort as their
// numbers do. None of them equals OWNER.
QString actor(int index) { return QStringLiteral("p%1").arg(index, 2, 10, QLatin1Char('0')); }

// An id without a member record also yields 0, which is red's number, so check that the member
// exists before relying on a 0.
int team_of(const RoomState &room, const QString &id) {
    return room.members.value(id).toMap().value(QStringLiteral("team")).toInt();
}

// keys() returns a separate list, so set_ready may change the member map during the loop. Whoever
// joins afterwards is not covered.
void make_ready(RoomState &room) {
    for (const QString &id : room.members.keys()) room.set_ready(id, true);
}

// Everything after options is the value expected once configure has run.
struct ClampCase {
    const char *label;
    QVariantMap options;
    int size, seconds, goals;
    float width, height;
    double goal_width;
};

// Two kinds of correction show here. Seconds, goals and field measures are pulled to the nearest
// limit, so 5 seconds becomes 60 and 99999 becomes 1800. A size outside the choices, such as 7 or
// 2.5, drops to 1 instead, though split and arena cap a 5 at 3 and 2. A gameplay with a fixed
// shape wins over the options: futsal asked for 48 by 30 still gets 28 by 16.
TEST(RoomStateTest, ConfigureClampsAndGameplayShapes) {
    const QList<ClampCase> cases{
        {"defaults", {}, 1, 180, 5, 32, 20, 7.0},
        {"size 7 falls back", {{"size", 7}}, 1, 180, 5, 32, 20, 7.0},
        {"size as real", {{"size", 3.0}}, 3, 180, 5, 32, 20, 7.0},
        {"size fractional", {{"size", 2.5}}, 1, 180, 5, 32, 20, 7.0},
        {"sniper", {{"gameplay", "sniper"}, {"size", 4}, {"width", 40}, {"goal_width", 9}}, 1, 180, 5, 32, 20, 5.0},
        {"split caps size", {{"gameplay", "split"}, {"size", 5}}, 3, 180, 5, 32, 20, 7.0},
        {"penalty", {{"gameplay", "penalty"}, {"size", 3}, {"seconds", 600}}, 1, 180, 99, 32, 20, 7.0},
        {"dodgeball", {{"gameplay", "dodgeball"}, {"goals", 20}}, 1, 180, 3, 32, 20, 7.0},
        {"arena", {{"gameplay", "arena"}, {"size", 5}, {"goals", 2}}, 2, 180, 99, 32, 20, 4.0},
        {"futsal", {{"gameplay", "futsal"}, {"width", 48}, {"height", 30}}, 1, 180, 5, 28, 16, 4.5},
        {"unknown gameplay", {{"gameplay", "rugby"}, {"size", 2}}, 2, 180, 5, 32, 20, 7.0},
        {"low clamps", {{"seconds", 5}, {"goals", 0}, {"width", 1}, {"height", 1}, {"goal_width", 1}},
         1, 60, 1, 24, 16, 4.0},
        {"high clamps", {{"seconds", 99999}, {"goals", 500}, {"width", 99}, {"height", 99}, {"goal_width", 30}},
         1, 1800, 99, 48, 30, 10.0},
        {"text numbers ignored", {{"seconds", "300"}, {"size", "2"}}, 1, 180, 5, 32, 20, 7.0},
    };
    for (const ClampCase &c : cases) {
        SCOPED_TRACE(c.label);
        const RoomState room = room_with(c.options);
        EXPECT_EQ(room.size, c.size);
        EXPECT_EQ(room.seconds, c.seconds);
        EXPECT_EQ(room.goals, c.goals);
        EXPECT_FLOAT_EQ(room.field.x, c.width);
        EXPECT_FLOAT_EQ(room.field.y, c.height);
        EXPECT_DOUBLE_EQ(room.goal_width, c.goal_width);
    }
}

TEST(RoomStateTest, ConfigureCleansTextsAndSetsUpOwner) {
    const RoomState room = room_with({{"name", QStringLiteral("   %1   ").arg(QString(50, QLatin1Char('x')))},
                                      {"visibility", "secret"},
                                      {"player_name", QString(30, QLatin1Char('h'))},
                                      {"disk_skin", "no-such-skin"},
                                      {"arena_theme", "no-such-stadium"},
                                      {"ball_skin", 12}});
    // Trimming has to come before the cut: cutting the padded text to 40 first would keep three
    // spaces and leave only 37 letters.
    EXPECT_EQ(room.name, QString(40, QLatin1Char('x')));
    EXPECT_EQ(room.id, QStringLiteral("simulation"));
    EXPECT_EQ(room.visibility, QStringLiteral("public"));
    EXPECT_EQ(room.admin_id, OWNER);
    EXPECT_EQ(room.host_id, OWNER);
    const QVariantMap owner = room.members.value(OWNER).toMap();
    EXPECT_EQ(owner.value("name").toString().size(), 24);
    EXPECT_EQ(owner.value("disk_skin").toString(), QStringLiteral("plain"));
    EXPECT_EQ(room.arena_theme, QStringLiteral("classic"));
    // The option was the number 12, not a text, and falls back just as an unknown name does.
    EXPECT_EQ(room.ball_skin, QStringLiteral("classic"));
    EXPECT_TRUE(room.password_hash.isEmpty());
    EXPECT_EQ(room.salt.size(), 32);
    EXPECT_NE(room.salt, room_with({}).salt) << "every room draws its own salt";
}

TEST(RoomStateTest, PasswordIsKeptOnlyAsSaltedDigest) {
    const RoomState room = room_with({{"visibility", "password"}, {"password", "gizli"}});
    EXPECT_EQ(room.password_hash, RoomState::password_digest(room.salt, QStringLiteral("gizli")));
    // values() lists the top level of the record, so this catches the plain password stored under
    // any key there.
    EXPECT_FALSE(room.transfer_data().values().contains(QStringLiteral("gizli")));
    // Configured without a password, the room takes a blank one as matching. The sealed room near
    // the end, rebuilt with neither salt nor digest, refuses instead.
    RoomState empty = room_with({{"visibility", "password"}});
    EXPECT_EQ(empty.join(CATALOG, actor(1), "b", ""), QStringLiteral("OK"));
}

TEST(RoomStateTest, AdmissionOrderFirstRuleDecides) {
    struct Case {
        const char *label;
        // Brings a fresh room of size 1 into the state under test before the joiner tries to
        // enter.
        std::function<void(RoomState &)> prepare;
        QString password, skin, expected;
    };
    const QString joiner = actor(1);
    // Ids start at 10 so that they never collide with the joiner, p01. The assertion also ends the
    // loop: a refused join adds no member, so without it the size might never reach capacity.
    auto fill = [](RoomState &room) {
        for (int i = 10; room.members.size() < room.capacity(); ++i) ASSERT_EQ(room.join(CATALOG, actor(i), "x"), "OK");
    };
    // Several rows break two rules at once, and the code returned shows which is checked first:
    // skin, then ban, then capacity, then the invite. The last row joins before the room fills,
    // and a member who joins again gets OK even though no place is left.
    const QList<Case> cases{
        {"bad skin before ban", [&](RoomState &r) { r.bans.append(joiner); }, "", "nope", "SKIN_INVALID"},
        {"ban before capacity", [&](RoomState &r) { fill(r); r.bans.append(joiner); }, "", "plain", "BANNED"},
        {"full", fill, "", "plain", "FULL"},
        {"full before invite", [&](RoomState &r) { fill(r); r.visibility = "private"; }, "", "plain", "FULL"},
        {"private", [](RoomState &r) { r.visibility = "private"; }, "", "plain", "INVITE_REQUIRED"},
        {"invited", [&](RoomState &r) { r.visibility = "private"; r.add_invite(joiner); }, "", "plain", "OK"},
        {"wrong password", [](RoomState &r) { r.visibility = "password"; r.password_hash =
                                                  RoomState::password_digest(r.salt, "pw"); }, "x", "plain",
         "PASSWORD_INVALID"},
        {"right password", [](RoomState &r) { r.visibility = "password"; r.password_hash =
                                                  RoomState::password_digest(r.salt, "pw"); }, "pw", "plain", "OK"},
        {"already member", [&](RoomState &r) { r.join(CATALOG, joiner, "x"); fill(r); }, "", "plain", "OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Size 1 holds four: one red, one blue and two spectators. The owner takes one place, so
        // fill adds three, or two when the joiner is already inside.
        RoomState room = room_with({{"size", 1}});
        c.prepare(room);
        EXPECT_EQ(room.join(CATALOG, joiner, "Joiner", c.password, 0.0, c.skin), c.expected);
    }
}

TEST(RoomStateTest, SharePassOpensPrivateAndPasswordRooms) {
    for (const char *visibility : {"private", "password"}) {
        SCOPED_TRACE(visibility);
        RoomState room = room_with({{"visibility", visibility}, {"password", "pw"}});
        EXPECT_EQ(room.issue_share(actor(5), 0.0), QString()) << "only the admin issues passes";
        const QString pass = room.issue_share(OWNER, 0.0);
        ASSERT_EQ(pass.size(), 48);
        // The password is blank and no invite was added, so the pass alone opens the room, one
        // second after it was issued.
        EXPECT_EQ(room.join(CATALOG, actor(1), "b", "", 1.0, "plain", pass), QStringLiteral("OK"));
        EXPECT_NE(room.join(CATALOG, actor(2), "c", "", 600.0, "plain", pass), QStringLiteral("OK")) << "expired";
        // Asked at a time when the pass is still good, so it is the altered text, one character
        // short, that is refused.
        EXPECT_FALSE(room.valid_share(pass.toUpper().left(47), 1.0));
    }
    RoomState room = room_with({});
    const QString first = room.issue_share(OWNER, 0.0);
    // With the first pass this makes 17, one more than the 16 that are kept.
    for (int i = 0; i < 16; ++i) room.issue_share(OWNER, 0.0);
    EXPECT_FALSE(room.valid_share(first, 1.0)) << "the oldest of 17 passes is dropped";
    EXPECT_EQ(room.share_passes.size(), 16);
}

TEST(RoomStateTest, WrongPasswordWaitsGrowAndRightOneClears) {
    RoomState room = room_with({{"visibility", "password"}, {"password", "pw"}});
    const QString p = actor(1);
    struct Step { double now; const char *password; const char *expected; };
    // A wrong password at 0.0 and at 1.0 each costs one second; the third, at 2.0, blocks until
    // 12.0, and the fourth, at 12.0, until 22.0. Inside a wait even the right password gets
    // RATE_LIMIT, as at 0.5 and 11.9. Such an early try does not restart the wait: 1.9 is refused
    // and 2.0 is judged again.
    const QList<Step> steps{
        {0.0, "x", "PASSWORD_INVALID"},  {0.5, "pw", "RATE_LIMIT"},  {1.0, "x", "PASSWORD_INVALID"},
        {1.9, "x", "RATE_LIMIT"},        {2.0, "x", "PASSWORD_INVALID"},  // third wrong: 10 s
        {11.9, "pw", "RATE_LIMIT"},      {12.0, "x", "PASSWORD_INVALID"},  {21.9, "x", "RATE_LIMIT"},
        {22.0, "pw", "OK"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.now);
        EXPECT_EQ(room.join(CATALOG, p, "b", s.password, s.now), QString::fromLatin1(s.expected));
    }
    EXPECT_FALSE(room.attempts.contains(p));
    EXPECT_EQ(room.attempts.size(), 0);
}

TEST(RoomStateTest, TeamsFillRedThenBlueThenTwoSpectators) {
    RoomState room = room_with({{"size", 2}});
    // The owner already holds a red place, so p01 completes red, p02 and p03 fill blue, and p04
    // and p05 become spectators. That is 2 + 2 + 2, and the sixth join finds the room full.
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(room.join(CATALOG, actor(i), "x"), QStringLiteral("OK"));
    EXPECT_EQ(room.join(CATALOG, actor(6), "x"), QStringLiteral("FULL"));
    EXPECT_EQ(room.count_team(0), 2);
    EXPECT_EQ(room.count_team(1), 2);
    EXPECT_EQ(room.count_team(2), 2);
    EXPECT_FALSE(room.set_team(OWNER, actor(1), 2)) << "a third spectator";
    EXPECT_FALSE(room.set_team(actor(4), actor(4), 0)) << "red is full";
    // A refused move leaves the member where it was.
    EXPECT_EQ(team_of(room, actor(4)), 2);
}

TEST(RoomStateTest, SetTeamRights) {
    RoomState room = room_with({{"size", 2}});
    room.join(CATALOG, actor(1), "x");  // red
    room.join(CATALOG, actor(2), "x");  // blue
    // Set so that the move below has a ready mark to clear.
    room.set_ready(actor(2), true);
    EXPECT_FALSE(room.set_team(actor(1), actor(2), 0)) << "a member moves only itself";
    EXPECT_FALSE(room.set_team(OWNER, actor(9), 1)) << "target not in the room";
    EXPECT_FALSE(room.set_team(OWNER, actor(2), 3));
    EXPECT_TRUE(room.set_team(OWNER, actor(2), 2));
    EXPECT_EQ(team_of(room, actor(2)), 2);
    EXPECT_FALSE(room.members.value(actor(2)).toMap().value("ready").toBool()) << "a move clears ready";
    EXPECT_TRUE(room.set_team(actor(2), actor(2), 1));
    // The spectator places are empty at this point, so only the running match can refuse the next
    // move.
    room.started = true;
    EXPECT_FALSE(room.set_team(OWNER, actor(2), 2)) << "no moves during a match";
}

TEST(RoomStateTest, ReservationsHoldPlaceBlockStartAndExpire) {
    RoomState room = room_with({{"size", 1}});
    room.join(CATALOG, actor(1), "Blue");
    room.set_ready(OWNER, true);
    room.set_ready(actor(1), true);
    // The refusal also leaves the owner in the room; the FULL further down counts on that place
    // being taken.
    EXPECT_FALSE(room.disconnected(OWNER, 0.0)) << "the host keeps no reservation";
    ASSERT_TRUE(room.disconnected(actor(1), 10.0));
    EXPECT_FALSE(room.members.contains(actor(1)));
    EXPECT_EQ(room.count_team(1), 1) << "the place still counts toward its team";
    EXPECT_FALSE(room.start(OWNER)) << "a reservation blocks the start";
    // Red and the held blue place are taken, so these two become spectators. Three members and one
    // reservation then make up the capacity of four.
    room.join(CATALOG, actor(2), "x");
    room.join(CATALOG, actor(3), "x");
    EXPECT_EQ(room.join(CATALOG, actor(4), "x", "", 11.0), QStringLiteral("FULL"))
        << "the place counts toward capacity";
    // 59 seconds after the drop at 10.0 the place is still held, and it brings back the old team
    // but not the ready mark.
    EXPECT_EQ(room.join(CATALOG, actor(1), "Blue", "", 69.0), QStringLiteral("OK"))
        << "a full room still takes it back";
    EXPECT_EQ(team_of(room, actor(1)), 1);
    EXPECT_FALSE(room.members.value(actor(1)).toMap().value("ready").toBool());

    ASSERT_TRUE(room.disconnected(actor(1), 100.0));
    // Exactly 60 seconds after the drop at 100.0 the place is already lost, so the end of the
    // minute does not count as inside it.
    EXPECT_EQ(room.resume_member(actor(1), 160.0), QStringLiteral("RESERVATION_EXPIRED"));
    room.bans.append(actor(2));
    EXPECT_EQ(room.resume_member(actor(2), 160.0), QStringLiteral("BANNED"));
}

TEST(RoomStateTest, SuccessorsAndEpoch) {
    RoomState room = room_with({{"size", 3}});
    room.join(CATALOG, QStringLiteral("c"), "x");
    room.join(CATALOG, QStringLiteral("b"), "x");
    // "0bot" sorts before "b", so picking simply the smallest id would hand the room to the bot.
    room.add_bot(CATALOG, OWNER, QStringLiteral("0bot"), {}, 1);
    room.leave(OWNER);
    EXPECT_EQ(room.admin_id, QStringLiteral("b")) << "smallest non-bot id, not the bot";
    EXPECT_EQ(room.host_id, QStringLiteral("b"));
    EXPECT_EQ(room.epoch, 2);
    // Splits the two roles: c becomes admin while b stays host. When b leaves, only the host has
    // to be replaced. The epoch goes from 2 to 3 over both calls, so handing over the admin role
    // does not raise it by itself.
    room.transfer_admin(QStringLiteral("b"), QStringLiteral("c"));
    room.leave(QStringLiteral("b"));
    EXPECT_EQ(room.admin_id, QStringLiteral("c")) << "admin stays when it did not leave";
    EXPECT_EQ(room.host_id, QStringLiteral("c"));
    EXPECT_EQ(room.epoch, 3);
    room.leave(QStringLiteral("c"));
    EXPECT_EQ(room.admin_id, QString()) << "only bots left";
    EXPECT_EQ(room.host_id, QString());
    EXPECT_EQ(room.epoch, 4);
}

TEST(RoomStateTest, StartRefusals) {
    struct Case {
        const char *label;
        QVariantMap options;
        std::function<void(RoomState &)> prepare;
        QString sender;
        bool expected;
    };
    // Fills both sides of a default room, with the owner red and p01 blue, and marks both ready.
    auto two = [](RoomState &r) { r.join(CATALOG, actor(1), "x"); make_ready(r); };
    const QList<Case> cases{
        {"ready 1v1", {}, two, OWNER, true},
        {"not admin", {}, two, actor(1), false},
        {"empty blue", {}, [](RoomState &r) { make_ready(r); }, OWNER, false},
        {"not ready", {}, [](RoomState &r) { r.join(CATALOG, actor(1), "x"); r.set_ready(OWNER, true); }, OWNER, false},
        {"spectator need not be ready", {}, [](RoomState &r) { r.join(CATALOG, actor(1), "x"); make_ready(r);
                                                               // Joins after make_ready with both teams taken, so
                                                               // this member is a spectator who never became ready.
                                                               r.join(CATALOG, actor(2), "x"); }, OWNER, true},
        {"already started", {}, [&](RoomState &r) { two(r); r.started = true; }, OWNER, false},
        {"arena with two", {{"gameplay", "arena"}}, two, OWNER, false},
        {"arena with four", {{"gameplay", "arena"}}, [](RoomState &r) {
             for (int i = 1; i <= 3; ++i) r.join(CATALOG, actor(i), "x");
             make_ready(r); }, OWNER, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        RoomState room = room_with(c.options);
        c.prepare(room);
        // Taken after prepare, so that only the effect of start is measured.
        const qint64 epoch = room.epoch;
        const bool was_started = room.started;
        EXPECT_EQ(room.start(c.sender), c.expected);
        // A start raises the epoch by exactly one, and a refused start leaves it alone. A room
        // that was already running also stays started when the second start is refused, hence
        // was_started in the next check.
        EXPECT_EQ(room.epoch, c.expected ? epoch + 1 : epoch);
        EXPECT_EQ(room.started, c.expected || was_started);
    }
}

TEST(RoomStateTest, RemovalBansAndTheirLimit) {
    RoomState room = room_with({{"size", 2}});
    room.join(CATALOG, actor(1), QString(30, QLatin1Char('n')));
    EXPECT_FALSE(room.remove(actor(1), OWNER)) << "not the admin";
    EXPECT_FALSE(room.remove(OWNER, OWNER));
    // The third argument turns a removal into a ban. The name kept for the list of bans is cut
    // from 30 characters to 24.
    ASSERT_TRUE(room.remove(OWNER, actor(1), true));
    EXPECT_EQ(room.join(CATALOG, actor(1), "x"), QStringLiteral("BANNED"));
    EXPECT_EQ(room.banned_members().first().toMap().value("name").toString().size(), 24);
    // Appends straight to bans, past remove, until the list is full. p01 is already in it, so 127
    // entries are added, and none of them has a stored name.
    for (int i = 0; room.bans.size() < RoomState::MAX_BANS; ++i) room.bans.append(QStringLiteral("b%1").arg(i));
    room.join(CATALOG, actor(2), "x");
    EXPECT_FALSE(room.remove(OWNER, actor(2), true)) << "a 129th ban";
    // When the ban cannot be recorded the removal does not happen either, so the admin is not left
    // with a member gone but free to return.
    EXPECT_TRUE(room.members.contains(actor(2)));
    EXPECT_TRUE(room.unban(OWNER, actor(1)));
    // One row is returned for each remaining ban, including the entries that have no name.
    EXPECT_EQ(room.banned_members().size(), RoomState::MAX_BANS - 1);
}

TEST(RoomStateTest, BotsAndSpectatorReturn) {
    RoomState room = room_with({{"size", 1}});
    // None of the four refused calls may leave anything behind, because the accepted one below
    // uses the same id and needs the blue place.
    EXPECT_FALSE(room.add_bot(CATALOG, actor(1), QStringLiteral("bot1"), {}, 1)) << "admin only";
    EXPECT_FALSE(room.add_bot(CATALOG, OWNER, QString(), {}, 1));
    EXPECT_FALSE(room.add_bot(CATALOG, OWNER, QStringLiteral("bot1"), {{"skin", "nope"}}, 1));
    EXPECT_FALSE(room.add_bot(CATALOG, OWNER, QStringLiteral("bot1"), {}, 0)) << "red is full";
    ASSERT_TRUE(room.add_bot(CATALOG, OWNER, QStringLiteral("bot1"), {{"name", "Robo"}}, 1));
    EXPECT_TRUE(room.members.value("bot1").toMap().value("ready").toBool());
    EXPECT_FALSE(room.transfer_admin(OWNER, QStringLiteral("bot1")));
    // The owner holds red and the bot blue, so this member lands among the spectators.
    room.join(CATALOG, actor(2), "watcher");
    room.set_ready(OWNER, true);
    ASSERT_TRUE(room.start(OWNER));
    EXPECT_FALSE(room.restore_spectator(OWNER, actor(2), 1)) << "not paused";
    room.paused = true;
    EXPECT_FALSE(room.restore_spectator(OWNER, actor(2), 1)) << "blue full";
    // Frees the blue place first, so that the next refusal comes from the sender not being admin
    // and the last call can succeed.
    room.leave(QStringLiteral("bot1"));
    EXPECT_FALSE(room.restore_spectator(actor(2), actor(2), 1)) << "admin only";
    EXPECT_TRUE(room.restore_spectator(OWNER, actor(2), 1));
}

TEST(RoomStateTest, ViewsHoldExactlyTheirKeys) {
    RoomState room = room_with({{"visibility", "password"}, {"password", "pw"}});
    // The comparison is exact: a key added to or dropped from either view fails here. The bans,
    // invites, salt and digest may appear only in the transfer record, not in the public view.
    QStringList view_keys{"id", "name", "visibility", "size", "members", "admin", "host", "epoch", "started",
                          "paused", "seconds", "gameplay", "goals", "field", "goal_width", "arena_theme",
                          "ball_skin"};
    QStringList transfer_keys = view_keys + QStringList{"bans", "ban_labels", "invites", "salt", "password_hash"};
    // QVariantMap returns its keys in sorted order, so the expected lists must be sorted as well.
    view_keys.sort();
    transfer_keys.sort();
    EXPECT_EQ(room.public_data().keys(), view_keys);
    EXPECT_EQ(room.transfer_data().keys(), transfer_keys);
}

TEST(RoomStateTest, TransferRoundTripsAndRefusesBadRecordsWhole) {
    RoomState room = room_with({{"visibility", "password"}, {"password", "pw"}, {"size", 2},
                                {"gameplay", "futsal"}});
    room.join(CATALOG, actor(1), "Bir");
    room.join(CATALOG, actor(2), "Iki");
    // Removes with a ban, so the round trip also carries a filled list of bans and a stored name.
    room.remove(OWNER, actor(2), true);
    const QVariantMap good = room.transfer_data();
    std::optional<RoomState> rebuilt = RoomState::from_transfer(CATALOG, good);
    ASSERT_TRUE(rebuilt);
    // Comparing a second export with the first covers every key of the record at once.
    EXPECT_EQ(rebuilt->transfer_data(), good);
    EXPECT_EQ(rebuilt->join(CATALOG, actor(3), "x", "pw", 0.0), QStringLiteral("OK")) << "the password still works";

    QVariantMap many_members;
    for (int i = 0; i < 13; ++i) {
        many_members.insert(actor(i), QVariantMap{{"name", "x"}, {"team", 2}, {"ready", false}});
    }
    QVariantList many_bans;
    for (int i = 0; i < 129; ++i) many_bans.append(QStringLiteral("b%1").arg(i));
    const QVariantMap owner_member = good.value("members").toMap().value(OWNER).toMap();
    // Takes the owner's valid record, sets or adds one key and returns the whole member map,
    // leaving the other members as they were.
    auto with_member = [&](const QString &key, const QVariant &value) {
        QVariantMap member = owner_member;
        member.insert(key, value);
        QVariantMap members = good.value("members").toMap();
        members.insert(OWNER, member);
        return QVariant(members);
    };
    struct Case { const char *label; const char *key; QVariant value; };
    // Values that look fine alone can fail beside the rest of the record: 32 by 20 is the usual
    // field, but this room plays futsal, which fixes 28 by 16, and an empty salt is refused while
    // a digest is present. Numbers and flags must have the right type too, since "5" and 1 are not
    // converted. An unknown member key is refused rather than dropped.
    const QList<Case> cases{
        {"13 members", "members", many_members},
        {"129 bans", "bans", many_bans},
        {"65-char ban", "bans", QVariantList{QString(65, QLatin1Char('b'))}},
        {"size 6", "size", 6},
        {"epoch 0", "epoch", 0},
        {"unknown stadium", "arena_theme", "nowhere"},
        {"futsal other field", "field", Vec2{32.0f, 20.0f}.to_variant()},
        {"seconds out of range", "seconds", 5},
        {"goals as text", "goals", "5"},
        {"started as number", "started", 1},
        {"paused as text", "paused", "false"},
        {"bad visibility", "visibility", "hidden"},
        {"long name", "name", QString(41, QLatin1Char('n'))},
        {"admin not a member", "admin", actor(9)},
        {"host not a member", "host", actor(9)},
        {"salt upper case", "salt", good.value("salt").toString().toUpper()},
        {"salt short", "salt", QStringLiteral("abc")},
        {"salt empty beside a digest", "salt", QString()},
        {"hash not hex", "password_hash", QString(64, QLatin1Char('z'))},
        {"member team 3", "members", with_member("team", 3)},
        {"member name 25", "members", with_member("name", QString(25, QLatin1Char('m')))},
        {"member bad skin", "members", with_member("disk_skin", "nope")},
        {"member ready text", "members", with_member("ready", "yes")},
        {"member extra key", "members", with_member("note", QString(5000, QLatin1Char('x')))},
        {"member account not text", "members", with_member("account", 7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Starts again from the good record, so one bad value is enough to refuse the transfer as
        // a whole.
        QVariantMap bad = good;
        bad.insert(QString::fromLatin1(c.key), c.value);
        EXPECT_FALSE(RoomState::from_transfer(CATALOG, bad));
    }
    QVariantMap missing = good;
    // A key that is absent is refused, while the test below shows that an empty salt can be
    // accepted.
    missing.remove("salt");
    EXPECT_FALSE(RoomState::from_transfer(CATALOG, missing));
}

// The copy guests hold has no salt or digest: a password room rebuilt from it keeps its members and admits
// nobody new, since no password can match an absent digest.
TEST(RoomStateTest, ASealedPasswordRoomKeepsItsMembersAndAdmitsNobody) {
    RoomState room = room_with({{"visibility", "password"}, {"password", "pw"}, {"size", 2}});
    room.join(CATALOG, actor(1), "Bir", "pw", 0.0);
    QVariantMap sealed = room.transfer_data();
    // Both texts are blanked together, because an empty salt beside a remaining digest is refused.
    sealed.insert("salt", QString());
    sealed.insert("password_hash", QString());
    std::optional<RoomState> rebuilt = RoomState::from_transfer(CATALOG, sealed);
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(rebuilt->members.contains(actor(1)));
    // "pw" was the right password before sealing and no longer admits anyone.
    EXPECT_EQ(rebuilt->join(CATALOG, actor(2), "Iki", "pw", 0.0), QStringLiteral("PASSWORD_INVALID"));
}

TEST(RoomStateTest, MigrateToProviderOwner) {
    RoomState room = room_with({{"size", 2}});
    room.join(CATALOG, QStringLiteral("b"), "x");
    room.join(CATALOG, QStringLiteral("c"), "x");
    // The arguments are the new host and the ids present in the lobby. Neither refusal raises the
    // epoch, which is only 2 after the accepted move.
    EXPECT_FALSE(room.migrate_to_provider_owner(OWNER, {OWNER, "b"})) << "already host";
    EXPECT_FALSE(room.migrate_to_provider_owner(QStringLiteral("c"), {"b"})) << "not in the lobby";
    // The owner is not in the lobby list and so loses its membership. The provider's choice, c,
    // becomes host, but the admin role goes to b, the smallest id left, so the two roles end up
    // with different members.
    ASSERT_TRUE(room.migrate_to_provider_owner(QStringLiteral("c"), {"b", "c"}));
    EXPECT_EQ(room.members.keys(), (QStringList{"b", "c"}));
    EXPECT_EQ(room.admin_id, QStringLiteral("b"));
    EXPECT_EQ(room.host_id, QStringLiteral("c"));
    EXPECT_EQ(room.epoch, 2);
}

// Whatever mix of joins, leaves, drops, resumes and expiries, admission never puts more members and places
// in a room than it holds, nor more on a team than its size.
TEST(RoomStateTest, CapacityNeverExceededUnderRandomTraffic) {
    for (quint64 seed = 1; seed <= 20; ++seed) {
        // The same seed replays the same traffic, so the seed printed on a failure is enough to
        // repeat it.
        SeededRandom rng(seed);
        RoomState room = room_with({{"size", static_cast<int>(rng.uniform_int(1, 5))}});
        double now = 0.0;
        for (int step = 0; step < 400; ++step) {
            // Steps of up to 5 seconds let some drops be resumed within their 60 seconds and
            // others run out.
            now += rng.uniform_real(0.0, 5.0);
            // Twenty ids compete for at most 12 places, 5 + 5 + 2 at the largest size, so full
            // rooms do come up. The owner is never drawn and keeps its place throughout.
            const QString who = actor(static_cast<int>(rng.uniform_int(1, 20)));
            switch (rng.uniform_int(0, 4)) {
            case 0: room.join(CATALOG, who, "x", "", now); break;
            case 1: room.leave(who); break;
            case 2: room.disconnected(who, now); break;
            case 3: room.resume_member(who, now); break;
            default: room.set_team(who, who, static_cast<int>(rng.uniform_int(0, 2))); break;
            }
            // Held places count like members here; otherwise a returning player could push the
            // room past its capacity.
            ASSERT_LE(room.members.size() + room.reservations.size(), room.capacity()) << "seed " << seed;
            ASSERT_LE(room.count_team(0), room.size);
            ASSERT_LE(room.count_team(1), room.size);
            ASSERT_LE(room.count_team(2), 2);
        }
    }
}

}  // namespace
}  // namespace kovrat
