#pragma once

#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "support/scripted_http_server.h"
#include "support/server_process.h"
#include "support/temp_data_dir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kovrat::testing {

// A fresh data folder, the real kovrat-server of this build (with its stand-in Google issuer) and an online
// identity signed in to it, plus a scripted server for the replies the real one never sends.
class AccountClientTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start({"--google-stand-in"})) << server.output().toStdString();
        EOSSetup setup;
        QSignalSpy completed(&setup, &EOSSetup::completed);
        ASSERT_TRUE(setup.start_automatic(server.origin()));
        ASSERT_TRUE(completed.wait(5000));
        ASSERT_TRUE(identity.import_values(completed.at(0).at(0).toMap()));
        identity.login("Konuk");
        ASSERT_FALSE(identity.actor_id.isEmpty());
        ASSERT_TRUE(scripted.listen());
    }

    QString scripted_origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(scripted.port()); }
    void script(int status, const QVariant &body) {
        scripted.answer(status, QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact));
    }
    // One request to the real server as this device, its reply's JSON object.
    QVariantMap direct(const QByteArray &method, const QString &path, const QVariantMap &body = {}) {
        QNetworkAccessManager network;
        QNetworkRequest request(server.url(path));
        request.setRawHeader("Authorization", "Bearer " + identity.copy_connect_token().toLatin1());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = network.sendCustomRequest(
            request, method, method == "GET" ? QByteArray() : QJsonDocument::fromVariant(body).toJson());
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object().toVariantMap();
    }
    QString account_code() { return direct("GET", "/profile").value("profile").toMap().value("account_id").toString(); }
    void accept_terms() {
        const QVariantMap state = direct("GET", "/terms");
        const QVariantMap terms = state.value("terms").toMap();
        ASSERT_EQ(direct("POST", "/terms", {{"account", state.value("account")}, {"version", terms.value("version")},
                                            {"digest", terms.value("digest")}}).value("accepted"), true);
    }

    // Waits for one of the spies to fire.
    static bool wait_any(std::initializer_list<QSignalSpy *> spies, int ms = 5000) {
        return QTest::qWaitFor([&] {
            for (QSignalSpy *spy : spies) {
                if (!spy->isEmpty()) return true;
            }
            return false;
        }, ms);
    }

    ServerProcess server;
    ScriptedHttpServer scripted;
    EOSIdentity identity;
};

}  // namespace kovrat::testing
