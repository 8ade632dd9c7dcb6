#pragma once

#include "server/game_server.h"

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
        QString error;
        ASSERT_TRUE(server.start(settings, &error)) << error.toStdString();
    }

    QTemporaryDir folder;
    GameServer server;
};

}  // namespace kovrat::server
