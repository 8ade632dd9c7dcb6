// The profile page's overview and account tab in a real window under the virtual display, against the real
// server: each picture is kept beside the test executable (artifacts/profile) and checked at a few pixels.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/ui_motion.h"
#include "market/profile_screen.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "support/screenshot.h"
#include "support/server_page_test.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// The result tells whether the condition came true within the limit. A condition that is always
// false turns the call into a plain pause, which is why those calls ignore the result.
bool until(const std::function<bool()> &done, qint64 limit_ms = 9000) {
    return kovrat::testing::wait_until(done, limit_ms);
}

QImage shoot(QWidget &window, const QString &name) {
    return kovrat::testing::shoot(window, QStringLiteral("profile"), name);
}

// Asks for a bright red channel well over blue, with green over blue too. (212, 175, 55) passes;
// grey (200, 200, 200) fails because red does not exceed blue by 40, and (220, 40, 40) fails
// because green equals blue.
bool gold(const QColor &c) { return c.red() > 150 && c.red() > c.blue() + 40 && c.green() > c.blue(); }
// Red has to lead both other channels: (220, 60, 60) passes, but (212, 175, 55) fails since 212 is
// not over 175 + 40. The two tests can overlap, as an orange like (200, 80, 40) meets both.
bool reddish(const QColor &c) { return c.red() > 150 && c.red() > c.green() + 40 && c.red() > c.blue() + 30; }

class ProfileScreenshotTest : public kovrat::testing::ServerPageTest {
protected:
    bool idle() const { return !controller->server_profile()->busy && !controller->player_cards()->busy; }
};

TEST_F(ProfileScreenshotTest, TheOverviewAndTheAccountTabAreDrawn) {
    controller->profile_page();
    controller->set_profile_tab(QStringLiteral("sync"));
    // Waits for the profile, the player's own card and both services at rest, so that the rename
    // below does not start while an earlier request is still running.
    ASSERT_TRUE(until([&] { return !controller->current_profile().isEmpty() && idle() && !controller->own_card().isEmpty(); }));
    ASSERT_TRUE(kovrat::testing::accept_terms(server.origin(), controller->existing_road()->connect_token()));
    // Named without the dialog: a dialog window would take the display's focus from the other window tests.
    controller->server_profile()->rename(server.origin(), controller->account_identity(), QStringLiteral("Kaleci_1"));
    // The new name alone is not enough: idle() also has to hold before the tab changes and the
    // picture is taken.
    ASSERT_TRUE(until([&] { return controller->current_profile().value("username") == "Kaleci_1" && idle(); }));

    controller->set_profile_tab(QStringLiteral("overview"));
    QWidget *page = controller->pages().page();
    ASSERT_TRUE(page);
    QWidget *hero = page->findChild<QWidget *>("ProfileHero");
    ASSERT_TRUE(hero);
    // Gives the window 200 ms to settle after the tab change, before its picture is taken.
    until([] { return false; }, 200);
    const QImage overview = shoot(*controller, QStringLiteral("overview"));
    // The hero card's gold top edge, and the selected tab's gold left edge.
    const QPoint hero_top = hero->mapTo(controller.get(), QPoint(hero->width() / 2, 1));
    // Widget points are mapped into window coordinates because the picture covers the whole
    // window. One pixel below the top and at half the width, the sample lies on the edge and away
    // from the corners.
    EXPECT_TRUE(gold(overview.pixelColor(hero_top))) << overview.pixelColor(hero_top).name().toStdString();
    QWidget *tab = page->findChild<QWidget *>("ProfileTab_overview");
    const QPoint tab_edge = tab->mapTo(controller.get(), QPoint(1, tab->height() / 2));
    EXPECT_TRUE(gold(overview.pixelColor(tab_edge))) << overview.pixelColor(tab_edge).name().toStdString();
    auto *name = page->findChild<QPushButton *>("ProfileNickname");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), u"Kaleci_1");

    controller->set_profile_tab(QStringLiteral("account"));
    // The page is fetched again after the tab change, so the lookups below do not depend on a
    // pointer from the previous tab.
    page = controller->pages().page();
    until([] { return false; }, 200);
    const QImage account = shoot(*controller, QStringLiteral("account"));
    QWidget *remove = page->findChild<QWidget *>("AccountDelete");
    ASSERT_TRUE(remove && remove->isVisible());
    // The danger section's red edge around the delete button.
    QWidget *section = remove->parentWidget();
    while (section && section->objectName() != u"RoomSection") section = section->parentWidget();
    // The walk up the parents ends at null when no ancestor has that name, and the mapping below
    // needs a real widget.
    ASSERT_TRUE(section);
    const QPoint edge = section->mapTo(controller.get(), QPoint(section->width() / 2, 0));
    EXPECT_TRUE(reddish(account.pixelColor(edge))) << account.pixelColor(edge).name().toStdString();
    auto *username = page->findChild<QLabel *>("AccountName");
    ASSERT_TRUE(username);
    const QRect text_box(username->mapTo(controller.get(), QPoint(0, 0)), username->size());
    // Samples every second pixel in both directions, about a quarter of the label's area; each
    // gold hit adds 1. More than 20 hits therefore stands for roughly 80 gold pixels, beyond what
    // a few stray ones would give.
    int gold_pixels = 0;
    for (int y = text_box.top(); y < text_box.bottom(); y += 2) {
        for (int x = text_box.left(); x < text_box.right(); x += 2) gold_pixels += gold(account.pixelColor(x, y));
    }
    EXPECT_GT(gold_pixels, 20) << "the username in large gold letters";
}

}  // namespace
}  // namespace kovrat
