/*
 * Takes a session from its HTTP admission to the welcome on the game socket, with a scripted HTTP
 * server and a fake socket standing in for the real ones. The ticket rules are first checked as a
 * pure function; the other tests call open() and then let the Qt event loop deliver the reply. An
 * accepted ticket makes the session's transport connect, and the welcome or loss seen there comes
 * out as the session's connected or failed signal. Tests that reach the socket must swap in the
 * fake factory after open() and before the event loop runs again.
 */
#include "online/server/dedicated_session.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include <QTest>
#include "fake_server_socket.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "platform/connect_token.h"
#include "protocol/connect_token_check.h"
#include "support/scripted_http_server.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

// A ticket that passes for the given actor. Its lifetime is 1060 - 1000 = 60 seconds, the ttl=60
// that the late-reply test expects in the log.
QVariantMap good_ticket(const QString &actor) {
    return {{"actor", actor}, {"ws_path", "/ws"}, {"protocol", 1}, {"game_protocol", 31},
            {"ticket", "abc"}, {"issued_at", 1000}, {"expires_at", 1060}};
}

// Works on its own copy, so the base ticket stays usable for the next case. An invalid QVariant
// removes the key, which is how a missing member is written; an empty string is still a valid
// QVariant and is inserted.
QVariantMap with(QVariantMap map, const QString &key, const QVariant &value) {
    if (value.isValid()) {
        map.insert(key, value);
    } else {
        map.remove(key);
    }
    return map;
}

const QVariantMap CONFIG{{"product_id", "p"}, {"sandbox_id", "s"}, {"deployment_id", "d"},
                         {"client_id", "c"}, {"client_secret", "x"}};

// The session is declared before the two spies because they take its address when they are built,
// and members are destroyed in reverse order.
class SessionTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // The configuration goes in before the login, and the login has to yield an actor id,
        // because tickets and welcomes are compared with it.
        ASSERT_TRUE(identity.import_values(CONFIG));
        identity.login("Oyuncu");
        ASSERT_FALSE(identity.actor_id.isEmpty());
        ASSERT_TRUE(http.listen());
        // The port is known only once the server listens, so the origin is built last.
        origin = QStringLiteral("http://127.0.0.1:%1").arg(http.port());
    }

    void answer_ticket(const QVariantMap &ticket) {
        http.answer(200, QJsonDocument(QJsonObject::fromVariantMap(ticket)).toJson(QJsonDocument::Compact));
    }

    // Text of the newest failure, or a null string when there was none. On a reused session an old
    // text would still be here, so such tests also compare the number of signals.
    QString failure() const { return failed.isEmpty() ? QString() : failed.last().at(0).toString(); }

    EOSIdentity identity;
    kovrat::testing::ScriptedHttpServer http;
    QString origin;
    DedicatedSession session;
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    QSignalSpy failed{&session, &DedicatedSession::failed};
    QSignalSpy connected{&session, &DedicatedSession::connected};
};

}  // namespace

TEST(DedicatedSessionRules, TicketTable) {
    const QString me = "0123456789abcdef0123456789abcdef";
    const QVariantMap good = good_ticket(me);
    struct Case {
        const char *name;
        QVariantMap ticket;
        // Time between request and reply, measured locally; it is judged apart from the two
        // timestamps inside the ticket.
        qint64 elapsed_ms;
        bool valid;
    };
    // Limits come in pairs, the last accepted value beside the first refused one. A lifetime of
    // 1120 - 1000 = 120 s passes and 121 s does not. A reply may take 10000 ms, but it must also
    // beat the ticket's own lifetime: with 1001 - 1000 = 1 s, 999 ms passes and 1000 ms is already
    // too late. A protocol of 1.0 counts as 1, while the text "1" does not.
    const std::vector<Case> cases = {
        {"good", good, 10, true},
        {"another actor", with(good, "actor", "ffffffffffffffffffffffffffffffff"), 10, false},
        {"ws path", with(good, "ws_path", "/ws/"), 10, false},
        {"protocol 1.0", with(good, "protocol", 1.0), 10, true},
        {"protocol text", with(good, "protocol", "1"), 10, false},
        {"game protocol 30", with(good, "game_protocol", 30), 10, false},
        {"ticket of 512", with(good, "ticket", QString(512, 't')), 10, true},
        {"ticket of 513", with(good, "ticket", QString(513, 't')), 10, false},
        {"empty ticket", with(good, "ticket", ""), 10, false},
        {"lifetime 120", with(good, "expires_at", 1120), 10, true},
        {"lifetime 121", with(good, "expires_at", 1121), 10, false},
        {"lifetime 0", with(good, "expires_at", 1000), 10, false},
        {"negative lifetime", with(good, "expires_at", 999), 10, false},
        {"issued at 0", with(with(good, "issued_at", 0), "expires_at", 60), 10, false},
        {"fractional issued at", with(good, "issued_at", 1000.5), 10, false},
        {"missing expiry", with(good, "expires_at", QVariant()), 10, false},
        {"reply after 10000 ms", good, 10000, true},
        {"reply after 10001 ms", good, 10001, false},
        {"1 s lifetime, reply after 1000 ms", with(good, "expires_at", 1001), 1000, false},
        {"1 s lifetime, reply after 999 ms", with(good, "expires_at", 1001), 999, true},
        {"extra members ignored", with(good, "note", "x"), 10, true},
    };
    for (const Case &c : cases) EXPECT_EQ(DedicatedSession::valid_ticket(c.ticket, me, c.elapsed_ms), c.valid) << c.name;
}

TEST_F(SessionTest, RefusedStartsEndAtOnce) {
    // The sign before the port makes this address unacceptable, although a lenient number parser
    // would read it as 80.
    EXPECT_FALSE(session.open("http://127.0.0.1:+80", &identity));
    EXPECT_EQ(failure(), "Sunucu adresi veya EOS oturumu hazır değil.");
    // This identity has had neither an import nor a login, so a good origin alone is not enough to
    // start.
    EOSIdentity stranger;
    EXPECT_FALSE(session.open(origin, &stranger));
    EXPECT_EQ(failure(), "Sunucu adresi veya EOS oturumu hazır değil.");
    // Both failures were readable straight after open() returned, with no event loop run, and
    // neither attempt reached the HTTP server.
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(SessionTest, AuthRequestCarriesTheBearerAloneAndStatusesEndWithTheirCode) {
    struct Case {
        int status;
        QByteArray body;
        QString failure;
    };
    const std::vector<Case> cases = {
        {401, R"({"error":"TOKEN_INVALID"})", "Sunucu EOS girişini doğrulayamadı (HTTP 401)."},
        {302, "", "Sunucu EOS girişini doğrulayamadı (HTTP 302)."},
        {200, "not json", "Sunucu giriş yanıtı geçersiz."},
        {200, R"({"actor":"someone"})", "Sunucu giriş yanıtı geçersiz."},
    };
    // One session serves all the cases, so each failure must also leave it ready for the next
    // open().
    for (const Case &c : cases) {
        QList<QByteArray> extra;
        // The redirect points back at the same server. Its own status has to be reported as the
        // failure, which would not happen if the client followed it.
        if (c.status == 302) extra.append("Location: " + origin.toLatin1() + "/elsewhere");
        http.answer(c.status, c.body, "application/json", extra);
        // The spy keeps counting across cases; before + 1 shows that this attempt failed exactly
        // once.
        const int before = int(failed.size());
        ASSERT_TRUE(session.open(origin, &identity));
        ASSERT_TRUE(failed.wait(5000)) << c.status;
        ASSERT_EQ(failed.size(), before + 1);
        EXPECT_EQ(failure(), c.failure) << c.status << c.body.constData();
        EXPECT_FALSE(session.busy);
    }
    // Exactly one header of our own: the bearer connect token; no body, no content type.
    const QList<QByteArray> names = http.last_header_names();
    EXPECT_TRUE(names.contains("authorization"));
    EXPECT_FALSE(names.contains("content-type"));
    EXPECT_FALSE(names.contains("cache-control"));
    const QByteArray bearer = http.last_header("authorization");
    ASSERT_TRUE(bearer.startsWith("Bearer "));
    // "Bearer " is 7 characters long, so mid(7) leaves the bare token. The check returns the actor
    // the token was made for, which ties the request to the logged-in identity.
    EXPECT_EQ(ConnectTokenCheck::verify(bearer.mid(7), QDateTime::currentSecsSinceEpoch()), identity.actor_id);
}

// The admission goes through the program's one HTTP client: a reply that declares more than the admission
// takes ends on its headers, long before the request's own time-out.
TEST_F(SessionTest, AReplyDeclaredPastTheLimitEndsOnItsHeaders) {
    // The wait below lasts 5000 ms. As the request's own time-out is longer, a failure seen within
    // the wait cannot come from it.
    static_assert(DedicatedSession::AUTH_TIMEOUT_MS > 5000);
    // Ten times the limit is declared but a single byte of body follows, so the reply is never
    // complete and the declared length is what has to end it.
    http.answer_raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(DedicatedSession::MAX_AUTH_REPLY_BYTES * 10) + "\r\n\r\n{");
    ASSERT_TRUE(session.open(origin, &identity));
    ASSERT_TRUE(failed.wait(5000));
    // The 200 from the headers is not passed on: a reply cut off by the client is reported as
    // status 0.
    EXPECT_EQ(failure(), QStringLiteral("Sunucu EOS girişini doğrulayamadı (HTTP 0)."));
    EXPECT_FALSE(session.busy);
}

TEST_F(SessionTest, LateReplyIsRejectedAndLogged) {
    QStringList lines;
    Log::set_sink([&](const QString &line) { lines.append(line); });
    ManualClock clock(5000);
    answer_ticket(good_ticket(identity.actor_id));
    ASSERT_TRUE(session.open(origin, &identity));
    // The reply can be handled only when wait() runs the event loop, so moving the clock here
    // makes the measured time exactly 10001 ms, one past the limit.
    clock.advance(10001);
    ASSERT_TRUE(failed.wait(5000));
    Log::set_sink({});
    EXPECT_EQ(failure(), "Sunucu giriş yanıtı geçersiz.");
    ASSERT_FALSE(lines.isEmpty());
    // Every check in the line is true and ttl is 1060 - 1000 = 60, which leaves response_ms as the
    // one reason for the refusal.
    EXPECT_EQ(lines.last(),
              "KOVRAT admission_rejected parsed=true actor_match=true wire_match=true game_match=true ttl=60 "
              "response_ms=10001 ws_match=true ticket_string=true");
    EXPECT_FALSE(lines.last().contains("abc"));  // never the ticket itself
}

TEST_F(SessionTest, WelcomeOutcomes) {
    struct Case {
        const char *name;
        QString welcome_actor;  // empty: no welcome, a loss instead
        QString loss;
        QString failure;  // empty: connected
    };
    const QString me = identity.actor_id;
    // Account codes reach the owner unchanged, while a time-out is turned into a general text
    // about the lost connection.
    const std::vector<Case> cases = {
        {"own actor", me, "", ""},
        {"another actor", "ffffffffffffffffffffffffffffffff", "", "Sunucunun oyuncu kimliği eşleşmedi."},
        {"account in use", "", "ACCOUNT_IN_USE", "ACCOUNT_IN_USE"},
        {"timeout", "", "SERVER_TIMEOUT", "Sunucu bağlantısı kesildi."},
    };
    for (const Case &c : cases) {
        // The script is shared with the socket, so the test can still feed it after the transport
        // has taken ownership of the socket itself.
        auto fresh = std::make_shared<FakeServerSocket::Script>();
        DedicatedSession attempt;
        QSignalSpy attempt_failed(&attempt, &DedicatedSession::failed);
        QSignalSpy attempt_connected(&attempt, &DedicatedSession::connected);
        answer_ticket(good_ticket(me));
        ASSERT_TRUE(attempt.open(origin, &identity));
        ASSERT_TRUE(attempt.transport->background_poll);
        attempt.transport->background_poll = false;  // the scripted socket is stepped by hand here
        // The ticket reply has not been processed yet, so the transport has not asked for a socket
        // and will get this fake one.
        attempt.transport->socket_factory = [fresh] { return std::make_unique<FakeServerSocket>(fresh); };
        // Waiting for either outcome lets a failed admission end the wait early and show its text
        // in the next assertion.
        QTRY_VERIFY_WITH_TIMEOUT(attempt.transport->_connecting || !attempt_failed.isEmpty(), 5000);
        ASSERT_TRUE(attempt_failed.isEmpty()) << c.name << attempt_failed.at(0).at(0).toString().toStdString();
        fresh->set_state(ServerSocket::State::OPEN);
        if (!c.welcome_actor.isEmpty()) {
            // The transport accepts a welcome for any actor given as text. Comparing it with the
            // identity is the session's part, which the "another actor" case reaches.
            fresh->arrive(DedicatedWire::encode(
                {{"type", "welcome"}, {"actor", c.welcome_actor}, {"authority", "@server"}, {"protocol", 1}}));
            attempt.transport->update();
        } else {
            attempt.transport->_fail(c.loss);
        }
        if (c.failure.isEmpty()) {
            ASSERT_EQ(attempt_connected.size(), 1) << c.name;
            EXPECT_EQ(attempt_connected.at(0).at(0).toString(), me);
            EXPECT_FALSE(attempt.busy);
            // A later loss of the established socket reaches the owner through the same signal.
            attempt.transport->_fail("SERVER_TIMEOUT");
            ASSERT_EQ(attempt_failed.size(), 1);
            EXPECT_EQ(attempt_failed.at(0).at(0).toString(), "Sunucu bağlantısı kesildi.");
        } else {
            EXPECT_TRUE(attempt_connected.isEmpty()) << c.name;
            ASSERT_EQ(attempt_failed.size(), 1) << c.name;
            EXPECT_EQ(attempt_failed.at(0).at(0).toString(), c.failure) << c.name;
            EXPECT_FALSE(attempt.transport->_connecting) << c.name;
        }
    }
}

TEST_F(SessionTest, CloseDuringThePostIsSilentAndTheLateReplyIgnored) {
    http.never_answer();
    ASSERT_TRUE(session.open(origin, &identity));
    // The server must have seen the request before close(), or the test would not cover a POST in
    // flight.
    QTRY_COMPARE_WITH_TIMEOUT(http.requests().size(), 1, 5000);
    session.close();
    EXPECT_FALSE(session.busy);
    answer_ticket(good_ticket(identity.actor_id));
    ASSERT_TRUE(session.open(origin, &identity));
    session.transport->background_poll = false;
    session.transport->socket_factory = [this] { return std::make_unique<FakeServerSocket>(script); };
    QTRY_VERIFY_WITH_TIMEOUT(session.transport->_connecting || !failed.isEmpty(), 5000);
    // The closed attempt has left no failure behind, neither from close() itself nor while the
    // second attempt was running.
    EXPECT_TRUE(failed.isEmpty());
    // Only the new attempt's handlers are bound: one loss, one failure.
    session.transport->_fail("SERVER_DISCONNECTED");
    EXPECT_EQ(failed.size(), 1);
}
