#include "core/catalog/remote_market.h"
#include "core/sim/input_command.h"
#include "online/dedicated_authority.h"
#include "online/dedicated_lobby_service.h"
#include "online/dedicated_transport.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "support/server_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One headless client of the real server: its own device key, socket transport, room service and, once the
// match starts, the server authority.
struct Client {
    QTemporaryDir folder;
    DeviceKey key;
    DedicatedTransport transport;
    RemoteMarket market;
    DedicatedLobbyService lobby{market};
    std::unique_ptr<DedicatedAuthority> authority;
    QStringList failures;
    QList<QVariantMap> snapshots;
    qint64 seq = 0;

    Client() {
        key.load_or_create(folder.filePath("device.key"));
        lobby.setup(&transport);
        QObject::connect(&lobby, &ILobbyService::failed, [this](const QString &r) { failures.append(r); });
    }
    QString actor() const { return DeviceKey::actor_of(key.public_der()); }

    // POST /auth with a fresh connect token, then the socket with the ticket.
    bool connect_to(const ServerProcess &server) {
        QNetworkAccessManager network;
        QNetworkRequest request(server.url("/auth"));
        const QString token = ConnectToken::make(key, QDateTime::currentSecsSinceEpoch());
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        QNetworkReply *reply = network.post(request, QByteArray());
        QElapsedTimer waited;
        waited.start();
        while (!reply->isFinished() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QVariantMap ticket = QJsonDocument::fromJson(reply->readAll()).toVariant().toMap();
        reply->deleteLater();
        const QString url = QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port());
        return transport.connect_server(url, ticket.value("ticket").toString()) == NetError::OK;
    }
    void update() {
        transport.update();
        lobby.update();
        if (authority) authority->update();
    }
    void open_match() {
        authority = std::make_unique<DedicatedAuthority>();
        authority->setup(&transport, actor(), lobby.view);
        QObject::connect(authority.get(), &IGameAuthority::state_received,
                         [this](const QVariantMap &state) { snapshots.append(state); });
    }
    bool send_input(Vec2 move) {
        return authority && authority->submit_input(actor(), InputCommand::make(++seq, move, 0.0, false));
    }
};

class ServerMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        for (Client *c : {&red, &blue, &outsider}) {
            ASSERT_TRUE(c->connect_to(server));
        }
        ASSERT_TRUE(until([&] { return red.transport.is_authenticated && blue.transport.is_authenticated &&
                                       outsider.transport.is_authenticated; }));
    }
    // Runs every client until `done` holds, or fails after `limit_ms` of real time.
    bool until(const std::function<bool()> &done, qint64 limit_ms = 5000,
               const std::function<void()> &each_frame = nullptr) {
        QElapsedTimer waited;
        waited.start();
        qint64 next_frame = 0;
        while (waited.elapsed() < limit_ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            for (Client *c : {&red, &blue, &outsider}) c->update();
            if (each_frame && waited.elapsed() >= next_frame) {
                next_frame += 16;
                each_frame();
            }
            if (done()) return true;
        }
        return false;
    }
    QString room() const { return red.lobby.view.value("id").toString(); }

    // Red creates, blue joins, both ready, red starts; both open the match on the started view.
    void start_match() {
        red.lobby.create({{"name", "Gece maçı"}, {"size", 1}, {"seconds", 180}});
        ASSERT_TRUE(until([&] { return red.lobby.accepted; }));
        blue.lobby.join(room());
        ASSERT_TRUE(until([&] { return blue.lobby.accepted && red.lobby.view.value("members").toMap().size() == 2; }));
        red.lobby.action("ready");
        blue.lobby.action("ready");
        ASSERT_TRUE(until([&] {
            const QVariantMap members = red.lobby.view.value("members").toMap();
            return members.value(red.actor()).toMap().value("ready").toBool() &&
                   members.value(blue.actor()).toMap().value("ready").toBool();
        }));
        red.lobby.action("start");
        ASSERT_TRUE(until([&] { return red.lobby.view.value("started").toBool() && blue.lobby.view.value("started").toBool(); }));
        red.open_match();
        blue.open_match();
    }

    ServerProcess server;
    Client red;
    Client blue;
    Client outsider;
};

TEST_F(ServerMatchTest, TwoClientsPlayAndAgreeWithTheServersSnapshots) {
    start_match();
    ASSERT_FALSE(HasFatalFailure());
    const auto play = [&] {
        red.send_input(Vec2{1.0f, 0.0f});
        blue.send_input(Vec2{0.0f, 1.0f});
    };
    ASSERT_TRUE(until([&] { return red.snapshots.size() >= 40 && blue.snapshots.size() >= 40; }, 8000, play));

    // Both clients saw the same authoritative states tick for tick.
    QHash<qint64, QVariantMap> red_by_tick;
    for (const QVariantMap &s : red.snapshots) red_by_tick.insert(s.value("tick").toLongLong(), s);
    int compared = 0;
    for (const QVariantMap &s : blue.snapshots) {
        const auto same = red_by_tick.constFind(s.value("tick").toLongLong());
        if (same == red_by_tick.cend()) continue;
        EXPECT_EQ(same->value("ball"), s.value("ball"));
        EXPECT_EQ(same->value("players"), s.value("players"));
        compared += 1;
    }
    EXPECT_GT(compared, 20);
    // Each client's inputs moved its own disc, and its prediction agrees with the server to a small margin.
    const PlayerState *own = red.authority->simulation->players.find(red.actor());
    ASSERT_NE(own, nullptr);
    EXPECT_GT(own->sequence, 20) << "the server applied red's commands";
    EXPECT_GT(own->position.x, MatchSimulation::start_spot(0, 0).x + 1.0f);
    EXPECT_LT(red.authority->prediction.last_correction.length(), 1.0f);
    const PlayerState *blue_disc = blue.authority->simulation->players.find(blue.actor());
    EXPECT_GT(blue_disc->position.y, MatchSimulation::start_spot(1, 0).y + 1.0f);
}

TEST_F(ServerMatchTest, RefusalsChangeNothingAndADroppedClientResumesTheSameMatch) {
    start_match();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(until([&] { return red.snapshots.size() >= 5 && blue.snapshots.size() >= 5; }));

    blue.lobby.action("pause", {{"paused", true}});
    ASSERT_TRUE(until([&] { return !blue.failures.isEmpty(); }));
    EXPECT_EQ(blue.failures.last(), DedicatedLobbyService::error_text("ACTION_REJECTED"));
    outsider.lobby.action("replacement_vote", {{"id", QString(32, QLatin1Char('e'))}, {"accept", true}});
    ASSERT_TRUE(until([&] { return !outsider.failures.isEmpty(); }));
    // An input into the match from someone outside the room, and one for another epoch from blue.
    const qint64 epoch = red.lobby.view.value("epoch").toLongLong();
    outsider.transport.send_packet("@server", {{"type", "input"}, {"room", room()}, {"epoch", epoch},
                                               {"input", InputCommand::make(999, Vec2{1, 0}, 0.0, false)}});
    blue.transport.send_packet("@server", {{"type", "input"}, {"room", room()}, {"epoch", epoch + 1},
                                           {"input", InputCommand::make(999, Vec2{1, 0}, 0.0, false)}});
    ASSERT_TRUE(until([&] { return red.snapshots.size() >= 15; }));
    const QVariantMap last = red.snapshots.last();
    EXPECT_FALSE(red.lobby.view.value("paused").toBool());
    EXPECT_EQ(red.authority->simulation->players.find(red.actor())->sequence, -1);
    EXPECT_EQ(red.authority->simulation->players.find(blue.actor())->sequence, -1);

    // Blue's socket dies mid-match; it comes back with a new ticket and asks to resume.
    const qint64 tick_before = red.snapshots.last().value("tick").toLongLong();
    blue.transport.disconnect_server();
    blue.lobby.resuming = true;
    ASSERT_TRUE(until([&] { return red.lobby.view.value("members").toMap().size() == 1; }))
        << "the server keeps blue's place, not its membership";
    ASSERT_TRUE(blue.connect_to(server));
    ASSERT_TRUE(until([&] { return blue.transport.is_authenticated; }));
    bool resumed = false;
    QObject::connect(&blue.lobby, &ILobbyService::resumed, [&] { resumed = true; });
    blue.lobby._send({{"type", "resume"}, {"room", room()}, {"epoch", epoch}});
    const qsizetype seen = blue.snapshots.size();
    ASSERT_TRUE(until([&] { return resumed && blue.snapshots.size() > seen + 3; }));
    EXPECT_EQ(blue.lobby.view.value("epoch").toLongLong(), epoch) << "the same match";
    EXPECT_GT(blue.snapshots.last().value("tick").toLongLong(), tick_before);
    EXPECT_FALSE(blue.authority->recovering());
    EXPECT_TRUE(blue.send_input(Vec2{0, 1}));
    Q_UNUSED(last);
}

}  // namespace
}  // namespace kovrat
