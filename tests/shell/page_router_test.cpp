/*
 * Checks how the router swaps the pages of one host widget and keeps the current screen, status
 * line and back route in step with them. A test shows pages through show() or show_frame() and
 * reads the router's state back. Replaced pages are hidden immediately but deleted later, so
 * settle() must run before a test can see them gone. A match covers the current page without
 * discarding it, while drop() lets go of it.
 */
#include "shell/page_router.h"
#include "shell/screen_print.h"

#include "kit/ui/room_screen.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace kovrat {
namespace {

class PageRouterTest : public ::testing::Test {
protected:
    // Carries out pending deleteLater() calls without an event loop; other kinds of posted events
    // stay queued.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget host;
    // The host owns the layout as its Qt parent, so the raw pointer needs no delete.
    QGridLayout *stack = new QGridLayout(&host);
    PageKit kit;
    // Declared last because it is built from the three members above; it is also destroyed first,
    // while they still exist.
    PageRouter router{&host, stack, kit};
};

TEST_F(PageRouterTest, ShowingAPageHidesTheOldOneAtOnceAndFreesItAtTheEndOfTheFrame) {
    // A child widget counts as visible only when its parents are shown, so the visibility checks
    // need this.
    host.show();
    auto *first = new QWidget;
    auto *first_status = new QLabel(first);
    router.show(Screen::MENU, first, first_status);
    EXPECT_EQ(router.screen(), Screen::MENU);
    EXPECT_EQ(router.page(), first);
    EXPECT_EQ(router.status(), first_status);
    EXPECT_EQ(first->parentWidget(), &host);
    EXPECT_TRUE(first->isVisible());

    // QPointer turns null when the widget is deleted, which lets the test tell hidden from freed.
    QPointer<QWidget> old = first;
    auto *second = new QWidget;
    router.show(Screen::UPDATES, second);
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->isVisible()) << "the old page is hidden at once";
    EXPECT_EQ(router.status(), nullptr) << "no status line goes over to a page that has none";
    settle();
    EXPECT_FALSE(old) << "and freed at the end of the frame";
    EXPECT_TRUE(second->isVisible());

    // Showing the current page again keeps it.
    router.show(Screen::UPDATES, second);
    // Would free the page if showing it again had scheduled its deletion.
    settle();
    EXPECT_EQ(router.page(), second);
}

TEST_F(PageRouterTest, BackRoutesFollowThePage) {
    int home = 0;
    int quits = 0;
    router.show(Screen::MENU, new QWidget, nullptr, [&] { ++quits; });
    EXPECT_TRUE(router.back());
    EXPECT_EQ(quits, 1);
    // A page-kit frame with a back action: its button and the back key both run it.
    PageKit::Frame frame = router.show_frame(Screen::BOT_SELECTION, QStringLiteral("BOTLARLA OYNA"), QString(), [&] { ++home; });
    ASSERT_NE(qobject_cast<RoomScreen *>(frame.root), nullptr);
    EXPECT_EQ(router.status(), frame.status);
    EXPECT_TRUE(router.back());
    EXPECT_EQ(home, 1);
    auto *back_button = frame.root->findChild<QPushButton *>(QStringLiteral("RoomBack"));
    ASSERT_NE(back_button, nullptr);
    back_button->click();
    EXPECT_EQ(home, 2);
    EXPECT_EQ(quits, 1) << "the menu's route went with the menu";
    // A plain frame has no route until it is given one.
    router.show_frame(Screen::UPDATES, QStringLiteral("Güncellemeler"), QString());
    // False tells the caller that no route ran.
    EXPECT_FALSE(router.back());
    router.set_back([&] { ++home; });
    EXPECT_TRUE(router.back());
    EXPECT_EQ(home, 3);
}

TEST_F(PageRouterTest, TheMatchLookBelongsToTheQueueIntroAndResultScreens) {
    const struct {
        Screen screen;
        bool match_look;
    } cases[] = {{Screen::QUICK_MATCH, true},  {Screen::RANKED, true},     {Screen::PARTY, true},
                 {Screen::MATCH_INTRO, true},  {Screen::MATCH_RESULT, true}, {Screen::ROOMS, false},
                 {Screen::BOT_SELECTION, false}, {Screen::NICKNAME, false}};
    for (const auto &row : cases) {
        // The empty back action is needed: a frame without one is not a RoomScreen and has no
        // match look to read.
        PageKit::Frame frame = router.show_frame(row.screen, QStringLiteral("T"), QString(), [] {});
        auto *shell = qobject_cast<RoomScreen *>(frame.root);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->match_presentation, row.match_look) << screen_name(row.screen).toStdString();
    }
}

TEST_F(PageRouterTest, AMatchHidesThePageAndKeepsIt) {
    host.show();
    // Connected before the first show() so that the count below covers every change.
    QSignalSpy changes(&router, &PageRouter::changed);
    auto *page = new QWidget;
    router.show(Screen::TRAINING_SELECTION, page, new QLabel(page), [] {});
    router.cover_with_match();
    settle();
    EXPECT_EQ(router.screen(), Screen::GAME);
    EXPECT_EQ(router.page(), page);
    EXPECT_FALSE(page->isVisible());
    // The page was shown with a back action, yet that route must not run while the match covers
    // it.
    EXPECT_FALSE(router.back()) << "the match routes the back key itself";
    // The in-match settings page replaces it and goes when the match resumes.
    QPointer<QWidget> settings = new QWidget;
    router.show(Screen::SETTINGS, settings);
    // Dropping first makes the difference: the earlier cover_with_match() alone kept its page.
    router.drop();
    router.cover_with_match();
    settle();
    EXPECT_FALSE(settings);
    EXPECT_EQ(router.page(), nullptr);
    EXPECT_EQ(router.screen(), Screen::GAME);
    // Two show() calls, two covers and one drop() add up to five signals; index 1 belongs to the
    // first cover.
    ASSERT_EQ(changes.count(), 5);
    EXPECT_EQ(changes.at(1).at(0).value<Screen>(), Screen::GAME);
}

// The spelling mixes hyphens and underscores, as in "quick-match" and "training_lobby", so a name
// cannot be derived from its enum value.
TEST(ScreenNames, AreThePageIdentifiers) {
    EXPECT_EQ(screen_name(Screen::MENU), "menu");
    EXPECT_EQ(screen_name(Screen::QUICK_MATCH), "quick-match");
    EXPECT_EQ(screen_name(Screen::TRAINING_LOBBY), "training_lobby");
    EXPECT_EQ(screen_name(Screen::MATCH_RESULT), "match-result");
    EXPECT_EQ(screen_name(Screen::SNIPER_SELECTION), "sniper-selection");
}

}  // namespace
}  // namespace kovrat
