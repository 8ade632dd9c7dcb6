// The online-services stand-in between processes: the loopback relay on a thread of its own (as a window that
// hosts it runs it), devices whose hub is a relay client, and a guest in a second process that plays a peer
// match against a host in this one.
#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "online/identity/eos_identity.h"
#include "online/peer/eos_lobby_service.h"
#include "online/peer/eos_transport.h"
#include "online/peer/host_authority.h"
#include "online/peer/peer_relay_client.h"
#include "platform/device_key.h"
#include "platform/online_services_binding.h"
#include "platform/peer_relay.h"
#include "protocol/message_keys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace kovrat {
namespace {

// A signed-in binding with a device key of its own file, so one process can hold several devices.
class KeyedBinding : public OnlineServicesBinding {
public:
    // The user id is derived from the public key, so two bindings opened on one key file are the
    // same user.
    explicit KeyedBinding(const QString &key_file) {
        platform_up = true;
        if (key.load_or_create(key_file)) user = DeviceKey::actor_of(key.public_der());
    }
};

// Owns the relay and the thread it lives on. The constructor returns once listening has been
// tried, so port can be read at once and is 0 if that failed.
class RelayThread {
public:
    RelayThread() {
        relay = new PeerRelay;
        // The relay is created without a parent because moveToThread() refuses an object that has
        // one.
        relay->moveToThread(&thread);
        thread.start();
        // The blocking connection runs the lambda on the relay's thread and waits for it, so the
        // write to port is finished before the constructor returns.
        QMetaObject::invokeMethod(
            relay, [this] { port = relay->listen(0) ? relay->port() : 0; }, Qt::BlockingQueuedConnection);
    }
    ~RelayThread() {
        // The relay is deleted on the thread it belongs to, while that thread's event loop still
        // runs. After quit() nothing would handle the blocking call.
        QMetaObject::invokeMethod(relay, [this] { delete relay; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    quint16 port = 0;

private:
    QThread thread;
    PeerRelay *relay = nullptr;
};

// One player's stack in a single object. The service is given pointers to its neighbours, so a
// device must stay where it was built.
struct RelayDevice {
    RelayDevice(const QString &key_file, const RemoteMarket &market, quint16 port)
        : binding(key_file), identity(nullptr, &binding), transport(&binding), service(market) {
        signed_in = hub.open(port, binding);
        identity.actor_id = binding.product_user_id();
        service.identity = &identity;
        service.transport = &transport;
    }
    // One step of the device. The authority takes part only once a test has created it, after the
    // match has started.
    void frame() {
        transport.update();
        service.update();
        if (authority) authority->update();
    }
    // Declared first because identity and transport take its address in the constructor. Members
    // are destroyed in reverse, so it outlives them, and authority goes before the service it was
    // set up with.
    KeyedBinding binding;
    PeerRelayClient hub;
    bool signed_in = false;
    EOSIdentity identity;
    EOSTransport transport;
    EOSLobbyService service;
    std::unique_ptr<HostAuthority> authority;
};

// Runs `step` about every 16 ms, handling what the sockets bring, until `done` holds or `ms` pass.
bool run_until(const std::function<void()> &step, const std::function<bool()> &done, int ms) {
    const qint64 end = MonotonicClock::msec() + ms;
    while (MonotonicClock::msec() < end) {
        step();
        // The test's thread runs no event loop of its own, so socket and child-process events are
        // handled here, between steps.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) return true;
        QThread::msleep(10);
    }
    // A last look after the deadline, which also gives an answer when ms is 0 and the loop never
    // runs.
    return done();
}

QString room_id(const EOSLobbyService &service) { return service.view.value(MessageKeys::ID).toString(); }

// Each test gets its own folder, and so new keys, and its own relay. Devices are locals of the
// test body, so they are gone before the relay's thread stops.
class PeerRelayClientTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    const RemoteMarket market{};
    RelayThread relay;
};

TEST_F(PeerRelayClientTest, AClientSignsInOnceForItsDevice) {
    ASSERT_NE(relay.port, 0);
    RelayDevice first(folder.filePath("a.pem"), market, relay.port);
    EXPECT_TRUE(first.signed_in);
    // A second window of the same device key is refused while the first holds the user.
    KeyedBinding same(folder.filePath("a.pem"));
    PeerRelayClient twin;
    EXPECT_FALSE(twin.open(relay.port, same));
}

TEST_F(PeerRelayClientTest, TwoDevicesThroughTheRelayShareARoomAndAMatch) {
    RelayDevice host(folder.filePath("host.pem"), market, relay.port);
    RelayDevice guest(folder.filePath("guest.pem"), market, relay.port);
    ASSERT_TRUE(host.signed_in && guest.signed_in);
    host.service.create({{"name", "Röle odası"}, {"size", 1}});
    ASSERT_TRUE(host.service.is_host());
    guest.service.refresh();
    // The id comes straight from the host's service, so this join does not depend on the room
    // list.
    guest.service.join(room_id(host.service));
    // Both devices share this thread, so each step has to drive both or one would wait for an
    // answer the other never gets to send.
    auto both = [&] {
        host.frame();
        guest.frame();
    };
    ASSERT_TRUE(run_until(both, [&] { return guest.service.accepted; }, 8000)) << "the guest is admitted";
    EXPECT_EQ(guest.service.view.value(MessageKeys::MEMBERS).toMap().size(), 2);

    const QString guest_id = guest.identity.actor_id;
    host.service.action("team", {{"actor", host.identity.actor_id}, {"team", 0}});
    host.service.action("team", {{"actor", guest_id}, {"team", 1}});
    host.service.action("ready");
    guest.service.action("ready");
    ASSERT_TRUE(run_until(both, [&] {
        return guest.service.view.value(MessageKeys::MEMBERS).toMap().value(guest_id).toMap().value("ready").toBool();
    }, 5000));
    host.service.action("start");
    ASSERT_TRUE(run_until(both, [&] { return guest.service.view.value(MessageKeys::STARTED).toBool(); }, 5000));
    for (RelayDevice *device : {&host, &guest}) {
        device->authority = std::make_unique<HostAuthority>();
        device->authority->setup(&device->service);
    }
    ASSERT_TRUE(run_until(both, [&] { return guest.authority->simulation->tick > 30; }, 10000))
        << "the host's snapshots reach the guest through the relay";
    EXPECT_TRUE(guest.authority->snapshot_applied());
}

// The guest half of the two-process test: disabled in a plain run, the test below runs it in a child process of
// this executable.
TEST(PeerRelayChild, DISABLED_GuestJoinsAndFollowsTheMatch) {
    // Port and key path come from the parent through the environment. Without the port the test
    // stops here, as when disabled tests are run by hand.
    const QString port = qEnvironmentVariable("KOVRAT_PEER_RELAY_PORT");
    ASSERT_FALSE(port.isEmpty()) << "run by PeerRelayClientTest.TwoProcessesPlayOnePeerMatch";
    const RemoteMarket market{};
    RelayDevice guest(qEnvironmentVariable("KOVRAT_PEER_RELAY_KEY"), market, quint16(port.toUInt()));
    ASSERT_TRUE(guest.signed_in);
    QVariantList rooms;
    QObject::connect(&guest.service, &ILobbyService::rooms_changed, [&](const QVariantList &rows) { rooms = rows; });
    // Only the list request is repeated here. The rows arrive through the signal connected above
    // while run_until() handles events.
    ASSERT_TRUE(run_until([&] { guest.service.refresh(); }, [&] { return !rooms.isEmpty(); }, 8000));
    // The parent creates a single room on its own relay, so the first row is the host's.
    guest.service.join(rooms.first().toMap().value("id").toString());
    ASSERT_TRUE(run_until([&] { guest.frame(); }, [&] { return guest.service.accepted; }, 8000));
    guest.service.action("ready");
    ASSERT_TRUE(run_until([&] { guest.frame(); }, [&] { return guest.service.view.value(MessageKeys::STARTED).toBool(); },
                          10000));
    guest.authority = std::make_unique<HostAuthority>();
    guest.authority->setup(&guest.service);
    ASSERT_TRUE(run_until([&] { guest.frame(); }, [&] { return guest.authority->simulation->tick > 30; }, 10000));
    // Reached only when the assertions above hold, so the line shows that the guest got past tick
    // 30. The parent searches for this text, so the two must change together.
    std::printf("KOVRAT peer_guest snapshots_applied=true tick=%lld\n",
                static_cast<long long>(guest.authority->simulation->tick));
    std::fflush(stdout);
}

TEST_F(PeerRelayClientTest, TwoProcessesPlayOnePeerMatch) {
    RelayDevice host(folder.filePath("host.pem"), market, relay.port);
    ASSERT_TRUE(host.signed_in);
    host.service.create({{"name", "İki pencere"}, {"size", 1}});
    QProcess child;
    // Starts from the parent's environment, so the child keeps its library and system settings,
    // and then adds its own values.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KOVRAT_PEER_RELAY_PORT", QString::number(relay.port));
    environment.insert("KOVRAT_PEER_RELAY_KEY", folder.filePath("guest.pem"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    // The filter picks the guest test alone, and the second flag runs it in spite of its DISABLED_
    // prefix.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PeerRelayChild.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted(5000));

    // The host seats the guest on the other team, starts once it is ready, and steps the match.
    bool started = false;
    auto host_frame = [&] {
        host.frame();
        const QVariantMap members = host.service.view.value(MessageKeys::MEMBERS).toMap();
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            const int team = it.key() == host.identity.actor_id ? 0 : 1;
            // The action is sent only while the view shows the wrong team, so it is not repeated
            // on each step.
            if (it.value().toMap().value(MessageKeys::TEAM).toInt() != team) {
                host.service.action("team", {{"actor", it.key()}, {"team", team}});
            }
        }
        // Start is tried on each step while two members are present, and started is read back from
        // the view, so an attempt that does not take is repeated. Once it is true this block is
        // skipped and the authority is created only once.
        if (!started && members.size() == 2) {
            if (!members.value(host.identity.actor_id).toMap().value("ready").toBool()) host.service.action("ready");
            host.service.action("start");
            started = host.service.view.value(MessageKeys::STARTED).toBool();
            if (started) {
                host.authority = std::make_unique<HostAuthority>();
                host.authority->setup(&host.service);
            }
        }
    };
    // The child's waits add up to at most 8 + 8 + 10 + 10 = 36 seconds, so a stuck guest fails
    // with its own message before this limit of 40 is reached.
    const bool finished = run_until(host_frame, [&] { return child.state() == QProcess::NotRunning; }, 40000);
    if (!finished) child.kill();
    child.waitForFinished(3000);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_TRUE(finished);
    // A zero exit code alone is not enough, since a filter that matches no test can also end in
    // success; the marker line shows that the guest test ran.
    EXPECT_EQ(child.exitCode(), 0) << output.right(2000).toStdString();
    EXPECT_TRUE(output.contains("KOVRAT peer_guest snapshots_applied=true")) << output.right(2000).toStdString();
    EXPECT_TRUE(started);
}

}  // namespace
}  // namespace kovrat
