#include "core/base/monotonic_clock.h"
#include "core/sim/input_command.h"
#include "online/dedicated_authority.h"
#include "online/simulated_transport.h"
#include "server/rooms/room_hub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace kovrat::server {
namespace {

const QString ADMIN = QString(32, QLatin1Char('a'));
const QString GUEST = QString(32, QLatin1Char('b'));

struct Link {
    const char *label;
    double latency_s;  // one way
    double jitter_s;
    double loss;
    double blackout_s;  // from 5 s into the match; 0: none
};

struct Outcome {
    double max_correction = 0.0;
    int failed = 0;
    int healthy = 0;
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
        t->minimum_latency = std::max(0.0005, link.latency_s - link.jitter_s);
        t->maximum_latency = link.latency_s + link.jitter_s;
        t->duplication = 0.01;
    }
    up.source = ADMIN;
    down.source = RoomHub::SERVER;
    down.rng = SeededRandom(7);

    RoomHub hub([&](const QString &actor, const QVariantMap &message) {
        if (actor == ADMIN) down.send_packet(actor, message, message.value("type") != QVariant("snapshot"));
    });
    hub.advance_to(clock.now());
    hub.receive(ADMIN, {{"type", "create"}, {"options", QVariantMap{{"size", 1}, {"seconds", 600}}}});
    const QString room = hub.room_of(ADMIN);
    hub.receive(GUEST, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "G"}, {"disk_skin", "plain"}});
    hub.receive(ADMIN, {{"type", "ready"}, {"ready", true}});
    hub.receive(GUEST, {{"type", "ready"}, {"ready", true}});
    hub.receive(ADMIN, {{"type", "start"}});
    EXPECT_TRUE(hub.room(room) && hub.room(room)->match);
    down.queue.clear();

    Outcome outcome;
    DedicatedAuthority authority;
    qint64 newest = 0;
    bool dark = false;
    up.endpoints.insert(RoomHub::SERVER, [&](const QString &sender, const QVariantMap &data) {
        if (dark) return;
        const qint64 arrived = data.value("input").toMap().value("seq").toLongLong();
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
    QObject::connect(&authority, &IGameAuthority::state_received, [&](const QVariantMap &) {
        outcome.snapshots += 1;
        if (clock.now() > 2000) {
            outcome.max_correction = std::max(outcome.max_correction, double(authority.prediction.last_correction.length()));
        }
    });

    qint64 seq = 0;
    const qint64 start = clock.now();
    qint64 next_tick = start;
    while (clock.now() - start < qint64(seconds * 1000)) {
        clock.advance(4);
        const double t = double(clock.now() - start) / 1000.0;
        dark = link.blackout_s > 0 && t >= 5.0 && t < 5.0 + link.blackout_s;
        up.advance(0.004);
        down.advance(0.004);
        hub.advance_to(clock.now());
        while (next_tick <= clock.now()) {
            next_tick += 1000 / 60 + ((seq % 3) == 0 ? 1 : 0);
            const double angle = std::floor(t) * 1.3;
            const Vec2 move{float(std::cos(angle)), float(std::sin(angle))};
            if (authority.submit_input(ADMIN, InputCommand::make(++seq, move, 0.0, false))) {}
        }
        authority.update();
    }
    outcome.applied = hub.room(room)->inputs_applied;
    return outcome;
}

TEST(ServerNetcodeTest, PredictionStaysBoundedAndRecoveryFollowsTheLink) {
    struct Case {
        Link link;
        double max_correction;
        int failed;
    };
    const QList<Case> cases{
        {{"LAN", 0.001, 0.0005, 0.0, 0.0}, 0.25, 0},
        {{"20 ms 1 %", 0.020, 0.0, 0.01, 0.0}, 0.5, 0},
        {{"60 ms +-20 1 %", 0.060, 0.020, 0.01, 0.0}, 0.75, 0},
        {{"150 ms +-40 5 %", 0.150, 0.040, 0.05, 0.0}, 1.25, 0},
        {{"250 ms +-80 10 %", 0.250, 0.080, 0.10, 0.0}, 1.75, 0},
        // A blackout loses the commands sent into it, so the disc snaps back once; only the recovery counts.
        {{"blackout 2 s", 0.060, 0.020, 0.01, 2.0}, 1e9, 0},
        {{"blackout 12 s", 0.060, 0.020, 0.01, 12.0}, 1e9, 1},
        {{"blackout 35 s", 0.060, 0.020, 0.01, 35.0}, 1e9, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.label);
        const Outcome o = play(c.link, c.link.blackout_s + 12.0);
        std::printf("netcode %-18s max correction %.3f snapshots %lld applied %lld\n", c.link.label, o.max_correction,
                    static_cast<long long>(o.snapshots), static_cast<long long>(o.applied));
        EXPECT_LE(o.max_correction, c.max_correction);
        EXPECT_EQ(o.failed, c.failed) << "the link is declared lost once per loss";
        EXPECT_EQ(o.healthy, c.failed) << "and healthy again when snapshots return";
        // Duplicates and commands overtaken by newer ones are never applied; of the fresh ones the match takes
        // all but those past its per-tick budget when jitter bunches them.
        EXPECT_LE(o.applied, o.fresh_delivered) << "a command applied twice";
        EXPECT_GE(o.applied, o.fresh_delivered * 95 / 100);
        EXPECT_GT(o.snapshots, 100);
    }
}

}  // namespace
}  // namespace kovrat::server
