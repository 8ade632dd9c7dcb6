#include "online/server/dedicated_transport.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "protocol/dedicated_wire.h"
#include "services/ranked_client.h"
#include "services/weekly_cup_client.h"
#include "support/admission.h"
#include "support/ranked_account.h"
#include "support/server_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One headless device of the real server: its key, its socket and the ranked and cup clients on it.
struct Device {
    QTemporaryDir folder;
    DeviceKey key;
    DedicatedTransport transport;
    RankedClient ranked;
    WeeklyCupClient cups;

    Device() { key.load_or_create(folder.filePath("device.key")); }
    QString token() const { return ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()); }
    bool connect_to(const ServerProcess &server) {
        const QString ticket = kovrat::testing::admission_ticket(server.origin(), token());
        return transport.connect_server(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port()), ticket) == NetError::OK;
    }
    void update() {
        transport.update();
        ranked.update();
    }
};

class RankedCupRoadTest : public ::testing::Test {
protected:
    bool until(const std::function<bool()> &done, qint64 limit_ms = 10000) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < limit_ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (Device *d : devices) d->update();
            if (done()) return true;
            QThread::msleep(2);
        }
        return false;
    }
    void connect_all() {
        for (Device *d : devices) ASSERT_TRUE(d->connect_to(server));
        ASSERT_TRUE(until([&] {
            return std::all_of(devices.cbegin(), devices.cend(), [](Device *d) { return d->transport.is_authenticated; });
        }));
        for (Device *d : devices) {
            d->ranked.bind(&d->transport);
            d->cups.bind(&d->transport);
        }
    }

    ServerProcess server;
    QList<Device *> devices;
};

// Two linked players queue ranked, both accept the ready check, play the server's ranked match to its end, and
// each standing counts that one game once.
TEST_F(RankedCupRoadTest, ARankedPairPlaysAndBothStandingsChangeOnce) {
    ASSERT_TRUE(server.start({"--google-stand-in", "--queue-intro-ms", "300", "--queue-match-seconds", "2",
                              "--ranked-offer-ms", "8000"}))
        << server.output().toStdString();
    Device ana, bora, guest;
    devices = {&ana, &bora, &guest};
    // A profile that ranked play counts on: linked to Google (the server's stand-in issuer) with a username.
    ASSERT_TRUE(kovrat::testing::make_ranked_ready(server.origin(), ana.token(), "Ana_ranked"));
    ASSERT_TRUE(kovrat::testing::make_ranked_ready(server.origin(), bora.token(), "Bora_ranked"));
    connect_all();
    ASSERT_TRUE(ana.ranked.available());

    ASSERT_TRUE(guest.ranked.join(1, "", ""));
    ASSERT_TRUE(until([&] { return !guest.ranked.requesting(); }));
    EXPECT_EQ(guest.ranked.description(),
              "Dereceli için Google'a bağlı, kullanıcı adı oluşturulmuş bir profil gerekli.");

    for (Device *d : {&ana, &bora}) d->ranked.fetch_standing();
    ASSERT_TRUE(until([&] { return !ana.ranked.standing().isEmpty() && !bora.ranked.standing().isEmpty(); }));
    EXPECT_EQ(ana.ranked.rank_title(), "YERLEŞTİRME  0 / 5");
    for (Device *d : {&ana, &bora}) ASSERT_TRUE(d->ranked.join(1, "", ""));
    ASSERT_TRUE(until([&] { return ana.ranked.phase() == u"offer" && bora.ranked.phase() == u"offer"; }))
        << ana.ranked.description().toStdString();
    EXPECT_EQ(ana.ranked.before_match().value("games"), 0);
    for (Device *d : {&ana, &bora}) ASSERT_TRUE(d->ranked.accept());
    ASSERT_TRUE(until([&] { return ana.ranked.room_received() && bora.ranked.room_received(); }));
    ASSERT_TRUE(until([&] { return ana.ranked.phase() == u"matched"; }));
    // The match runs its two seconds; its end moves the standings and the server tells both.
    ASSERT_TRUE(until([&] {
        return ana.ranked.standing().value("games") == 1 && bora.ranked.standing().value("games") == 1;
    }, 20000));
    for (Device *d : {&ana, &bora}) {
        d->ranked.finish_match();
        ASSERT_TRUE(until([&] { return !d->ranked.pending_result(); }));
        EXPECT_EQ(d->ranked.standing().value("games"), 1) << "counted once";
        EXPECT_EQ(d->ranked.standing().value("placements_left"), 4);
        EXPECT_EQ(d->ranked.result_text(), "YERLEŞTİRME  1 / 5");
        EXPECT_EQ(d->ranked.phase(), "idle");
    }
    EXPECT_LE(ana.ranked.standing().value("wins").toLongLong() + bora.ranked.standing().value("wins").toLongLong(), 1)
        << "one win between them, or none in a draw";
}

// Four players register for a test cup of a short period, the cup draws them, every one checks in for its
// match when told, and the two rounds run to a champion.
TEST_F(RankedCupRoadTest, ACupOfFourRunsCheckInsAndAFinal) {
    ASSERT_TRUE(server.start({"--cup-period-seconds", "8", "--cup-checkin-seconds", "4", "--cup-ceremony-ms", "300",
                              "--cup-match-seconds", "2"}))
        << server.output().toStdString();
    Device players[4];
    for (Device &d : players) devices.append(&d);
    connect_all();
    for (Device &d : players) d.cups.visible_page = true;
    ASSERT_TRUE(players[0].cups.available());
    // Early in a period, so that the four registrations fall well inside its window.
    ASSERT_TRUE(until([] { return QDateTime::currentSecsSinceEpoch() % 8 < 3; }, 10000));
    const QString cup = QStringLiteral("test-1v1-%1").arg(QDateTime::currentSecsSinceEpoch() / 8);
    auto event_of = [&](const Device &d) {
        for (const QVariant &e : d.cups.state().value("events").toList()) {
            if (e.toMap().value("id") == cup) return e.toMap();
        }
        return QVariantMap();
    };
    QList<std::shared_ptr<QSignalSpy>> checkins;
    for (Device &d : players) {
        ASSERT_TRUE(d.cups.action("get"));
        checkins.append(std::make_shared<QSignalSpy>(&d.cups, &WeeklyCupClient::checkin_ready));
    }
    ASSERT_TRUE(until([&] { return !event_of(players[3]).isEmpty(); }));
    for (Device &d : players) ASSERT_TRUE(d.cups.action("register", cup));
    ASSERT_TRUE(until([&] { return event_of(players[0]).value("count") == 4; }));

    // Each player checks in once whenever its client shows a waiting match, as a player taps the button once: the
    // state that says so may take a while to come back, and a request sent again on every pass until then is a
    // flood the server closes the socket for.
    QSet<QString> tapped;
    auto check_in = [&] {
        for (int i = 0; i < int(std::size(players)); ++i) {
            Device &d = players[i];
            const QVariantMap event = event_of(d);
            const QString own = event.value("own").toString();
            for (const QVariant &m : event.value("matches").toList()) {
                const QVariantMap match = m.toMap();
                const QString tap = QStringLiteral("%1/%2/%3").arg(i).arg(match.value("id").toString(),
                                                                        match.value("deadline").toString());
                if (match.value("status") == "checkin" && !match.value("checked").toBool() &&
                    (match.value("red") == own || match.value("blue") == own) && !tapped.contains(tap)) {
                    tapped.insert(tap);
                    ASSERT_TRUE(d.cups.action("checkin", cup, match.value("id").toString()));
                }
            }
        }
    };
    ASSERT_TRUE(until([&] {
        check_in();
        return event_of(players[0]).value("phase") == "completed";
    }, 40000)) << event_of(players[0]).value("phase").toString().toStdString();
    const QVariantMap done = event_of(players[0]);
    const QVariantList matches = done.value("matches").toList();
    ASSERT_EQ(matches.size(), 3);
    for (const QVariant &m : matches) {
        EXPECT_EQ(m.toMap().value("status"), "done");
        EXPECT_EQ(m.toMap().value("reason"), "") << "every match was played";
        EXPECT_EQ(m.toMap().value("score").toList().size(), 2);
    }
    EXPECT_EQ(done.value("champion"), matches[2].toMap().value("winner"));
    int announced = 0;
    for (const auto &spy : checkins) announced += int(spy->size());
    EXPECT_EQ(announced, 6) << "four first-round check-ins and two for the final";
    for (const Device &d : players) EXPECT_TRUE(d.transport.is_authenticated) << "no player lost its connection";
}

}  // namespace
}  // namespace kovrat
