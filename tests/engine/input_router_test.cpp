/*
 * Sends simulated touch, mouse and key events to a real shown window and compares what an
 * InputRouter hands its listener with what the button and text field receive. Events go to the
 * QWindow, not to a widget, so the router meets them before Qt passes them down. The listener
 * appends to seen in delivery order, and a test clears seen when it wants to look at a later stage
 * alone. Interceptors added by two of the tests return true to keep an event from the widgets.
 * Replayed events are queued, so they show up only after processEvents.
 */
#include "engine/input/input_router.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTouchEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kovrat {
namespace {

using Type = InputEvent::Type;

// A shown window with a button, a router and a listener that records everything it is handed.
class InputRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        button = new QPushButton(QStringLiteral("Maç menüsü"), &window);
        // Covers x 20 to 139 and y 20 to 79. Tests press at (40, 40) or (50, 50) to hit the button
        // and at (300, 150) to miss both children.
        button->setGeometry(20, 20, 120, 60);
        field = new QLineEdit(&window);
        field->setGeometry(20, 200, 200, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The first argument is the owner that ends the listener when it is destroyed. gtest
        // builds a new fixture for each test, so seen starts empty.
        router.add_listener(&owner, [this](const InputEvent &event) { seen.push_back(event); });
    }

    // Null until the widget has a native window, so call it only after show().
    QWindow *handle() { return window.windowHandle(); }

    // Reduces seen to its kinds, so that one comparison checks order, count and the absence of
    // extra events.
    std::vector<Type> types() const {
        std::vector<Type> result;
        for (const InputEvent &event : seen) {
            result.push_back(event.type);
        }
        return result;
    }

    // One touch screen for the whole run: the platform keeps registered devices until the end.
    static QPointingDevice *touch_device() {
        static QPointingDevice *device = QTest::createTouchDevice();
        return device;
    }

    QPointingDevice *touchscreen = touch_device();
    InputRouter router;
    QObject owner;
    QWidget window;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    std::vector<InputEvent> seen;
};

TEST_F(InputRouterTest, ListenerSeesATouchThatTheButtonUnderItStillReceives) {
    QSignalSpy clicked(button, &QPushButton::clicked);
    // The temporary sends its event when it is destroyed at the end of the statement, so these are
    // three separate touch events in this order.
    QTest::touchEvent(handle(), touchscreen).press(3, QPoint(40, 40));
    QTest::touchEvent(handle(), touchscreen).move(3, QPoint(46, 32));
    QTest::touchEvent(handle(), touchscreen).release(3, QPoint(46, 32));

    EXPECT_EQ(clicked.count(), 1);
    // Mouse events made from the touch may be in seen too, so the touches are picked out first.
    std::vector<InputEvent> touches;
    for (const InputEvent &event : seen) {
        if (event.is_touch()) {
            touches.push_back(event);
        }
    }
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0].type, Type::TouchPress);
    EXPECT_EQ(touches[1].type, Type::TouchMove);
    EXPECT_EQ(touches[2].type, Type::TouchRelease);
    for (const InputEvent &touch : touches) {
        // The id has to stay the same from press to release; it need not equal the 3 passed in
        // above.
        EXPECT_EQ(touch.touch_id, touches[0].touch_id);
    }
    EXPECT_EQ(touches[0].position, QPointF(40, 40));
    // From (40, 40) to (46, 32): 46 - 40 = 6 and 32 - 40 = -8.
    EXPECT_EQ(touches[1].delta, QPointF(6, -8));
    EXPECT_FALSE(touches[2].cancelled);
    // The button's corner is at (20, 20) in the window, so (40, 40) becomes (20, 20) inside it.
    EXPECT_EQ(touches[0].position_in(button), QPointF(20, 20));
}

TEST_F(InputRouterTest, MouseMadeFromTouchIsFlaggedAndARealMouseIsNot) {
    // Neither child lies under this point and a plain QWidget does not accept touches, so Qt makes
    // mouse events from them.
    QTest::touchEvent(handle(), touchscreen).press(1, QPoint(300, 150));
    QTest::touchEvent(handle(), touchscreen).release(1, QPoint(300, 150));
    int synthesized_presses = 0;
    for (const InputEvent &event : seen) {
        if (event.type == Type::MousePress) {
            EXPECT_TRUE(event.synthesized);
            ++synthesized_presses;
        }
    }
    EXPECT_EQ(synthesized_presses, 1);

    // Drops the touch and its mouse events, so the exact sequence below holds the real mouse only.
    seen.clear();
    QTest::mousePress(handle(), Qt::RightButton, {}, QPoint(300, 150));
    QTest::mouseMove(handle(), QPoint(330, 140));
    QTest::mouseRelease(handle(), Qt::RightButton, {}, QPoint(330, 140));
    ASSERT_EQ(types(), (std::vector<Type>{Type::MousePress, Type::MouseMove, Type::MouseRelease}));
    for (const InputEvent &event : seen) {
        EXPECT_FALSE(event.synthesized);
    }
    EXPECT_EQ(seen[0].button, Qt::RightButton);
    // A move has no button of its own; the held one appears in the buttons mask.
    EXPECT_TRUE(seen[1].buttons & Qt::RightButton);
    EXPECT_EQ(seen[1].delta, QPointF(30, -10));
}

TEST_F(InputRouterTest, DoubleClickGivesTwoPresses) {
    // Qt also reports a double click with its own event type. The listener must still end up with
    // two presses, not one or three.
    QTest::mouseDClick(handle(), Qt::LeftButton, {}, QPoint(300, 150));
    int presses = 0;
    for (const InputEvent &event : seen) {
        presses += event.type == Type::MousePress ? 1 : 0;
    }
    EXPECT_EQ(presses, 2);
}

TEST_F(InputRouterTest, TouchCancelEndsEveryPointDown) {
    QTest::touchEvent(handle(), touchscreen).press(1, QPoint(50, 250)).press(2, QPoint(350, 250));
    ASSERT_EQ(router.touch_points().size(), 2);
    // The router's id is looked up by position instead of being assumed to be 2. It stays -1 if no
    // press matched.
    int second = -1;
    for (const InputEvent &event : seen) {
        if (event.type == Type::TouchPress && event.position == QPointF(350, 250)) {
            second = event.touch_id;
        }
    }
    // touch_points holds global positions, while the position in an event is relative to the
    // window.
    EXPECT_EQ(router.touch_points().value(second), QPointF(window.mapToGlobal(QPoint(350, 250))));
    seen.clear();

    // This event carries no points, so the router has to end them from its own record: two points
    // down give two cancelled releases.
    QTouchEvent cancel(QEvent::TouchCancel, touchscreen);
    QCoreApplication::sendEvent(handle(), &cancel);
    EXPECT_TRUE(router.touch_points().isEmpty());
    int cancelled = 0;
    for (const InputEvent &event : seen) {
        if (event.type == Type::TouchRelease) {
            EXPECT_TRUE(event.cancelled);
            ++cancelled;
        }
    }
    EXPECT_EQ(cancelled, 2);
}

TEST_F(InputRouterTest, KeysAreTrackedAndClearedWhenFocusIsLost) {
    // The window must be active first, or there would be no focus to lose at the end.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyPress(handle(), Qt::Key_W);
    QTest::keyPress(handle(), Qt::Key_D);
    QTest::keyRelease(handle(), Qt::Key_D);
    EXPECT_TRUE(router.is_key_pressed(Qt::Key_W));
    EXPECT_FALSE(router.is_key_pressed(Qt::Key_D));

    // An auto-repeated release keeps the key down.
    QKeyEvent repeat_release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(handle(), &repeat_release);
    EXPECT_TRUE(router.is_key_pressed(Qt::Key_W));
    QKeyEvent repeat_press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QCoreApplication::sendEvent(handle(), &repeat_press);
    EXPECT_TRUE(seen.back().auto_repeat);
    EXPECT_EQ(seen.back().key, Qt::Key_Space);

    // W never gets a real release. Activating another window is what clears it.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(router.is_key_pressed(Qt::Key_W));
    EXPECT_FALSE(router.is_key_pressed(Qt::Key_Space));
}

TEST_F(InputRouterTest, SingleLineTextFieldFocusCanBeAsked) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus sits on a widget that is not a text field, so false here does not just mean that
    // nothing has focus.
    button->setFocus();
    EXPECT_FALSE(InputRouter::text_field_focused());
    field->setFocus();
    EXPECT_TRUE(InputRouter::text_field_focused());
    // The key still reaches the listener and the field.
    QTest::keyClick(handle(), Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_EQ(types(), (std::vector<Type>{Type::KeyPress, Type::KeyRelease}));
}

TEST_F(InputRouterTest, InterceptorHoldsBackAPressAndReplaysItLater) {
    QSignalSpy clicked(button, &QPushButton::clicked);
    int intercepted = 0;
    router.add_interceptor(&owner, [&](QWindow *target, QEvent *event, const InputEvent &input) {
        // Replays must pass, otherwise each would be held back and queued again without end.
        if (input.type == Type::MouseMove || !input.is_mouse() || input.replay) {
            return false;
        }
        ++intercepted;
        router.replay_mouse(target, *static_cast<QMouseEvent *>(event));
        return true;
    });
    const QPointF global = window.mapToGlobal(QPointF(50, 50));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // buttons gives the state after the event, so a release of the only held button has NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle(), &press);
    QCoreApplication::sendEvent(handle(), &release);
    EXPECT_EQ(intercepted, 2);
    EXPECT_EQ(clicked.count(), 0);  // held back from the button for now
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked.count(), 1);
    // Listeners see the held back originals as well as the replays: two originals first, then two
    // replays.
    ASSERT_EQ(types(), (std::vector<Type>{Type::MousePress, Type::MouseRelease, Type::MousePress, Type::MouseRelease}));
    EXPECT_FALSE(seen[0].replay);
    EXPECT_TRUE(seen[2].replay);
    EXPECT_TRUE(seen[3].replay);
}

TEST_F(InputRouterTest, HeldBackTouchStillBecomesMouseWhenIgnored) {
    // Touch scrolling keeps raw touches from the widgets but works on the mouse events made from them.
    QSignalSpy clicked(button, &QPushButton::clicked);
    router.add_interceptor(&owner, [](QWindow *, QEvent *event, const InputEvent &input) {
        if (!input.is_touch()) {
            return false;
        }
        // Leaves the touch unaccepted, which makes Qt turn it into mouse events; returning true
        // only keeps the raw touch from the button.
        event->ignore();
        return true;
    });
    QTest::touchEvent(handle(), touchscreen).press(1, QPoint(40, 40));
    QTest::touchEvent(handle(), touchscreen).release(1, QPoint(40, 40));
    EXPECT_EQ(clicked.count(), 1);
    int synthesized = 0;
    for (const InputEvent &event : seen) {
        synthesized += event.is_mouse() && event.synthesized ? 1 : 0;
    }
    // Press and release at least; a synthesized move may come on top.
    EXPECT_GE(synthesized, 2);
}

TEST_F(InputRouterTest, ReplayIsDroppedWhenNoLongerWantedAndListenersEndWithTheirOwner) {
    QSignalSpy clicked(button, &QPushButton::clicked);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50),
                      QPointF(window.mapToGlobal(QPoint(50, 50))), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The predicate says no, so the replay reaches neither listener nor button.
    router.replay_mouse(handle(), press, [] { return false; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.empty());

    int transient_calls = 0;
    auto transient = std::make_unique<QObject>();
    const int id = router.add_listener(transient.get(), [&](const InputEvent &) { ++transient_calls; });
    EXPECT_GT(id, 0);
    QTest::keyClick(handle(), Qt::Key_E);
    transient.reset();
    QTest::keyClick(handle(), Qt::Key_E);
    // Press and release of the first click; the second click comes after the owner is gone.
    EXPECT_EQ(transient_calls, 2);
    // Two clicks of two events each, since the fixture's own listener lives on.
    EXPECT_EQ(seen.size(), 4u);
    // A listener without an owner is refused with 0, which is why valid ids are above 0.
    EXPECT_EQ(router.add_listener(nullptr, [](const InputEvent &) {}), 0);
    EXPECT_EQ(clicked.count(), 0);
}

}  // namespace
}  // namespace kovrat
