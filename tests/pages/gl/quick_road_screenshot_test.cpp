// The quick match road in a real window under the virtual display, against the real server: the quick match
// page, the search and offer overlays over it and the match intro, each kept beside the test executable
// (artifacts/quick-road), checked by the page's named nodes and at a few pixels.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/matchmaking_backdrop.h"
#include "kit/ui/ui_motion.h"
#include "match/cards/match_player_card.h"
#include "menu/match_found.h"
#include "menu/match_search.h"
#include "menu/matchmaking_shell.h"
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

#include <memory>

namespace kovrat {
namespace {

QImage shoot(QWidget &window, const QString &name) {
    return kovrat::testing::shoot(window, QStringLiteral("quick-road"), name);
}

// The result is in the window's coordinates, the same ones its screenshot uses, so it can index a
// picture directly.
QPoint middle_of(QWidget *node, QWidget *window) {
    return node->mapTo(window, QPoint(node->width() / 2, node->height() / 2));
}

// The names of a page's named nodes, for the tree checks.
QStringList names_under(QWidget *root) {
    // The search goes through all descendants whether they are visible or not, so closed dialogs
    // are listed as well. Unnamed objects and Qt's own helpers, whose names start with "qt_", are
    // left out.
    QStringList names;
    for (QObject *child : root->findChildren<QObject *>()) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_")) names.append(child->objectName());
    }
    return names;
}

// One player with a data folder, market and frame loop of their own. The controller is started
// with references to these members, so it is declared last: members are destroyed in reverse
// order, and the controller goes before anything it works with. Only a player made with `shown`
// gets a window on the display.
struct Player {
    explicit Player(bool shown) {
        controller = kovrat::testing::start_controller(market, loop, folder.filePath("device.key"), [&](MainController &c) {
            c.use_files(folder.filePath("settings.cfg"));
            if (shown) kovrat::testing::show_quietly(c);
        });
    }
    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    std::unique_ptr<MainController> controller;
};

// Two players are needed because an offer takes a second searcher. The server is declared before
// them and so outlives both when the fixture is destroyed, though it is started only in SetUp,
// after their controllers exist.
class QuickRoadScreenshotTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // This flag is static and outlasts the fixture, so TearDown has to put it back for the
        // tests that follow in the same process.
        UiMotion::reduced = true;
        // The intro time has to outlast the 300 ms pause and the screenshot taken on the intro
        // page; with a very short one the screen could already have moved on.
        ASSERT_TRUE(server.start({"--queue-intro-ms", "4000", "--queue-match-seconds", "5"})) << server.output().toStdString();
        int n = 0;
        for (Player *p : {&ana, &bora}) {
            MainController &c = *p->controller;
            // The counter is raised before use, which names the players Oyuncu_1 and Oyuncu_2. A
            // fatal assertion inside the helper only leaves the helper, so the wrapper is what
            // stops SetUp here.
            ASSERT_NO_FATAL_FAILURE(kovrat::testing::pass_username_gate(c, server.origin(), QStringLiteral("quick"),
                                                                        QStringLiteral("Oyuncu_%1").arg(++n),
                                                                        [&](auto done) { return until(done); }));
            // Both the page and the queue have to be ready: the page can be on screen before the
            // server's queue is available to it.
            ASSERT_TRUE(until([&] { return c.screen() == Screen::QUICK_MATCH && c.existing_road()->queue.available(); }));
        }
    }
    void TearDown() override {
        UiMotion::reduced = false;
        TempDataDir::TearDown();
    }
    // Runs the frames of both players while waiting. With ana's loop alone, bora's controller
    // would stand still and neither the shared offer nor the intro would come about.
    bool until(const std::function<bool()> &done, qint64 limit_ms = 9000) {
        return kovrat::testing::frames_until({&ana.loop, &bora.loop}, done, limit_ms, 5);
    }

    kovrat::testing::ServerProcess server;
    Player ana{true};
    Player bora{false};
};

// The steps build on each other: ana searches, leaves the page and comes back, bora joins the
// search, both accept, and the intro opens. The pictures `page` and `searching` are kept because
// later steps compare the same pixel across two states.
TEST_F(QuickRoadScreenshotTest, QuickMatchPageSearchAndOfferOverlaysAndMatchIntroAreDrawn) {
    MainController &c = *ana.controller;
    until([] { return false; }, 200);
    const QImage page = shoot(c, QStringLiteral("quick-match"));
    const QStringList tree = names_under(c.pages().page());
    for (const char *name : {"RoomHeading", "RoomBack", "MatchLobbyFormat", "QueueBench", "QueuePlayerBanner", "QueueFriends",
                             "QuickMatchMode", "QuickMatchStatus", "QuickMatchSearch", "QuickMatchCancel",
                             "QueueSearchPlayers", "QueueInviteGroup", "QueueChangeMode", "ModeLobbyDialog",
                             "SearchLobbyDialog", "GroupLobbyDialog", "PlayerSearchResults", "QuickMode1", "QuickMode2",
                             "QuickMode3", "Body"}) {
        EXPECT_TRUE(tree.contains(QString::fromLatin1(name))) << name;
    }
    auto *search = c.pages().page()->findChild<QPushButton *>("QuickMatchSearch");
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isVisible() && search->isEnabled());
    // The pixel at (2, 2), close to the window's corner, serves as the background colour here and
    // in the later checks.
    EXPECT_NE(page.pixelColor(middle_of(search, &c)), page.pixelColor(QPoint(2, 2))) << "the search button is drawn";
    auto *banner = c.pages().page()->findChild<QWidget *>("QueuePlayerBanner");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());

    search->click();
    MatchmakingShell &shell = *c.matchmaking_shell();
    ASSERT_TRUE(until([&] { return c.existing_road()->queue.phase() == u"searching"; }));
    until([] { return false; }, 200);
    const QImage searching = shoot(c, QStringLiteral("search"));
    ASSERT_TRUE(shell.search->isVisible());
    for (const char *name : {"MatchSearchSafeArea", "MatchSearchCard", "SearchOverlayCancel", "SearchBrowseMenus"}) {
        EXPECT_TRUE(names_under(shell.search).contains(QString::fromLatin1(name))) << name;
    }
    auto *search_card = shell.search->findChild<QWidget *>("MatchSearchCard");
    ASSERT_TRUE(search_card);
    const QPoint search_middle = middle_of(search_card, &c);
    // The same point is read from both pictures, so a difference means that something now lies
    // over the page there.
    EXPECT_NE(searching.pixelColor(search_middle), page.pixelColor(search_middle)) << "the search overlay covers the page";
    EXPECT_NE(searching.pixelColor(middle_of(shell.search->cancel_button, &c)), searching.pixelColor(QPoint(2, 2)));

    // A toast that comes meanwhile lies over the overlay, also after the overlay's next refresh.
    c.queue_toast_for_test(QVariantMap{{"kind", "request"}, {"name", "Bora"}});
    c.show_notification_toast();
    ASSERT_TRUE(c.shown_toast());
    // The refresh comes before the order is read, so a refresh that lifted the overlay over the
    // toast would be caught.
    c.update_queue_shell();
    const QObjectList order = c.children();
    // Qt keeps sibling widgets in stacking order in their parent's child list, the topmost last,
    // so a higher index means lying on top.
    EXPECT_GT(order.indexOf(c.shown_toast()), order.indexOf(&shell)) << "toasts lie over the overlays";

    // On another page the search runs on in the travel bar, and the page leaves the bar its room.
    c.menu();
    until([] { return false; }, 200);
    const QImage travel = shoot(c, QStringLiteral("travel-bar"));
    ASSERT_TRUE(shell.bar->isVisible());
    EXPECT_TRUE(shell.search->isHidden());
    // The page has to end above the strip that the shell reserves for the bar at the window's
    // foot.
    EXPECT_LE(c.pages().page()->geometry().bottom(), c.height() - shell.reserved_height) << "the bar covers no page";
    EXPECT_NE(travel.pixelColor(middle_of(shell.return_button, &c)), page.pixelColor(middle_of(shell.return_button, &c)));
    shell.return_button->click();
    ASSERT_EQ(c.screen(), Screen::QUICK_MATCH);
    until([] { return false; }, 200);
    EXPECT_TRUE(shell.bar->isHidden());
    // QRect::bottom() is top + height - 1, so a page that fills a 720 pixel high window ends at
    // 719. Hence the 1 taken off the height.
    EXPECT_GE(c.pages().page()->geometry().bottom(), c.height() - 1) << "the page has its full height again";

    // Bora has no window on the display and starts the search through the controller. Ana's search
    // is still running, so the two can now be matched.
    ASSERT_TRUE(bora.controller->quick_search(1));
    ASSERT_TRUE(until([&] { return c.offer_shown() && bora.controller->offer_shown(); }));
    until([] { return false; }, 200);
    const QImage offer = shoot(c, QStringLiteral("offer"));
    for (const char *name : {"MatchFoundSafeArea", "MatchFoundCard", "QuickMatchAccept", "QuickMatchDecline"}) {
        EXPECT_TRUE(names_under(shell.found).contains(QString::fromLatin1(name))) << name;
    }
    EXPECT_TRUE(shell.found->isVisible());
    EXPECT_FALSE(shell.search->isVisible());
    auto *offer_card = shell.found->findChild<QWidget *>("MatchFoundCard");
    ASSERT_TRUE(offer_card);
    const QPoint accept_middle = middle_of(shell.found->accept_button, &c);
    EXPECT_NE(offer.pixelColor(accept_middle), searching.pixelColor(accept_middle)) << "the offer lies where the search was";
    // The second sample lies a third of the card's height above its middle: on a card 300 high,
    // 100 pixels up. It reads the card's own surface, away from the button.
    EXPECT_NE(offer.pixelColor(accept_middle), offer.pixelColor(middle_of(offer_card, &c) - QPoint(0, offer_card->height() / 3)))
        << "the accept button is drawn on its card";
    EXPECT_EQ(shell.found->title->text(), QStringLiteral("MAÇ BULUNDU"));
    // The backdrop's left floodlight reads as lit lamps on a dark housing, not as a flat grey plate.
    ASSERT_EQ(shell.found->backdrop->size(), QSize(1280, 720)) << "the arena art is drawn one to one";
    // Both points are given in the art's own pixels and only hit the lamp and its housing while
    // the backdrop is drawn unscaled, which the size check above ensures.
    const QColor lamp = offer.pixelColor(shell.found->backdrop->mapTo(&c, QPoint(92, 48)));
    const QColor housing = offer.pixelColor(shell.found->backdrop->mapTo(&c, QPoint(100, 53)));
    // Lightness runs from 0 to 255. A flat plate would give nearly equal values at the two points,
    // so the gap of more than 60 is what shows lamp and housing apart.
    EXPECT_GT(lamp.lightness() - housing.lightness(), 60) << lamp.name().toStdString() << " on " << housing.name().toStdString();

    // Both players accept, each through their own shell, since the match needs the two answers.
    for (Player *p : {&ana, &bora}) p->controller->matchmaking_shell()->found->accept_button->click();
    ASSERT_TRUE(until([&] { return c.screen() == Screen::MATCH_INTRO; }));
    // The pause lets the page settle and also tests the hold: the screen is checked again
    // afterwards, so an intro that passed at once would fail.
    until([] { return false; }, 300);
    ASSERT_EQ(c.screen(), Screen::MATCH_INTRO) << "the intro holds until the match starts";
    const QImage intro = shoot(c, QStringLiteral("match-intro"));
    EXPECT_FALSE(c.offer_shown()) << "the offer goes with the offer";
    EXPECT_TRUE(shell.isHidden());
    QWidget *root = c.pages().page();
    auto *heading = root->findChild<QLabel *>("RoomHeading");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("MAÇ KADROSU"));
    const QList<MatchPlayerCard *> cards = root->findChildren<MatchPlayerCard *>();
    // Ana and bora are the only players in this match, so the count is exact.
    ASSERT_EQ(cards.size(), 2) << "one card a player";
    for (MatchPlayerCard *card : cards) {
        EXPECT_TRUE(card->isVisible());
        EXPECT_NE(intro.pixelColor(middle_of(card, &c)), intro.pixelColor(QPoint(2, 2))) << "each card is drawn";
    }
}

}  // namespace
}  // namespace kovrat
