/*
 * Checks how the controller keeps the matchmaking shell in step with the display and with the page
 * below it. The fixture fixes the size at 1280 by 720 and opens the online road, which must leave
 * a shell to read from. A FakeDisplayFacts takes effect by being constructed, since no call hands
 * it to the controller.
 */
#include "menu/matchmaking_shell.h"
#include "pages/page_parts.h"
#include "platform/fake_display_facts.h"
#include "shell/controller_fixture.h"

#include <gtest/gtest.h>

// The controller's upkeep of the matchmaking overlays: the bar's room at the bottom from the display's safe
// area, and what an arriving offer does to the page under it.

namespace kovrat {
namespace {

class QueueOverlaysTest : public testing::ControllerTest {
protected:
    void SetUp() override {
        testing::ControllerTest::SetUp();
        start();
        controller->resize(1280, 720);
        controller->set_server_url(QStringLiteral("http://127.0.0.1:9"));
        controller->online_road();
        ASSERT_TRUE(controller->matchmaking_shell());
    }
};

TEST_F(QueueOverlaysTest, TheBarsRoomFollowsThePhonesSafeArea) {
    controller->update_queue_shell();
    EXPECT_EQ(controller->matchmaking_shell()->reserved_height, 88) << "a desktop keeps the least room";
    FakeDisplayFacts phone;
    phone.screen = QSize(1280, 720);
    const struct {
        int bottom_gap;
        // The rows fit max(88, gap + 84): a gap of 22 gives 106, while a gap of 2 gives 86 and is
        // raised to 88.
        int reserved;
    } cases[] = {{22, 106}, {0, 88}, {2, 88}};
    for (const auto &c : cases) {
        phone.safe = QRect(0, 0, 1280, 720 - c.bottom_gap);
        controller->update_queue_shell();
        EXPECT_EQ(controller->matchmaking_shell()->reserved_height, c.reserved) << c.bottom_gap;
    }
}

TEST_F(QueueOverlaysTest, AnArrivingOfferHidesTheKeyboardAndCancelsTheOpenConfirmation) {
    FakeDisplayFacts phone;
    phone.screen = QSize(1280, 720);
    controller->quick_match_page();
    bool cancelled = false;
    ASSERT_TRUE(PageParts::confirm(controller->pages().page(), "Odadan çık", "Emin misin?", "Çık", "Vazgeç", [] {},
                                   [&] { cancelled = true; }));
    // Emitted by hand in place of a real offer; the open confirmation has to close through its
    // second callback, the one that sets the flag.
    emit controller->matchmaking_shell()->appeared();
    EXPECT_TRUE(cancelled) << "the confirmation took its cancel path";
    EXPECT_FALSE(PageParts::has_confirmation(controller->pages().page()));
    EXPECT_EQ(phone.hide_calls, 1);
}

}  // namespace
}  // namespace kovrat
