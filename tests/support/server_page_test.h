#pragma once

#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/ui_motion.h"
#include "shell/main_controller.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"

#include <QTemporaryDir>

#include <memory>

namespace kovrat::testing {

// A shown controller of its own device against a kovrat-server started for the test, with the page motion
// reduced so that a screenshot catches the page at rest. `origin()` names the address the controller is given.
class ServerPageTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        UiMotion::reduced = true;
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        controller = start_controller(market, loop, folder.filePath("device.key"), show_quietly);
        controller->set_server_url(origin());
    }
    void TearDown() override {
        controller.reset();
        UiMotion::reduced = false;
        TempDataDir::TearDown();
    }
    virtual QString origin() const { return server.origin(); }

    ServerProcess server;
    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    std::unique_ptr<MainController> controller;
};

}  // namespace kovrat::testing
