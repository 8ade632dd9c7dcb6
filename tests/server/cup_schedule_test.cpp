/*
 * Drives the cup schedule through whole cups without waiting for real time. The fixture has two
 * clocks: at() sets the wall second and makes one schedule pass, while play() advances the room
 * hub in milliseconds until its rooms are gone. Players act through request(); their replies
 * collect in an inbox, and a room's result comes back to the schedule through the hub's
 * match_finished signal. Calling make() again replaces hub and schedule but keeps the database,
 * which stands for a restart. The last two tests need no fixture and build a schedule or a hub
 * directly.
 */
#include "server/accounts/account_store.h"
#include "server/rooms/cup_schedule.h"
#include "server/rooms/room_hub.h"
#include "server/server_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

// Pads the number to 32 hex digits: 1 ends in "01" and 10 in "0a". The generated player names use
// those last two digits.
QString id_of(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

// A cup's number is its opening second divided by the period: 6000 / 60 = 100. The next cup, 101,
// therefore opens at 6060, the second at which cup 100 starts.
constexpr qint64 PERIOD = 60;
constexpr qint64 OPEN = 6000;  // the test cup "test-1v1-100" takes registrations from here
const QString CUP = QStringLiteral("test-1v1-100");
const QString TEAM_CUP = QStringLiteral("test-3v3-100");

// A cup schedule on a real room hub and the real database of a temporary folder, with a wall clock of its own.
class CupScheduleTest : public ::testing::Test {
public:
    // Uses EXPECT because a fatal ASSERT cannot be used in a constructor. The database is opened
    // once here, outside make(), so that it outlives each schedule.
    CupScheduleTest() {
        EXPECT_TRUE(folder.isValid());
        EXPECT_TRUE(database.open(folder.filePath("cups.sqlite")));
        accounts = std::make_unique<AccountStore>(database.connection());
        make();
    }
    void make() {
        // The schedule holds a reference to the hub, so it must go before the hub is replaced.
        cups.reset();
        // Hub and schedule write to the same inbox, so one player's list can mix messages from
        // both.
        rooms = std::make_unique<RoomHub>([this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); });
        CompetitionTimings timings;
        timings.cup_period_s = PERIOD;
        timings.cup_checkin_s = 30;
        timings.cup_ceremony_ms = 500;
        timings.cup_match_seconds = 2;
        // The roster hook matches any member of a party, not just its leader, so the schedule can
        // tell a member who may not register from a player with no party.
        CupSchedule::Hooks hooks{[](const QString &actor) { return QStringLiteral("Oyuncu ") + actor.right(2); },
                                 [this](const QString &actor) -> std::optional<CupSchedule::Roster> {
                                     for (const CupSchedule::Roster &roster : std::as_const(rosters)) {
                                         if (roster.actors.contains(actor)) return roster;
                                     }
                                     return std::nullopt;
                                 },
                                 [this] { return wall; }};
        cups = std::make_unique<CupSchedule>(
            *rooms, [this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); }, hooks, timings,
            accounts.get());
        // Carries each finished room's result to the schedule; without it a match would stay
        // running after its room has ended.
        QObject::connect(rooms.get(), &RoomHub::match_finished, cups.get(), &CupSchedule::match_finished);
        // Runs before the first pass, because that pass already reads stored cups back and would
        // miss a hook installed later.
        if (on_make) on_make();
        cups->advance();
    }
    // Makes a single pass at the new second. A jump from 6000 to 6060 closes, draws and starts a
    // cup in that one pass.
    void at(qint64 second) {
        wall = second;
        cups->advance();
    }
    void request(const QString &actor, const QString &kind, const QString &event, const QString &match = {}) {
        cups->receive(actor, {{"type", "cup_" + kind}, {"event", event}, {"match", match}, {"skin", "plain"}});
    }
    // Returns the latest cup_error code, or an empty string if there was none, and empties the
    // player's whole inbox. A second call in a row therefore reports no error.
    QString error(const QString &actor) {
        QString code;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (m.value("type") == "cup_error") code = m.value("code").toString();
        }
        inbox[actor].clear();
        return code;
    }
    // The state is built for one caller, so "own", "leader" and "checked" differ between players.
    // An unlisted cup gives an empty map.
    QVariantMap event(const QString &actor, const QString &id) {
        for (const QVariant &e : cups->state_of(actor).value("events").toList()) {
            if (e.toMap().value("id") == id) return e.toMap();
        }
        return {};
    }
    QVariantList matches(const QString &actor, const QString &id = CUP) { return event(actor, id).value("matches").toList(); }
    // Runs every open cup room's match to its end.
    void play() {
        // At most 400 steps of 50 ms, or 20 seconds of room time, which leaves ample room for a
        // two-second match with its ceremony and extra time. The wall clock stands still, so no
        // check-in deadline passes meanwhile.
        for (int i = 0; i < 400 && rooms->room_count() > 0; ++i) {
            room_clock += 50;
            rooms->advance_to(room_clock);
        }
    }

    // Members are destroyed from the bottom up, so the order counts: the schedule goes before the
    // hub and store it uses, the store before its database, and the database before the folder
    // that holds its file.
    QTemporaryDir folder;
    ServerDatabase database;
    std::unique_ptr<AccountStore> accounts;
    qint64 wall = OPEN;
    // In milliseconds and independent of the wall clock. make() does not reset it, so a new hub
    // carries on from the old time.
    qint64 room_clock = 1000;
    QList<CupSchedule::Roster> rosters;
    std::function<void()> on_make;  // set-up of each new schedule before its first pass
    QHash<QString, QList<QVariantMap>> inbox;
    std::unique_ptr<RoomHub> rooms;
    std::unique_ptr<CupSchedule> cups;
};

TEST_F(CupScheduleTest, FourEntriesRunCheckInsNoShowsAndAFinalToAChampion) {
    const QStringList players{id_of(1), id_of(2), id_of(3), id_of(4)};
    for (const QString &player : players) request(player, "register", CUP);
    for (const QString &player : players) EXPECT_EQ(error(player), "");
    QVariantMap cup = event(players[0], CUP);
    EXPECT_EQ(cup.value("phase"), "registration");
    EXPECT_EQ(cup.value("count"), 4);
    // In a one-player cup every entrant leads its own entry.
    EXPECT_EQ(cup.value("leader"), true);
    EXPECT_EQ(cup.value("start"), OPEN + PERIOD);
    EXPECT_FALSE(cup.value("own").toString().isEmpty());

    // With the start at 6060, registration is closed by 6050 and the bracket is out by 6055.
    at(OPEN + 50);
    EXPECT_EQ(event(players[0], CUP).value("phase"), "closed");
    at(OPEN + 55);
    cup = event(players[0], CUP);
    EXPECT_EQ(cup.value("phase"), "published");
    const QVariantList drawn = cup.value("matches").toList();
    // Four entries need 2 + 1 matches. The list goes round by round, so the semi-finals are at 0
    // and 1 and the final at 2.
    ASSERT_EQ(drawn.size(), 3) << "two semi-finals and the final";
    EXPECT_EQ(drawn[2].toMap().value("round"), 2);
    EXPECT_EQ(drawn[0].toMap().value("status"), "waiting");

    at(OPEN + 60);
    cup = event(players[0], CUP);
    EXPECT_EQ(cup.value("phase"), "live");
    const QVariantMap entries = cup.value("entries").toMap();
    QVariantList round = cup.value("matches").toList();
    ASSERT_EQ(round[0].toMap().value("status"), "checkin");
    // The start at 6060 plus the 30-second check-in gives 6090.
    EXPECT_EQ(round[0].toMap().value("deadline"), OPEN + 90);
    EXPECT_EQ(round[2].toMap().value("status"), "waiting");
    // Who plays whom: the members of each first-round match.
    auto actor_of = [&](const QString &entry) {
        // The draw decides the pairings, so the test cannot assume them. Each player sees its own
        // entry id in "own", so asking them one by one turns an entry back into a player; an
        // unknown entry gives an empty string.
        for (const QString &player : players) {
            if (event(player, CUP).value("own") == entry) return player;
        }
        return QString();
    };
    const QString a = actor_of(round[0].toMap().value("red").toString());
    const QString b = actor_of(round[0].toMap().value("blue").toString());
    const QString c = actor_of(round[1].toMap().value("red").toString());
    const QString d = actor_of(round[1].toMap().value("blue").toString());
    const QString first = round[0].toMap().value("id").toString();
    const QString second = round[1].toMap().value("id").toString();

    request(c, "checkin", CUP, first);
    EXPECT_EQ(error(c), "NOT_A_PLAYER") << "only the two sides confirm a match";
    request(a, "checkin", CUP, first);
    EXPECT_EQ(matches(a)[0].toMap().value("checked"), true);
    EXPECT_EQ(matches(b)[0].toMap().value("checked"), false) << "each sees its own check-in";
    EXPECT_EQ(matches(b)[0].toMap().value("ready_count"), 1);
    request(b, "checkin", CUP, first);
    // There is no at() between the second check-in and this check: the room opens while the
    // request is handled, not on a later pass.
    EXPECT_EQ(matches(a)[0].toMap().value("status"), "running") << "all confirmed: the room opens at once";
    const QString room = rooms->room_of(a);
    ASSERT_FALSE(room.isEmpty());
    EXPECT_EQ(rooms->room_of(b), room);
    const QVariantMap view = RoomHub::view_of(*rooms->room(room), room_clock);
    EXPECT_EQ(view.value("cup").toMap().value("ceremony_ms"), 500);
    EXPECT_EQ(view.value("cup").toMap().value("overtime"), false);
    // The red side of the bracket plays as team 0.
    EXPECT_EQ(view.value("members").toMap().value(a).toMap().value("team"), 0);

    request(c, "checkin", CUP, second);  // d never comes
    // The deadline second itself is already too late, as the refused check-in right after shows.
    at(OPEN + 90);
    request(d, "checkin", CUP, second);
    EXPECT_EQ(error(d), "CHECKIN_CLOSED");
    round = matches(c);
    EXPECT_EQ(round[1].toMap().value("status"), "done");
    EXPECT_EQ(round[1].toMap().value("reason"), "no_show");
    // Winners are entry ids, not player ids, hence the comparison with c's "own".
    EXPECT_EQ(round[1].toMap().value("winner"), event(c, CUP).value("own"));
    EXPECT_EQ(round[2].toMap().value("status"), "waiting") << "the final waits for the other semi-final";

    // Only room time moves here. The result arrives through the signal, and that alone opens the
    // final's check-in.
    play();
    round = matches(a);
    EXPECT_EQ(round[0].toMap().value("status"), "done");
    EXPECT_EQ(round[0].toMap().value("score").toList().size(), 2);
    // Either side may have won, so the finalist is looked up from the result.
    const QString finalist = actor_of(round[0].toMap().value("winner").toString());
    ASSERT_FALSE(finalist.isEmpty());
    EXPECT_EQ(round[2].toMap().value("status"), "checkin") << "both finalists known: its check-in opens";
    const QString final_id = round[2].toMap().value("id").toString();
    request(finalist, "checkin", CUP, final_id);
    request(c, "checkin", CUP, final_id);
    ASSERT_EQ(matches(c)[2].toMap().value("status"), "running");
    EXPECT_EQ(rooms->room(rooms->room_of(c))->state.name, "Kupa finali");
    play();
    cup = event(c, CUP);
    EXPECT_EQ(cup.value("phase"), "completed");
    EXPECT_FALSE(cup.value("champion").toString().isEmpty());
    // The entries were taken when the cup went live, so the champion must be one of those that
    // were drawn.
    EXPECT_TRUE(entries.contains(cup.value("champion").toString()));
}

TEST_F(CupScheduleTest, RefusalsAreCheckedAgainstTheCaller) {
    const QString leader = id_of(1), member = id_of(2), third = id_of(3), outsider = id_of(9);
    // The three share a party led by the first; the outsider is in no roster.
    rosters.append({leader, {leader, member, third}, {"Lider", "Üye", "Üçüncü"}, true});
    struct Case {
        const char *name;
        QString actor;
        QString kind;
        QString event;
        const char *code;
    };
    // The rows run in order on one schedule, and the later ones need the team registered in the
    // third. An empty code means accepted. A member of the registered team gets LEADER_REQUIRED
    // and not ALREADY_REGISTERED, so leadership is checked first.
    const Case cases[] = {
        {"a team member is not its leader", member, "register", TEAM_CUP, "LEADER_REQUIRED"},
        {"without a party of three", outsider, "register", TEAM_CUP, "ROSTER_REQUIRED"},
        {"the leader registers the team", leader, "register", TEAM_CUP, ""},
        {"a member of a registered team again", third, "register", TEAM_CUP, "LEADER_REQUIRED"},
        {"the leader twice", leader, "register", TEAM_CUP, "ALREADY_REGISTERED"},
        {"a member withdrawing", member, "withdraw", TEAM_CUP, "LEADER_REQUIRED"},
        {"an unknown cup", leader, "register", "test-1v1-7", "REGISTRATION_CLOSED"},
        {"withdrawing without an entry", outsider, "withdraw", CUP, "NOT_REGISTERED"},
    };
    for (const Case &c : cases) {
        request(c.actor, c.kind, c.event);
        EXPECT_EQ(error(c.actor), c.code) << c.name;
    }
    const QVariantMap team = event(member, TEAM_CUP);
    EXPECT_EQ(team.value("leader"), false) << "a member sees the entry as not its own to change";
    // Entries are keyed by entry id; the caller's "own" picks out its team, which lists all three
    // members.
    EXPECT_EQ(team.value("entries").toMap().value(team.value("own").toString()).toMap().value("members").toList().size(), 3);
    request(leader, "withdraw", TEAM_CUP);
    EXPECT_EQ(error(leader), "");
    EXPECT_EQ(event(leader, TEAM_CUP).value("count"), 0);

    // The ids start at 10 so the outsider, number 9, is not among them and meets a full cup as a
    // newcomer.
    for (int i = 10; i < 10 + CupSchedule::CAPACITY; ++i) request(id_of(i), "register", CUP);
    request(outsider, "register", CUP);
    EXPECT_EQ(error(outsider), "FULL");
    at(OPEN + 50);
    request(id_of(40), "register", CUP);
    EXPECT_EQ(error(id_of(40)), "REGISTRATION_CLOSED");
    // This player does hold an entry, but after closing it can no longer be taken back.
    request(id_of(10), "withdraw", CUP);
    EXPECT_EQ(error(id_of(10)), "REGISTRATION_CLOSED");
}

// Registrations stored elsewhere (as on the database worker) answer when the store is done: a player's later
// messages wait behind its registration, a second one while the first is out is refused as a repeat, and an
// entry whose cup closed meanwhile is taken out again.
TEST_F(CupScheduleTest, RegistrationsStoredElsewhereKeepTheOrderAndMissNoClose) {
    QList<std::function<void()>> later;
    cups->register_elsewhere = [&](const QString &actor, bool solo, CupSchedule::EntryJob store_entry,
                                   CupSchedule::EntryDone done) {
        // The job outlives the request that made it, so the callbacks and the actor are captured
        // by value.
        later.append([this, actor, solo, store_entry, done] {
            // "Ada" differs from the "Oyuncu" of the name hook, so the stored name shows which of
            // the two was used.
            const QString name = solo ? QStringLiteral("Ada ") + actor.right(2) : QString();
            done(name, store_entry(*accounts, name));
        });
    };
    // Takes jobs from the front until none are left, so they finish in the order they were queued,
    // and one added by a callback runs too.
    const auto answer_all = [&] {
        while (!later.isEmpty()) later.takeFirst()();
    };
    const auto stored = [&](const QString &leader) {
        QStringList names;
        auto query = accounts->run(QStringLiteral("SELECT name FROM cup_entries WHERE event = ? AND leader = ?"), {CUP, leader});
        while (query && query->next()) names.append(query->value(0).toString());
        accounts->release();
        return names;
    };
    // Turns each message into "type/code" and clears the inbox. A state message has no code and
    // reads "cup/".
    const auto kinds = [&](const QString &actor) {
        QStringList seen;
        for (const QVariantMap &m : std::as_const(inbox[actor])) seen.append(m.value("type").toString() + "/" + m.value("code").toString());
        inbox[actor].clear();
        return seen;
    };

    request(id_of(1), "register", CUP);
    request(id_of(1), "get", CUP);
    request(id_of(1), "register", CUP);
    EXPECT_TRUE(inbox[id_of(1)].isEmpty()) << "nothing is answered before the entry is stored";
    EXPECT_EQ(event(id_of(2), CUP).value("count"), 0) << "an entry being stored is not shown yet";
    answer_all();
    // In request order: the state after the registration, the answer to the get, then the refused
    // repeat.
    EXPECT_EQ(kinds(id_of(1)), (QStringList{"cup/", "cup/", "cup_error/ALREADY_REGISTERED"}));
    EXPECT_EQ(event(id_of(1), CUP).value("count"), 1);
    EXPECT_EQ(stored(id_of(1)), QStringList{"Ada 01"}) << "stored once, with the name read there";

    // The cup closes while an entry is being stored: it missed the draw and is taken out again.
    request(id_of(2), "register", CUP);
    // The close comes while the second player's job is still queued.
    at(OPEN + 50);
    // Drops anything the pass itself sent, so what remains is the outcome of the registration.
    inbox[id_of(2)].clear();
    answer_all();
    EXPECT_EQ(kinds(id_of(2)), QStringList{"cup_error/REGISTRATION_CLOSED"});
    // The job did write its row before its callback found the cup closed, so an empty result shows
    // the row was removed again. The first player's entry stays.
    EXPECT_TRUE(stored(id_of(2)).isEmpty());
    EXPECT_EQ(stored(id_of(1)), QStringList{"Ada 01"});
}

// The next period's cups read their stored registrations back elsewhere (as on the database worker): the cup
// messages that come meanwhile wait for them, then see the entries read back.
TEST_F(CupScheduleTest, ANewCupReadBackElsewhereHoldsTheMessagesThatComeMeanwhile) {
    // (6000 + 60) / 60 = 101, the cup that opens at the next pass below.
    const QString next = QStringLiteral("test-1v1-101");
    ASSERT_TRUE(accounts->run(QStringLiteral("INSERT INTO cup_entries (event, entry, leader, name, members, registered_at) "
                                             "VALUES (?, ?, ?, ?, ?, ?)"),
                              {next, "0123456789abcdef", id_of(1), "Kayıtlı",
                               QStringLiteral("[[\"%1\",\"Kayıtlı\"]]").arg(id_of(1)), OPEN}));
    accounts->release();
    QList<std::function<void()>> later;
    // Installed after the fixture's first pass, so cup 100 has already been read directly and only
    // the cups that open later are queued.
    cups->load_elsewhere = [&](std::function<void(AccountStore &)> read, std::function<void()> done) {
        later.append([this, read, done] {
            read(*accounts);
            done();
        });
    };
    at(OPEN + PERIOD);
    ASSERT_FALSE(later.isEmpty()) << "the new cups are read back elsewhere";
    // Removes what the pass sent, so the emptiness check below concerns the two requests alone.
    inbox.clear();
    request(id_of(2), "get", next);
    request(id_of(2), "register", next);
    EXPECT_TRUE(inbox[id_of(2)].isEmpty()) << "nothing is answered before the cups are read back";
    while (!later.isEmpty()) later.takeFirst()();
    EXPECT_EQ(error(id_of(2)), "");
    EXPECT_EQ(event(id_of(2), next).value("count"), 2) << "the entry read back and the new one";
    // The entry read back is still tied to its player, who did nothing in this test.
    EXPECT_FALSE(event(id_of(1), next).value("own").toString().isEmpty());
}

TEST_F(CupScheduleTest, BracketsByesAndAbsentSides) {
    struct Case {
        int entries;
        int matches;
        int byes;
    };
    // The bracket is filled up to a power of two. Five entries take 8 places: 8 - 1 = 7 matches,
    // and 8 - 5 = 3 of them are byes. Two and sixteen entries fit exactly and have none.
    for (const Case &c : {Case{2, 1, 0}, Case{3, 3, 1}, Case{5, 7, 3}, Case{16, 15, 0}}) {
        SCOPED_TRACE(c.entries);
        // Rounds up to the next period strictly after now: 6000 gives 6060, and after the draw at
        // 6115 comes 6120. Each case so gets a cup of its own.
        wall = (wall / PERIOD + 1) * PERIOD;  // the next period's cup
        const QString id = QStringLiteral("test-1v1-%1").arg(wall / PERIOD);
        at(wall);
        // The ids start at 100 times the entry count, for example 500 to 504, so no player appears
        // in two cases.
        for (int i = 0; i < c.entries; ++i) request(id_of(100 * c.entries + i), "register", id);
        at(wall + 55);
        const QVariantList list = matches(id_of(100 * c.entries), id);
        ASSERT_EQ(list.size(), c.matches);
        int byes = 0;
        // The comparison adds 1 for each bye and 0 otherwise.
        for (const QVariant &m : list) byes += m.toMap().value("reason") == "bye";
        EXPECT_EQ(byes, c.byes);
        // The last match is the final, and its round is the number of rounds: 1, 3, 7 and 15
        // matches take 1, 2, 3 and 4.
        EXPECT_EQ(list.last().toMap().value("round"), c.matches == 15 ? 4 : c.matches == 7 ? 3 : c.matches == 3 ? 2 : 1);
    }
    // Nobody checks in anywhere: every first-round match is a double no-show, and so the cup ends unwon.
    wall = (wall / PERIOD + 1) * PERIOD;
    const QString id = QStringLiteral("test-1v1-%1").arg(wall / PERIOD);
    at(wall);
    for (int i = 0; i < 4; ++i) request(id_of(900 + i), "register", id);
    at(wall + 60);
    // The previous call already moved the wall clock by 60, so this one lands 150 seconds after
    // opening, past the check-in deadline at 90.
    at(wall + 90);
    const QVariantMap cup = event(id_of(900), id);
    EXPECT_EQ(cup.value("matches").toList()[0].toMap().value("reason"), "double_no_show");
    // Without a winner in either semi-final the final has no sides, so the cup is cancelled and
    // its champion stays empty.
    EXPECT_EQ(cup.value("phase"), "cancelled");
    EXPECT_EQ(cup.value("champion"), "");

    wall = (wall / PERIOD + 1) * PERIOD;
    at(wall);
    const QString lonely = QStringLiteral("test-1v1-%1").arg(wall / PERIOD);
    request(id_of(950), "register", lonely);
    // A lone entry is already cancelled by the time the bracket would be published.
    at(wall + 55);
    EXPECT_EQ(event(id_of(950), lonely).value("phase"), "cancelled") << "one entry makes no cup";
}

TEST_F(CupScheduleTest, RegistrationsOutliveARestartAndTheStateIsPerCaller) {
    request(id_of(1), "register", CUP);
    request(id_of(2), "register", CUP);
    const QString own = event(id_of(1), CUP).value("own").toString();
    make();  // a new process on the same database
    EXPECT_EQ(event(id_of(1), CUP).value("count"), 2);
    // The entry id comes from the stored registration and is not made anew, so it is the same
    // after the restart.
    EXPECT_EQ(event(id_of(1), CUP).value("own"), own);
    // A caller without an entry gets an empty "own", even though the cup has two entries.
    EXPECT_EQ(event(id_of(3), CUP).value("own"), "");

    const QVariantMap state = cups->state_of(id_of(1));
    EXPECT_EQ(state.value("type"), "cup");
    EXPECT_EQ(state.value("schema"), 1);
    EXPECT_EQ(state.value("now"), OPEN);
    QStringList ids;
    for (const QVariant &e : state.value("events").toList()) ids.append(e.toMap().value("id").toString());
    EXPECT_LE(ids.size(), 6);
    EXPECT_TRUE(ids.contains(CUP));
    EXPECT_TRUE(ids.contains(TEAM_CUP));
    EXPECT_EQ(ids.filter("sunday-").size(), 2);

    inbox.clear();
    // A get answers once and also subscribes the caller, so the registration by another player
    // below reaches this inbox as well.
    request(id_of(5), "get", "hourly-v1");
    ASSERT_EQ(inbox[id_of(5)].size(), 1);
    request(id_of(3), "register", CUP);
    EXPECT_FALSE(inbox[id_of(5)].size() == 1) << "a subscriber hears of every change";
    request(id_of(5), "unsubscribe", "");
    // Cleared after the unsubscribe, so any message found below would come from the new
    // registration.
    inbox.clear();
    request(id_of(4), "register", CUP);
    EXPECT_TRUE(inbox[id_of(5)].isEmpty());
}

// A restart in the middle of a cup draws the same bracket and resumes it: the semi-final played and the one lost
// by a no-show stay decided with their winners and score, and the final's check-in opens for the same two.
TEST_F(CupScheduleTest, ARestartMidCupKeepsThePlayedResults) {
    const QStringList players{id_of(1), id_of(2), id_of(3), id_of(4)};
    for (const QString &player : players) request(player, "register", CUP);
    // A single pass takes the cup from registration to the first check-ins.
    at(OPEN + 60);
    auto actor_of = [&](const QString &entry) {
        for (const QString &player : players) {
            if (event(player, CUP).value("own") == entry) return player;
        }
        return QString();
    };
    QVariantList round = matches(players[0]);
    ASSERT_EQ(round.size(), 3);
    const QString a = actor_of(round[0].toMap().value("red").toString());
    const QString b = actor_of(round[0].toMap().value("blue").toString());
    const QString c = actor_of(round[1].toMap().value("red").toString());
    request(a, "checkin", CUP, round[0].toMap().value("id").toString());
    request(b, "checkin", CUP, round[0].toMap().value("id").toString());
    request(c, "checkin", CUP, round[1].toMap().value("id").toString());
    // The first semi-final is played before the wall clock moves on, so by the deadline pass it is
    // decided and only the missing side of the second is left.
    play();
    at(OPEN + 90);  // the second semi-final's other side never checked in
    // Kept as the reference for both restarts.
    const QVariantList before = matches(a);
    ASSERT_EQ(before[0].toMap().value("status"), "done");
    ASSERT_EQ(before[1].toMap().value("reason"), "no_show");
    ASSERT_EQ(before[2].toMap().value("status"), "checkin");

    // A new process on the same database, while the final waits for its check-in: first one that reads the
    // results back elsewhere (as on the database worker), answered later, then one that reads them at once.
    QList<std::function<void()>> later;
    // Set through on_make because the new schedule makes its first pass inside make(); a hook set
    // afterwards would come too late for the results read there.
    on_make = [&] {
        cups->load_elsewhere = [&](std::function<void(AccountStore &)> read, std::function<void()> done) {
            later.append([this, read, done] {
                read(*accounts);
                done();
            });
        };
    };
    make();
    at(OPEN + 95);
    EXPECT_FALSE(later.isEmpty()) << "the stored results are read back elsewhere";
    while (!later.isEmpty()) later.takeFirst()();
    const QVariantList resumed = matches(a);
    ASSERT_EQ(resumed.size(), 3);
    // Both semi-finals must be settled once the delayed read is answered; the detailed comparison
    // follows with the direct read.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(resumed[i].toMap().value("status"), before[i].toMap().value("status")) << i;
    EXPECT_EQ(resumed[2].toMap().value("status"), "checkin");
    // The next schedule gets no load hook and so reads the results in its own pass.
    on_make = nullptr;
    make();
    at(OPEN + 95);
    const QVariantList after = matches(a);
    ASSERT_EQ(after.size(), 3);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Entry ids, pairings and scores have to match as well as the status, which shows that the
        // same bracket was drawn again and not just a similar one.
        for (const char *key : {"id", "status", "red", "blue", "winner", "reason", "score"}) {
            EXPECT_EQ(after[i].toMap().value(key), before[i].toMap().value(key)) << key;
        }
    }
    EXPECT_EQ(after[2].toMap().value("red"), before[2].toMap().value("red"));
    EXPECT_EQ(after[2].toMap().value("blue"), before[2].toMap().value("blue"));
    EXPECT_EQ(after[2].toMap().value("status"), "checkin") << "the final's check-in opens again";
    EXPECT_EQ(event(a, CUP).value("phase"), "live");

    // The final is played on the resumed bracket to a champion, and that too outlives a restart.
    const QString final_id = after[2].toMap().value("id").toString();
    // The sides come from the resumed bracket, but actor_of() still resolves them because entry
    // ids survive the restart.
    const QString finalist = actor_of(after[0].toMap().value("winner").toString());
    request(finalist, "checkin", CUP, final_id);
    request(c, "checkin", CUP, final_id);
    ASSERT_EQ(matches(c)[2].toMap().value("status"), "running");
    play();
    const QString champion = event(c, CUP).value("champion").toString();
    ASSERT_FALSE(champion.isEmpty());
    // The second restart comes after the final, so the champion has to be worked out from stored
    // results with no room left to play.
    make();
    at(OPEN + 100);
    EXPECT_EQ(event(c, CUP).value("phase"), "completed");
    EXPECT_EQ(event(c, CUP).value("champion"), champion);
}

// Given a place to write them (the server's database worker), the decided matches are written there, in order,
// and not in the pass that decided them; what is written there is what a restart plays back.
TEST_F(CupScheduleTest, DecidedMatchesAreWrittenWhereTheResultsAreSent) {
    QList<std::function<void(AccountStore &)>> queued;
    // Belongs to this schedule alone; the one built by make() further down has no such hook.
    cups->write_results = [&](std::function<void(AccountStore &)> write) { queued.append(std::move(write)); };
    const QStringList players{id_of(1), id_of(2), id_of(3), id_of(4)};
    for (const QString &player : players) request(player, "register", CUP);
    at(OPEN + 60);
    const QVariantList round = matches(players[0]);
    ASSERT_EQ(round.size(), 3);
    // Everyone tries both semi-finals. The two who do not play in a match are refused and the
    // other two confirm it, so the test need not find out who was drawn where.
    for (const QString &player : players) request(player, "checkin", CUP, matches(player).at(0).toMap().value("id").toString());
    for (const QString &player : players) request(player, "checkin", CUP, matches(player).at(1).toMap().value("id").toString());
    play();
    const auto stored = [&] {
        auto rows = accounts->run(QStringLiteral("SELECT COUNT(*) FROM cup_results"));
        // A failed query counts as -1, so it cannot pass for an empty table.
        const int count = rows && rows->next() ? rows->value(0).toInt() : -1;
        accounts->release();
        return count;
    };
    ASSERT_EQ(matches(players[0])[0].toMap().value("status"), "done");
    ASSERT_EQ(matches(players[0])[1].toMap().value("status"), "done");
    EXPECT_EQ(stored(), 0) << "nothing is written where the match was decided";
    // One write for each decided match; the final is not decided yet.
    ASSERT_EQ(queued.size(), 2);
    for (const auto &write : std::as_const(queued)) write(*accounts);
    EXPECT_EQ(stored(), 2);

    const QVariantList before = matches(players[0]);
    make();
    // At 6065 the check-in deadline of 6090 has not come, so the winners below cannot stem from
    // no-shows and must be the results written by hand above.
    at(OPEN + 65);
    const QVariantList after = matches(players[0]);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(after[i].toMap().value("winner"), before[i].toMap().value("winner")) << i;
}

TEST(CupWeekTest, SundayCupsFollowTheTurkishCalendar) {
    RoomHub rooms([](const QString &, const QVariantMap &) {});
    qint64 wall = 1798880400;  // Saturday 2027-01-02 12:00 Turkish time
    // The hub is declared before the schedule that refers to it and so outlives it. There is no
    // store, and the clock is the only hook supplied.
    CupSchedule cups(rooms, [](const QString &, const QVariantMap &) {}, CupSchedule::Hooks{nullptr, nullptr, [&] { return wall; }},
                     CompetitionTimings{}, nullptr);
    cups.advance();
    QVariantMap sunday;
    for (const QVariant &e : cups.state_of("x").value("events").toList()) {
        // The id carries the Sunday's date, although the clock still stands on Saturday.
        if (e.toMap().value("id") == "sunday-1v1-20270103") sunday = e.toMap();
    }
    ASSERT_FALSE(sunday.isEmpty());
    // Registration opens at this very second, Saturday noon, and closes 24 hours later. The
    // bracket follows on Sunday at 15:00 and play starts at 19:00, three and seven hours after the
    // close.
    EXPECT_EQ(sunday.value("open"), wall);
    EXPECT_EQ(sunday.value("close"), wall + 86400);
    EXPECT_EQ(sunday.value("publish"), wall + 86400 + 3 * 3600);
    EXPECT_EQ(sunday.value("start"), wall + 86400 + 7 * 3600);
    EXPECT_EQ(sunday.value("phase"), "registration");
}

}  // namespace
}  // namespace kovrat::server

namespace kovrat::server {
namespace {

TEST(CupRoomTest, ALevelCupMatchPlaysOnToAGoldenGoal) {
    RoomHub rooms([](const QString &, const QVariantMap &) {});
    QVariantMap finished;
    // The room is gone once its match has ended, so the result is caught from the signal.
    QObject::connect(&rooms, &RoomHub::match_finished, [&](const QString &, const QVariantMap &result) { finished = result; });
    RoomHub::QueueRoomKind kind;
    kind.cup = true;
    kind.name = QStringLiteral("Kupa finali");
    const QString red = QString(32, QLatin1Char('1')), blue = QString(32, QLatin1Char('2'));
    qint64 now = 1000;
    // The hub's time is set before the room opens, so the ceremony counts from 1000 and its full
    // 200 ms remain in the check below.
    rooms.advance_to(now);
    const QString id = rooms.open_queue_room({{red, "Kırmızı", "plain", 0}, {blue, "Mavi", "plain", 1}}, 1, 200, 1, kind);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(RoomHub::view_of(*rooms.room(id), now).value("cup").toMap().value("ceremony_remaining_ms"), 200);
    bool overtime_seen = false;
    // At most 200 steps of 50 ms, or 10 seconds; the loop ends earlier once the hub has closed the
    // room.
    for (int i = 0; i < 200 && rooms.room(id); ++i) {
        now += 50;
        rooms.advance_to(now);
        // The room is looked up again after every step, because the step may have closed it and an
        // older pointer would then be stale.
        if (const RoomHub::Room *room = rooms.room(id)) {
            // The flag stays set once seen, since the room can no longer be asked after the loop.
            overtime_seen |= RoomHub::view_of(*room, now).value("cup").toMap().value("overtime").toBool();
        }
    }
    EXPECT_TRUE(overtime_seen) << "level at the whistle: the golden-goal phase";
    ASSERT_FALSE(finished.isEmpty()) << "and it ends after one more match length without a goal";
    EXPECT_EQ(finished.value("cup"), true);
    EXPECT_GE(finished.value("elapsed_s").toLongLong(), 2);
}

}  // namespace
}  // namespace kovrat::server
