// The loopback relay of the online-services stand-in, spoken to in its own frames over real loopback sockets:
// who it signs in, and that its connections share one hub's lobbies.
#include "core/base/monotonic_clock.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "platform/peer_relay.h"
#include "protocol/relay_frame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using Result = OnlineServicesBinding::Result;

// Handles the events of this thread (the relay's among them) until `done` holds or `ms` pass.
bool pump_until(const std::function<bool()> &done, int ms = 3000) {
    const qint64 end = MonotonicClock::msec() + ms;
    while (!done() && MonotonicClock::msec() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One connection to the relay, as a client of ours speaks to it.
class RelayLine {
public:
    explicit RelayLine(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        connected = pump_until([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    // Sends a request and waits for the frame that answers it (events that come first are kept).
    QVariantMap ask(QVariantMap request) {
        request.insert(QStringLiteral("id"), ++last_id);
        socket.write(RelayFrame::encode(request));
        QVariantMap answer;
        pump_until([&] {
            for (auto it = events.begin(); it != events.end(); ++it) {
                if (it->value(QStringLiteral("re")).toLongLong() == last_id) {
                    answer = *it;
                    events.erase(it);
                    return true;
                }
            }
            _read();
            return false;
        });
        return answer;
    }
    // The next pushed event of `kind` ("lobby", "mesh", ...), waiting for it; {} when none comes.
    QVariantMap event(const QString &ev, const std::function<bool(const QVariantMap &)> &match = {}) {
        QVariantMap found;
        pump_until([&] {
            _read();
            for (auto it = events.begin(); it != events.end(); ++it) {
                if (it->value(QStringLiteral("ev")) == ev && (!match || match(*it))) {
                    found = *it;
                    events.erase(it);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    bool closed_by_relay() {
        return pump_until([this] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }

    QTcpSocket socket;
    bool connected = false;

private:
    void _read() {
        buffer += socket.readAll();
        while (const std::optional<QVariantMap> frame = RelayFrame::take(buffer)) {
            if (frame->isEmpty()) return;
            events.append(*frame);
        }
    }

    QByteArray buffer;
    QList<QVariantMap> events;
    qint64 last_id = 0;
};

class PeerRelayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(relay.listen(0)); }

    // A connect token of a device key of its own file.
    QString token_of(const QString &name, qint64 issued = QDateTime::currentSecsSinceEpoch()) {
        DeviceKey key;
        if (!key.load_or_create(folder.filePath(name + QStringLiteral(".pem")))) return QString();
        return ConnectToken::make(key, issued);
    }
    QString actor_of(const QString &name) {
        DeviceKey key;
        return key.load_or_create(folder.filePath(name + QStringLiteral(".pem"))) ? DeviceKey::actor_of(key.public_der())
                                                                                   : QString();
    }
    QVariantMap hello(RelayLine &line, const QString &token) {
        return line.ask({{QStringLiteral("op"), QStringLiteral("hello")}, {QStringLiteral("token"), token}});
    }

    QTemporaryDir folder;
    PeerRelay relay;
};

TEST_F(PeerRelayTest, TheRelayActsOnlyForTheUserItHasChecked) {
    // Anything before the sign-in closes the connection: the relay never acts for a user it has not checked.
    RelayLine early(relay.port());
    ASSERT_TRUE(early.connected);
    early.socket.write(RelayFrame::encode({{"op", "search"}, {"id", 1}, {"bucket", "kovrat-v30"}}));
    EXPECT_TRUE(early.closed_by_relay());

    // A frame the relay cannot read closes it too.
    RelayLine broken(relay.port());
    broken.socket.write(QByteArray("\xff\xff\xff\x7f", 4));
    EXPECT_TRUE(broken.closed_by_relay());

    struct Case {
        const char *what;
        QString token;
    };
    const QList<Case> refused = {
        {"a token that does not check out", QStringLiteral("e30.e30.c2ln")},
        {"an expired token", token_of(QStringLiteral("old"), QDateTime::currentSecsSinceEpoch() - 3600)},
        {"no token", QString()},
    };
    for (const Case &entry : refused) {
        RelayLine line(relay.port());
        EXPECT_EQ(hello(line, entry.token).value("result").toInt(), int(Result::INVALID_USER)) << entry.what;
    }

    RelayLine first(relay.port());
    const QVariantMap signed_in = hello(first, token_of(QStringLiteral("a")));
    EXPECT_EQ(signed_in.value("result").toInt(), int(Result::SUCCESS));
    EXPECT_EQ(signed_in.value("user").toString(), actor_of(QStringLiteral("a")));
    // A second sign-in on the same connection is refused by closing it; so is a second window of the same user.
    RelayLine twin(relay.port());
    EXPECT_EQ(hello(twin, token_of(QStringLiteral("a"))).value("result").toInt(), int(Result::INVALID_USER));
    first.socket.write(RelayFrame::encode({{"op", "hello"}, {"id", 9}, {"token", token_of(QStringLiteral("a"))}}));
    EXPECT_TRUE(first.closed_by_relay());
    twin.socket.abort();
    EXPECT_TRUE(pump_until([&] { return relay.client_count() == 0; })) << "every closed connection is let go";
}

TEST_F(PeerRelayTest, ConnectionsShareLobbiesAndOneThatDropsLeavesThem) {
    RelayLine host(relay.port());
    RelayLine guest(relay.port());
    ASSERT_EQ(hello(host, token_of(QStringLiteral("host"))).value("result").toInt(), int(Result::SUCCESS));
    ASSERT_EQ(hello(guest, token_of(QStringLiteral("guest"))).value("result").toInt(), int(Result::SUCCESS));
    const QString guest_id = actor_of(QStringLiteral("guest"));

    const QString lobby = host.ask({{"op", "create"},
                                    {"settings", QVariantMap{{"bucket", "kovrat-v30"}, {"max_members", 4}}}})
                              .value("lobby")
                              .toString();
    ASSERT_FALSE(lobby.isEmpty());
    EXPECT_EQ(host.ask({{"op", "attach"}, {"lobby", lobby}}).value("result").toInt(), int(Result::SUCCESS));

    const QVariantMap found = guest.ask({{"op", "search"}, {"bucket", "kovrat-v30"}});
    const std::optional<QList<LobbyDetails>> lobbies = RelayFrame::to_details_list(found.value("lobbies"));
    ASSERT_TRUE(lobbies && lobbies->size() == 1);
    EXPECT_EQ(lobbies->first().id, lobby);
    EXPECT_EQ(lobbies->first().owner, actor_of(QStringLiteral("host")));
    EXPECT_EQ(guest.ask({{"op", "join"}, {"lobby", lobby}}).value("result").toInt(), int(Result::SUCCESS));
    EXPECT_TRUE(relay.hub().lobby(lobby)->members.contains(guest_id));

    // The guest's window goes away without leaving: its lobby hears it drop, as a lost device does.
    guest.socket.abort();
    const QVariantMap dropped = host.event(QStringLiteral("lobby"), [&](const QVariantMap &event) {
        return event.value("kind") == QVariant("status") && event.value("member") == QVariant(guest_id);
    });
    EXPECT_EQ(dropped.value("member_status").toInt(), int(OnlineLobby::DISCONNECTED));
    EXPECT_FALSE(relay.hub().lobby(lobby)->members.contains(guest_id));
}

}  // namespace
}  // namespace kovrat
