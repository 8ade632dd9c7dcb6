// The room browser, a private room's lobby and the friends page in a real window under the virtual display,
// against the real server: each picture is kept beside the test executable (artifacts/rooms) and checked at a
// few pixels.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/ui_motion.h"
#include "pages/room_browser_page.h"
#include "pages/room_create_page.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/screenshot.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

QImage shoot(QWidget &window, const QString &name) {
    return kovrat::testing::shoot(window, QStringLiteral("rooms"), name);
}

bool gold(const QColor &c) { return c.red() > 150 && c.red() > c.blue() + 40 && c.green() > c.blue(); }
bool reddish(const QColor &c) { return c.red() > 150 && c.red() > c.green() + 40 && c.red() > c.blue() + 30; }
bool bluish(const QColor &c) { return c.blue() > 150 && c.blue() > c.red() + 40; }

// The framed panel a named node sits in.
QWidget *panel_of(QWidget *node) {
    while (node && node->objectName() != u"RoomSection") node = node->parentWidget();
    return node;
}

class RoomScreenshotTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        UiMotion::reduced = true;
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        controller = kovrat::testing::start_controller(market, loop, folder.filePath("device.key"), kovrat::testing::show_quietly);
        controller->server_url = server.origin();
    }
    void TearDown() override {
        controller.reset();
        UiMotion::reduced = false;
        TempDataDir::TearDown();
    }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 9000) {
        return kovrat::testing::frames_until({&loop}, done, limit_ms, 5);
    }
    QPoint top_edge(QWidget *node) const {
        QWidget *panel = panel_of(node);
        return panel ? panel->mapTo(controller.get(), QPoint(panel->width() / 2, 0)) : QPoint();
    }

    kovrat::testing::ServerProcess server;
    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    std::unique_ptr<MainController> controller;
};

TEST_F(RoomScreenshotTest, RoomBrowserLobbyAndFriendsAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_nickname_gate(*controller, server.origin(), QStringLiteral("rooms"),
                                                                QStringLiteral("Kaptan_1"), [&](auto done) { return until(done); }));
    ASSERT_TRUE(until([&] { return controller->screen() == Screen::ROOMS && controller->road->lobby.available(); }));
    controller->prefs.nickname = QStringLiteral("Kaptan");

    // A room of our own, then the browser lists it.
    controller->create_page();
    controller->room_form->team_size()->setCurrentIndex(1);
    controller->findChild<QPushButton *>("RoomCreate")->click();
    ASSERT_TRUE(until([&] { return controller->screen() == Screen::LOBBY; }));
    until([] { return false; }, 200);
    const QImage lobby = shoot(*controller, QStringLiteral("lobby"));
    QWidget *page = controller->pages().page();
    QWidget *red = page->findChild<QWidget *>("LobbyTeam0");
    QWidget *blue = page->findChild<QWidget *>("LobbyTeam1");
    ASSERT_TRUE(red && blue);
    EXPECT_TRUE(reddish(lobby.pixelColor(top_edge(red)))) << lobby.pixelColor(top_edge(red)).name().toStdString();
    EXPECT_TRUE(bluish(lobby.pixelColor(top_edge(blue)))) << lobby.pixelColor(top_edge(blue)).name().toStdString();
    auto *own = page->findChild<QPushButton *>("LobbyMemberName");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->text(), QStringLiteral("★ Kaptan · Sen"));

    controller->friends_page();
    ASSERT_EQ(controller->screen(), Screen::FRIENDS);
    until([] { return false; }, 200);
    const QImage friends = shoot(*controller, QStringLiteral("friends"));
    page = controller->pages().page();
    QWidget *list = page->findChild<QWidget *>("SocialList");
    ASSERT_TRUE(list);
    EXPECT_TRUE(gold(friends.pixelColor(top_edge(list)))) << friends.pixelColor(top_edge(list)).name().toStdString();
    EXPECT_TRUE(page->findChild<QWidget *>("ShareRoomInvite")->isEnabled()) << "the room's admin may share its link";

    controller->lobby_page();
    controller->confirm_leave_room();
    controller->findChild<QPushButton *>("PageConfirmationYes")->click();
    ASSERT_TRUE(until([&] { return controller->screen() == Screen::ROOMS; }));
    controller->findChild<QPushButton *>("RoomRefresh")->click();
    until([] { return false; }, 300);
    const QImage rooms = shoot(*controller, QStringLiteral("rooms"));
    QWidget *create = controller->pages().page()->findChild<QWidget *>("RoomCreateOpen");
    ASSERT_TRUE(create);
    const QPoint middle = create->mapTo(controller.get(), QPoint(create->width() / 2, create->height() / 2));
    EXPECT_NE(rooms.pixelColor(middle), rooms.pixelColor(QPoint(2, 2))) << "the create button stands out";
    EXPECT_TRUE(controller->pages().page()->findChild<QWidget *>("RoomListEmpty") ||
                !controller->pages().page()->findChildren<QWidget *>("RoomCard").isEmpty());
}

}  // namespace
}  // namespace kovrat
