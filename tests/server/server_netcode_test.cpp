/*
 * Runs a client's match authority against a real room hub over simulated lossy links, and checks
 * that prediction errors stay bounded and that a lost link is recovered. The first harness wires
 * the authority and the hub directly to a pair of simulated transports and counts commands,
 * snapshots and corrections. The second puts the whole connection stack on top: sockets, session,
 * transport and lobby, with a small server end that handles admission and silence before it passes
 * messages to the hub. Both advance a manual clock, the links, the hub and the client in a fixed
 * order in 4 ms slices, so the results do not depend on wall time. The table of links at the end
 * drives both harnesses and holds the expected limits.
 */
#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "core/sim/input_command.h"
#include "online/server/dedicated_authority.h"
#include "online/server/dedicated_connection.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_session.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "online/identity/eos_identity.h"
#include "online/server/server_socket.h"
#include "online/simulated/simulated_transport.h"
#include "server/faces/socket_face.h"
#include "server/rooms/room_hub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

namespace kovrat::server {
namespace {

// Only the admin has a client behind a link. The guest's messages are handed straight to the hub,
// and whatever the hub addresses to the guest is dropped by the hub callbacks.
const QString ADMIN = QString(32, QLatin1Char('a'));
const QString GUEST = QString(32, QLatin1Char('b'));

// Times are in seconds and loss is a fraction, so 0.01 is 1 %. Jitter widens the latency both
// ways: 0.060 with 0.020 gives delays from 0.040 to 0.080.
struct Link {
    const char *label;
    double latency_s;  // one way
    double jitter_s;
    double loss;
    double blackout_s;  // from 5 s into the match; 0: none
};

struct Outcome {
    double max_correction = 0.0;
    // Counts changes into FAILED, not the time spent there, so one long loss adds one.
    int failed = 0;
    int healthy = 0;
    // Read from the room when the run ends, so it is the server's own count and not the client's.
    qint64 applied = 0;
    qint64 fresh_delivered = 0;  // commands that arrived newer than every one before them
    qint64 snapshots = 0;
};

// One server room with the hub, reached by the admin's client through two simulated links (up and down),
// stepped on one manual clock in 4 ms slices: the client sends one command per 60 Hz tick through its
// authority, the hub steps the match, the authority applies the snapshots and reconciles its prediction.
Outcome play(const Link &link, double seconds) {
    ManualClock clock(1000);
    SimulatedTransport up;
    SimulatedTransport down;
    for (SimulatedTransport *t : {&up, &down}) {
        t->loss = link.loss;
        // The floor keeps the delay above zero when jitter reaches or exceeds the latency. The LAN
        // case lands exactly on it: 0.001 - 0.0005 = 0.0005.
        t->minimum_latency = std::max(0.0005, link.latency_s - link.jitter_s);
        t->maximum_latency = link.latency_s + link.jitter_s;
        // Duplicated packets exercise the rule, checked by the test, that no command is applied
        // twice.
        t->duplication = 0.01;
    }
    up.source = ADMIN;
    down.source = RoomHub::SERVER;
    // A fixed seed makes the losses and delays of the downlink repeat from run to run.
    down.rng = SeededRandom(7);

    RoomHub hub([&](const QString &actor, const QVariantMap &message) {
        // Snapshots are the one message type sent with false as the last argument. A newer
        // snapshot follows soon, whereas the other messages are sent once and have to get through.
        if (actor == ADMIN) down.send_packet(actor, message, message.value("type") != QVariant("snapshot"));
    });
    hub.advance_to(clock.now());
    // The match is set to 600 s, far beyond the longest run in the table (65 s), so it cannot run
    // out while a link is being tested.
    hub.receive(ADMIN, {{"type", "create"}, {"options", QVariantMap{{"size", 1}, {"seconds", 600}}}});
    const QString room = hub.room_of(ADMIN);
    hub.receive(GUEST, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "G"}, {"disk_skin", "plain"}});
    hub.receive(ADMIN, {{"type", "ready"}, {"ready", true}});
    hub.receive(GUEST, {{"type", "ready"}, {"ready", true}});
    hub.receive(ADMIN, {{"type", "start"}});
    EXPECT_TRUE(hub.room(room) && hub.room(room)->match);
    // Drops the lobby traffic queued during the setup above. The authority gets its starting view
    // directly from the hub, so it should meet only messages sent from here on.
    down.queue.clear();

    Outcome outcome;
    DedicatedAuthority authority;
    qint64 newest = 0;
    bool dark = false;
    up.endpoints.insert(RoomHub::SERVER, [&](const QString &sender, const QVariantMap &data) {
        // The blackout is applied on arrival: a packet sent before it but due inside it is lost,
        // while one sent near its end and due after it still gets through.
        if (dark) return;
        // A message without an input yields 0 here, which is never above newest, so it is passed
        // on without being counted.
        const qint64 arrived = data.value("input").toMap().value("seq").toLongLong();
        // Arrivals 1, 3, 2, 3, 4 count as three fresh commands (1, 3 and 4); the overtaken 2 and
        // the repeated 3 do not count. The hub still receives all five, because rejecting them is
        // its job.
        if (arrived > newest) {
            newest = arrived;
            outcome.fresh_delivered += 1;
        }
        hub.receive(sender, data);
    });
    down.endpoints.insert(ADMIN, [&](const QString &sender, const QVariantMap &data) {
        if (!dark) emit down.packet_received(sender, data);
    });
    authority.setup(&up, ADMIN, RoomHub::view_of(*hub.room(room)));
    // The authority listens to the transport it sends on; downlink deliveries are re-emitted on it.
    QObject::connect(&down, &ITransport::packet_received, &up, &ITransport::packet_received);
    QObject::connect(&authority, &IGameAuthority::recovery_changed, [&](int state) {
        (state == IGameAuthority::FAILED ? outcome.failed : outcome.healthy) += 1;
    });
    QObject::connect(&authority, &IGameAuthority::state_received, [&](const MatchSnapshot &) {
        outcome.snapshots += 1;
        // The clock starts at 1000 ms, so this leaves out roughly the first second of the match,
        // while prediction and server are still settling.
        if (clock.now() > 2000) {
            outcome.max_correction = std::max(outcome.max_correction, double(authority.prediction.last_correction.length()));
        }
    });

    qint64 seq = 0;
    const qint64 start = clock.now();
    qint64 next_tick = start;
    while (clock.now() - start < qint64(seconds * 1000)) {
        // The clock counts milliseconds and the links count seconds, so this 4 and the 0.004 below
        // must change together or latency drifts from match time.
        clock.advance(4);
        const double t = double(clock.now() - start) / 1000.0;
        dark = link.blackout_s > 0 && t >= 5.0 && t < 5.0 + link.blackout_s;
        // The links move before the hub, so a command arriving in this slice is there when the hub
        // steps. Messages the hub sends in that step wait on the downlink until a later slice.
        up.advance(0.004);
        down.advance(0.004);
        hub.advance_to(clock.now());
        while (next_tick <= clock.now()) {
            // The clock has whole milliseconds, so the spacing cycles through 17, 16 and 16 ms.
            // The inner loop catches up if more than one command is due within a slice.
            next_tick += 1000 / 60 + ((seq % 3) == 0 ? 1 : 0);
            // The direction jumps by 1.3 radians once a second and holds in between: at t = 2.4
            // the angle is 2.6. Each turn makes the server act on the old direction until the
            // command arrives, which is what provokes corrections.
            const double angle = std::floor(t) * 1.3;
            const Vec2 move{float(std::cos(angle)), float(std::sin(angle))};
            if (authority.submit_input(ADMIN, InputCommand::of(++seq, move, 0.0, false))) {}
        }
        authority.update();
    }
    // Relies on the room still existing. This harness never reports a disconnect to the hub, not
    // even in a blackout.
    outcome.applied = hub.room(room)->inputs_applied;
    return outcome;
}

// The whole client of a server match over the simulated link: the connection with its session, transport and
// room service, and the match authority on the same transport, against the hub behind a stand-in of the
// server's socket face (one socket per actor, hello and welcome, ping and pong, an actor whose socket is silent
// for SocketFace::SILENCE_TIMEOUT_MS leaves its place for the rejoin window). The admission request of an
// attempt made in the dark is never answered and times out; a socket opened in the dark never opens. What the
// main controller does is done here too: a snapshot stall while READY makes the transport fail.
class LinkWire;

// The client's end of one connection attempt. It keeps no network state beyond its own: outgoing
// bytes go to the wire under the socket's serial, and the wire finds the socket again by that
// serial to fill its inbox.
class LinkSocket : public ServerSocket {
public:
    LinkSocket(LinkWire &wire, int serial);
    ~LinkSocket() override;
    // Opening succeeds at once but leaves the state at CONNECTING; poll makes the change to OPEN.
    NetError open(const QString &) override { return NetError::OK; }
    QList<QByteArray> poll(int max_messages) override;
    State state() const override { return current; }
    NetError send(const QByteArray &bytes) override;
    qint64 outbound_bytes() const override { return 0; }
    void close(int code, const QString &reason) override;
    int close_code() const override { return closed_code; }
    QString close_reason() const override { return closed_reason; }

    // Nothing is sent back, since the server already knows. The inbox is kept, and poll still
    // hands it out after the close, so an error message that came just before can be read.
    void closed_by_server(const QString &reason) {
        current = State::CLOSED;
        closed_code = SocketFace::CLOSE_POLICY;
        closed_reason = reason;
    }
    QList<QByteArray> inbound;

private:
    LinkWire &wire;
    int serial;
    State current = State::CONNECTING;
    int closed_code = 0;
    QString closed_reason;
};

// Carries the byte streams of the admin's sockets and plays the server's socket layer. Client
// messages run from from_socket over the uplink to _arrive and _server_receive; replies run from
// to_admin through _down to _arrive and _client_receive. It holds plain pointers to the sockets,
// which deregister in their destructor, so it has to outlive them.
class LinkWire {
public:
    explicit LinkWire(const Link &link) {
        for (SimulatedTransport *t : {&up, &down}) {
            t->loss = link.loss;
            t->minimum_latency = std::max(0.0005, link.latency_s - link.jitter_s);
            t->maximum_latency = link.latency_s + link.jitter_s;
        }
        up.source = ADMIN;
        down.source = RoomHub::SERVER;
        down.rng = SeededRandom(7);
        up.endpoints.insert(RoomHub::SERVER, [this](const QString &, const QVariantMap &data) { _arrive(true, data); });
        down.endpoints.insert(ADMIN, [this](const QString &, const QVariantMap &data) { _arrive(false, data); });
    }

    // The hub's messages to the admin go down its open socket.
    void to_admin(const QVariantMap &message) {
        // Without an admitted socket the message is dropped, not kept for the next one.
        if (live) _down(live, {{"bytes", DedicatedWire::encode(message)}});
    }
    void from_socket(int serial, QVariantMap data) {
        data.insert("serial", serial);
        // Numbers start at 0 for each socket, matching the first number its Stream waits for. Each
        // direction counts separately.
        data.insert("seq", up_sent[serial]++);
        up.send_packet(RoomHub::SERVER, data, true);
    }
    void step(qint64 now) {
        up.advance(0.004);
        down.advance(0.004);
        if (!dark && !stalled.isEmpty()) {
            // The list is emptied before the replay, because _arrive itself appends to it while
            // dark and the loop must not walk a list that can change.
            const QList<std::pair<bool, QVariantMap>> resent = std::exchange(stalled, {});
            for (const auto &[upward, data] : resent) _arrive(upward, data);
        }
        // Checked after the replay, so a message held back by a short blackout renews last_heard
        // before the silence is judged. The check also runs in the dark, which is how the server
        // gives up a socket during a long one.
        if (live && now - last_heard > SocketFace::SILENCE_TIMEOUT_MS) {
            // Must come before _gone, which clears the serial the close is addressed to.
            _down(live, {{"close", "SILENT"}});
            _gone();
        }
    }

    SimulatedTransport up;
    SimulatedTransport down;
    RoomHub *hub = nullptr;
    QHash<int, LinkSocket *> sockets;
    int serials = 0;
    int live = 0;  // the server's open socket of the admin
    // Set from MonotonicClock but compared with the time passed to step, so both have to follow
    // the same manual clock.
    qint64 last_heard = 0;
    bool dark = false;

private:
    // A socket's messages arrive whole and in order over the reordering link, and what the blackout holds up
    // arrives once it ends, as a stream's retransmissions do.
    struct Stream {
        // The lowest number not yet handed on. It only grows, so a late duplicate below it is
        // stored but never delivered again.
        int next = 0;
        QMap<int, QVariantMap> pending;
    };
    void _arrive(bool upward, const QVariantMap &data) {
        if (dark) {
            // Both directions share one list. Replaying goes through _arrive again, so the
            // numbering still settles the order within each stream.
            stalled.append({upward, data});
            return;
        }
        const int serial = data.value("serial").toInt();
        Stream &stream = (upward ? up_streams : down_streams)[serial];
        stream.pending.insert(data.value("seq").toInt(), data);
        // If 0, 2, 1 arrive, 0 is handed on at once, 2 waits, and 1 then releases both 1 and 2. A
        // number that never arrived would block the stream for good, which is why its packets are
        // sent with true as the last argument.
        while (stream.pending.contains(stream.next)) {
            const QVariantMap next = stream.pending.take(stream.next++);
            upward ? _server_receive(serial, next) : _client_receive(serial, next);
        }
    }
    void _down(int serial, QVariantMap data) {
        data.insert("serial", serial);
        data.insert("seq", down_sent[serial]++);
        down.send_packet(ADMIN, data, true);
    }
    void _client_receive(int serial, const QVariantMap &data) {
        LinkSocket *socket = sockets.value(serial);
        // Messages for a socket that was destroyed or closed meanwhile are discarded, as happens
        // to a close sent by the server in a blackout that the client has already given up on.
        if (!socket || socket->state() == ServerSocket::State::CLOSED) return;
        if (data.contains("close")) {
            socket->closed_by_server(data.value("close").toString());
        } else {
            socket->inbound.append(data.value("bytes").toByteArray());
        }
    }
    void _gone() {
        // Cleared before the hub is told, so that anything the hub sends the admin during the call
        // finds no socket and is dropped.
        live = 0;
        hub->disconnected(ADMIN);
    }
    void _server_receive(int serial, const QVariantMap &data) {
        if (data.value("closed").toBool()) {
            // A late close from an older or refused socket must not evict the one now admitted.
            if (serial == live) _gone();
            return;
        }
        const QVariantMap message = DedicatedWire::decode(data.value("bytes").toByteArray());
        const QString type = message.value("type").toString();
        if (serial == live) last_heard = MonotonicClock::msec();
        if (type == QLatin1String("hello")) {
            // Order is kept within a socket but not between sockets, so a new hello can overtake
            // the old socket's close and be refused here. The refusal goes out with _down to the
            // asking serial, as to_admin would reach the admitted one.
            if (live) {
                // The socket already open keeps the actor, as on the real server.
                _down(serial, {{"bytes", DedicatedWire::encode({{"type", "error"}, {"code", "ACCOUNT_IN_USE"}})}});
                _down(serial, {{"close", "ACCOUNT_IN_USE"}});
                return;
            }
            live = serial;
            last_heard = MonotonicClock::msec();
            to_admin({{"type", "welcome"}, {"actor", ADMIN}, {"authority", RoomHub::SERVER}, {"protocol", DedicatedWire::VERSION}});
        } else if (serial != live) {
            return;
        } else if (type == QLatin1String("ping")) {
            to_admin({{"type", "pong"}, {"at", message.value("at")}});
        } else {
            hub->receive(ADMIN, message);
        }
    }

    QHash<int, int> up_sent;
    QHash<int, int> down_sent;
    QHash<int, Stream> up_streams;
    QHash<int, Stream> down_streams;
    QList<std::pair<bool, QVariantMap>> stalled;
};

LinkSocket::LinkSocket(LinkWire &link, int number) : wire(link), serial(number) { wire.sockets.insert(serial, this); }
LinkSocket::~LinkSocket() { wire.sockets.remove(serial); }

QList<QByteArray> LinkSocket::poll(int max_messages) {
    // The opening waits for the first poll outside a blackout. Until then send returns UNAVAILABLE
    // and nothing enters the wire.
    if (current == State::CONNECTING && !wire.dark) current = State::OPEN;
    QList<QByteArray> taken;
    while (!inbound.isEmpty() && taken.size() < max_messages) taken.append(inbound.takeFirst());
    return taken;
}

NetError LinkSocket::send(const QByteArray &bytes) {
    if (current != State::OPEN) return NetError::UNAVAILABLE;
    wire.from_socket(serial, {{"bytes", bytes}});
    return NetError::OK;
}

void LinkSocket::close(int code, const QString &reason) {
    if (current == State::CLOSED) return;
    // The server is told only if the socket had opened; before that it has never heard of this
    // serial.
    if (current == State::OPEN) wire.from_socket(serial, {{"closed", true}});
    current = State::CLOSED;
    closed_code = code;
    closed_reason = reason;
}

// Replaces the admission request with a decision on the spot: with the link up it connects the
// transport directly, and in the dark it only arms a deadline that update turns into a failure. It
// must therefore be updated every frame.
class LinkSession : public DedicatedSession {
public:
    LinkSession(LinkWire &link, QObject *parent) : DedicatedSession(parent), wire(link) {
        transport = new DedicatedTransport(this);
        // Counting up before use makes the first serial 1, which leaves 0 free to mean that no
        // socket is live. A fresh serial per attempt also keeps leftovers of an old socket out of
        // the new stream.
        transport->socket_factory = [this] { return std::make_unique<LinkSocket>(wire, ++wire.serials); };
        QObject::connect(transport, &DedicatedTransport::authenticated, this, [this](const QString &actor) {
            busy = false;
            emit connected(actor);
        });
        QObject::connect(transport, &ITransport::connection_lost, this, [this](const QString &reason) {
            busy = false;
            // ACCOUNT_IN_USE is passed on unchanged so that the connection can tell it from an
            // ordinary loss; other reasons become one general text.
            emit failed(reason == QLatin1String("ACCOUNT_IN_USE") ? reason : QStringLiteral("Sunucu bağlantısı kesildi."));
        });
    }
    bool open(const QString &, EOSIdentity *) override {
        busy = true;
        transport->disconnect_server();
        if (wire.dark) {
            auth_timeout_at = MonotonicClock::msec() + AUTH_TIMEOUT_MS;
        } else {
            transport->connect_server(QStringLiteral("ws://127.0.0.1:8790/ws"), QString(43, QLatin1Char('t')));
        }
        // True even in the dark: the attempt has begun, and its failure is reported later through
        // the failed signal.
        return true;
    }
    void close() override {
        busy = false;
        auth_timeout_at = 0;
        transport->disconnect_server();
    }
    void update() {
        if (auth_timeout_at && MonotonicClock::msec() >= auth_timeout_at) {
            // Disarmed before the signal, so a handler that opens the next attempt at once keeps
            // the deadline it has just set.
            auth_timeout_at = 0;
            busy = false;
            emit failed(QStringLiteral("Sunucu bağlantısı kesildi."));
        }
    }

private:
    LinkWire &wire;
    qint64 auth_timeout_at = 0;
};

class LinkConnection : public DedicatedConnection {
public:
    LinkConnection(const RemoteMarket &market, LinkWire &link) : DedicatedConnection(market), wire(link) {}
    // The cast holds because create_session below builds a LinkSession.
    LinkSession *link_session() { return static_cast<LinkSession *>(session); }

protected:
    DedicatedSession *create_session() override { return new LinkSession(wire, this); }

private:
    LinkWire &wire;
};

struct Recovery {
    DedicatedConnection::State end = DedicatedConnection::CLOSED;
    QStringList failures;
    // Stays -1 if the connection never becomes ready again; later ready signals do not overwrite
    // the first.
    qint64 ready_again_ms = -1;  // from the start of the blackout
    bool back_in_match = false;
};

Recovery recover(const Link &link, double seconds) {
    ManualClock clock(1000);
    // Declared before the hub and the connection and so destroyed after them: the hub's callback
    // and the sockets both refer to it.
    LinkWire wire(link);
    RoomHub hub([&](const QString &actor, const QVariantMap &message) {
        if (actor == ADMIN) wire.to_admin(message);
    });
    wire.hub = &hub;
    const RemoteMarket market;
    LinkConnection connection(market, wire);
    connection.enter_tree();
    EOSIdentity identity;
    identity.actor_id = ADMIN;
    DedicatedAuthority authority;
    Recovery outcome;
    bool in_match = false;
    qint64 blackout_from = -1;
    QObject::connect(&connection, &DedicatedConnection::failed, [&](const QString &text) { outcome.failures.append(text); });
    QObject::connect(&connection, &DedicatedConnection::connection_ready, [&] {
        if (blackout_from >= 0 && outcome.ready_again_ms < 0) outcome.ready_again_ms = clock.now() - blackout_from;
    });
    QObject::connect(&authority, &DedicatedAuthority::stalled, [&](const QString &reason) {
        // Only a stall while READY fails the transport. During a reconnect the snapshots are
        // missing as well, and failing again would cut down the attempt under way.
        if (reason == QLatin1String("SNAPSHOT_TIMEOUT") && connection.state == DedicatedConnection::READY) {
            connection.session->transport->_fail(reason);
        }
    });
    // Deliveries come first, then the hub, then the client from the session upwards, so that what
    // arrived in this slice is handled within it. The authority joins once it has been set up.
    const auto frame = [&] {
        clock.advance(4);
        wire.step(clock.now());
        hub.advance_to(clock.now());
        connection.link_session()->update();
        connection.session->transport->update();
        connection.lobby->update();
        connection.update();
        if (in_match) authority.update();
    };
    const auto run_until = [&](const std::function<bool()> &done) {
        // Gives up after 5000 frames, which is 20 s of simulated time, so a broken handshake fails
        // the expectation instead of hanging the test.
        for (int i = 0; i < 5000 && !done(); ++i) frame();
        return done();
    };

    hub.advance_to(clock.now());
    EXPECT_TRUE(connection.open(QStringLiteral("http://127.0.0.1:8790"), &identity));
    EXPECT_TRUE(run_until([&] { return connection.state == DedicatedConnection::READY; }));
    connection.lobby->create({{"size", 1}, {"seconds", 600}});
    EXPECT_TRUE(run_until([&] { return !connection.lobby->view.isEmpty(); }));
    const QString room = hub.room_of(ADMIN);
    hub.receive(GUEST, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "G"}, {"disk_skin", "plain"}});
    // These go straight to the hub, past the link. The wait below is still needed, because the
    // client learns of the start through its lobby view, which travels over the link.
    hub.receive(ADMIN, {{"type", "ready"}, {"ready", true}});
    hub.receive(GUEST, {{"type", "ready"}, {"ready", true}});
    hub.receive(ADMIN, {{"type", "start"}});
    EXPECT_TRUE(run_until([&] { return connection.lobby->view.value("started").toBool(); }));
    authority.setup(connection.session->transport, ADMIN, connection.lobby->view);
    in_match = true;

    qint64 seq = 0;
    const qint64 start = clock.now();
    qint64 next_tick = start;
    while (clock.now() - start < qint64(seconds * 1000)) {
        const double t = double(clock.now() - start) / 1000.0;
        wire.dark = t >= 5.0 && t < 5.0 + link.blackout_s;
        // Taken before the frame runs, so ready_again_ms counts from the first dark slice.
        if (wire.dark && blackout_from < 0) blackout_from = clock.now();
        frame();
        while (next_tick <= clock.now()) {
            next_tick += 1000 / 60 + ((seq % 3) == 0 ? 1 : 0);
            // Commands keep coming during the blackout and the reconnect, as from a player who
            // holds the stick; the return value does not matter here.
            authority.submit_input(ADMIN, InputCommand::of(++seq, Vec2{1.0f, 0.0f}, 0.0, false));
        }
    }
    outcome.end = connection.state;
    const RoomHub::Room *held = hub.room(room);
    // Being READY is not enough: the room must still exist with its match, the admin must still be
    // a member, and a snapshot must have come within the last 500 ms.
    outcome.back_in_match = held && held->match && held->state.members.contains(ADMIN) && !authority.recovering() &&
                            clock.now() - authority.last_snapshot_ms < 500;
    return outcome;
}

TEST(ServerNetcodeTest, PredictionStaysBoundedAndRecoveryFollowsTheLink) {
    struct Case {
        Link link;
        double max_correction;
        int failed;
        // For a blackout, how the whole client's connection ends, and the text it gives when it gives up.
        int connection_end = -1;
        const char *gives_up_with = nullptr;
    };
    // The correction limit grows with latency, jitter and loss. A limit of 1e9 switches that check
    // off for the blackouts.
    const QList<Case> cases{
        {{"LAN", 0.001, 0.0005, 0.0, 0.0}, 0.25, 0},
        {{"20 ms 1 %", 0.020, 0.0, 0.01, 0.0}, 0.5, 0},
        {{"60 ms +-20 1 %", 0.060, 0.020, 0.01, 0.0}, 0.75, 0},
        {{"150 ms +-40 5 %", 0.150, 0.040, 0.05, 0.0}, 1.25, 0},
        {{"250 ms +-80 10 %", 0.250, 0.080, 0.10, 0.0}, 1.75, 0},
        // A blackout loses the commands sent into it, so the disc snaps back once; only the recovery counts.
        // The connection: the stall 3 s in makes the transport fail, the window of 45 s opens there, and its
        // attempts (each one in the dark waits out the admission time-out) come back once the link does; a
        // blackout that outlasts the window's last attempt ends the recovery.
        {{"blackout 2 s", 0.060, 0.020, 0.01, 2.0}, 1e9, 0, DedicatedConnection::READY},
        {{"blackout 12 s", 0.060, 0.020, 0.01, 12.0}, 1e9, 1, DedicatedConnection::READY},
        {{"blackout 35 s", 0.060, 0.020, 0.01, 35.0}, 1e9, 1, DedicatedConnection::READY},
        {{"blackout 50 s", 0.060, 0.020, 0.01, 50.0}, 1e9, 1, DedicatedConnection::FAILED,
         "Sunucuya geri bağlanılamadı. Tekrar dene veya odadan çık."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.label);
        // Every run has 5 s before the blackout and 7 s after it, enough for snapshots to return
        // and the healthy change to be counted.
        const Outcome o = play(c.link, c.link.blackout_s + 12.0);
        std::printf("netcode %-18s max correction %.3f snapshots %lld applied %lld\n", c.link.label, o.max_correction,
                    static_cast<long long>(o.snapshots), static_cast<long long>(o.applied));
        EXPECT_LE(o.max_correction, c.max_correction);
        EXPECT_EQ(o.failed, c.failed) << "the link is declared lost once per loss";
        EXPECT_EQ(o.healthy, c.failed) << "and healthy again when snapshots return";
        // Duplicates and commands overtaken by newer ones are never applied; of the fresh ones the match takes
        // all but those past its per-tick budget when jitter bunches them.
        EXPECT_LE(o.applied, o.fresh_delivered) << "a command applied twice";
        // Integer arithmetic rounds the bound down: 730 fresh commands require at least 693
        // applied.
        EXPECT_GE(o.applied, o.fresh_delivered * 95 / 100);
        // Without this a link that delivered nothing would pass with a correction of 0.
        EXPECT_GT(o.snapshots, 100);
        if (c.connection_end >= 0) {
            // Leaves 10 s after the blackout. At 35 s the link returns at 40 s, inside the window
            // that runs from about 8 s to 53 s; at 50 s it returns at 55 s, after the window has
            // closed.
            const Recovery r = recover(c.link, c.link.blackout_s + 15.0);
            std::printf("connection %-14s state %d, ready again %lld ms after the blackout began\n", c.link.label,
                        int(r.end), static_cast<long long>(r.ready_again_ms));
            EXPECT_EQ(int(r.end), c.connection_end);
            // A recovered blackout must report no failure at all: the failed attempts of the
            // session stay inside the connection. Giving up reports exactly one.
            EXPECT_EQ(r.failures, c.gives_up_with ? QStringList{QString::fromUtf8(c.gives_up_with)} : QStringList{});
            EXPECT_EQ(r.back_in_match, c.connection_end == DedicatedConnection::READY)
                << "a recovered connection is back in its own match, with snapshots flowing";
        }
    }
}

}  // namespace
}  // namespace kovrat::server
