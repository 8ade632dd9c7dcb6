// kovrat_load_clients: players of kovrat-server on real sockets, for the load bench (bench/server_load_bench.sh).
// Each process admits 2 * PER_TEAM players per room (a device key each, POST /auth, the socket's hello), opens
// ROOMS rooms of PER_TEAM a side, starts their matches and then has every player send one input per tick (60 Hz)
// and read every snapshot it receives. It prints {"ready": true, ...} once every room plays, then after SECONDS
// a line of counters, and exits; it also exits when the server goes or nothing is ready within 120 s. While the
// rooms play it prints, once a second, {"at": ms since the epoch, "snapshots": N, "ticks": T}: the snapshots the
// rooms' first players received so far and the sum of the match ticks they last read, so that the bench can tell
// how many ticks and snapshots a room-second the server kept up over its own window.
//
// Usage: kovrat_load_clients ORIGIN ROOMS PER_TEAM SECONDS KEY_FOLDER

#include "core/sim/input_command.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "platform/http_request.h"
#include "protocol/dedicated_wire.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kovrat;

namespace {

struct LoadRoom;

struct LoadPlayer {
    DeviceKey key;
    QString actor;
    std::unique_ptr<HttpRequest> http;  // only for the admission: its kept-alive connection would count against the cap
    QWebSocket socket;
    LoadRoom *room = nullptr;
    int seat = 0;
    bool admitted = false;
    qint64 seq = 0;
    qint64 snapshots = 0;
    qint64 bytes = 0;
    qint64 last_tick = -1;  // the match tick of the newest snapshot read
};

struct LoadRoom {
    QString id;
    qint64 epoch = -1;
    std::vector<LoadPlayer *> members;
    bool created = false;
    bool joined = false;
    bool readied = false;
    bool start_sent = false;
    bool playing = false;
};

void send(LoadPlayer &player, const QVariantMap &message) { player.socket.sendBinaryMessage(DedicatedWire::encode(message)); }

class LoadClients : public QObject {
public:
    LoadClients(QString origin, int rooms, int per_team, int seconds, const QString &keys)
        : origin(std::move(origin)), per_team(per_team), seconds(seconds) {
        for (int r = 0; r < rooms; ++r) room_list.push_back(std::make_unique<LoadRoom>());
        for (int r = 0; r < rooms; ++r) {
            for (int s = 0; s < per_team * 2; ++s) {
                auto player = std::make_unique<LoadPlayer>();
                player->room = room_list[std::size_t(r)].get();
                player->seat = s;
                if (!player->key.load_or_create(QDir(keys).filePath(QStringLiteral("%1-%2.pem").arg(r).arg(s)))) {
                    std::fprintf(stderr, "load_clients: no device key\n");
                    QCoreApplication::exit(1);
                    return;
                }
                player->actor = DeviceKey::actor_of(player->key.public_der());
                room_list[std::size_t(r)]->members.push_back(player.get());
                players.push_back(std::move(player));
            }
        }
        // A few admissions at a time: the server caps the connections one address has open before their upgrade.
        for (int i = 0; i < ADMITTING; ++i) _admit_next();
        // Pings every 2 s as a client does: a socket silent for long is taken for gone.
        connect(&pinger, &QTimer::timeout, this, [this] {
            for (const auto &player : players) {
                if (player->admitted) send(*player, {{"type", "ping"}, {"at", QDateTime::currentMSecsSinceEpoch()}});
            }
        });
        pinger.start(2000);
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [this] { _tick(); });
        QTimer::singleShot(120000, this, [this] {
            if (!ready) {
                std::fprintf(stderr, "load_clients: not every room plays after 120 s\n");
                QCoreApplication::exit(1);
            }
        });
    }

private:
    static constexpr int ADMITTING = 4;

    void _admit_next() {
        if (next_admission < players.size()) _admit(*players[next_admission++]);
    }

    void _admit(LoadPlayer &player) {
        HttpRequest::Options options;
        options.headers = HttpRequest::Headers::BEARER;
        options.token = ConnectToken::make(player.key, QDateTime::currentSecsSinceEpoch()).toLatin1();
        LoadPlayer *raw = &player;
        player.http = std::make_unique<HttpRequest>();
        connect(player.http.get(), &HttpRequest::finished, this, [this, raw](const HttpReply &reply) {
            const QString ticket = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("ticket")).toString();
            if (!reply.ok() || ticket.isEmpty()) {
                std::fprintf(stderr, "load_clients: /auth answered %d\n", reply.status);
                QCoreApplication::exit(1);
                return;
            }
            raw->http.release()->deleteLater();
            _open(*raw, ticket);
        });
        player.http->post(QUrl(origin + QStringLiteral("/auth")), QByteArray(), options);
    }

    void _open(LoadPlayer &player, const QString &ticket) {
        LoadPlayer *raw = &player;
        connect(&player.socket, &QWebSocket::connected, this, [raw, ticket] {
            send(*raw, {{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket}});
        });
        connect(&player.socket, &QWebSocket::binaryMessageReceived, this,
                [this, raw](const QByteArray &bytes) { _receive(*raw, bytes); });
        connect(&player.socket, &QWebSocket::disconnected, this, [this] {
            if (!ending) {
                std::fprintf(stderr, "load_clients: a socket closed\n");
                QCoreApplication::exit(1);
            }
        });
        QUrl url(origin);
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/ws"));
        player.socket.open(url);
    }

    void _receive(LoadPlayer &player, const QByteArray &bytes) {
        player.bytes += bytes.size();
        // Every message is read whole, snapshots too, as a client does.
        const QVariantMap message = DedicatedWire::decode_from_server(bytes, true);
        const QString type = message.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("snapshot")) {
            player.snapshots += 1;
            player.last_tick = message.value(QStringLiteral("state")).toMap().value(QStringLiteral("tick")).toLongLong();
            return;
        }
        LoadRoom &room = *player.room;
        if (type == QLatin1String("welcome")) {
            send(player, {{"type", "snapshot_codec"}, {"codec", QString::fromLatin1(DedicatedWire::SNAPSHOT_CODEC)}});
            player.admitted = true;
            _admit_next();
            _progress(room);
        } else if (type == QLatin1String("room")) {
            const QVariantMap view = message.value(QStringLiteral("view")).toMap();
            if (player.seat == 0 && room.id.isEmpty()) {
                room.id = view.value(QStringLiteral("id")).toString();
                _progress(room);
            }
            const QVariantMap members = view.value(QStringLiteral("members")).toMap();
            if (player.seat == 0 && !room.readied && members.size() == qsizetype(room.members.size())) {
                room.readied = true;
                for (LoadPlayer *member : room.members) send(*member, {{"type", "ready"}, {"ready", true}});
            }
            bool all_ready = members.size() == qsizetype(room.members.size());
            for (const QVariant &member : members) all_ready = all_ready && member.toMap().value(QStringLiteral("ready")).toBool();
            if (player.seat == 0 && all_ready && !room.start_sent) {
                room.start_sent = true;
                send(player, {{"type", "start"}});
            }
            if (view.value(QStringLiteral("started")).toBool() && !room.playing) {
                room.epoch = view.value(QStringLiteral("epoch")).toLongLong();
                room.playing = true;
                _check_ready();
            }
        } else if (type == QLatin1String("error")) {
            std::fprintf(stderr, "load_clients: error %s\n", qPrintable(message.value(QStringLiteral("code")).toString()));
        }
    }

    void _progress(LoadRoom &room) {
        if (!room.created) {
            for (LoadPlayer *member : room.members) {
                if (!member->admitted) return;
            }
            room.created = true;
            send(*room.members.front(), {{"type", "create"},
                                         {"options", QVariantMap{{"size", per_team}, {"seconds", 1800}, {"goals", 99}}}});
            return;
        }
        if (!room.id.isEmpty() && !room.joined) {
            room.joined = true;
            for (std::size_t i = 1; i < room.members.size(); ++i) {
                send(*room.members[i], {{"type", "join"}, {"room", room.id}, {"password", ""}, {"name", "P"},
                                        {"disk_skin", "plain"}});
            }
        }
    }

    void _check_ready() {
        for (const auto &room : room_list) {
            if (!room->playing) return;
        }
        if (ready) return;
        ready = true;
        std::printf("{\"ready\": true, \"rooms\": %d, \"players\": %d}\n", int(room_list.size()), int(players.size()));
        std::fflush(stdout);
        clock.start();
        ticker.start(1000 / 60);
        connect(&reporter, &QTimer::timeout, this, [this] { _report(); });
        reporter.start(1000);
        QTimer::singleShot(seconds * 1000, this, [this] { _finish(); });
    }

    // One input per player for every tick due since the last: a late timer catches up as a client's frame does.
    void _tick() {
        const qint64 due = clock.elapsed() * 60 / 1000;
        for (; ticks < due; ++ticks) {
            for (const auto &player : players) {
                player->seq += 1;
                const qint64 seq = player->seq;
                const QVariantMap message{
                    {"type", "input"}, {"room", player->room->id}, {"epoch", player->room->epoch},
                    {"input", InputCommand::make(seq, Vec2{0.6f, -0.8f}, 1.25, false, seq / 20)}};
                player->socket.sendBinaryMessage(DedicatedWire::encode(message));
                sent += 1;
            }
        }
    }

    // The rooms' progress as their first players see it.
    void _report() {
        qint64 snapshots = 0;
        qint64 ticks = 0;
        for (const auto &room : room_list) {
            const LoadPlayer &first = *room->members.front();
            snapshots += first.snapshots;
            ticks += std::max<qint64>(first.last_tick, 0);
        }
        std::printf("{\"at\": %lld, \"snapshots\": %lld, \"ticks\": %lld}\n", QDateTime::currentMSecsSinceEpoch(),
                    snapshots, ticks);
        std::fflush(stdout);
    }

    void _finish() {
        ending = true;
        qint64 snapshots = 0;
        qint64 bytes = 0;
        for (const auto &player : players) {
            snapshots += player->snapshots;
            bytes += player->bytes;
        }
        const double elapsed = double(clock.elapsed()) / 1000.0;
        std::printf("{\"done\": true, \"seconds\": %.2f, \"inputs_per_s\": %.1f, \"snapshots_per_s_per_client\": %.2f, "
                    "\"bytes_per_s_per_client\": %.1f}\n",
                    elapsed, double(sent) / elapsed, double(snapshots) / elapsed / double(players.size()),
                    double(bytes) / elapsed / double(players.size()));
        std::fflush(stdout);
        for (const auto &player : players) player->socket.abort();
        QCoreApplication::exit(0);
    }

    QString origin;
    int per_team;
    int seconds;
    std::vector<std::unique_ptr<LoadRoom>> room_list;
    std::vector<std::unique_ptr<LoadPlayer>> players;
    QTimer ticker;
    QTimer pinger;
    QTimer reporter;
    QElapsedTimer clock;
    std::size_t next_admission = 0;
    qint64 ticks = 0;
    qint64 sent = 0;
    bool ready = false;
    bool ending = false;
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: kovrat_load_clients ORIGIN ROOMS PER_TEAM SECONDS KEY_FOLDER\n");
        return 2;
    }
    bool ok_rooms = false;
    bool ok_per = false;
    bool ok_seconds = false;
    const int rooms = arguments[2].toInt(&ok_rooms);
    const int per_team = arguments[3].toInt(&ok_per);
    const int seconds = arguments[4].toInt(&ok_seconds);
    if (!ok_rooms || !ok_per || !ok_seconds || rooms < 1 || rooms > 1000 || per_team < 1 || per_team > 5 || seconds < 1 ||
        seconds > 600 || !QDir().mkpath(arguments[5])) {
        std::fprintf(stderr, "kovrat_load_clients: bad arguments\n");
        return 2;
    }
    LoadClients clients(arguments[1], rooms, per_team, seconds, arguments[5]);
    return app.exec();
}
