// The room browser, a private room's lobby and the friends page in a real window under the virtual display,
// against the real server, where other players keep a few rooms open: each picture is kept beside the test
// executable (artifacts/rooms) and checked at a few pixels.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/ui_motion.h"
#include "pages/room_browser_page.h"
#include "pages/room_create_page.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/headless_server_client.h"
#include "support/screenshot.h"
#include "support/server_page_test.h"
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

#include <algorithm>
#include <memory>
#include <vector>

namespace kovrat {
namespace {

QImage shoot(QWidget &window, const QString &name) {
    return kovrat::testing::shoot(window, QStringLiteral("rooms"), name);
}

bool gold(const QColor &c) { return c.red() > 150 && c.red() > c.blue() + 40 && c.green() > c.blue(); }
bool reddish(const QColor &c) { return c.red() > 150 && c.red() > c.green() + 40 && c.red() > c.blue() + 30; }
// Blue has to lead red by more than 40: (60, 120, 220) passes. No colour can be both this and gold
// or reddish, since those ask for red to lead blue.
bool bluish(const QColor &c) { return c.blue() > 150 && c.blue() > c.red() + 40; }

// The framed panel a named node sits in.
QWidget *panel_of(QWidget *node) {
    while (node && node->objectName() != u"RoomSection") node = node->parentWidget();
    // Null when no ancestor carries the name; top_edge then falls back to the point (0, 0).
    return node;
}

class RoomScreenshotTest : public kovrat::testing::ServerPageTest {
protected:
    void TearDown() override {
        // The other players' clients go first, before the base fixture takes down what it set up.
        hosts.clear();
        ServerPageTest::TearDown();
    }
    // Every step updates the hosting clients and then runs one frame of the controller's loop. The
    // hosts have no loop of their own, so without this they would neither sign in nor get their
    // rooms accepted while the test waits.
    bool until(const std::function<bool()> &done, qint64 limit_ms = 9000) {
        return kovrat::testing::frames_until([&] {
            for (const auto &host : hosts) host->update();
            loop.run_frame();
        }, done, limit_ms, 5);
    }
    // The middle of the panel's topmost pixel row, in window coordinates, where its coloured
    // border is drawn.
    QPoint top_edge(QWidget *node) const {
        QWidget *panel = panel_of(node);
        return panel ? panel->mapTo(controller.get(), QPoint(panel->width() / 2, 0)) : QPoint();
    }

    // Another player's open room, held by a headless client of its own.
    void host_room(const QVariantMap &options) {
        auto host = std::make_unique<kovrat::testing::HeadlessServerClient>();
        ASSERT_TRUE(host->connect_to(server));
        // The plain pointer stays usable after the move because the vector takes over the
        // ownership, not the object itself; even when the vector grows, the client keeps its
        // address. The move has to come before the wait, since until() updates only the clients in
        // `hosts`.
        kovrat::testing::HeadlessServerClient *own = host.get();
        hosts.push_back(std::move(host));
        ASSERT_TRUE(until([&] { return own->transport.is_authenticated; }));
        own->lobby.create(options);
        // The room counts as open only once the server has accepted it. On a timeout the client's
        // collected failures are printed.
        ASSERT_TRUE(until([&] { return own->lobby.accepted; })) << own->failures.join(", ").toStdString();
    }

    std::vector<std::unique_ptr<kovrat::testing::HeadlessServerClient>> hosts;
};

TEST_F(RoomScreenshotTest, RoomBrowserLobbyAndFriendsAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(*controller, server.origin(), QStringLiteral("rooms"),
                                                                QStringLiteral("Kaptan_1"), [&](auto done) { return until(done); }));
    ASSERT_TRUE(until([&] { return controller->screen() == Screen::ROOMS && controller->existing_road()->lobby.available(); }));
    // The display name differs from the user name Kaptan_1 given at the gate, so the lobby check
    // below shows which of the two is drawn.
    controller->set_display_name_for_test(QStringLiteral("Kaptan"));

    // A room of our own, then the browser lists it.
    controller->create_page();
    controller->room_create_page()->team_size()->setCurrentIndex(1);
    controller->findChild<QPushButton *>("RoomCreate")->click();
    ASSERT_TRUE(until([&] { return controller->screen() == Screen::LOBBY; }));
    // Lets the lobby settle for 200 ms after the screen change, so the picture does not catch it
    // half laid out.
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
    // The whole label is compared: the star before the name and the "Sen" mark after it belong to
    // the player's own entry.
    EXPECT_EQ(own->text(), QStringLiteral("★ Kaptan · Sen"));

    controller->friends_page();
    ASSERT_EQ(controller->screen(), Screen::FRIENDS);
    until([] { return false; }, 200);
    const QImage friends = shoot(*controller, QStringLiteral("friends"));
    // The screen has changed, so the page pointer is taken anew; the one held so far belonged to
    // the lobby.
    page = controller->pages().page();
    QWidget *list = page->findChild<QWidget *>("SocialList");
    ASSERT_TRUE(list);
    EXPECT_TRUE(gold(friends.pixelColor(top_edge(list)))) << friends.pixelColor(top_edge(list)).name().toStdString();
    EXPECT_TRUE(page->findChild<QWidget *>("ShareRoomInvite")->isEnabled()) << "the room's admin may share its link";

    controller->lobby_page();
    controller->confirm_leave_room();
    // Asking to leave only opens the confirmation. The room is left once its yes button is
    // clicked, and the wait below then sees the browser return.
    controller->findChild<QPushButton *>("PageConfirmationYes")->click();
    ASSERT_TRUE(until([&] { return controller->screen() == Screen::ROOMS; }));
    // Other players keep rooms open: the browser lists them as rows.
    ASSERT_NO_FATAL_FAILURE(host_room({{"name", "Akşam Maçı"}, {"size", 2}, {"seconds", 180}}));
    // The three rooms differ in size, length and visibility, and the password room has to be
    // listed like the open ones. Each call is wrapped because a fatal failure in host_room would
    // otherwise end only that helper.
    ASSERT_NO_FATAL_FAILURE(host_room({{"name", "Hızlı Tur"}, {"size", 1}, {"seconds", 120}, {"goals", 3}}));
    ASSERT_NO_FATAL_FAILURE(
        host_room({{"name", "Kulüp Antrenmanı"}, {"size", 3}, {"seconds", 300}, {"visibility", "password"}, {"password", "kale2027"}}));
    // Looks up the current page on each call, so it stays valid if a refresh replaces the page or
    // its rows. Sorting keeps the names printed on failure in a steady order.
    const auto names = [&] {
        QStringList shown;
        for (auto *label : controller->pages().page()->findChildren<QLabel *>("RoomCardName")) shown << label->text();
        shown.sort();
        return shown;
    };
    const QStringList expected{QStringLiteral("Akşam Maçı"), QStringLiteral("Hızlı Tur"), QStringLiteral("Kulüp Antrenmanı")};
    const auto listed = [&] {
        const QStringList shown = names();
        // Only asks that the expected names are among those shown; further rooms in the list do no
        // harm.
        return std::all_of(expected.begin(), expected.end(), [&](const QString &name) { return shown.contains(name); });
    };
    // Each round checks the list first and asks for a refresh only when a name is missing and the
    // button is enabled. The inner wait of 150 ms keeps the hosts and the page running so the
    // answer can arrive, and the list is then read again. The outer limit of 9 seconds ends the
    // rounds.
    ASSERT_TRUE(until([&] {
        if (listed()) return true;
        if (auto *refresh = controller->pages().page()->findChild<QPushButton *>("RoomRefresh"); refresh && refresh->isEnabled()) {
            refresh->click();
        }
        until([] { return false; }, 150);
        return listed();
    }, 9000)) << names().join(", ").toStdString();
    until([] { return false; }, 300);
    const QImage rooms = shoot(*controller, QStringLiteral("rooms"));
    page = controller->pages().page();
    QWidget *create = page->findChild<QWidget *>("RoomCreateOpen");
    ASSERT_TRUE(create);
    const QPoint middle = create->mapTo(controller.get(), QPoint(create->width() / 2, create->height() / 2));
    EXPECT_NE(rooms.pixelColor(middle), rooms.pixelColor(QPoint(2, 2))) << "the create button stands out";
    // The notice for an empty list must not exist at all, not merely be hidden.
    EXPECT_FALSE(page->findChild<QWidget *>("RoomListEmpty"));
    const QList<QWidget *> cards = page->findChildren<QWidget *>("RoomCard");
    // Three rooms are hosted here, and at least that many rows are needed for the loop below to
    // prove anything; an empty list would pass it without a single check.
    ASSERT_GE(cards.size(), 3);
    for (QWidget *card : cards) {
        ASSERT_TRUE(card->isVisible());
        // Each row in the window is drawn on its own plate, apart from the page behind it.
        const QPoint inside = card->mapTo(controller.get(), QPoint(4, card->height() / 2));
        // A row can count as visible in Qt and still lie outside the window, for instance further
        // down a scrolled list. The picture has no pixel there, so only rows inside it are
        // sampled.
        if (rooms.rect().contains(inside)) {
            EXPECT_NE(rooms.pixelColor(inside), rooms.pixelColor(QPoint(2, 2))) << "a row stands out from the page";
        }
        auto *join = card->findChild<QWidget *>("RoomCardJoin");
        ASSERT_TRUE(join);
        // The join button is required on every row, including those whose pixel could not be
        // checked.
        EXPECT_TRUE(join->isVisible());
    }
}

}  // namespace
}  // namespace kovrat
