#pragma once

#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "server/game_server.h"
#include "support/postgres_instance.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::server {

// A game server in this process on a temporary data folder, its storage the folder's SQLite file or (the
// "postgresql" parameter) a fresh database on the tests' own PostgreSQL server, and two device keys. Requests
// go through the server's request gate, each proving its device with a fresh connect token.
class AccountServerTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        GameServer::Settings settings;
        settings.data_folder = folder.path();
        settings.google_stand_in = true;
        if (QString::fromLatin1(GetParam()) == QLatin1String("postgresql")) {
            testing::PostgresInstance *postgres = testing::PostgresInstance::shared();
            if (!postgres) GTEST_SKIP() << "PostgreSQL is not available here";
            settings.database = postgres->create_database();
            ASSERT_FALSE(settings.database.isEmpty());
        }
        database_url = settings.database;
        const Outcome started = server.start(settings);
        ASSERT_TRUE(started.ok()) << started.reason().toStdString();
        ASSERT_TRUE(key.load_or_create(folder.filePath("device.pem")));
        ASSERT_TRUE(second_key.load_or_create(folder.filePath("second.pem")));
    }

    // The command line that points another kovrat-server process at this server's storage.
    QStringList storage_arguments() const {
        QStringList arguments{QStringLiteral("--data"), folder.path()};
        if (!database_url.isEmpty()) arguments << QStringLiteral("--database") << database_url;
        return arguments;
    }

    ServerReply call(const QByteArray &method, const QString &path, const QVariantMap &body, const DeviceKey *device,
                     const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
        ServerRequest request;
        request.method = method;
        request.path = path;
        request.headers = headers;
        if (device) {
            const QByteArray token = ConnectToken::make(*device, QDateTime::currentSecsSinceEpoch()).toLatin1();
            request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token));
        }
        if (method != "GET") {
            request.body = QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
            request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            request.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(request.body.size())));
        }
        return server.game_gate().answer(request);
    }
    ServerReply post(const QString &path, const QVariantMap &body, const DeviceKey *device = nullptr) {
        return call("POST", path, body, device ? device : &key);
    }
    static QVariantMap json(const ServerReply &reply) {
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }
    QVariantMap profile(const DeviceKey *device = nullptr) {
        const ServerReply reply = call("GET", "/profile", {}, device ? device : &key,
                                       {{"X-Kovrat-Experience", "1"}, {"X-Kovrat-Rename-Cards", "1"},
                                        {"X-Kovrat-Level-Rewards", "1"}});
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return json(reply).value("profile").toMap();
    }

    // Accepts the current terms for the device, as the terms dialog would.
    void accept_terms(const DeviceKey *device = nullptr) {
        const QVariantMap state = json(call("GET", "/terms", {}, device ? device : &key));
        const QVariantMap terms = state.value("terms").toMap();
        const ServerReply reply = post("/terms", {{"account", state.value("account")}, {"version", terms.value("version")},
                                                  {"digest", terms.value("digest")}}, device);
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    }

    QTemporaryDir folder;
    QString database_url;  // empty: the folder's SQLite file
    GameServer server;
    DeviceKey key;
    DeviceKey second_key;
};

}  // namespace kovrat::server
