#pragma once

#include "protocol/input_message.h"
#include "server/rooms/room_hub.h"
#include "server/token_bucket.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QHttpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;

namespace kovrat::server {

class AdmissionTickets;
class SocketPoller;
class WebSocketConnection;

// One connected socket as the server sees it.
struct SocketClient {
    WebSocketConnection *socket = nullptr;
    QString actor;  // empty until a hello with a valid ticket
    bool compact_snapshots = false;
    bool split = false;
    qint64 opened_ms = 0;
    qint64 last_received_ms = 0;
    // Each message type's budget on this socket (types without a handler share one), and the messages
    // refused in a row since the last one that fitted.
    QHash<QString, TokenBucket> budgets;
    std::optional<TokenBucket> input_budget;  // the inputs' own, apart: one a tick, looked up without a hash
    int refused_in_a_row = 0;
    // The hello's ticket is being redeemed (on the database worker): what arrives meanwhile waits, in order.
    bool admitting = false;
    QList<QByteArray> waiting;
};

// The socket face, /ws on the game origin: the first message must be a hello with an unused, unexpired
// admission ticket, answered by the welcome (the actor and the server's features); after it ping gets pong and
// the snapshot codec and split support can be agreed. An actor has one socket at a time: a second hello for an
// actor already online is refused with ACCOUNT_IN_USE (error message, then close 1008 with that reason).
// Other messages go to the handler registered for their type (the rooms and the match); a message without one
// gets {"type": "error", "code": "UNKNOWN_TYPE"}. A message that breaks the wire's limits closes the socket, and
// so does SILENCE_TIMEOUT_MS without any message. "input" messages, one per player per tick, go typed to the
// input handler where one is set: read straight from the text when they come in the clients' usual form, else
// decoded like any message and then typed.
// Every message type has a budget per socket (budget_of): a message past it is answered RATE_LIMIT and dropped,
// and a socket that keeps sending past its budget (MAX_REFUSED_IN_A_ROW refusals with none fitting between)
// is closed 1008 RATE_LIMIT. Frames and messages are refused on their announced length, past the wire's limit,
// before their payload is read.
// The sockets of a running match's members are served on the match thread stepping it (RoomHub::MatchSockets):
// their inputs are read and applied there, their snapshots written from there; their other messages are
// served here right after the pass. A socket whose match no longer serves it is read here again within
// RELEASE_AFTER_MS.
class SocketFace : public QObject, public RoomHub::MatchSockets {
    Q_OBJECT

public:
    static constexpr qint64 HELLO_TIMEOUT_MS = 10000;
    // A client pings every 2 s; a socket silent for this long is gone, so its actor may connect again.
    static constexpr qint64 SILENCE_TIMEOUT_MS = 15000;
    static constexpr int CLOSE_POLICY = 1008;
    static constexpr int CLOSE_GOING_AWAY = 1001;
    static constexpr int MAX_REFUSED_IN_A_ROW = 20;
    // Messages kept while a hello's ticket is being redeemed.
    static constexpr int MAX_WAITING_FOR_HELLO = 32;
    static constexpr qint64 RELEASE_AFTER_MS = 50;
    struct Budget {
        double per_second;
        double burst;
    };
    // The budget of one message type: inputs come once a tick (in bursts after a stalled frame), pings every
    // 2 s, social messages each touch the database; everything else is what a person's taps send.
    static Budget budget_of(const QString &type);
    using Handler = std::function<void(SocketClient &client, const QVariantMap &message)>;
    using InputHandler = std::function<void(SocketClient &client, const InputMessage &message)>;

    SocketFace(QHttpServer &http, AdmissionTickets &tickets, QObject *parent = nullptr);
    ~SocketFace() override;

    // Takes a connection whose WebSocket upgrade to "/ws" the HTTP front kept for this face (the request's
    // head still unread in it).
    void accept(QTcpSocket *socket);

    void set_handler(const QString &type, Handler handler);
    void set_input_handler(InputHandler handler) { input_handler = std::move(handler); }
    // Sends one message; a snapshot goes as a compact frame where that was agreed and pays.
    bool send(SocketClient &client, const QVariantMap &message);
    // Sends a snapshot encoded beforehand: the compact frame where that was agreed, else the text.
    bool send_encoded(SocketClient &client, const QByteArray &text, const QByteArray &compact);
    // Ends an actor's socket: the error with `code`, then close 1008 with `code` as the reason.
    void end_actor(const QString &actor, const QString &code);
    SocketClient *client_of(const QString &actor);
    // Closes every socket with `code` and `reason` (a server that stops: going away).
    void close_all(int code, const QString &reason);
    // The features the welcome announces beside the quick match: set by the faces that serve them.
    bool ranked_available = false;
    bool weekly_cup_available = false;
    int client_count() const { return int(clients.size()); }
    // Sockets a match thread serves at present.
    int match_served_count() const { return int(adopted.size()); }

    void begin_pass(int lanes) override;
    void read(int lane, const QString &actor, qint64 now_ms, const Apply &apply) override;
    void send(int lane, const QString &actor, const RoomHub::SnapshotFrames &frames) override;
    void end_pass(qint64 now_ms) override;

    // What the welcome says of voice, and who takes the sockets that ask for the voice relay ("/voice"); without
    // an acceptor those are closed.
    bool voice_available = false;
    QString voice_mode = QStringLiteral("direct");
    std::function<void(QWebSocket *)> voice_acceptor;
    // The loopback port of the online-services stand-in the clients share; 0: none, and the welcome says nothing.
    quint16 services_port = 0;

signals:
    void admitted(const QString &actor);
    void departed(const QString &actor);

private:
    // WebSocket connections the HTTP server upgraded: the voice relay's.
    void _accept_upgraded();
    void _receive(WebSocketConnection *socket, const QByteArray &bytes);
    void _hello(SocketClient &client, const QVariantMap &message);
    // The hello's ticket was redeemed (for `actor`, or not): welcomes or refuses, then serves what waited.
    void _redeemed(WebSocketConnection *socket, const std::optional<QString> &actor);
    void _refuse(SocketClient &client, const QString &code);
    // Whether the message fits its type's budget; answers or closes when it does not.
    bool _within_budget(SocketClient &client, const QString &type, qint64 now_ms);
    // The budget's take alone, with no answer: a match thread serves only what fits.
    static bool _take_budget(SocketClient &client, const QString &type, qint64 now_ms);
    static bool _take_input_budget(SocketClient &client, qint64 now_ms);
    // The client of an admitted actor's open socket, found without changing anything (match threads look
    // clients up side by side).
    SocketClient *_open_client(const QString &actor) const;
    void _gone(WebSocketConnection *socket);
    void _expire_silent();

    QHttpServer &http;
    AdmissionTickets &tickets;
    // The readiness of every game socket, watched as one descriptor by this thread's event loop.
    SocketPoller *poller;
    // Node-based, so that a client stays where it is while others come and go.
    std::unordered_map<WebSocketConnection *, SocketClient> clients;
    // Admitted actors' clients, held where `clients` keeps them: a match thread finds a member's socket in one
    // lookup on every read and send.
    QHash<QString, SocketClient *> actor_sockets;
    // Each match thread's sockets that need this thread after a pass; touched by that thread alone during it.
    std::vector<std::vector<WebSocketConnection *>> lanes;
    // Each match thread's input being read: one message after another is read into it, so reading an input
    // allocates nothing.
    std::vector<InputMessage> lane_inputs;
    QSet<WebSocketConnection *> adopted;  // sockets a match serves
    qint64 released_at_ms = 0;
    QHash<QString, Handler> handlers;
    InputHandler input_handler;
    QTimer *hello_deadline;
};

}  // namespace kovrat::server
