#pragma once

#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "server/faces/room_face.h"
#include "server/game_server.h"
#include "server/rooms/room_hub.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::server {

// A game server started in this process on a temporary data folder, for the tests that speak to it through its
// real sockets and routes.
class InProcessServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        GameServer::Settings settings;
        settings.data_folder = folder.path();
        configure(settings);
        const Outcome started = server.start(settings);
        ASSERT_TRUE(started.ok()) << started.reason().toStdString();
    }

    // A test's own settings for the server it starts.
    virtual void configure(GameServer::Settings &) {}

    // `actor`'s room of one a side with a bot on the other team, its match started (the hub driven here
    // directly); nothing when the hub did not start it.
    RoomHub::Room *started_with_a_bot(const QString &actor) {
        RoomHub &hub = server.room_face().hub();
        hub.receive(actor, {{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
        hub.receive(actor, {{"type", "add_bot"}, {"team", 1}});
        hub.receive(actor, {{"type", "ready"}, {"ready", true}});
        hub.receive(actor, {{"type", "start"}});
        RoomHub::Room *room = hub.room(hub.room_of(actor));
        return room && room->match ? room : nullptr;
    }

    QTemporaryDir folder;
    GameServer server;
};

// The same server with a device of this test's own, signed in through the server's real /auth route.
class DeviceServerTest : public InProcessServerTest {
protected:
    void SetUp() override {
        InProcessServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(key.load_or_create(folder.filePath("device.pem")));
        actor = DeviceKey::actor_of(key.public_der());
    }

    // A socket ticket for `device`, from a fresh connect token.
    QString ticket_for(const DeviceKey &device) {
        ServerRequest request;
        request.method = "POST";
        request.path = "/auth";
        request.headers.append(
            {"Authorization", "Bearer " + ConnectToken::make(device, QDateTime::currentSecsSinceEpoch()).toLatin1()});
        const ServerReply reply = server.game_gate().answer(request);
        EXPECT_EQ(reply.status, 200);
        return QJsonDocument::fromJson(reply.body).object().value("ticket").toString();
    }

    DeviceKey key;
    QString actor;
};

}  // namespace kovrat::server
