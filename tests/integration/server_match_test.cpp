#include "core/catalog/remote_market.h"
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"
#include "core/base/ordered_record.h"
#include "online/server/dedicated_authority.h"
#include "online/server/dedicated_connection.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_session.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "support/admission.h"
#include "support/headless_server_client.h"
#include "support/room_match_start.h"
#include "support/scripted_attacker.h"
#include "support/server_process.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

using Attacker = kovrat::testing::ScriptedAttacker;
using Client = kovrat::testing::HeadlessServerClient;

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
        const QVariantMap settings{{"name", "Gece maçı"}, {"size", 1}, {"seconds", 180}};
        ASSERT_NO_FATAL_FAILURE(
            kovrat::testing::start_room_match(red, blue, settings, [&](auto done) { return until(done); }));
    }

    ServerProcess server;
    Client red;
    Client blue;
    Client outsider;
};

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

// A full match through the server: red is a bare client (its own device key, socket and room service); blue is
// the game's own connection (set-up, login, admission, socket, and its recovery of a lost link), so a socket
// killed mid-match comes back into the same match the way a player's phone does.
class ServerMatchPlayTest : public kovrat::testing::TempDataDir {
protected:
    static constexpr qint64 SCRIPTED_TICKS = 10 * 60;

    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        ASSERT_TRUE(red.connect_to(server));
        EOSSetup setup;
        QSignalSpy completed(&setup, &EOSSetup::completed);
        ASSERT_TRUE(setup.start_automatic(server.origin()));
        ASSERT_TRUE(completed.wait(5000));
        ASSERT_TRUE(identity.import_values(completed.at(0).at(0).toMap()));
        identity.login("Mavi");
        ASSERT_FALSE(identity.actor_id.isEmpty());
        connection.enter_tree();
        QObject::connect(&connection, &DedicatedConnection::failed, [this](const QString &t) { blue_failures.append(t); });
        ASSERT_TRUE(connection.open(server.origin(), &identity));
        ASSERT_TRUE(until([&] { return red.transport.is_authenticated && connection.state == DedicatedConnection::READY; }))
            << blue_failures.join(" | ").toStdString();
    }
    DedicatedTransport *blue_transport() const { return connection.session->transport; }
    DedicatedLobbyService &blue_lobby() const { return *connection.lobby; }

    // The clients' frames: transports first, then room services, the connection and the authorities.
    bool until(const std::function<bool()> &done, qint64 limit_ms = 5000, const std::function<void()> &each_frame = nullptr) {
        QElapsedTimer waited;
        waited.start();
        qint64 next_frame = 0;
        while (waited.elapsed() < limit_ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            red.update();
            if (blue_transport()) blue_transport()->update();
            blue_lobby().update();
            connection.update();
            if (blue_authority) blue_authority->update();
            if (each_frame && waited.elapsed() >= next_frame) {
                next_frame += 16;
                each_frame();
            }
            if (done()) return true;
        }
        return false;
    }

    ServerProcess server;
    Client red;
    EOSIdentity identity;
    RemoteMarket market;
    DedicatedConnection connection{market};
    std::unique_ptr<DedicatedAuthority> blue_authority;
    QStringList blue_failures;
    QList<QVariantMap> blue_snapshots;
    // The indices in blue_snapshots of the states that answered a resume (the first after its view).
    QSet<qsizetype> resume_answers;
    bool resume_answer_due = false;
    qint64 blue_seq = 0;
};

// A whole match, played to its end. Ten seconds of scripted play first, in which each disc runs a square in its
// own half and leaves the ball alone; mid-way blue's socket dies and the connection brings it back into the same
// match. Then red attacks: it takes the ball into blue's goal while blue stands aside, and that goal, the only
// one the room plays for, ends the match; blue's socket dies again at the goal and blue still gets the end.
// All along both clients see the same authoritative states tick for tick with the discs in the server's order,
// and each client's commands move its own disc; at the end both hold the same finished state, the celebration
// of the last goal played out, and the room is free for another match.
TEST_F(ServerMatchPlayTest, AWholeMatchWithAMidMatchReconnectPlayedToItsEnd) {
    red.lobby.create({{"name", "Gece maçı"}, {"size", 1}, {"seconds", 180}, {"goals", 1}});
    ASSERT_TRUE(until([&] { return red.lobby.accepted; }));
    ASSERT_EQ(red.lobby.view.value("goals").toInt(), 1);
    const QString room = red.lobby.view.value("id").toString();
    blue_lobby().join(room);
    ASSERT_TRUE(until([&] { return blue_lobby().accepted && red.lobby.view.value("members").toMap().size() == 2; }));
    red.lobby.action("ready");
    blue_lobby().action("ready");
    ASSERT_TRUE(until([&] {
        const QVariantMap members = red.lobby.view.value("members").toMap();
        return members.value(red.actor()).toMap().value("ready").toBool() &&
               members.value(identity.actor_id).toMap().value("ready").toBool();
    }));
    red.lobby.action("start");
    ASSERT_TRUE(until([&] { return red.lobby.view.value("started").toBool() && blue_lobby().view.value("started").toBool(); }));
    const qint64 epoch = red.lobby.view.value("epoch").toLongLong();
    red.open_match();
    blue_authority = std::make_unique<DedicatedAuthority>();
    blue_authority->setup(blue_transport(), identity.actor_id, blue_lobby().view);
    QObject::connect(blue_authority.get(), &IGameAuthority::state_received,
                     [this](const MatchSnapshot &state) {
                         if (resume_answer_due) resume_answers.insert(blue_snapshots.size());
                         resume_answer_due = false;
                         blue_snapshots.append(state.to_map());
                     });
    MatchSimulation &red_match = *red.authority->simulation;
    MatchSimulation &blue_match = *blue_authority->simulation;

    // The script: each side turns its stick a quarter turn every second, starting outwards (red to the left,
    // blue up and then to the right); blue presses the shot button every 40 frames. In the attack, red follows
    // the ball by its last state from the server and blue runs to the side wall nearer to it.
    int frame = 0;
    bool attacking = false;
    Attacker attacker;
    QList<double> red_corrections;
    qint64 red_reconciles = 0;
    bool red_was_predicting = false;
    const auto play = [&] {
        frame += 1;
        if (attacking) {
            red.authority->submit_input(red.actor(), attacker.command(red_match, red.actor(), ++red.seq));
            const float wall = blue_match.players.find(identity.actor_id)->position.y >= 0.0f ? 1.0f : -1.0f;
            blue_authority->submit_input(identity.actor_id, InputCommand::of(++blue_seq, Vec2{0.0f, wall}, 0.0, false));
            return;
        }
        const float angle = float(frame / 60) * 1.5707964f;
        red.send_input(Vec2{-std::cos(angle), -std::sin(angle)});
        blue_authority->submit_input(identity.actor_id, InputCommand::of(++blue_seq, Vec2{std::sin(angle), std::cos(angle)},
                                                                              0.0, false, frame / 40));
        // Each reconcile of a prediction that was running (a fresh one snaps to the server and counts nothing).
        const VisualPrediction &prediction = red.authority->prediction;
        if (prediction.reconcile_count != red_reconciles) {
            if (red_was_predicting) red_corrections.append(double(prediction.last_correction.length()));
            red_reconciles = prediction.reconcile_count;
        }
        red_was_predicting = prediction.initialized;
    };
    const auto server_tick = [&] { return red.snapshots.isEmpty() ? 0 : red.snapshots.last().value("tick").toLongLong(); };
    ASSERT_TRUE(until([&] { return server_tick() >= SCRIPTED_TICKS * 4 / 10; }, 6000, play));

    // Mid-match, blue's socket dies; the connection recovers on its own and resumes the match.
    QList<int> states;
    QObject::connect(&connection, &DedicatedConnection::changed, [&] { states.append(connection.state); });
    int blue_resumes = 0;
    QObject::connect(&blue_lobby(), &ILobbyService::resumed, [&] {
        blue_resumes += 1;
        resume_answer_due = true;
    });
    const qint64 seen_before = blue_snapshots.size();
    const qint64 tick_before = blue_snapshots.last().value("tick").toLongLong();
    blue_transport()->_fail(QStringLiteral("SOCKET_CLOSED"));
    EXPECT_EQ(connection.state, DedicatedConnection::RECOVERING);
    ASSERT_TRUE(until([&] { return connection.state == DedicatedConnection::READY && !blue_authority->recovering() &&
                                   blue_snapshots.size() > seen_before + 5; },
                      DedicatedConnection::RETRY_WINDOW_MS / 4, play))
        << blue_failures.join(" | ").toStdString();
    EXPECT_EQ(blue_lobby().view.value("epoch").toLongLong(), epoch) << "the same match";
    EXPECT_GT(blue_snapshots.last().value("tick").toLongLong(), tick_before);
    const qint64 resumed_sequence = blue_match.players.find(identity.actor_id)->sequence;

    ASSERT_TRUE(until([&] { return server_tick() >= SCRIPTED_TICKS && blue_snapshots.last().value("tick").toLongLong() >= SCRIPTED_TICKS; },
                      8000, play));
    ASSERT_EQ(red_match.score, (std::array<qint64, 2>{0, 0})) << "the script left the ball alone";
    EXPECT_LT(blue_authority->prediction.last_correction.length(), 1.0f);

    // The attack, until both clients hold the match's end: finished, and the last goal's celebration over.
    // Blue's socket dies once more as blue sees the goal; it comes back to the end all the same.
    attacking = true;
    const qint64 attack_from = server_tick();
    bool dropped_at_the_goal = false;
    const auto attack = [&] {
        if (blue_match.finished && !dropped_at_the_goal) {
            dropped_at_the_goal = true;
            blue_transport()->_fail(QStringLiteral("SOCKET_CLOSED"));
        }
        play();
    };
    const auto ended = [](const MatchSimulation &match) { return match.finished && match.celebration <= 0.0; };
    ASSERT_TRUE(until([&] { return ended(red_match) && ended(blue_match) && connection.state == DedicatedConnection::READY; },
                      30000, attack))
        << "score " << red_match.score[0] << ":" << red_match.score[1] << " at tick " << server_tick() << "; "
        << blue_failures.join(" | ").toStdString();
    EXPECT_TRUE(dropped_at_the_goal);
    EXPECT_EQ(blue_resumes, 2) << "blue resumed the match after each loss";
    EXPECT_TRUE(blue_failures.isEmpty()) << blue_failures.join(" | ").toStdString();
    for (const MatchSimulation *match : {&red_match, &blue_match}) {
        EXPECT_EQ(match->score, (std::array<qint64, 2>{1, 0}));
        EXPECT_EQ(match->finish_reason, QStringLiteral("normal"));
        ASSERT_TRUE(match->goal_record.has_value());
        EXPECT_EQ(match->goal_record->scorer, red.actor());
        EXPECT_FALSE(match->goal_record->own_goal);
        EXPECT_GT(match->goal_record->tick, attack_from);
        EXPECT_GE(match->tick - match->goal_record->tick, qint64(GameConfig::GOAL_CELEBRATION_SECONDS * GameConfig::TICK_RATE))
            << "the celebration played out on the server";
    }
    EXPECT_EQ(red.snapshots.last().value("tick"), blue_snapshots.last().value("tick")) << "the same last state";
    EXPECT_FALSE(red.send_input(Vec2{1, 0})) << "no command after the end";
    EXPECT_FALSE(blue_authority->submit_input(identity.actor_id, InputCommand::of(++blue_seq, Vec2{1, 0}, 0.0, false)));
    // The server closed the match: its admin may reset the room, and no snapshot came after the last state.
    const qsizetype red_seen = red.snapshots.size();
    const qsizetype blue_seen = blue_snapshots.size();
    red.lobby.action("reset");
    ASSERT_TRUE(until([&] { return !red.lobby.view.value("started").toBool() && !blue_lobby().view.value("started").toBool(); }))
        << red.failures.join(" | ").toStdString();
    EXPECT_EQ(red.snapshots.size(), red_seen);
    EXPECT_EQ(blue_snapshots.size(), blue_seen);

    // Tick for tick, both clients decoded the same states, discs in the server's order (red joined first). The
    // answer to a resume is left out: it is the match as the server holds it when the request comes, between two
    // steps, so it may already carry commands that came in after its tick's snapshot went out.
    ASSERT_EQ(resume_answers.size(), 2);
    QHash<qint64, QVariantMap> red_by_tick;
    for (const QVariantMap &s : std::as_const(red.snapshots)) red_by_tick.insert(s.value("tick").toLongLong(), s);
    int compared = 0;
    for (qsizetype i = 0; i < blue_snapshots.size(); ++i) {
        const QVariantMap &s = blue_snapshots.at(i);
        const auto same = red_by_tick.constFind(s.value("tick").toLongLong());
        if (same == red_by_tick.cend()) continue;
        if (resume_answers.contains(i)) continue;
        ASSERT_EQ(s.value("actors").metaType(), QMetaType::fromType<OrderedRecord>());
        EXPECT_EQ(s.value("actors").value<OrderedRecord>().keys(), (QStringList{red.actor(), identity.actor_id}));
        EXPECT_EQ(same->value("actors").value<OrderedRecord>(), s.value("actors").value<OrderedRecord>());
        EXPECT_EQ(same->value("ball"), s.value("ball"));
        EXPECT_EQ(same->value("score"), s.value("score"));
        compared += 1;
    }
    EXPECT_GT(compared, 240) << "the match's common snapshots, scripted play, attack and celebration";
    // Each client's commands moved its own disc all match long, and prediction stayed with the server.
    EXPECT_GT(red_match.players.find(red.actor())->sequence, 300);
    EXPECT_GT(blue_match.players.find(identity.actor_id)->sequence, resumed_sequence + 100)
        << "blue's commands count again after the resume";
    std::sort(red_corrections.begin(), red_corrections.end());
    ASSERT_GT(red_corrections.size(), 100);
    // The 90th percentile: a prediction that disagrees with the server moves the bulk of the corrections, while the
    // few frames a loaded machine delays move only the top ones.
    EXPECT_LT(red_corrections.at(red_corrections.size() * 9 / 10), 0.5) << "red's prediction agrees with the server";
    EXPECT_TRUE(states.contains(DedicatedConnection::RECOVERING)) << "the loss went through the recovery";
}

// A socket of its own, without the game's transport: until it agrees on the codec its snapshots come as JSON
// text, after it as compact frames; both decode whole. Its room's only opponent is a seated bot, which the
// server drives.
TEST(ServerSnapshotCodecTest, TextUntilTheCodecIsAgreedThenCompactFramesAndTheBotPlays) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    QTemporaryDir folder;
    DeviceKey key;
    key.load_or_create(folder.filePath("device.key"));
    QNetworkAccessManager network;
    QNetworkRequest request(server.url("/auth"));
    request.setRawHeader("Authorization", "Bearer " + ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()).toLatin1());
    QNetworkReply *reply = network.post(request, QByteArray());
    QSignalSpy answered(reply, &QNetworkReply::finished);
    ASSERT_TRUE(answered.wait(5000));
    const QString ticket = QJsonDocument::fromJson(reply->readAll()).toVariant().toMap().value("ticket").toString();
    reply->deleteLater();

    QWebSocket socket;
    QList<QByteArray> received;
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [&](const QByteArray &b) { received.append(b); });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &t) { received.append(t.toUtf8()); });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    const auto wait_for = [&](const std::function<bool()> &done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };
    ASSERT_TRUE(wait_for([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    const auto send = [&](const QVariantMap &message) { socket.sendBinaryMessage(DedicatedWire::encode(message)); };
    const auto last_of = [&](const QString &type) {
        for (qsizetype i = received.size() - 1; i >= 0; --i) {
            const QVariantMap m = DedicatedWire::decode_from_server(received.at(i), true);
            if (m.value("type") == QVariant(type)) return m;
        }
        return QVariantMap();
    };
    send({{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket}});
    ASSERT_TRUE(wait_for([&] { return !last_of("welcome").isEmpty(); }));
    send({{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
    send({{"type", "add_bot"}, {"team", 1}});
    send({{"type", "ready"}, {"ready", true}});
    send({{"type", "start"}});
    ASSERT_TRUE(wait_for([&] { return last_of("room").value("view").toMap().value("started").toBool(); }));

    const auto snapshots = [&](bool compact) {
        int count = 0;
        for (const QByteArray &bytes : std::as_const(received)) {
            const bool framed = bytes.startsWith("KVS1");
            const QVariantMap m = DedicatedWire::decode_from_server(bytes, framed);
            if (m.value("type") != QVariant("snapshot") || framed != compact) continue;
            EXPECT_TRUE(MatchSimulation::valid_snapshot(m.value("state").toMap()));
            count += 1;
        }
        return count;
    };
    ASSERT_TRUE(wait_for([&] { return snapshots(false) >= 10; }));
    EXPECT_EQ(snapshots(true), 0) << "no frame before the codec was agreed";
    received.clear();
    send({{"type", "snapshot_codec"}, {"codec", QString::fromLatin1(DedicatedWire::SNAPSHOT_CODEC)}});
    ASSERT_TRUE(wait_for([&] { return snapshots(true) >= 10; }));

    const QVariantMap state = last_of("snapshot").value("state").toMap();
    const OrderedRecord actors = state.value("actors").value<OrderedRecord>();
    ASSERT_EQ(actors.size(), 2);
    const QString bot = actors.keys().at(1);
    EXPECT_TRUE(bot.startsWith("bot-"));
    EXPECT_GT(actors.value(bot).toList().value(5).toLongLong(), 30) << "the bot's commands reach its disc";
    socket.close();
}

}  // namespace
}  // namespace kovrat
