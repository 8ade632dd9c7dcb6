/*
 * Checks what the desktop reports about its display and which facts DisplayFacts::current() hands
 * out. A FakeDisplayFacts puts itself in that place when constructed and gives it up when
 * destroyed, so tests can change the screen without touching real hardware.
 */
#include "platform/desktop_display_facts.h"
#include "platform/display_facts.h"
#include "platform/fake_display_facts.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(DisplayFactsTest, DesktopHasNoSafeAreaRulesAndNoKeyboard) {
    DesktopDisplayFacts desktop;
    EXPECT_FALSE(desktop.has_safe_area());
    EXPECT_FALSE(desktop.has_on_screen_keyboard());
    EXPECT_EQ(desktop.keyboard_height(), 0);
    // The whole screen is free of cut-outs.
    EXPECT_EQ(desktop.safe_area().size(), desktop.screen_size());
    EXPECT_FALSE(DisplayFacts::current().has_safe_area());
}

TEST(DisplayFactsTest, FakeIsTheProgramsFactsForItsLifetimeOnly) {
    {
        // The inner block ends the fake's life before the last check, which must see facts without
        // a safe area again.
        FakeDisplayFacts fake;
        fake.screen = QSize(1080, 2400);
        fake.keyboard = 700;
        EXPECT_EQ(&DisplayFacts::current(), &fake);
        EXPECT_EQ(DisplayFacts::current().window_size(), QSize(1080, 2400));  // window covers the screen
        DisplayFacts::current().hide_keyboard();
        EXPECT_EQ(fake.hide_calls, 1);
        EXPECT_EQ(fake.keyboard_height(), 0);
    }
    EXPECT_FALSE(DisplayFacts::current().has_safe_area());
}

}  // namespace
}  // namespace kovrat
