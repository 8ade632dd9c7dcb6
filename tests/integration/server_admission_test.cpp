// A headless client against the real kovrat-server on loopback: set-up, login, POST /auth, /ws, welcome, and
// a socket that stays healthy until the server goes away.
#include "online/server/dedicated_session.h"
#include "online/server/dedicated_transport.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "platform/online_services_binding.h"
#include "platform/http_request.h"
#include "support/server_process.h"
#include "support/temp_data_dir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kovrat;

namespace {

class ServerAdmissionTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        // The transport's per-frame update, as the frame loop runs it.
        frames.setInterval(8);
        QObject::connect(&frames, &QTimer::timeout, &session, [this] {
            if (session.transport) session.transport->update();
        });
        frames.start();
    }

    // The fresh-install road: the configuration from /bootstrap, then the device login.
    void set_up_identity(EOSIdentity &identity) {
        EOSSetup setup;
        QSignalSpy completed(&setup, &EOSSetup::completed);
        ASSERT_TRUE(setup.start_automatic(server.origin()));
        ASSERT_TRUE(completed.wait(5000));
        ASSERT_TRUE(identity.import_values(completed.at(0).at(0).toMap()));
        identity.login("Konuk");
        ASSERT_FALSE(identity.actor_id.isEmpty());
    }

    kovrat::testing::ServerProcess server;
    DedicatedSession session;
    QTimer frames;
};

}  // namespace

TEST_F(ServerAdmissionTest, HeadlessClientIsAdmittedHoldsItsSocketAndHearsTheServerGo) {
    EOSIdentity identity;
    set_up_identity(identity);
    QSignalSpy connected(&session, &DedicatedSession::connected);
    QSignalSpy failed(&session, &DedicatedSession::failed);
    ASSERT_TRUE(session.open(server.origin(), &identity));
    ASSERT_TRUE(connected.wait(5000)) << (failed.isEmpty() ? "" : failed.at(0).at(0).toString().toStdString());
    EXPECT_EQ(connected.at(0).at(0).toString(), identity.actor_id);
    DedicatedTransport *transport = session.transport;
    EXPECT_TRUE(transport->is_authenticated);
    EXPECT_TRUE(transport->compact_snapshots);
    EXPECT_NE(transport->_pump, nullptr);  // the admission polls on a thread

    // The first ping went with the welcome; its pong gives the link a measure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport->get_link_metrics("@server").value("samples").toInt() > 0; }, 5000));
    EXPECT_GE(transport->get_ping("@server"), 0);

    // A message without a handler on the server comes back as an error for listeners.
    QSignalSpy received(transport, &ITransport::packet_received);
    EXPECT_EQ(transport->send_packet("@server", {{"type", "no_such_message"}}), NetError::OK);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(1).toMap().value("code").toString(), "UNKNOWN_TYPE");
    EXPECT_TRUE(failed.isEmpty());

    server.stop();
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), "Sunucu bağlantısı kesildi.");
    EXPECT_FALSE(transport->is_authenticated);
}

TEST_F(ServerAdmissionTest, ForgedTokensAndReplayedTicketsAreRefusedAtOnce) {
    // A binding that hands out a token of another device's actor: signed with the wrong key.
    class ForgingBinding : public OnlineServicesBinding {
    public:
        QString victim;
        QVariantMap copy_id_token() override {
            QVariantMap copied = OnlineServicesBinding::copy_id_token();
            QString token = copied.value("json_web_token").toString();
            const QStringList parts = token.split('.');
            const QByteArray claims = QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding);
            QByteArray forged = claims;
            forged.replace(product_user_id().toLatin1(), victim.toLatin1());
            copied.insert("json_web_token",
                          parts.at(0) + "." +
                              QString::fromLatin1(forged.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
                              "." + parts.at(2));
            return copied;
        }
    } forging;
    forging.victim = "0123456789abcdef0123456789abcdef";
    EOSIdentity identity(nullptr, &forging);
    set_up_identity(identity);
    QSignalSpy failed(&session, &DedicatedSession::failed);
    ASSERT_TRUE(session.open(server.origin(), &identity));
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), "Sunucu EOS girişini doğrulayamadı (HTTP 401).");

    // A ticket is good for one socket: the same ticket again is refused by the server, and the transport ends
    // on the refusal, long before its 10 s welcome time-out.
    EOSIdentity honest;
    QFile::remove(path(OnlineServicesBinding::KEY_FILE));
    honest.login("Konuk");
    ASSERT_FALSE(honest.actor_id.isEmpty());
    HttpRequest auth;
    QSignalSpy answered(&auth, &HttpRequest::finished);
    HttpRequest::Options bearer;
    bearer.timeout_ms = 5000;
    bearer.max_bytes = 4096;
    bearer.headers = HttpRequest::Headers::BEARER;
    bearer.token = honest.copy_connect_token().toLatin1();
    ASSERT_TRUE(auth.post(QUrl(server.origin() + "/auth"), {}, std::move(bearer)));
    ASSERT_TRUE(answered.wait(5000));
    const HttpReply reply = answered.at(0).at(0).value<HttpReply>();
    ASSERT_TRUE(reply.ok(200));
    const QString seen_ticket = QJsonDocument::fromJson(reply.body).object().value("ticket").toString();
    ASSERT_FALSE(seen_ticket.isEmpty());
    const QString socket_url = QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port());

    DedicatedTransport owner;
    QSignalSpy owner_in(&owner, &DedicatedTransport::authenticated);
    QTimer owner_frames;
    QObject::connect(&owner_frames, &QTimer::timeout, &owner, [&owner] { owner.update(); });
    owner_frames.start(8);
    ASSERT_EQ(owner.connect_server(socket_url, seen_ticket), NetError::OK);
    ASSERT_TRUE(owner_in.wait(5000));
    owner.disconnect_server();

    DedicatedTransport thief;
    QSignalSpy lost(&thief, &ITransport::connection_lost);
    QTimer thief_frames;
    QObject::connect(&thief_frames, &QTimer::timeout, &thief, [&thief] { thief.update(); });
    thief_frames.start(8);
    QElapsedTimer took;
    took.start();
    ASSERT_EQ(thief.connect_server(socket_url, seen_ticket), NetError::OK);
    ASSERT_TRUE(lost.wait(5000));
    EXPECT_EQ(lost.at(0).at(0).toString(), "SERVER_AUTH_REJECTED");
    EXPECT_LT(took.elapsed(), DedicatedTransport::WELCOME_TIMEOUT_MS);
    EXPECT_FALSE(thief.is_authenticated);
}
