/*
 * Checks when a DedicatedConnection retries a lost server and when it gives up. ScriptedConnection
 * swaps in a session that fails on each open() and logs the time, and run_until() moves a manual
 * clock in 50 ms steps with an update() after each, so the log can be compared with the expected
 * timetable. A room in the lobby's view decides whether a plain loss is retried; a revoked account
 * session ends at once. The last test covers the rules for the saved match hint.
 */
#include "core/base/config_document.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "online/server/dedicated_connection.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_session.h"
#include "online/identity/eos_identity.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

const QString URL = QStringLiteral("http://127.0.0.1:8790");

// A session whose every attempt fails at once, as an unreachable server does; it records when it was asked.
class FailingSession : public DedicatedSession {
public:
    using DedicatedSession::DedicatedSession;
    bool open(const QString &, EOSIdentity *) override {
        // The time is logged before the signal, because a directly connected slot runs inside emit
        // and the connection thus hears of the failure before open() returns.
        opened_at.append(MonotonicClock::msec());
        emit failed(QStringLiteral("Sunucu bağlantısı kesildi."));
        return false;
    }
    void close() override {}
    QList<qint64> opened_at;
};

class ScriptedConnection : public DedicatedConnection {
public:
    using DedicatedConnection::DedicatedConnection;
    // Set by create_session, which a base constructor could not dispatch to this class;
    // enter_tree() in SetUp is what makes it non-null before the tests use it.
    FailingSession *fake = nullptr;

protected:
    DedicatedSession *create_session() override { return fake = new FailingSession(this); }
};

class DedicatedConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection.enter_tree();
        QObject::connect(&connection, &DedicatedConnection::failed, [this](const QString &t) { failures.append(t); });
        identity.actor_id = QString(32, QLatin1Char('a'));
    }
    // Runs the per-frame update every 50 ms up to `until_ms` after the start.
    void run_until(qint64 until_ms) {
        // `until_ms` counts from the start, not from the previous call: run_until(44900) followed
        // by run_until(45100) adds four steps.
        while (clock.now() < start + until_ms) {
            clock.advance(50);
            connection.update();
        }
    }
    QList<qint64> attempts_since_start() const {
        QList<qint64> out;
        for (qint64 at : connection.fake->opened_at) out.append(at - start);
        return out;
    }

    ManualClock clock{10000};
    // Must equal the clock's first value, or the offsets in attempts_since_start() shift.
    qint64 start = 10000;
    RemoteMarket market;
    ScriptedConnection connection{market};
    EOSIdentity identity;
    QStringList failures;
};

TEST_F(DedicatedConnectionTest, WarmRecoveryScheduleThenFailedAtTheWindowsEnd) {
    connection.state = DedicatedConnection::READY;
    connection.base_url = URL;
    // The room id and epoch give the connection something to resume; with an empty view the same
    // loss fails at once.
    connection.lobby->view = {{"id", QString(24, QLatin1Char('0'))}, {"epoch", 2}};
    emit connection.fake->failed(QStringLiteral("Sunucu bağlantısı kesildi."));
    EXPECT_EQ(connection.state, DedicatedConnection::RECOVERING);
    run_until(44900);
    EXPECT_EQ(connection.state, DedicatedConnection::RECOVERING);
    run_until(45100);
    // The waits are 1, 2, 4 and then 8 seconds, so an eighth attempt would fall at 47000, after
    // the window closes at about 45 seconds.
    EXPECT_EQ(attempts_since_start(), (QList<qint64>{1000, 3000, 7000, 15000, 23000, 31000, 39000}));
    EXPECT_EQ(connection.state, DedicatedConnection::FAILED);
    EXPECT_EQ(failures.last(), QStringLiteral("Sunucuya geri bağlanılamadı. Tekrar dene veya odadan çık."));
}

TEST_F(DedicatedConnectionTest, ColdResumeScheduleWithinThirtySeconds) {
    const QVariantMap hint{{"actor", identity.actor_id}, {"url", URL}, {"room", QString(24, QLatin1Char('1'))}, {"epoch", 3}};
    QVariantMap elsewhere = hint;
    elsewhere.insert("url", "http://127.0.0.1:1");
    EXPECT_FALSE(connection.resume_after_restart(URL, &identity, elsewhere));
    QVariantMap other = hint;
    other.insert("actor", QString(32, QLatin1Char('b')));
    EXPECT_FALSE(connection.resume_after_restart(URL, &identity, other));
    EXPECT_EQ(connection.state, DedicatedConnection::CLOSED);
    // The first attempt is made inside this call, since run_until() moves the clock before its
    // first update and the log still starts at 0. The next five fall at 250, 750, 1500, 2500 and
    // 3500.
    connection.resume_after_restart(URL, &identity, hint);
    run_until(4000);
    const QList<qint64> at = attempts_since_start();
    ASSERT_GE(at.size(), 6);
    const QList<qint64> gaps{at[1] - at[0], at[2] - at[1], at[3] - at[2], at[4] - at[3], at[5] - at[4]};
    EXPECT_EQ(at[0], 0);
    EXPECT_EQ(gaps, (QList<qint64>{250, 500, 750, 1000, 1000}));
    run_until(30100);
    EXPECT_EQ(connection.state, DedicatedConnection::FAILED);
}

TEST_F(DedicatedConnectionTest, LossWithNothingToResumeFailsAtOnceAndAccountCodes) {
    connection.state = DedicatedConnection::READY;
    emit connection.fake->failed(QStringLiteral("Sunucu bağlantısı kesildi."));
    EXPECT_EQ(connection.state, DedicatedConnection::FAILED);
    EXPECT_EQ(failures, QStringList{"Sunucu bağlantısı kesildi."});
    run_until(5000);
    EXPECT_TRUE(connection.fake->opened_at.isEmpty()) << "no retry";

    bool revoked = false;
    QObject::connect(&connection, &DedicatedConnection::session_revoked, [&] { revoked = true; });
    connection.lobby->view = {{"id", QString(24, QLatin1Char('0'))}};
    connection.state = DedicatedConnection::READY;
    // Unlike a plain loss, this code is final even with a room in view: the room is cleared
    // instead of being kept for a retry.
    emit connection.fake->failed(QStringLiteral("ACCOUNT_SESSION_REVOKED"));
    EXPECT_TRUE(revoked);
    EXPECT_TRUE(connection.lobby->view.isEmpty()) << "the room is cleared";
    EXPECT_EQ(connection.state, DedicatedConnection::FAILED);
}

TEST(DedicatedConnectionHintTest, MatchHintRules) {
    // `epoch` is a QVariant so that a case can set its type as well: 3.0 is refused although it is
    // a whole number.
    struct Case { const char *label; QVariant epoch; QString actor; QString room; bool valid; };
    const QList<Case> cases{
        {"valid", 4, QString(32, QLatin1Char('a')), QString(24, QLatin1Char('0')), true},
        {"epoch as real", 3.0, QString(32, QLatin1Char('a')), QString(24, QLatin1Char('0')), false},
        {"epoch zero", 0, QString(32, QLatin1Char('a')), QString(24, QLatin1Char('0')), false},
        {"short actor", 4, QString(31, QLatin1Char('a')), QString(24, QLatin1Char('0')), false},
        {"bad room", 4, QString(32, QLatin1Char('a')), QString(23, QLatin1Char('0')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ConfigDocument cfg;
        cfg.set_value("match_recovery", "target", QVariantMap{{"actor", c.actor}, {"url", URL}, {"room", c.room},
                                                              {"epoch", c.epoch}, {"result_id", "r"}});
        const QVariantMap hint = DedicatedConnection::match_hint(cfg);
        EXPECT_EQ(!hint.isEmpty(), c.valid);
        if (c.valid) {
            EXPECT_EQ(hint.value("result_id").toString(), QStringLiteral("r"));
        }
    }
}

}  // namespace
}  // namespace kovrat
