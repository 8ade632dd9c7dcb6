#include "server/game_server.h"

#include "core/base/log.h"
#include "platform/peer_relay.h"
#include "server/accounts/account_face.h"
#include "server/accounts/account_store.h"
#include "server/accounts/match_recorder.h"
#include "server/faces/club_face.h"
#include "server/faces/diagnostics_face.h"
#include "server/faces/email_face.h"
#include "server/faces/google_face.h"
#include "server/faces/matches_face.h"
#include "server/faces/player_card_face.h"
#include "server/faces/terms_face.h"
#include "server/faces/admission_face.h"
#include "server/faces/competition_face.h"
#include "server/faces/content_face.h"
#include "server/faces/health_face.h"
#include "server/faces/market_face.h"
#include "server/faces/profile_face.h"
#include "server/faces/release_face.h"
#include "server/faces/room_face.h"
#include "server/faces/setup_face.h"
#include "server/faces/shop_face.h"
#include "server/faces/social_face.h"
#include "server/faces/socket_face.h"

#include <QDir>
#include <QTemporaryFile>
#include <QHostAddress>
#include <QHttpServer>

namespace kovrat::server {

GameServer::GameServer(QObject *parent)
    : QObject(parent), game_http_server(std::make_unique<QHttpServer>()),
      release_http_server(std::make_unique<QHttpServer>()) {
    game_routes.install(*game_http_server);
    release_routes.install(*release_http_server);
}

GameServer::~GameServer() {
    // The records of matches that ended are written before the server goes, and the requests queued to the
    // worker are answered: what lives on the worker ends there after them.
    if (database_worker && database_worker->running()) {
        database_worker->finish(
            [this] {
                recorder.reset();
                clubs.reset();
                diagnostics.reset();
                matches.reset();
                cards.reset();
                terms.reset();
                google.reset();
                email.reset();
                shop.reset();
                profile.reset();
                worker_accounts.reset();
                setup.reset();
                release.reset();
                market.reset();
                content.reset();
                worker_context.reset();
                tickets.use(QSqlDatabase());
            },
            rooms.get());
    }
}

quint16 GameServer::services_port() const {
    return services && services->port() != 0 ? services->port() : 0;
}

QString GameServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(game_port);
}

QString GameServer::release_origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(release_origin_port);
}

Outcome GameServer::_open_storage(ServerDatabase &database, const Settings &settings) {
    const QString folder = QDir(settings.data_folder).absolutePath();
    if (!QDir().mkpath(folder)) return Failure{QStringLiteral("data folder %1 cannot be created").arg(folder)};
    // The folder takes the database's journal and the server's own files: a folder that cannot be written would
    // start, then refuse every change.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    if (!probe.open()) {
        return Failure{QStringLiteral("data folder %1 cannot be written: %2").arg(folder, probe.errorString())};
    }
    probe.remove();
    const bool sqlite = settings.database.isEmpty();
    const QString file = _location(settings);
    if (const Outcome opened = database.open(file); !opened) {
        // A server address may carry a password: only its kind is named.
        const QString where = sqlite ? file : QStringLiteral("at the --database address");
        return Failure{QStringLiteral("database %1 cannot be opened: %2").arg(where, opened.reason())};
    }
    return Done{};
}

QString GameServer::_location(const Settings &settings) {
    if (!settings.database.isEmpty()) return settings.database;
    return QDir(QDir(settings.data_folder).absolutePath()).filePath(QString::fromLatin1(ServerDatabase::FILE_NAME));
}

quint16 GameServer::_listen(QHttpServer &http, const RequestGate &gate, quint16 port, const HttpFront::Limits &limits,
                            HttpFront::Upgrade game_socket) {
    // The HTTP server reads every body whole before a route sees it, so the front judges sizes and deadlines
    // on the bytes as they arrive and hands the connection on at once.
    auto *front = new HttpFront(
        [&gate](const QByteArray &method, const QString &path) { return gate.body_limit(method, path); },
        [&gate](const QByteArray &method, const QString &path) { return gate.oversize(method, path); }, limits);
    if (game_socket) front->take_upgrades(QStringLiteral("/ws"), std::move(game_socket));
    if (!front->listen(QHostAddress::LocalHost, port)) {
        delete front;
        return 0;
    }
    http.bind(front);  // the HTTP server owns it from here
    fronts.append(front);
    return front->serverPort();
}

std::optional<RoomHub::Market> GameServer::_served_market() {
    std::optional<MarketFace::Served> served = market ? market->served() : std::nullopt;
    if (!served) return std::nullopt;
    return RoomHub::Market{served->envelope, served->catalog};
}

void GameServer::stop(const QString &reason) {
    for (const QPointer<HttpFront> &front : fronts) {
        if (front) front->close();
    }
    if (services) services->close();
    if (database_worker && database_worker->running()) database_worker->finish([] {}, rooms.get());
    if (sockets) sockets->close_all(SocketFace::CLOSE_GOING_AWAY, reason);
    if (voice) voice->relay().close_all(reason);
}

int GameServer::open_sockets() const {
    return (sockets ? sockets->client_count() : 0) + (voice ? voice->relay().socket_count() : 0) +
           (services ? services->client_count() : 0);
}

Result<QString> GameServer::issue_setup_code(const Settings &settings) {
    ServerDatabase database;
    if (const Outcome opened = _open_storage(database, settings); !opened) return opened.failure();
    const QString code = SetupFace::issue_code(database.connection());
    if (code.isEmpty()) return Failure{QStringLiteral("the set-up code cannot be stored")};
    return code;
}

Outcome GameServer::add_promo_code(const Settings &settings, const QString &code, qint64 coins, qint64 hearts) {
    ServerDatabase database;
    if (const Outcome opened = _open_storage(database, settings); !opened) return opened;
    AccountStore store(database.connection());
    const std::optional<AccountStore::Promo> existing = store.promo(code);
    if (!existing) return Failure{QStringLiteral("the promo code cannot be read from the database")};
    // A code's worth never changes once players may have redeemed it.
    if (existing->coins >= 0) return Failure{QStringLiteral("the promo code %1 exists already").arg(code)};
    if (!store.add_promo(code, {coins, hearts})) return Failure{QStringLiteral("the promo code cannot be stored")};
    return Done{};
}

bool GameServer::_make_worker_faces(const Settings &settings) {
    bool seeded = false;
    database_worker->run([&] {
        worker_context = std::make_unique<FaceContext>(
            FaceContext{database_worker->storage(), document_signer, settings.data_folder});
        content = std::make_unique<ContentFace>(*worker_context);
        market = std::make_unique<MarketFace>(*worker_context);
        release = std::make_unique<ReleaseFace>(*worker_context);
        setup = std::make_unique<SetupFace>(*worker_context);
        worker_accounts = std::make_unique<AccountFace>(database_worker->connection());
        // One clock for both: tests move this thread's. An actor whose account moved away is ended where
        // the sockets are, queued before the answer that tells of the move.
        worker_accounts->wall_clock = [this] { return accounts->now(); };
        worker_accounts->end_actor = [this](const QString &actor) {
            QMetaObject::invokeMethod(
                rooms.get(),
                [this, actor] {
                    if (accounts->end_actor) accounts->end_actor(actor);
                },
                Qt::QueuedConnection);
        };
        profile = std::make_unique<ProfileFace>(*worker_accounts);
        shop = std::make_unique<ShopFace>(*worker_accounts, *worker_context, *market);
        email = std::make_unique<EmailFace>(*worker_accounts, settings.data_folder);
        google = std::make_unique<GoogleFace>(*worker_accounts, settings.google_stand_in);
        email->google = google->available();
        terms = std::make_unique<TermsFace>(*worker_accounts);
        cards = std::make_unique<PlayerCardFace>(*worker_accounts);
        matches = std::make_unique<MatchesFace>(*worker_accounts);
        diagnostics = std::make_unique<DiagnosticsFace>(*worker_accounts);
        clubs = std::make_unique<ClubFace>(*worker_accounts);
        // The records of a finished match and their rewards wait on the disk here, never in a tick; the result
        // page re-fetches them once they are stored.
        recorder = std::make_unique<MatchRecorder>(database_worker->connection());
        seeded = terms->seed() && content->seed() && market->seed() && release->seed() && setup->seed();
    });
    return seeded;
}

Outcome GameServer::start(const Settings &settings) {
    if (const Outcome opened = _open_storage(storage, settings); !opened) return opened;
    const QString key_file =
        settings.signing_key_file.isEmpty() ? DocumentSigner::default_key_file() : settings.signing_key_file;
    const bool signing = document_signer.load(key_file).ok();
    context = std::make_unique<FaceContext>(FaceContext{storage, document_signer, settings.data_folder});

    health = std::make_unique<HealthFace>(*context);
    admission = std::make_unique<AdmissionFace>(tickets);
    sockets = std::make_unique<SocketFace>(*game_http_server, tickets);
    database_worker = std::make_unique<DatabaseWorker>();
    if (const Outcome opened = database_worker->start(_location(settings)); !opened) {
        const QString where = settings.database.isEmpty() ? _location(settings) : QStringLiteral("at the --database address");
        return Failure{QStringLiteral("database %1 cannot be opened by the database worker: %2").arg(where, opened.reason())};
    }
    // The tickets live where the admission face answers and where the socket's hello redeems them.
    database_worker->run([this] { tickets.use(database_worker->connection(), database_worker.get()); });
    rooms = std::make_unique<RoomFace>(*sockets, SocialStore(storage.connection()), settings.queue, database_worker.get());
    rooms->hub().set_match_threads(settings.match_threads);
    rooms->hub().set_match_sockets(sockets.get());
    voice = std::make_unique<VoiceFace>(*sockets, *game_http_server, rooms->hub(), SocialStore(storage.connection()),
                                        settings.voice, database_worker.get());
    services = std::make_unique<PeerRelay>();
    if (services->listen()) {
        sockets->services_port = services->port();
    } else {
        Log::event(QStringLiteral("online_services_unavailable"), {{QStringLiteral("reason"), QStringLiteral("listen")}});
    }
    // The social requests are stored on the database worker; the relay reads the blocks again once one changed.
    connect(&rooms->social_face(), &SocialFace::blocks_changed, voice.get(), [this] { voice->relay().refresh(); });
    accounts = std::make_unique<AccountFace>(storage.connection());
    accounts->end_actor = [this](const QString &actor) { sockets->end_actor(actor, QStringLiteral("ACCOUNT_MOVED")); };
    // Every face that reads or writes the database answers on the worker: a request waits on the disk there,
    // never between two passes of the match loop. Their answers are written here.
    // This thread's store finishes its kept statements first: one left half read would hold a read lock that
    // the worker's write waits on.
    const auto settle = [this] { accounts->store().release(); };
    game_routes.use_worker(database_worker.get(), rooms.get(), settle);
    release_routes.use_worker(database_worker.get(), rooms.get(), settle);
    if (!_make_worker_faces(settings)) return Failure{QStringLiteral("first documents cannot be stored")};
    // The rooms judge skins by the market the server serves. It is read on the worker and kept here, so that a
    // room request never waits on the disk: each look hands back what is kept and asks the worker for a fresh
    // read (one at a time), so a newly published catalogue reaches the rooms from the next look on.
    database_worker->run([this] { room_market_view = _served_market(); });
    rooms->hub().market_source = [this]() -> std::optional<RoomHub::Market> {
        if (!market_asked) {
            market_asked = true;
            database_worker->post([this] {
                QMetaObject::invokeMethod(
                    rooms.get(),
                    [this, served = _served_market()] {
                        room_market_view = served;
                        market_asked = false;
                    },
                    Qt::QueuedConnection);
            });
        }
        return room_market_view;
    };
    connect(&rooms->hub(), &RoomHub::match_finished, this,
            [this](const QString &, const QVariantMap &result) {
                database_worker->post([this, result, ended = accounts->now()] {
                    if (recorder) recorder->record(result, ended);
                });
            });
    competition = std::make_unique<CompetitionFace>(*sockets, rooms->hub(), *accounts, settings.competition, settings.queue,
                                                    &rooms->party_hub(), database_worker.get(), worker_accounts.get());
    // One player searches in one queue at a time: a search in the other is refused until this one is cancelled.
    rooms->queue_hub().busy_elsewhere = [this](const QString &actor) { return competition->ladder().active(actor); };
    competition->ladder().busy_elsewhere = [this](const QString &actor) { return rooms->queue_hub().active(actor); };
    for (ServerRoute &route : health->routes()) game_routes.add(route);
    for (ServerRoute &route : admission->routes() + content->routes() + market->routes() + setup->routes()) {
        route.on_worker = true;
        game_routes.add(route);
    }
    for (ServerRoute &route : profile->routes() + shop->routes() + email->routes() + google->routes() +
                                 terms->routes() + cards->routes() + matches->routes() + diagnostics->routes() +
                                 clubs->routes()) {
        // The store's kept statements are finished on both sides of a request: one left half read would hold
        // a read lock into the next request's transaction, and while another connection waits to commit SQLite
        // refuses that transaction at once instead of waiting.
        route.handler = [this, handler = std::move(route.handler)](const ServerRequest &request) {
            worker_accounts->store().release();
            ServerReply reply = handler(request);
            worker_accounts->store().release();
            return reply;
        };
        route.on_worker = true;
        game_routes.add(route);
    }
    for (ServerRoute &route : release->routes()) {
        route.on_worker = true;
        release_routes.add(route);
    }

    game_port = _listen(*game_http_server, game_routes, settings.port, settings.http,
                        [this](QTcpSocket *socket) { sockets->accept(socket); });
    if (game_port == 0) return Failure{QStringLiteral("port %1 cannot be opened").arg(settings.port)};
    release_origin_port = _listen(*release_http_server, release_routes, settings.release_port, settings.http);
    if (release_origin_port == 0) {
        return Failure{QStringLiteral("release port %1 cannot be opened").arg(settings.release_port)};
    }
    Log::event(QStringLiteral("server listening"), {{QStringLiteral("port"), game_port},
                                                    {QStringLiteral("release_port"), release_origin_port},
                                                    {QStringLiteral("services_port"), services_port()},
                                                    {QStringLiteral("signed"), signing},
                                                    {QStringLiteral("schema"), storage.schema_version()},
                                                    {QStringLiteral("match_threads"), rooms->hub().match_threads()}});
    return Done{};
}

}  // namespace kovrat::server
