#include "server/faces/competition_face.h"
#include "server/faces/room_face.h"
#include "server/faces/shop_face.h"
#include "server/raw_client.h"
#include "server/socket_players.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <atomic>
#include <chrono>
#include <thread>

namespace kovrat::server {
namespace {

int count_of(const Player &player, const QString &type) {
    return int(std::count_if(player.received.cbegin(), player.received.cend(),
                             [&](const QVariantMap &message) { return message.value("type") == QVariant(type); }));
}

class DatabaseWorkerTest : public SocketPlayersTest {
protected:
    // A test cup registers through the first five sixths of its period: a period that began a minute ago keeps
    // one open whatever the minute of the hour the test runs in.
    void configure(GameServer::Settings &settings) override {
        settings.competition.cup_period_s = QDateTime::currentSecsSinceEpoch() - 60;
    }
    // Another connection takes the database whole: every reader and writer of the server's own waits on it.
    struct Holder {
        QSqlDatabase database;
        std::optional<QSqlQuery> lock;
    };
    static bool hold(Holder &holder, const QString &file, const QString &name) {
        holder.database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        holder.database.setDatabaseName(file);
        if (!holder.database.open()) return false;
        holder.lock.emplace(holder.database);
        return holder.lock->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    static void free(Holder &holder) {
        holder.lock->exec(QStringLiteral("ROLLBACK"));
        holder.lock.reset();
        const QString name = holder.database.connectionName();
        holder.database.close();
        holder.database = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QString database_file() const { return folder.filePath(QString::fromLatin1(ServerDatabase::FILE_NAME)); }
    // The player's own match records, as the result page reads them.
    QVariantList matches_of(const Player &player) {
        ServerRequest request;
        request.method = "GET";
        request.path = QStringLiteral("/matches");
        request.headers.append(
            {"Authorization", "Bearer " + ConnectToken::make(player.key, QDateTime::currentSecsSinceEpoch()).toLatin1()});
        const ServerReply reply = server.game_gate().answer(request);
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().value("matches").toVariant().toList();
    }
    // A 1v1 of `player` against a bot, stepping; its room.
    RoomHub::Room *play_against_bot(Player &player, int seconds) {
        player.send({{"type", "create"}, {"options", QVariantMap{{"size", 1}, {"seconds", seconds}}}});
        player.next("room");
        player.send({{"type", "add_bot"}, {"team", 1}});
        player.send({{"type", "ready"}, {"ready", true}});
        player.send({{"type", "start"}});
        EXPECT_FALSE(player.next("snapshot").isEmpty());
        return server.room_face().hub().room(server.room_face().hub().room_of(player.actor));
    }
};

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
    // A ranked search reads the player (storing a newcomer's guest account) and its standing; a cup
    // registration reads the name and stores the entry.
    bora->send({{"type", "ranked_join"}});
    QString cup;
    const QVariantMap cups = server.competition_face().cups().state_of(bora->actor);
    for (const QVariant &event : cups.value("events").toList()) {
        const QVariantMap e = event.toMap();
        const qint64 now = cups.value("now").toLongLong();
        if (e.value("phase") == "registration" && e.value("size") == 1 && e.value("open").toLongLong() <= now &&
            now < e.value("close").toLongLong()) {
            cup = e.value("id").toString();
        }
    }
    ASSERT_FALSE(cup.isEmpty());
    bora->send({{"type", "cup_register"}, {"event", cup}});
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
    EXPECT_EQ(count_of(*bora, "ranked_state"), 0) << "the ranked search waits for the database";
    EXPECT_EQ(count_of(*bora, "cup") + count_of(*bora, "cup_error"), 0) << "and so does the registration";
    lock.exec(QStringLiteral("ROLLBACK"));
    lock.finish();
    holder.close();

    // 1.5 s of a 60 Hz match: about 90 steps and 30 snapshots, whatever the database does.
    EXPECT_GE(steps, 60) << "the match stepped on";
    EXPECT_GE(snapshots, 20) << "and its snapshots went out";
    ASSERT_TRUE(QTest::qWaitFor([&] { return count_of(*bora, "social") == REQUESTS; }, 5000))
        << "every request is answered once the database is free";
    ASSERT_TRUE(QTest::qWaitFor([&] { return count_of(*bora, "ranked_state") == 1; }, 5000));
    for (const QVariantMap &m : std::as_const(bora->received)) {
        if (m.value("type") != "ranked_state") continue;
        // A guest account: refused as a guest, with the standing read for it.
        EXPECT_EQ(m.value("code"), "RANKED_ACCOUNT_REQUIRED");
        EXPECT_TRUE(m.contains("standing"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return count_of(*bora, "cup") > 0; }, 5000)) << "the registration is answered";
    EXPECT_EQ(count_of(*bora, "cup_error"), 0);
    bool registered = false;
    for (const QVariant &event : server.competition_face().cups().state_of(bora->actor).value("events").toList()) {
        registered |= event.toMap().value("id") == cup && !event.toMap().value("own").toString().isEmpty();
    }
    EXPECT_TRUE(registered);
}

// One request as it goes on the wire, with a fresh connect token of `key` when one is given.
QByteArray http_request(const QByteArray &method, const QString &path, const QVariantMap &body, const DeviceKey *key) {
    QByteArray out = method + " " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (key) {
        out += "Authorization: Bearer " + ConnectToken::make(*key, QDateTime::currentSecsSinceEpoch()).toLatin1() + "\r\n";
    }
    const QByteArray json = method == "GET" ? QByteArray() : QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
    if (method != "GET") out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n";
    return out + "\r\n" + json;
}

// The status of an answer read whole ("" until its head has come).
QByteArray status_of(const QByteArray &answer) {
    return answer.contains("\r\n\r\n") ? answer.left(answer.indexOf("\r\n")) : QByteArray();
}

// Every HTTP face that reads or writes the database waits for it on the database worker: with the database
// held by another connection, none of their requests is answered while pings on a socket are and a match goes
// on stepping; once it is free each gets the answer it gets on a free database.
TEST_F(DatabaseWorkerTest, HttpFacesWaitOnTheDiskNotTheMatch) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    RoomHub::Room *playing = play_against_bot(*ana, 600);
    ASSERT_NE(playing, nullptr);
    struct Case {
        QByteArray method;
        QString path;
        QVariantMap body;
        bool signed_in;
        bool release_origin = false;
    };
    const QList<Case> cases{
        {"GET", "/market", {}, false},
        {"GET", "/content/channel.json", {}, false},
        {"POST", "/bootstrap", {{"game_protocol", 0}}, false},
        {"GET", "/release.json", {}, false, true},
        {"GET", "/profile", {}, true},
        {"POST", "/profile", {{"username", "?"}}, true},
        {"GET", "/terms", {}, true},
        {"GET", "/matches", {}, true},
        {"GET", "/access-options", {}, true},
        {"POST", "/shop", {{"get", true}, {"wallet_v", ShopFace::WALLET_VERSION}}, true},
        {"POST", "/club", {{"action", "get"}}, true},
        {"POST", "/player-card", {{"get", QString(32, u'0')}}, true},
        {"POST", "/google/challenge", {{"action", "link"}}, true},
        {"POST", "/email/challenge", {{"email", "x"}, {"action", "link"}}, true},
    };
    const auto send = [&](const Case &request) {
        auto client = std::make_unique<RawClient>(request.release_origin ? server.release_port() : server.port());
        EXPECT_TRUE(client->connected());
        client->write(http_request(request.method, request.path, request.body, request.signed_in ? &bora->key : nullptr));
        return client;
    };
    QByteArrayList expected;
    for (const Case &request : cases) {
        expected.append(status_of(send(request)->read_until("\r\n\r\n")));
        ASSERT_FALSE(expected.last().isEmpty()) << request.path.toStdString();
    }

    Holder holder;
    ASSERT_TRUE(hold(holder, database_file(), QStringLiteral("http-holder")));
    const qint64 steps_before = playing->steps;
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (const Case &request : cases) waiting.push_back(send(request));
    QElapsedTimer held;
    held.start();
    bora->send({{"type", "ping"}, {"at", 7}});
    EXPECT_FALSE(bora->next("pong").isEmpty()) << "answered while the database is held";
    EXPECT_LT(held.elapsed(), 1000);
    QTest::qWait(int(std::max<qint64>(0, 1500 - held.elapsed())));
    const qint64 steps = playing->steps - steps_before;
    QStringList early;
    for (size_t i = 0; i < waiting.size(); ++i) {
        waiting[i]->received += waiting[i]->socket.readAll();
        if (!waiting[i]->received.isEmpty()) early.append(cases.at(qsizetype(i)).path);
    }
    free(holder);

    EXPECT_GE(steps, 60) << "the match stepped on while the requests waited";
    EXPECT_TRUE(early.isEmpty()) << "answered before the database was free: " << early.join(", ").toStdString();
    for (size_t i = 0; i < waiting.size(); ++i) {
        EXPECT_EQ(status_of(waiting[i]->read_until("\r\n\r\n")).toStdString(), expected.at(qsizetype(i)).toStdString())
            << cases.at(qsizetype(i)).method.toStdString() << " " << cases.at(qsizetype(i)).path.toStdString();
    }
}

// Requests sent one after another on one connection are answered in their order, though the first waits on a
// held database and the second needs none.
TEST_F(DatabaseWorkerTest, AnswersOnOneConnectionKeepTheOrderOfTheRequests) {
    DeviceKey key;
    ASSERT_TRUE(key.load_or_create(folder.filePath("ana.pem")));
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    Holder holder;
    ASSERT_TRUE(hold(holder, database_file(), QStringLiteral("order-holder")));
    client.write(http_request("GET", QStringLiteral("/profile"), {}, &key) + http_request("GET", QStringLiteral("/healthz"), {}, nullptr) +
                 http_request("GET", QStringLiteral("/nowhere"), {}, nullptr));
    QTest::qWait(300);
    client.received += client.socket.readAll();
    EXPECT_TRUE(client.received.isEmpty()) << "the later answers wait behind the first";
    free(holder);

    const QByteArray answers = client.read_until("NOT_FOUND");
    const qsizetype profile = answers.indexOf("\"profile\"");
    const qsizetype ready = answers.indexOf("\"ready\"");
    const qsizetype missing = answers.indexOf("NOT_FOUND");
    ASSERT_GE(profile, 0) << answers.toStdString();
    EXPECT_LT(profile, ready);
    EXPECT_LT(ready, missing);
}

// A party's checks read the social records behind the social requests queued before them: a block stored just
// before an invitation from the blocked player refuses it, though both wait on a held database, while pings
// are answered meanwhile.
TEST_F(DatabaseWorkerTest, APartyInvitationReadsTheBlockStoredJustBeforeIt) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    ana->send({{"type", "social_request"}, {"target", bora->actor}, {"name", "Ana"}});
    bora->next("social");
    bora->send({{"type", "social_accept"}, {"target", ana->actor}, {"name", "Bora"}});
    ASSERT_FALSE(ana->next("social").isEmpty());
    ana->send({{"type", "party_create"}, {"skin", "plain"}});
    ASSERT_FALSE(ana->next("party").isEmpty());
    ana->received.clear();
    bora->received.clear();

    Holder holder;
    ASSERT_TRUE(hold(holder, database_file(), QStringLiteral("party-holder")));
    bora->send({{"type", "social_block"}, {"target", ana->actor}, {"name", "Bora"}});
    QTest::qWait(50);  // the block is on its way to the database before the invitation is sent
    ana->send({{"type", "party_invite"}, {"target", bora->actor}});
    QElapsedTimer held;
    held.start();
    ana->send({{"type", "ping"}, {"at", 9}});
    EXPECT_FALSE(ana->next("pong").isEmpty()) << "answered while the database is held";
    EXPECT_LT(held.elapsed(), 1000);
    QTest::qWait(300);
    EXPECT_EQ(count_of(*ana, "party_error"), 0) << "the invitation waits for the records";
    free(holder);

    EXPECT_EQ(ana->next("party_error").value("code").toString(), "PARTY_REJECTED");
    QTest::qWait(200);
    EXPECT_EQ(count_of(*bora, "party_invite"), 0);
}

// A hello's ticket is redeemed on the database worker: with the database held the newcomer waits for its
// welcome while an admitted player's pings are answered; what it sent after its hello is served after the
// welcome, in order.
TEST_F(DatabaseWorkerTest, AHelloWaitsOnTheDiskAndWhatFollowsItComesAfterTheWelcome) {
    std::unique_ptr<Player> bora = connect("bora.pem");
    Player ana;
    ASSERT_TRUE(ana.key.load_or_create(folder.filePath("ana.pem")));
    ServerRequest auth;
    auth.method = "POST";
    auth.path = QStringLiteral("/auth");
    auth.headers.append(
        {"Authorization", "Bearer " + ConnectToken::make(ana.key, QDateTime::currentSecsSinceEpoch()).toLatin1()});
    const QString ticket = QJsonDocument::fromJson(server.game_gate().answer(auth).body).object().value("ticket").toString();
    ASSERT_FALSE(ticket.isEmpty());
    QObject::connect(ana.socket.get(), &QWebSocket::binaryMessageReceived, ana.socket.get(),
                     [&](const QByteArray &bytes) { ana.received.append(DedicatedWire::decode_from_server(bytes, true)); });
    QSignalSpy opened(ana.socket.get(), &QWebSocket::connected);
    ana.socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    ASSERT_TRUE(opened.wait(5000));

    Holder holder;
    ASSERT_TRUE(hold(holder, database_file(), QStringLiteral("hello-holder")));
    ana.send({{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket}});
    ana.send({{"type", "ping"}, {"at", 3}});
    QElapsedTimer held;
    held.start();
    bora->send({{"type", "ping"}, {"at", 5}});
    EXPECT_FALSE(bora->next("pong").isEmpty()) << "answered while the database is held";
    EXPECT_LT(held.elapsed(), 1000);
    QTest::qWait(300);
    EXPECT_TRUE(ana.received.isEmpty()) << "the welcome waits for the ticket";
    free(holder);

    ASSERT_TRUE(QTest::qWaitFor([&] { return ana.received.size() >= 2; }, 5000));
    EXPECT_EQ(ana.received.at(0).value("type"), "welcome");
    EXPECT_EQ(ana.received.at(1).value("type"), "pong");
    EXPECT_EQ(ana.received.at(1).value("at"), 3);
}

// A ranked match's final whistle moves the standings on the database worker: with the database held another
// room steps on, and the players hear their new standing once it is stored.
TEST_F(DatabaseWorkerTest, ARankedWhistleMovesTheStandingsOffTheLoop) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    RoomHub::Room *playing = play_against_bot(*ana, 600);
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(matches_of(*bora).isEmpty());  // and bora has an account from here

    Holder holder;
    ASSERT_TRUE(hold(holder, database_file(), QStringLiteral("ranked-holder")));
    const qint64 steps_before = playing->steps;
    const QString room(24, u'r');
    const QVariantMap players{{bora->actor, QVariantMap{{"team", 0}, {"name", "Bora"}, {"left", false}}}};
    emit server.room_face().hub().match_finished(room, {{"room", room}, {"ranked", true}, {"size", 1}, {"red", 2},
                                                        {"blue", 0}, {"elapsed_s", 90}, {"players", players}});
    QTest::qWait(1500);
    const qint64 steps = playing->steps - steps_before;
    const int early = count_of(*bora, "ranked_state");
    free(holder);

    EXPECT_GE(steps, 60) << "the other room stepped on across the whistle";
    EXPECT_EQ(early, 0) << "the standing waits for the disk";
    const QVariantMap state = bora->next("ranked_state");
    EXPECT_FALSE(state.contains("code")) << state.value("code").toString().toStdString();
    EXPECT_EQ(state.value("standing").toMap().value("games"), 1);
}

// A match ends while the database is held: its record and rewards wait for the disk on the database worker,
// while another room goes on stepping and sending its snapshots; once the database is free the record lands
// where the result page reads it.
TEST_F(DatabaseWorkerTest, AFinalWhistleNeverWaitsOnTheDisk) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    RoomHub::Room *long_room = play_against_bot(*ana, 600);
    RoomHub::Room *short_room = play_against_bot(*bora, 600);
    ASSERT_NE(long_room, nullptr);
    ASSERT_NE(short_room, nullptr);
    ASSERT_TRUE(matches_of(*bora).isEmpty());

    QSignalSpy whistles(&server.room_face().hub(), &RoomHub::match_finished);
    Holder holder;
    ASSERT_TRUE(hold(holder, database_file(), QStringLiteral("holder")));
    // The matches step between the loop's passes only, so the clock of one may be moved here: a few tenths of
    // a second of play are left.
    short_room->match->duration = double(short_room->match->tick) / 60.0 + 0.3;
    const qint64 steps_before = long_room->steps;
    ana->received.clear();
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(whistles.wait(1000)) << "the whistle, database held";
    QTest::qWait(int(std::max<qint64>(0, 1500 - held.elapsed())));
    const qint64 steps = long_room->steps - steps_before;
    const int snapshots = count_of(*ana, "snapshot");
    free(holder);

    EXPECT_GE(steps, 60) << "the other room stepped on across the whistle";
    EXPECT_GE(snapshots, 20) << "and its snapshots went out";
    QVariantList records;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(records = matches_of(*bora)).isEmpty(); }, 5000))
        << "the record lands once the database is free";
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().toMap().value("room"), short_room->state.id);
    EXPECT_TRUE(matches_of(*ana).isEmpty()) << "the match that goes on has no record";
}

// A room's chat reads the blocks on the database worker: a line written while the database is held waits for
// it, while the match of another room goes on; it reaches the room once the database is free.
TEST_F(DatabaseWorkerTest, AChatLineWaitsOnTheDiskNotTheMatch) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    std::unique_ptr<Player> cem = connect("cem.pem");
    RoomHub::Room *playing = play_against_bot(*ana, 600);
    ASSERT_NE(playing, nullptr);
    bora->send({{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
    bora->next("room");
    cem->send({{"type", "join"}, {"room", server.room_face().hub().room_of(bora->actor)}, {"password", ""},
               {"name", "Cem"}, {"disk_skin", "plain"}});
    ASSERT_FALSE(cem->next("room").isEmpty());

    Holder holder;
    ASSERT_TRUE(hold(holder, database_file(), QStringLiteral("chat-holder")));
    const qint64 steps_before = playing->steps;
    ana->received.clear();
    cem->send({{"type", "chat"}, {"text", "merhaba"}});
    QTest::qWait(1500);
    const qint64 steps = playing->steps - steps_before;
    const int snapshots = count_of(*ana, "snapshot");
    const int early = count_of(*bora, "chat");
    free(holder);

    EXPECT_GE(steps, 60) << "the other room's match stepped on";
    EXPECT_GE(snapshots, 20) << "and its snapshots went out";
    EXPECT_EQ(early, 0) << "the line waits for the blocks";
    const QVariantMap line = bora->next("chat");
    EXPECT_EQ(line.value("text"), "Cem: merhaba");
    EXPECT_FALSE(cem->next("chat").isEmpty()) << "and reaches its sender";
}

// A block the worker cannot read (the database held past SQLite's busy wait) keeps a chat line from that member:
// a failed read is no answer, not "no block", so the player who blocks the writer never reads the line.
TEST_F(DatabaseWorkerTest, AChatLineWhoseBlocksCannotBeReadReachesNoOneButItsWriter) {
    std::unique_ptr<Player> bora = connect("bora.pem");
    std::unique_ptr<Player> cem = connect("cem.pem");
    bora->send({{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
    bora->next("room");
    cem->send({{"type", "join"}, {"room", server.room_face().hub().room_of(bora->actor)}, {"password", ""},
               {"name", "Cem"}, {"disk_skin", "plain"}});
    ASSERT_FALSE(cem->next("room").isEmpty());
    bora->send({{"type", "social_block"}, {"target", cem->actor}, {"name", "Bora"}});
    ASSERT_FALSE(bora->next("social").isEmpty());
    // What the block set off on the worker is done first: only the line's read meets the held database. (The
    // worker's jobs may call into this thread, so it keeps handling events while it waits.)
    std::atomic<bool> drained = false;
    server.worker().post([&drained] { drained = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained.load(); }, 10000));

    Holder holder;
    ASSERT_TRUE(hold(holder, database_file(), QStringLiteral("chat-unread-holder")));
    bora->received.clear();
    cem->send({{"type", "chat"}, {"text", "merhaba"}});
    EXPECT_FALSE(cem->next("chat", 20000).isEmpty()) << "the writer reads its own line once the read gives up";
    free(holder);
    QTest::qWait(300);
    EXPECT_EQ(count_of(*bora, "chat"), 0) << "Bora, who blocks Cem, never reads it";
}

// A server stopped while a finished match's record still waits on the database writes it before it ends.
TEST(DatabaseWorkerStopTest, AServerStoppedWithARecordWaitingWritesItFirst) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QString::fromLatin1(ServerDatabase::FILE_NAME));
    DeviceKey key;
    ASSERT_TRUE(key.load_or_create(folder.filePath("ana.pem")));
    const QString actor = DeviceKey::actor_of(key.public_der());
    auto server = std::make_unique<GameServer>();
    GameServer::Settings settings;
    settings.data_folder = folder.path();
    ASSERT_TRUE(server->start(settings).ok());
    // Held on a thread of its own, which lets go of it while the server is being stopped.
    std::atomic<int> locked = 0;  // 1 held, -1 not
    std::thread holding([&] {
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stop-holder"));
            database.setDatabaseName(file);
            QSqlQuery lock(database);
            locked = database.open() && lock.exec(QStringLiteral("BEGIN EXCLUSIVE")) ? 1 : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            lock.exec(QStringLiteral("ROLLBACK"));
            lock.finish();
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stop-holder"));
    });
    while (locked == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const QVariantMap players{{actor, QVariantMap{{"team", 0}, {"name", "Ana"}, {"left", false}}}};
    emit server->room_face().hub().match_finished(QString(24, u'a'),
                                                  {{"room", QString(24, u'a')}, {"size", 1}, {"red", 1}, {"blue", 0},
                                                   {"elapsed_s", 90}, {"players", players}});
    server.reset();
    holding.join();
    ASSERT_EQ(locked, 1);
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stop-check"));
        check.setDatabaseName(file);
        ASSERT_TRUE(check.open());
        QSqlQuery count(check);
        ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM match_records")));
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 1) << "the record was written before the server ended";
        count.finish();
        check.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stop-check"));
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
