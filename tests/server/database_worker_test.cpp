#include "server/faces/room_face.h"
#include "server/socket_players.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

int count_of(const Player &player, const QString &type) {
    return int(std::count_if(player.received.cbegin(), player.received.cend(),
                             [&](const QVariantMap &message) { return message.value("type") == QVariant(type); }));
}

class DatabaseWorkerTest : public SocketPlayersTest {};

// The database is held by another writer (a slow disk, a long transaction): the social requests wait for it
// on the database worker, while the match on the same server goes on stepping and sending its snapshots and
// pings are answered. Once the database is free the requests are all answered.
TEST_F(DatabaseWorkerTest, ASlowDatabaseNeverStallsAMatchOrThePings) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    ana->send({{"type", "create"}, {"options", QVariantMap{{"size", 1}, {"seconds", 600}}}});
    ana->next("room");
    ana->send({{"type", "add_bot"}, {"team", 1}});
    ana->send({{"type", "ready"}, {"ready", true}});
    ana->send({{"type", "start"}});
    ASSERT_FALSE(ana->next("snapshot").isEmpty());
    const QString room = server.room_face().hub().room_of(ana->actor);
    ASSERT_NE(server.room_face().hub().room(room), nullptr);

    // Another connection takes the database whole: every reader and writer of the server's own waits on it.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    holder.setDatabaseName(folder.filePath(QString::fromLatin1(ServerDatabase::FILE_NAME)));
    ASSERT_TRUE(holder.open());
    QSqlQuery lock(holder);
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    constexpr int REQUESTS = 3;
    for (int i = 0; i < REQUESTS; ++i) bora->send({{"type", "social_get"}, {"name", "Bora"}});
    const qint64 steps_before = server.room_face().hub().room(room)->steps;
    ana->received.clear();
    QElapsedTimer held;
    held.start();
    bora->send({{"type", "ping"}, {"at", 1}});
    EXPECT_FALSE(bora->next("pong").isEmpty()) << "answered while the database is held";
    EXPECT_LT(held.elapsed(), 1000);
    QTest::qWait(int(std::max<qint64>(0, 1500 - held.elapsed())));
    const qint64 steps = server.room_face().hub().room(room)->steps - steps_before;
    const int snapshots = count_of(*ana, "snapshot");
    EXPECT_EQ(count_of(*bora, "social"), 0) << "the requests wait for the database";
    lock.exec(QStringLiteral("ROLLBACK"));
    lock.finish();
    holder.close();

    // 1.5 s of a 60 Hz match: about 90 steps and 30 snapshots, whatever the database does.
    EXPECT_GE(steps, 60) << "the match stepped on";
    EXPECT_GE(snapshots, 20) << "and its snapshots went out";
    ASSERT_TRUE(QTest::qWaitFor([&] { return count_of(*bora, "social") == REQUESTS; }, 5000))
        << "every request is answered once the database is free";
}

// A server stopped while social requests still wait on the database stops without waiting for ever: the
// worker's calls back into the rooms are answered while it winds down.
TEST_F(DatabaseWorkerTest, AServerStopsWhileRequestsAreQueued) {
    std::unique_ptr<Player> bora = connect("bora.pem");
    for (int i = 0; i < 5; ++i) bora->send({{"type", "social_get"}, {"name", "Bora"}});
    ASSERT_FALSE(bora->next("social").isEmpty());
    bora->socket->abort();
}

}  // namespace
}  // namespace kovrat::server
