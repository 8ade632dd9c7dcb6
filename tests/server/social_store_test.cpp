/*
 * Runs the social store directly against SQLite, without sockets, and checks what it returns, what
 * view() shows and how many rows its tables hold. Calls that change something answer with an empty
 * string on success and REJECTED for input the store refuses. Time is passed in as a number of
 * seconds, so expiry and ordering are tested without waiting. Accounts must be known to the store
 * before they can be named in a request, block or report, which is why the fixture remembers three
 * of them first.
 */
#include "server/server_database.h"
#include "server/social/social_store.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kovrat::server {
namespace {

// Pads the number to 32 lower-case hex digits: 0xa becomes 31 zeros followed by "a". Different
// numbers give different accounts, so tests take separate ranges to avoid meeting each other's
// codes.
QString code_of(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

// The three codes end in a letter, not a digit, so that toUpper() really changes them; the
// upper-case test depends on that.
const QString ANA = code_of(0xa);
const QString BORA = code_of(0xb);
const QString CEM = code_of(0xc);
const QString ROOM = QString(24, QLatin1Char('e'));
const QString TOKEN = QString(48, QLatin1Char('f'));
// A fixed moment given to the store in place of the clock. Tests add seconds to it to order events
// or pass an expiry.
constexpr qint64 NOW = 1'800'000'000;

// The store on a real database file in a temporary folder, as the server opens it.
class SocialStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(database.open(folder.filePath("kovrat-server.sqlite")));
        store = std::make_unique<SocialStore>(database.connection());
        // A failed assertion here is fatal and keeps the test body from running on accounts the
        // store does not know.
        for (const QString &account : {ANA, BORA, CEM}) ASSERT_TRUE(store->remember_actor(account, NOW));
    }
    // Goes through view(), so a test sees what a player would see; the time passed decides whether
    // a row still counts as active.
    QVariantList notices(const QString &account, qint64 now = NOW) {
        return store->view(account, now).value("notifications").toList();
    }
    // The list is newest first, so this is the latest notification. With none it gives an empty
    // map, and the caller's comparison fails instead of first() being called on an empty list.
    QVariantMap first_notice(const QString &account, qint64 now = NOW) {
        const QVariantList rows = notices(account, now);
        return rows.isEmpty() ? QVariantMap{} : rows.first().toMap();
    }
    // A table name cannot be a bound parameter, so it is joined into the statement; callers pass
    // literals. The -1 for a failed query matches no expected count, not even zero.
    qint64 rows_in(const char *table) {
        QSqlQuery query(database.connection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)));
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    // Members are destroyed in reverse order: the store goes before the database whose connection
    // it was given, and the database before the folder that holds its file.
    QTemporaryDir folder;
    ServerDatabase database;
    std::unique_ptr<SocialStore> store;
};

TEST_F(SocialStoreTest, ARequestNotifiesItsTargetOnceAndEveryAnswerSettlesIt) {
    // request() takes no name, so the one shown in Bora's notification has to be remembered
    // beforehand.
    store->remember_name(ANA, QStringLiteral("Ana"), NOW);
    ASSERT_EQ(store->request(ANA, BORA, NOW), QString());
    ASSERT_EQ(store->request(ANA, BORA, NOW + 5), QString()) << "asking again";
    const QVariantList rows = notices(BORA);
    ASSERT_EQ(rows.size(), 1) << "an unanswered request is notified once";
    const QVariantMap notice = rows.first().toMap();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(notice.value("id").toString()).hasMatch());
    EXPECT_EQ(notice.value("sender").toString(), ANA);
    EXPECT_EQ(notice.value("kind").toString(), QStringLiteral("request"));
    EXPECT_EQ(notice.value("name").toString(), QStringLiteral("Ana"));
    EXPECT_EQ(notice.value("read"), QVariant(false));
    EXPECT_EQ(notice.value("active"), QVariant(true));
    // Still NOW and not NOW + 5: asking again succeeded but left the first notification as it was.
    EXPECT_EQ(notice.value("created").toLongLong(), NOW);
    EXPECT_EQ(notice.value("expires").toLongLong(), NOW + SocialNotifications::NOTICE_SECONDS);
    EXPECT_FALSE(notice.contains("room"));
    EXPECT_TRUE(notices(ANA).isEmpty()) << "the sender has nothing to answer";

    // Each answer, from either side, leaves the request notification unanswerable.
    struct Answer {
        const char *label;
        std::function<QString(SocialStore &)> answer;
        bool accepted;
    };
    // Cem is the one who asks in each case. A request back from Bora counts as acceptance, and
    // remove() refuses or withdraws depending on which side calls it. The timed answers come at
    // NOW + 9, one second after the request.
    const QList<Answer> answers{
        {"accepted", [](SocialStore &s) { return s.accept(BORA, CEM, NOW + 9); }, true},
        {"crossed request", [](SocialStore &s) { return s.request(BORA, CEM, NOW + 9); }, true},
        {"refused", [](SocialStore &s) { return s.remove(BORA, CEM); }, false},
        {"withdrawn", [](SocialStore &s) { return s.remove(CEM, BORA); }, false},
        {"blocked", [](SocialStore &s) { return s.block(BORA, CEM, NOW + 9); }, false},
    };
    for (const Answer &a : answers) {
        SCOPED_TRACE(a.label);
        // Clears any friendship, request or block between the two, so each pass starts from
        // nothing. The results are ignored because there may be nothing to clear.
        store->remove(BORA, CEM);
        store->unblock(BORA, CEM);
        ASSERT_EQ(store->request(CEM, BORA, NOW + 8), QString());
        // Bora also holds Ana's older request, so this relies on the newest notification standing
        // first.
        ASSERT_EQ(first_notice(BORA).value("active"), QVariant(true));
        ASSERT_EQ(a.answer(*store), QString());
        EXPECT_EQ(first_notice(BORA).value("active"), QVariant(false));
        const QVariantMap told = first_notice(CEM);
        if (a.accepted) {
            EXPECT_EQ(told.value("kind").toString(), QStringLiteral("accepted"));
            EXPECT_EQ(told.value("sender").toString(), BORA);
            EXPECT_EQ(told.value("active"), QVariant(false)) << "an acceptance asks for no answer";
        }
        store->remove(BORA, CEM);
        store->unblock(BORA, CEM);
        store->mark_read(CEM);
    }
    EXPECT_EQ(store->mark_read(BORA), QString());
    // One call marks the whole list as read, whether or not the requests in it were answered.
    for (const QVariant &row : notices(BORA)) EXPECT_EQ(row.toMap().value("read"), QVariant(true));
    EXPECT_EQ(store->mark_read(QStringLiteral("nobody")), SocialStore::REJECTED);
}

TEST_F(SocialStoreTest, AnUpperCaseCodeIsNoSecondAccount) {
    const QString bora_upper = BORA.toUpper();
    // A code made of digits alone would be unchanged by toUpper(), and the checks below would then
    // prove nothing.
    ASSERT_NE(bora_upper, BORA);
    EXPECT_EQ(store->request(ANA, bora_upper, NOW), SocialStore::REJECTED);
    EXPECT_EQ(store->block(ANA, bora_upper, NOW), SocialStore::REJECTED);
    EXPECT_EQ(store->request(ANA.toUpper(), BORA, NOW), SocialStore::REJECTED);
    EXPECT_EQ(rows_in("social_requests"), 0);
    EXPECT_EQ(rows_in("social_blocks"), 0);
    EXPECT_EQ(store->request(ANA, BORA, NOW), QString()) << "the one form still works";
}

TEST_F(SocialStoreTest, OnlyKnownAccountsCanBeNamedAndEachAccountsRowsAreCapped) {
    // Codes nobody was ever admitted with: a request, block and unblock round on each writes nothing.
    for (int i = 0; i < 100; ++i) {
        // The range 0x1000 to 0x1063 overlaps none of the accounts remembered in SetUp.
        const QString stranger = code_of(0x1000 + i);
        EXPECT_EQ(store->request(ANA, stranger, NOW), SocialStore::REJECTED);
        EXPECT_EQ(store->block(ANA, stranger, NOW), SocialStore::REJECTED);
        store->unblock(ANA, stranger);
        EXPECT_EQ(store->report(ANA, stranger, QStringLiteral("abuse"), NOW), SocialStore::REJECTED);
    }
    for (const char *table : {"social_requests", "social_blocks", "social_reports", "social_notifications"}) {
        EXPECT_EQ(rows_in(table), 0) << table;
    }
    // An actor bound to a server account is known too.
    const QString bound = code_of(0xd);
    // Writes the binding row directly and never calls remember_actor(), so the binding alone must
    // make this actor known.
    QSqlQuery bind(database.connection());
    ASSERT_TRUE(bind.exec(QStringLiteral("INSERT INTO account_actors (actor, account, bound_at) VALUES ('%1', '%2', 1)")
                              .arg(bound, code_of(0xe))));
    EXPECT_EQ(store->request(ANA, bound, NOW), QString());

    // Reports: one per target and reason however often, and at most MAX_LIST rows per reporter.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store->report(ANA, BORA, QStringLiteral("afk"), NOW + i), QString());
    EXPECT_EQ(rows_in("social_reports"), 1);
    EXPECT_EQ(store->report(ANA, BORA, QStringLiteral("name"), NOW), QString());
    EXPECT_EQ(rows_in("social_reports"), 2);
    // Goes five past the cap. Each account is remembered first, since otherwise the rows would
    // stay few because the accounts are unknown and not because of the cap. The results of
    // report() and block() are left unchecked, as calls beyond the cap may be refused.
    for (int i = 0; i < SocialStore::MAX_LIST + 5; ++i) {
        const QString other = code_of(0x2000 + i);
        ASSERT_TRUE(store->remember_actor(other, NOW));
        store->report(CEM, other, QStringLiteral("name"), NOW);
        store->block(CEM, other, NOW);
    }
    // Ana's two reports are counted on top of Cem's full list, which shows that the cap is per
    // reporter and not for the whole table.
    EXPECT_EQ(rows_in("social_reports"), 2 + SocialStore::MAX_LIST);
    EXPECT_EQ(rows_in("social_blocks"), SocialStore::MAX_LIST);
}

TEST_F(SocialStoreTest, InvitationsExpireCanBeDismissedAndAreForgottenWithTheServersMemory) {
    // The receiver comes first here, while request() takes the sender first: both notifications go
    // to Bora. They share one second, so their order rests on which was added last.
    ASSERT_EQ(store->invite_notice(BORA, ANA, ROOM, TOKEN, NOW, NOW + 600), QString());
    ASSERT_EQ(store->request(CEM, BORA, NOW), QString());
    const QVariantList rows = notices(BORA);
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap request = rows.at(0).toMap();
    const QVariantMap invite = rows.at(1).toMap();
    EXPECT_EQ(request.value("kind").toString(), QStringLiteral("request")) << "newest first";
    EXPECT_EQ(invite.value("kind").toString(), QStringLiteral("invite"));
    EXPECT_EQ(invite.value("room").toString(), ROOM);
    EXPECT_EQ(invite.value("token").toString(), TOKEN);
    EXPECT_EQ(invite.value("expires").toLongLong(), NOW + 600);
    // The end is exclusive: active at NOW + 599, no longer at NOW + 600. The expired row stays in
    // the list and only its "active" value changes.
    EXPECT_EQ(notices(BORA, NOW + 599).at(1).toMap().value("active"), QVariant(true));
    EXPECT_EQ(notices(BORA, NOW + 600).at(1).toMap().value("active"), QVariant(false)) << "expired";

    const QString invite_id = invite.value("id").toString();
    struct Dismissal {
        const char *label;
        QString account;
        QString id;
    };
    // Dismissing needs an invitation, the account that received it and its exact id. Each entry
    // misses one of these, and the last passes SQL text where an id belongs.
    const QList<Dismissal> refused{
        {"a request is not dismissed", BORA, request.value("id").toString()},
        {"another account's invitation", CEM, invite_id},
        {"an unknown id", BORA, QString(32, QLatin1Char('9'))},
        {"not an id", BORA, QStringLiteral("' OR 1=1 --")},
    };
    for (const Dismissal &d : refused) {
        SCOPED_TRACE(d.label);
        EXPECT_EQ(store->dismiss(d.account, d.id), SocialStore::REJECTED);
    }
    EXPECT_EQ(notices(BORA).at(1).toMap().value("active"), QVariant(true)) << "refusals changed nothing";
    EXPECT_EQ(store->dismiss(BORA, invite_id), QString());
    EXPECT_EQ(notices(BORA).at(1).toMap().value("active"), QVariant(false));
    EXPECT_EQ(notices(BORA).at(0).toMap().value("active"), QVariant(true)) << "only the invitation";

    // The pass into the room is never written to the database; a restarted server has neither the room nor
    // its pass, so its invitation is left out while the rest stays.
    QSqlQuery columns(database.connection());
    // Reads the table itself because view() does show the token, which the store object holds in
    // memory.
    ASSERT_TRUE(columns.exec("SELECT * FROM social_notifications"));
    while (columns.next()) {
        for (int i = 0; i < 10; ++i) EXPECT_NE(columns.value(i).toString(), TOKEN);
    }
    // A second store on the same connection stands in for a restart: it shares the rows but starts
    // without the first one's memory.
    SocialStore restarted(database.connection());
    const QVariantList after = restarted.view(BORA, NOW).value("notifications").toList();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first().toMap().value("kind").toString(), QStringLiteral("request"));
}

TEST_F(SocialStoreTest, OnlyTheNewestNotificationsAreKept) {
    const int sent = SocialNotifications::MAX_KEPT + 6;
    for (int i = 0; i < sent; ++i) {
        // Integer division gives four invitations in a row the same second: i = 0 to 3 fall on
        // NOW, 4 to 7 on NOW + 1. Time alone therefore cannot settle the order. The senders were
        // never remembered, and invite_notice() accepts them all the same.
        ASSERT_EQ(store->invite_notice(ANA, code_of(0x100 + i), ROOM, TOKEN, NOW + i / 4, NOW + 600), QString());
    }
    const QVariantList rows = notices(ANA);
    ASSERT_EQ(rows.size(), SocialNotifications::MAX_KEPT);
    QSet<QString> ids;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        // Row 0 is the last one sent. The final row, i = MAX_KEPT - 1, works out to sender 0x100 +
        // 6, so the first six invitations are the ones dropped.
        EXPECT_EQ(row.value("sender").toString(), code_of(0x100 + sent - 1 - i)) << "newest first, within a second too";
        ids.insert(row.value("id").toString());
    }
    EXPECT_EQ(ids.size(), rows.size()) << "ids are distinct";
    // Counting in the table shows that the surplus is deleted and not just left out of the view.
    EXPECT_EQ(rows_in("social_notifications"), SocialNotifications::MAX_KEPT) << "older ones are gone";
}

TEST_F(SocialStoreTest, MatchesMakeRecentPlayersNewestFirst) {
    using Player = RecentPlayers::Player;
    store->record_match({{ANA, "Ana", "plain"}, {BORA, "Bora", "nova"}, {CEM, "Cem", "royal"},
                         {QStringLiteral("bot-") + QString(32, QLatin1Char('1')), "Bot", "plain"}},
                        NOW);
    const QVariantList ana = store->view(ANA, NOW).value("recent").toList();
    ASSERT_EQ(ana.size(), 2) << "the two others, and no bot";
    // Bora and Cem played at the same moment, so the test accepts either order and picks out
    // Bora's row by account.
    const QVariantMap bora = ana.at(0).toMap().value("account") == BORA ? ana.at(0).toMap() : ana.at(1).toMap();
    EXPECT_EQ(bora.value("name").toString(), QStringLiteral("Bora"));
    EXPECT_EQ(bora.value("skin").toString(), QStringLiteral("nova"));
    EXPECT_EQ(bora.value("played_at").toLongLong(), NOW);

    // Playing with Cem again puts Cem first with the new skin and time; one account is listed once.
    store->record_match({{ANA, "Ana", "plain"}, {CEM, "Cem", "turkey"}}, NOW + 300);
    // The match lies 300 seconds after the time given to view() and is listed all the same.
    const QVariantList again = store->view(ANA, NOW).value("recent").toList();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again.at(0).toMap().value("account").toString(), CEM);
    EXPECT_EQ(again.at(0).toMap().value("skin").toString(), QStringLiteral("turkey"));
    EXPECT_EQ(again.at(0).toMap().value("played_at").toLongLong(), NOW + 300);

    // A friend shows the disc of its latest match.
    ASSERT_EQ(store->request(ANA, CEM, NOW), QString());
    // The accepting side comes first. Neither call mentions a skin, so the "turkey" below can only
    // come from the recorded match.
    ASSERT_EQ(store->accept(CEM, ANA, NOW), QString());
    EXPECT_EQ(store->view(ANA, NOW).value("friends").toList().first().toMap().value("skin").toString(),
              QStringLiteral("turkey"));

    QList<Player> crowd{{ANA, "Ana", "plain"}};
    // One match with five more opponents than the list holds. All are newer than Bora's and Cem's
    // matches, so they fill the list by themselves and push both out.
    for (int i = 0; i < RecentPlayers::MAX_KEPT + 5; ++i) crowd.append({code_of(0x200 + i), "P", "plain"});
    store->record_match(crowd, NOW + 600);
    const QVariantList kept = store->view(ANA, NOW).value("recent").toList();
    ASSERT_EQ(kept.size(), RecentPlayers::MAX_KEPT);
    for (const QVariant &row : kept) EXPECT_NE(row.toMap().value("account").toString(), CEM) << "the oldest went";
}

}  // namespace
}  // namespace kovrat::server
