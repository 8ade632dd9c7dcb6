/*
 * Plays scripted finger gestures on a TouchScroll inside a shown window and checks whether each
 * one ends as a scroll, as a tap on a child widget or as nothing. Touch events enter at the native
 * window, so they pass through Qt's normal delivery first, and the results are read from the
 * scroll bar, signal spies and child widgets. A tap is held back during the gesture and replayed
 * from the event loop, so pending events must be processed before clicks are counted. The tracking
 * flag has to be down again once a gesture ends, whatever ended it.
 */
#include "engine/input/input_router.h"
#include "kit/ui/touch_scroll.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace kovrat {
namespace {

// One finger's script, in window coordinates.
struct Step {
    enum Kind { Press, Move, Release, Cancel } kind;
    QPoint point;
};

// A shown window with a touch scroll over a tall page: a wide button at the top, a slider, a picker and a
// disabled picker, with empty page below them.
class TouchScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 500);
        scroll = new TouchScroll(&window);
        scroll->setGeometry(0, 0, 360, 400);
        auto *page = new QWidget;
        // The page is far taller than the 400 unit area, which leaves over a thousand units of
        // scroll range, so no scripted drag is cut short at the bottom.
        page->setMinimumSize(300, 1500);
        scroll->setWidget(page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Read only after the window is exposed, when the scroll bar has been laid out; an earlier
        // position could still change.
        bar_left = scroll->verticalScrollBar()->mapTo(&window, QPoint(0, 0)).x();
        button = new QPushButton(QStringLiteral("Katıl"), page);
        // From x 10 with this width the button ends exactly at bar_left in page coordinates, so a
        // press just left of the bar still lands on it.
        button->setGeometry(10, 10, bar_left - 10, 50);
        slider = new QSlider(Qt::Horizontal, page);
        slider->setGeometry(10, 100, 200, 30);
        slider->setRange(0, 100);
        picker = new QComboBox(page);
        picker->addItems({QStringLiteral("1v1"), QStringLiteral("2v2")});
        picker->setGeometry(10, 160, 200, 40);
        locked = new QComboBox(page);
        locked->addItems({QStringLiteral("3v3")});
        locked->setGeometry(10, 220, 200, 40);
        locked->setEnabled(false);
        // The page is already visible, and Qt keeps a child added to a visible parent hidden until
        // it is shown explicitly.
        for (QWidget *child : page->findChildren<QWidget *>()) {
            child->show();
        }
    }

    void TearDown() override {
        // A picker's popup is a top-level window of its own, so one that a test left open is
        // closed before the widgets are destroyed.
        picker->hidePopup();
        locked->hidePopup();
    }

    // Each touchEvent temporary sends its event when it is destroyed at the end of its statement,
    // so every step is a separate event. The shared touch id 1 makes the steps one finger's
    // sequence.
    void run(const std::vector<Step> &steps) {
        for (const Step &step : steps) {
            switch (step.kind) {
            case Step::Press:
                QTest::touchEvent(handle(), touchscreen).press(1, step.point);
                break;
            case Step::Move:
                QTest::touchEvent(handle(), touchscreen).move(1, step.point);
                break;
            case Step::Release:
                QTest::touchEvent(handle(), touchscreen).release(1, step.point);
                break;
            case Step::Cancel: {
                // The touch sequence helper has no cancel step, so the event is built by hand and
                // sent to the window; the step's point is ignored.
                QTouchEvent cancel(QEvent::TouchCancel, touchscreen);
                QCoreApplication::sendEvent(handle(), &cancel);
                break;
            }
            }
        }
        QCoreApplication::processEvents();  // replays are delivered after the current handling
    }

    QWindow *handle() { return window.windowHandle(); }

    // The fixture is built anew for each test, but the static device is registered once and shared
    // by them.
    static QPointingDevice *touch_device() {
        static QPointingDevice *device = QTest::createTouchDevice();
        return device;
    }

    QPointingDevice *touchscreen = touch_device();
    // Declared before the window, so it is built first and outlives the window and the widgets in
    // it.
    InputRouter router;
    QWidget window;
    // These widgets belong to the window through their Qt parents; the raw pointers must not be
    // deleted here.
    TouchScroll *scroll = nullptr;
    QPushButton *button = nullptr;
    QSlider *slider = nullptr;
    QComboBox *picker = nullptr;
    QComboBox *locked = nullptr;
    int bar_left = 0;
};

TEST_F(TouchScrollTest, GesturesByScript) {
    struct Case {
        const char *name;
        std::vector<Step> steps;
        int scrolled;
        int presses;
        int clicks;
        bool slider_moved;
        bool picker_open;
    };
    // The first two cases pin the slop: 11 units is still a tap, 12 scrolls. The diagonal moves 9
    // on each axis, about 12.7 in a straight line, so it scrolls although neither axis reaches 12
    // alone, and only its 9 vertical units count. A drag scrolls by the whole distance from the
    // press, as 350 to 250 gives 100, without subtracting the slop. The scroll bar case moves only
    // 6 units, yet must not click because the release has left the button.
    const Case cases[] = {
        {"tap that moved 11 units", {{Step::Press, {50, 30}}, {Step::Move, {61, 30}}, {Step::Release, {61, 30}}},
         0, 1, 1, false, false},
        {"vertical drag at slop", {{Step::Press, {50, 30}}, {Step::Move, {50, 18}}, {Step::Release, {50, 18}}},
         12, 0, 0, false, false},
        {"drag follows the finger", {{Step::Press, {100, 350}}, {Step::Move, {100, 330}},
                                     {Step::Move, {100, 250}}, {Step::Release, {100, 250}}},
         100, 0, 0, false, false},
        {"diagonal counts as vertical", {{Step::Press, {100, 350}}, {Step::Move, {109, 341}},
                                         {Step::Release, {109, 341}}},
         9, 0, 0, false, false},
        {"sideways from the slider", {{Step::Press, {14, 115}}, {Step::Move, {40, 115}}, {Step::Move, {120, 115}},
                                      {Step::Release, {120, 115}}},
         0, 0, 0, true, false},
        {"sideways on empty page", {{Step::Press, {100, 350}}, {Step::Move, {140, 350}},
                                    {Step::Release, {140, 350}}},
         0, 0, 0, false, false},
        {"sideways from the button is swallowed", {{Step::Press, {50, 30}}, {Step::Move, {90, 32}},
                                                   {Step::Release, {90, 32}}},
         0, 0, 0, false, false},
        {"tap on a picker opens it", {{Step::Press, {50, 180}}, {Step::Release, {50, 180}}}, 0, 0, 0, false, true},
        {"tap on a disabled picker", {{Step::Press, {50, 240}}, {Step::Release, {50, 240}}}, 0, 0, 0, false, false},
        {"tap released on the scroll bar", {{Step::Press, {bar_left - 3, 30}}, {Step::Release, {bar_left + 3, 30}}},
         0, 0, 0, false, false},
        {"system cancel", {{Step::Press, {50, 30}}, {Step::Cancel, {}}}, 0, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one window, so the results of the previous script are undone first. The
        // scripts' coordinates also assume a page scrolled to its top.
        scroll->verticalScrollBar()->setValue(0);
        slider->setValue(0);
        picker->hidePopup();
        QSignalSpy pressed(button, &QPushButton::pressed);
        QSignalSpy clicked(button, &QPushButton::clicked);
        run(c.steps);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), c.scrolled);
        EXPECT_EQ(pressed.count(), c.presses);
        EXPECT_EQ(clicked.count(), c.clicks);
        // Only whether the slider moved is compared, since its exact value depends on the handle's
        // size in the current style.
        EXPECT_EQ(slider->value() > 0, c.slider_moved) << slider->value();
        EXPECT_EQ(picker->view()->isVisible(), c.picker_open);
        EXPECT_FALSE(locked->view()->isVisible());
        EXPECT_FALSE(scroll->tracking);
    }
}

TEST_F(TouchScrollTest, TapIsReplayedOnlyAfterTheCurrentHandling) {
    // Mouse events as the platform makes them from a finger, delivered straight to the window.
    QSignalSpy clicked(button, &QPushButton::clicked);
    const QPointF local(50, 30);
    const QPointF global = window.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                      Qt::MouseEventSynthesizedByQt);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier, Qt::MouseEventSynthesizedByQt);
    QCoreApplication::sendEvent(handle(), &press);
    QCoreApplication::sendEvent(handle(), &release);
    // sendEvent returns after the handling is finished, so a count of 0 here proves that the
    // replay was queued and not delivered inside the release.
    EXPECT_EQ(clicked.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(TouchScrollTest, RealMouseActsAsOnAPlainScrollArea) {
    QSignalSpy clicked(button, &QPushButton::clicked);
    // This click is not marked as synthesized from touch, so it reaches the button directly and
    // never starts tracking.
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(scroll->tracking);
    const QPointF at(100, 300);
    // An angle delta of -120 is one wheel notch towards the user, which moves the page down.
    QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(TouchScrollTest, HidingEndsTheGesture) {
    QTest::touchEvent(handle(), touchscreen).press(1, QPoint(50, 30));
    EXPECT_TRUE(scroll->tracking);
    scroll->hide();
    EXPECT_FALSE(scroll->tracking);
    // The spy starts after the hide, so it counts only what the late release could cause.
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::touchEvent(handle(), touchscreen).release(1, QPoint(50, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.count(), 0);
}

// A page whose inner area does the scrolling: the outer area with its drag switched off leaves the finger to
// the inner one and never moves itself; switched on again it follows the finger as before.
TEST_F(TouchScrollTest, AnOuterAreaWithItsDragOffLeavesTheFingerToTheInnerArea) {
    auto *page = scroll->widget();
    auto *inner = new TouchScroll(page);
    // The inner area covers page y 280 to 390, so the drag from y 370 starts inside it. Its travel
    // of 370 to 310 gives the expected 60.
    inner->setGeometry(10, 280, 250, 110);
    auto *inner_page = new QWidget;
    inner_page->setMinimumSize(200, 800);
    inner->setWidget(inner_page);
    inner->show();
    QCoreApplication::processEvents();
    const std::vector<Step> drag{{Step::Press, {100, 370}}, {Step::Move, {100, 350}}, {Step::Move, {100, 310}},
                                 {Step::Release, {100, 310}}};

    scroll->input_enabled = false;
    run(drag);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "the outer area stays";
    EXPECT_EQ(inner->verticalScrollBar()->value(), 60) << "the inner area follows the finger";
    EXPECT_FALSE(scroll->tracking);

    // A tap on the button above the inner area still reaches it.
    QSignalSpy clicked(button, &QPushButton::clicked);
    run({{Step::Press, {50, 30}}, {Step::Release, {50, 30}}});
    EXPECT_EQ(clicked.count(), 1);

    scroll->input_enabled = true;
    // The inner area ends at x 260, so a finger at x 300 touches only the outer page, and 370 to
    // 330 scrolls it by 40.
    run({{Step::Press, {300, 370}}, {Step::Move, {300, 350}}, {Step::Move, {300, 330}}, {Step::Release, {300, 330}}});
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
}

}  // namespace
}  // namespace kovrat
