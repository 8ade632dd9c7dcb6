#pragma once

#include "core/base/result.h"
#include "server/admission_tickets.h"
#include "server/database_worker.h"
#include "server/document_signer.h"
#include "server/face_context.h"
#include "server/http_front.h"
#include "server/request_gate.h"
#include "server/rooms/competition_timings.h"
#include "server/rooms/queue_timings.h"
#include "server/rooms/room_hub.h"
#include "server/server_database.h"
#include "server/voice/voice_face.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QHttpServer;

namespace kovrat {
class PeerRelay;
}

namespace kovrat::server {

class AccountFace;
class ClubFace;
class DiagnosticsFace;
class EmailFace;
class GoogleFace;
class MatchRecorder;
class MatchesFace;
class PlayerCardFace;
class TermsFace;
class AdmissionFace;
class CompetitionFace;
class ContentFace;
class HealthFace;
class MarketFace;
class ProfileFace;
class ReleaseFace;
class RoomFace;
class SetupFace;
class ShopFace;
class SocketFace;

// kovrat-server: plain HTTP on 127.0.0.1 only. The game server origin carries /healthz, /content/channel.json
// and /market (and the faces of later concerns); the release origin, on a port of its own, carries
// /release.json and /download/kovrat.apk. Storage is the data folder's SQLite database. The online-services
// stand-in that the clients share (their lobbies and peer packets) listens on a loopback port of its own,
// announced in the socket's welcome; each device signs in to it with a connect token of its own key.
class GameServer : public QObject {
    Q_OBJECT

public:
    struct Settings {
        quint16 port = 0;          // 0: a free port
        quint16 release_port = 0;  // 0: a free port
        QString data_folder;
        QString signing_key_file;  // empty: DocumentSigner::default_key_file()
        HttpFront::Limits http;     // deadlines and the cap per address of both origins' connections
        QString database;          // empty: the data folder's SQLite file; else a postgresql:// address
        bool google_stand_in = false;  // run the stand-in Google ID-token issuer (no Google on this machine)
        QueueTimings queue;            // the quick match queues' times
        int match_threads = 0;         // threads that step the matches; 0: one per core
        CompetitionTimings competition;  // the ranked queue's and the cups' times
        VoiceFace::Settings voice;     // voice mode and the relay's public base URL
    };

    explicit GameServer(QObject *parent = nullptr);
    ~GameServer() override;

    // Opens the database, publishes the first documents when none are stored and listens on both ports.
    // A missing signing key is not fatal: the signed faces then answer 503 NOT_SIGNED.
    Outcome start(const Settings &settings);
    // A new one-use set-up code stored in the database of `settings` (opened and migrated as start() does),
    // for an operator to hand out, or why it cannot be stored.
    static Result<QString> issue_setup_code(const Settings &settings);
    // Stores a promo code for the operator, or why not: it exists already or cannot be stored.
    static Outcome add_promo_code(const Settings &settings, const QString &code, qint64 coins, qint64 hearts);

    // A clean stop: listens no more (nor does the online-services stand-in), lets what is queued to the database
    // worker finish (its answers are written), then closes every game and voice socket with the going-away code
    // and `reason`, and the stand-in's connections. What the closes set going is written when the server object
    // goes.
    void stop(const QString &reason);
    // The game, voice and stand-in sockets not yet closed: a stopping server waits for them to reach none.
    int open_sockets() const;

    quint16 port() const { return game_port; }
    quint16 release_port() const { return release_origin_port; }
    // The online-services stand-in's port; 0 when it could not listen.
    quint16 services_port() const;
    QString origin() const;
    QString release_origin() const;

    // The gates, to which the faces of later concerns add their routes (before or after start). A route marked
    // on_worker runs on the database worker.
    RequestGate &game_gate() { return game_routes; }
    RequestGate &release_gate() { return release_routes; }
    // The game origin's HTTP server itself, for what the gate does not carry: the WebSocket upgrade route.
    QHttpServer &game_http() { return *game_http_server; }
    // This thread's connection (the competitions and what tests look at).
    ServerDatabase &database() { return storage; }
    // The thread of its own where the social requests wait on the database; valid once start() ran.
    DatabaseWorker &worker() { return *database_worker; }
    const DocumentSigner &signer() const { return document_signer; }
    // What the faces of this thread use; valid once start() has opened the database. The HTTP faces that read
    // or write the database have one of their own on the worker.
    FaceContext &face_context() { return *context; }
    // The admission tickets of POST /auth and the socket face /ws; valid once start() ran. They live on the
    // database worker: issue() and redeem() only there (worker().run).
    AdmissionTickets &admission_tickets() { return tickets; }
    // Lives on the database worker: used there only (worker().run).
    SetupFace &setup_face() { return *setup; }
    SocketFace &socket_face() { return *sockets; }
    RoomFace &room_face() { return *rooms; }
    VoiceFace &voice_face() { return *voice; }
    // This thread's accounts (the competitions'). The HTTP account faces use one of their own on the worker,
    // which keeps this one's clock and hands its ended actors to this one's end_actor.
    AccountFace &account_face() { return *accounts; }
    // Lives on the database worker: used there only (worker().run).
    MatchRecorder &match_recorder() { return *recorder; }
    CompetitionFace &competition_face() { return *competition; }

private:
    static Outcome _open_storage(ServerDatabase &database, const Settings &settings);
    // The SQLite file in the data folder, or the --database address.
    static QString _location(const Settings &settings);
    // Listens on `port` through a front reader bound to `http`; the port, or 0 when it cannot be opened.
    quint16 _listen(QHttpServer &http, const RequestGate &gate, quint16 port, const HttpFront::Limits &limits,
                    HttpFront::Upgrade game_socket = {});
    // Makes the faces that answer on the database worker, there, and publishes their first documents; false
    // when those cannot be stored.
    bool _make_worker_faces(const Settings &settings);
    // The served market as the rooms judge it; on the worker only.
    std::optional<RoomHub::Market> _served_market();

    ServerDatabase storage;
    DocumentSigner document_signer;
    std::unique_ptr<FaceContext> context;
    std::unique_ptr<FaceContext> worker_context;  // the worker's database; made, used and ended there
    RequestGate game_routes;
    RequestGate release_routes;
    std::unique_ptr<QHttpServer> game_http_server;
    std::unique_ptr<QHttpServer> release_http_server;
    std::unique_ptr<HealthFace> health;
    // The content, market, release and set-up faces, the worker's accounts and the account faces (profile to
    // clubs) answer on the database worker: they are made, used and ended there.
    std::unique_ptr<ContentFace> content;
    std::unique_ptr<MarketFace> market;
    std::unique_ptr<ReleaseFace> release;
    AdmissionTickets tickets;
    std::unique_ptr<AdmissionFace> admission;
    std::unique_ptr<SetupFace> setup;
    std::unique_ptr<SocketFace> sockets;
    // Before the faces that post to it: it stops after them.
    std::unique_ptr<DatabaseWorker> database_worker;
    std::unique_ptr<RoomFace> rooms;
    std::unique_ptr<VoiceFace> voice;
    std::unique_ptr<PeerRelay> services;
    std::unique_ptr<AccountFace> accounts;
    std::unique_ptr<AccountFace> worker_accounts;
    std::unique_ptr<ProfileFace> profile;
    std::unique_ptr<ShopFace> shop;
    std::unique_ptr<EmailFace> email;
    std::unique_ptr<GoogleFace> google;
    std::unique_ptr<TermsFace> terms;
    std::unique_ptr<PlayerCardFace> cards;
    std::unique_ptr<MatchesFace> matches;
    std::unique_ptr<DiagnosticsFace> diagnostics;
    std::unique_ptr<ClubFace> clubs;
    std::unique_ptr<MatchRecorder> recorder;
    std::unique_ptr<CompetitionFace> competition;
    quint16 game_port = 0;
    quint16 release_origin_port = 0;
    QList<QPointer<HttpFront>> fronts;  // the listening sockets of both origins
    // The served market as the rooms last saw it, and whether the worker is reading a fresher one.
    std::optional<RoomHub::Market> room_market_view;
    bool market_asked = false;
};

}  // namespace kovrat::server
