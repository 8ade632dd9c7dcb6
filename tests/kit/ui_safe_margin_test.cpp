#include "kit/ui/safe_margin.h"
#include "platform/fake_display_facts.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

struct InsetCase {
    const char *name;
    QSizeF screen;
    QRectF safe;
    QSizeF viewport;
    double base;
    QMarginsF expected;
};

TEST(SafeMarginTest, InsetsFromTheSafeArea) {
    const InsetCase cases[] = {
        {"no safe area reported", {1080, 2400}, {}, {720, 1600}, 24, {24, 24, 24, 24}},
        {"no screen size", {0, 0}, {0, 0, 100, 100}, {720, 1600}, 20, {20, 20, 20, 20}},
        // 100 px notch on a 1080 px high screen in a 720 unit page: 100 * 720 / 1080 + 8.
        {"top notch", {1920, 1080}, {0, 100, 1920, 980}, {1280, 720}, 24, {24, 74.6666667, 24, 24}},
        // More than a quarter of the screen counts as a quarter: 270 * 720 / 1080 + 8 = 188.
        {"huge inset capped", {1920, 1080}, {0, 500, 1920, 580}, {1280, 720}, 24, {24, 188, 24, 24}},
        {"base below the extras", {1920, 1080}, {0, 0, 1920, 1080}, {1280, 720}, 4, {12, 8, 12, 8}},
        // Sides: 90 px left and 60 px right on a 2400 wide screen in 1600 units.
        {"side cut-outs", {2400, 1080}, {90, 0, 2250, 1080}, {1600, 720}, 24, {72, 24, 52, 24}},
    };
    for (const InsetCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QMarginsF got = SafeMargin::insets(c.screen, c.safe, c.viewport, c.base);
        EXPECT_NEAR(got.left(), c.expected.left(), 1e-6);
        EXPECT_NEAR(got.top(), c.expected.top(), 1e-6);
        EXPECT_NEAR(got.right(), c.expected.right(), 1e-6);
        EXPECT_NEAR(got.bottom(), c.expected.bottom(), 1e-6);
    }
}

TEST(SafeMarginTest, KeyboardMath) {
    struct Overlap {
        int height, screen, window, expected;
    };
    for (const Overlap &c : {Overlap{800, 2400, 2400, 800}, Overlap{800, 2400, 1600, 0}, Overlap{800, 2400, 1800, 200},
                             Overlap{0, 2400, 2400, 0}}) {
        EXPECT_EQ(SafeMargin::keyboard_overlap(c.height, c.screen, c.window), c.expected)
            << c.height << " " << c.screen << " " << c.window;
    }
    struct Inset {
        double height, physical, viewport, bottom;
        int expected;
    };
    const Inset insets[] = {
        {0, 2400, 1600, 24, 0},        // no keyboard
        {800, 0, 1600, 24, 0},         // unknown window height
        {800, 2400, 1600, 24, 541},    // 800 * 1600 / 2400 + 8 = 541.33
        {2400, 2400, 1600, 24, 1420},  // a keyboard as high as the window leaves 180 units
        {2400, 2400, 150, 60, 60},     // a tiny page: the normal bottom margin is larger
        {10, 2400, 1600, 24, 24},      // never below the normal bottom margin
    };
    for (const Inset &c : insets) {
        EXPECT_EQ(SafeMargin::keyboard_inset(c.height, c.physical, c.viewport, c.bottom), c.expected) << c.height;
    }
}

TEST(SafeMarginTest, OffThePhoneTheMarginsAreTheBase) {
    for (int base : {0, 12, 24, 30}) {
        SafeMargin margin;
        margin.resize(1280, 720);
        margin.set_base(base);
        margin.show();
        EXPECT_EQ(margin.margins(), QMargins(base, base, base, base));
        EXPECT_EQ(margin.watcher(), nullptr);
    }
}

// A phone display in a 1280 x 720 page: physical 1920 x 1080, a 100 px notch at the top.
class PhoneMarginTest : public ::testing::Test {
protected:
    void SetUp() override {
        facts.screen = QSize(1920, 1080);
        facts.safe = QRect(0, 100, 1920, 980);
        window.resize(1280, 720);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        margin = new SafeMargin;
        column->addWidget(margin);
        scroll = new QScrollArea;
        inside = new QLineEdit;
        scroll->setWidget(inside);
        margin->content_layout()->addWidget(scroll);
        outside = new QLineEdit;
        margin->content_layout()->addWidget(outside);
        margin->keyboard_scroll = scroll;
        window.show();
        QApplication::setActiveWindow(&window);
    }

    FakeDisplayFacts facts;
    QWidget window;
    SafeMargin *margin = nullptr;
    QScrollArea *scroll = nullptr;
    QLineEdit *inside = nullptr;
    QLineEdit *outside = nullptr;
};

TEST_F(PhoneMarginTest, NotchRoundsAndWatcherFollowsChanges) {
    EXPECT_EQ(margin->margins(), QMargins(24, 75, 24, 24));
    ASSERT_NE(margin->watcher(), nullptr);
    EXPECT_EQ(margin->watcher()->objectName(), QStringLiteral("SafeAreaWatcher"));
    EXPECT_EQ(margin->watcher()->interval(), 500);
    EXPECT_TRUE(margin->watcher()->isActive());
    facts.safe = QRect(0, 0, 1920, 1080);  // rotated away from the notch
    margin->apply_insets();  // what the watcher does every tick
    EXPECT_EQ(margin->margins(), QMargins(24, 24, 24, 24));
}

TEST_F(PhoneMarginTest, KeyboardLiftsOnlyAFieldInsideTheScroll) {
    outside->setFocus();
    facts.keyboard = 540;
    margin->apply_insets();
    EXPECT_EQ(margin->margins().bottom(), 24);
    EXPECT_EQ(margin->keyboard_bottom_applied, 540);

    inside->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), inside);
    margin->keyboard_bottom_applied = 0;
    margin->apply_insets();
    // 540 * 720 / 1080 + 8 = 368.
    EXPECT_EQ(margin->margins().bottom(), 368);
    facts.keyboard = 0;
    margin->apply_insets();
    EXPECT_EQ(margin->margins().bottom(), 24);
}

TEST_F(PhoneMarginTest, KeyboardBringsTheFieldIntoViewOncePerHeight) {
    // A long page in the scroll with the field at its bottom.
    auto *page = new QWidget;
    page->setMinimumHeight(2000);
    auto *field = new QLineEdit(page);
    field->setGeometry(10, 1900, 200, 30);
    scroll->setWidget(page);  // frees the earlier field
    inside = field;
    QApplication::processEvents();
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    facts.keyboard = 540;
    margin->apply_insets();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);  // after this frame's work, not during it
    QApplication::processEvents();
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // The same keyboard height on the next watcher tick asks for nothing.
    scroll->verticalScrollBar()->setValue(0);
    margin->apply_insets();
    QApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(PhoneMarginTest, FinishEntryDropsFocusAndHidesTheKeyboard) {
    inside->setFocus();
    facts.keyboard = 540;
    SafeMargin::finish_entry(inside);
    EXPECT_FALSE(inside->hasFocus());
    EXPECT_EQ(facts.hide_calls, 1);
    EXPECT_EQ(facts.keyboard, 0);
}

}  // namespace
}  // namespace kovrat
