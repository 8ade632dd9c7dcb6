/*
 * Drives the touch overlay with scripted fingers, keys, clicks, frames and ticks, then checks the
 * command state it leaves in hud.input(). InputScript::run turns a Step into an InputEvent for
 * handle_input, while Tick and Frame steps call the overlay directly and send no event. Reading
 * input_down() at a tick uses up a short tap, so the place of a tick in the script matters. Tests
 * also change the simulation or the held key set directly, and the overlay picks that up at its
 * next event, frame or query. State stays between calls of run, so one script can go on in several
 * parts.
 */
#include "match/hud/touch_hud.h"

#include "core/sim/match_simulation.h"
#include "core/base/monotonic_clock.h"
#include "core/sim/split_rules.h"
#include "engine/loop/frame_loop.h"
#include "match/hud/hud_overlay.h"
#include "match/hud/match_menu.h"

#include <QAbstractButton>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace kovrat {
namespace {

// One scripted step against the overlay's logic: an input event, a frame, or a fixed tick that reads the
// command as the controller does.
struct Step {
    enum class Kind { Press, Move, Release, Key, KeyUp, Mouse, MouseUp, Tick, Frame };
    Kind kind;
    int finger = 0;
    QPointF at{};
    QPointF delta{};
    int key = 0;
    bool repeat = false;
};

Step press(int finger, QPointF at) { return {Step::Kind::Press, finger, at}; }
// The delta is passed apart from the position and nothing checks that they agree, so a script
// keeps both in step: a move from STICK to STICK + (40, 0) carries {40, 0}.
Step drag(int finger, QPointF at, QPointF delta) { return {Step::Kind::Move, finger, at, delta}; }
Step release(int finger) { return {Step::Kind::Release, finger}; }
// The empty braces stand for the position and the delta. These helpers fill Step by field order,
// so reordering its fields would shift or break the values here.
Step key(int code, bool repeat = false) { return {Step::Kind::Key, 0, {}, {}, code, repeat}; }
Step key_up(int code) { return {Step::Kind::KeyUp, 0, {}, {}, code}; }
Step click(QPointF at) { return {Step::Kind::Mouse, 0, at}; }
Step tick() { return {Step::Kind::Tick}; }
Step frame() { return {Step::Kind::Frame}; }

// What the fixed-rate loop read at each tick.
struct Read {
    bool down;
    qint64 kick;
};

// Bundles a two-player simulation, the overlay and a fake keyboard. The overlay keeps its default
// actor, which is "local" on team 0, unless a test calls set_actor.
class InputScript {
public:
    InputScript() {
        sim.add_player(QStringLiteral("local"), 0);
        sim.add_player(QStringLiteral("bot0"), 1);
        hud.set_sim(&sim);
        // The overlay polls this set for held keys, so a key inserted into it steers at the next
        // frame even when no key event was sent.
        hud.set_key_state([this](int code) { return held.contains(code); });
    }

    // Returns one Read per Tick step, in script order; a script without ticks returns an empty
    // vector.
    std::vector<Read> run(const std::vector<Step> &steps) {
        std::vector<Read> reads;
        for (const Step &step : steps) {
            // A fresh event per step keeps fields of the previous one, such as the mouse button,
            // from leaking into the next.
            InputEvent event;
            event.touch_id = step.finger;
            event.position = step.at;
            event.delta = step.delta;
            event.key = step.key;
            event.auto_repeat = step.repeat;
            switch (step.kind) {
            case Step::Kind::Press: event.type = InputEvent::Type::TouchPress; break;
            case Step::Kind::Move: event.type = InputEvent::Type::TouchMove; break;
            case Step::Kind::Release: event.type = InputEvent::Type::TouchRelease; break;
            // The set is updated before handle_input sees the event, so a poll made while handling
            // it already finds the key held, and on release already finds it up.
            case Step::Kind::Key: event.type = InputEvent::Type::KeyPress; held.insert(step.key); break;
            case Step::Kind::KeyUp: event.type = InputEvent::Type::KeyRelease; held.remove(step.key); break;
            case Step::Kind::Mouse:
                event.type = InputEvent::Type::MousePress;
                event.button = Qt::LeftButton;
                break;
            case Step::Kind::MouseUp:
                event.type = InputEvent::Type::MouseRelease;
                event.button = Qt::LeftButton;
                break;
            case Step::Kind::Tick: {
                // Taken before input_down(), because that call changes the state by ending a
                // pending tap.
                const qint64 serial = hud.input().kick_serial;
                reads.push_back({hud.input_down(), serial});
                // Moves on to the next step of the outer loop and so skips handle_input below,
                // since a tick is no input event.
                continue;
            }
            // Held keys become movement here and not in the key event, so keyboard scripts need a
            // frame before they check the move.
            case Step::Kind::Frame: hud.process_frame(1.0 / 60.0, 0); continue;
            }
            hud.handle_input(event);
        }
        return reads;
    }

    // Declared before the overlay that is given its address, so it is destroyed after it.
    MatchSimulation sim;
    TouchHUD hud;
    QSet<int> held;
};

// Default layout in 1280 x 720: joystick at (150, 575), shot button at (1140, 595).
const QPointF STICK(150, 575);
const QPointF SHOT(1140, 595);
// Lies outside the movement zone, since 900 is right of 1280 * 0.45 = 576, and below the y = 110
// line down to which look touches are ignored.
const QPointF LOOK(900, 400);

// Two values describe the shot: down tells whether it is held, kick_serial counts the presses. A
// tap that ends between two ticks still shows in both.
TEST(HudTouchInput, ShotTapsAndSerials) {
    {
        SCOPED_TRACE("a tap shorter than a tick is held for exactly one tick");
        InputScript s;
        const auto reads = s.run({press(1, SHOT), release(1), tick(), tick()});
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_TRUE(reads[0].down);
        EXPECT_EQ(reads[0].kick, 1);
        EXPECT_FALSE(reads[1].down);
        EXPECT_EQ(reads[1].kick, 1);
    }
    {
        SCOPED_TRACE("two taps before a tick raise the serial by two");
        InputScript s;
        // Both taps end before the tick, and a single true cannot tell one from two; the serial of
        // 2 does.
        const auto reads = s.run({press(1, SHOT), release(1), press(2, SHOT), release(2), tick()});
        EXPECT_TRUE(reads[0].down);
        EXPECT_EQ(reads[0].kick, 2);
    }
    {
        SCOPED_TRACE("the serial stops at the 32-bit limit");
        InputScript s;
        // Starting at the ceiling, two more presses show that the serial saturates there and
        // neither wraps nor runs past it.
        s.hud.set_kick_serial(TouchHUD::MAX_SERIAL);
        s.run({press(1, SHOT), release(1), press(2, SHOT)});
        EXPECT_EQ(s.hud.input().kick_serial, TouchHUD::MAX_SERIAL);
    }
    {
        SCOPED_TRACE("space presses once and holds without auto-repeat");
        InputScript s;
        // The repeated key event must not count as a second press. Unlike a short tap, this press
        // was already read by a tick before its release, so it ends at once and is not held for
        // one more read.
        const auto reads = s.run({key(Qt::Key_Space), key(Qt::Key_Space, true), tick(), tick(), key_up(Qt::Key_Space),
                                  tick()});
        EXPECT_EQ(s.hud.input().kick_serial, 1);
        EXPECT_TRUE(reads[0].down);
        EXPECT_TRUE(reads[1].down);  // still held
        EXPECT_FALSE(reads[2].down);
    }
    {
        SCOPED_TRACE("a left click on the shot button presses it");
        InputScript s;
        s.run({click(SHOT + QPointF(90, 0)), click(SHOT)});  // the first misses: 90 > 74 + 11
        EXPECT_EQ(s.hud.input().kick_serial, 1);
    }
}

// A finger gets its role where it lands (stick, shot or look), and its later moves act through
// that role wherever they go. A finger that got none does nothing when dragged. The starting yaw
// is -pi/2 in these cases.
TEST(HudTouchInput, FingerRoles) {
    {
        SCOPED_TRACE("a second finger in the movement zone neither steers nor turns");
        InputScript s;
        s.run({press(1, STICK), drag(1, STICK + QPointF(40, 0), {40, 0}), press(2, STICK + QPointF(-60, 0)),
               drag(2, STICK + QPointF(-100, 0), {-40, 0})});
        // Finger 1 moved 40 of the 80 px that mean full deflection, which gives 0.5; finger 2
        // would have pulled the value negative.
        EXPECT_NEAR(s.hud.input().move.x, 0.5, 1e-6);
        EXPECT_NEAR(s.hud.input().yaw, -M_PI / 2, 1e-12);
        EXPECT_EQ(s.hud.input().look_touch, -1);
    }
    {
        SCOPED_TRACE("the floating stick is centred where the finger landed and reaches full deflection at 80 px");
        InputScript s;
        // The finger ends 100 px above its landing point, past the 80 px limit, so the deflection
        // is cut to length 1. Up is negative y.
        s.run({press(1, {300, 500}), drag(1, {300, 400}, {0, -100})});
        EXPECT_NEAR(s.hud.input().move.x, 0.0, 1e-6);
        EXPECT_NEAR(s.hud.input().move.y, -1.0, 1e-6);
        s.run({release(1)});
        EXPECT_EQ(s.hud.input().move, Vec2());
    }
    {
        SCOPED_TRACE("the shot finger sliding sideways turns the view and stays down");
        InputScript s;
        s.run({press(1, SHOT), drag(1, SHOT + QPointF(-50, 3), {-50, 3})});
        EXPECT_TRUE(s.hud.input().down);
        // Sliding 50 px left at 0.004 radians per pixel adds 0.2 to the yaw; the 3 px of vertical
        // movement add nothing.
        EXPECT_NEAR(s.hud.input().yaw, -M_PI / 2 + 50 * 0.004, 1e-12);
        EXPECT_NEAR(s.hud.input().manual_look_radians, 0.2, 1e-12);
        s.run({release(1)});
        EXPECT_FALSE(s.hud.input().down);
    }
    {
        SCOPED_TRACE("a look-side touch at y <= 110 is ignored");
        InputScript s;
        // Exactly 110 still counts as ignored. The press gets no look role, so the drag that
        // follows has nothing to turn.
        s.run({press(1, {900, 110}), drag(1, {950, 110}, {50, 0})});
        EXPECT_NEAR(s.hud.input().yaw, -M_PI / 2, 1e-12);
    }
    {
        SCOPED_TRACE("the minimap is not a camera drag");
        InputScript s;
        const QRectF map = s.hud.map_rect();
        s.run({press(1, map.center()), drag(1, map.center() + QPointF(30, 0), {30, 0})});
        EXPECT_EQ(s.hud.input().look_touch, -1);
        EXPECT_NEAR(s.hud.input().yaw, -M_PI / 2, 1e-12);
    }
    {
        SCOPED_TRACE("right-drag with the mouse turns the view");
        InputScript s;
        InputEvent motion;
        motion.type = InputEvent::Type::MouseMove;
        // The turn depends on the mask of held buttons in the move event itself; no press was sent
        // before. Moving 25 px right lowers the yaw by 25 * 0.004 = 0.1.
        motion.buttons = Qt::RightButton;
        motion.delta = {25, 0};
        s.hud.handle_input(motion);
        EXPECT_NEAR(s.hud.input().yaw, -M_PI / 2 - 0.1, 1e-12);
    }
}

// A blocked overlay drops new input and also lets go of the fingers it was tracking, while the
// kick serial survives so that counting goes on from the same number.
TEST(HudTouchInput, BlockedInputIsDroppedAndClears) {
    InputScript s;
    s.hud.set_kick_serial(4);
    s.run({press(1, STICK), drag(1, STICK + QPointF(40, 0), {40, 0}), press(2, SHOT)});
    ASSERT_EQ(s.hud.input().kick_serial, 5);
    // Any celebration time left blocks play input. The clearing is seen after the next events,
    // though fingers 1 and 2 were not released.
    s.sim.celebration = 2.0;
    s.run({press(3, SHOT), drag(1, STICK + QPointF(60, 0), {20, 0})});
    EXPECT_EQ(s.hud.input().kick_serial, 5);  // dropped, and the serial is kept
    EXPECT_EQ(s.hud.input().move, Vec2());
    EXPECT_FALSE(s.hud.input().down);
    EXPECT_EQ(s.hud.input().stick_touch, -1);
    EXPECT_EQ(s.hud.input().shot_touch, -1);
    s.sim.celebration = 0.0;
    // A new finger is used because the earlier ones lost their roles; its press continues from 5
    // to 6.
    s.run({press(4, SHOT)});
    EXPECT_EQ(s.hud.input().kick_serial, 6);
}

TEST(HudTouchInput, KeyboardMovement) {
    struct Case {
        std::vector<int> keys;
        Vec2 move;
    };
    // Diagonals are scaled to length 1, so each axis gets sqrt(0.5), about 0.707, and two keys
    // move the disc no faster than one. Opposite keys cancel to zero.
    const float d = static_cast<float>(std::sqrt(0.5));
    const Case cases[] = {
        {{}, {0, 0}},
        {{Qt::Key_W}, {0, -1}},
        {{Qt::Key_D, Qt::Key_S}, {d, d}},
        {{Qt::Key_A, Qt::Key_D}, {0, 0}},
        {{Qt::Key_W, Qt::Key_A}, {-d, -d}},
    };
    for (const Case &c : cases) {
        InputScript s;
        std::vector<Step> steps;
        for (int code : c.keys) steps.push_back(key(code));
        steps.push_back(frame());
        s.run(steps);
        EXPECT_NEAR(s.hud.input().move.x, c.move.x, 1e-6);
        EXPECT_NEAR(s.hud.input().move.y, c.move.y, 1e-6);
    }
    {
        SCOPED_TRACE("a finger on the joystick overrides the keys, and releasing the keys stops the disc");
        InputScript s;
        // W alone would give x = 0, so an x of 1 (80 of 80 px) shows that the stick wins while its
        // finger is down.
        s.run({key(Qt::Key_W), press(1, STICK), drag(1, STICK + QPointF(80, 0), {80, 0}), frame()});
        EXPECT_NEAR(s.hud.input().move.x, 1.0, 1e-6);
        s.run({release(1), key_up(Qt::Key_W), frame()});
        EXPECT_EQ(s.hud.input().move, Vec2());
    }
}

// Each stage lets through only its own kind of input. Stage 0 refuses shot, space, camera and view
// switching; stage 1 refuses both ways of moving.
TEST(HudTouchInput, TutorialGates) {
    InputScript s;
    s.hud.set_guided_training(true);
    s.run({press(1, SHOT), key(Qt::Key_Space), press(2, LOOK), drag(2, LOOK + QPointF(50, 0), {50, 0})});
    EXPECT_EQ(s.hud.input().kick_serial, 0);  // stage 0: only movement
    EXPECT_NEAR(s.hud.input().yaw, -M_PI / 2, 1e-12);
    int views = 0;
    QObject::connect(&s.hud, &TouchHUD::view_next, [&views] { ++views; });
    s.run({key(Qt::Key_Tab)});
    EXPECT_EQ(views, 0);
    s.hud.set_tutorial_stage(1);
    // W is held through a frame and a finger lands on the joystick, so polled keys and touch are
    // both shown to be gated.
    s.run({release(2), key(Qt::Key_W), frame(), press(3, STICK)});
    EXPECT_EQ(s.hud.input().move, Vec2());  // stage 1: keys and joystick do nothing
    EXPECT_EQ(s.hud.input().stick_touch, -1);
    s.hud.advance_tutorial(3);  // not at stage 3: nothing
    EXPECT_EQ(s.hud.guide().stage, 1);
}

// Tab counts auto-repeat events, unlike space: one press and two repeats give three signals.
TEST(HudTouchInput, TabSwitchesViewEvenOnRepeat) {
    InputScript s;
    int views = 0;
    QObject::connect(&s.hud, &TouchHUD::view_next, [&views] { ++views; });
    s.run({key(Qt::Key_Tab), key(Qt::Key_Tab, true), key(Qt::Key_Tab, true)});
    EXPECT_EQ(views, 3);
}

TEST(HudTouchInput, PenaltyRivalPressChangesNothing) {
    InputScript s;
    s.sim.gameplay = QStringLiteral("penalty");
    // A step has to run first, since it builds the turn state that the overlay consults to decide
    // whose press counts.
    s.sim.step();  // the variant state: red shoots first
    s.hud.set_actor(QStringLiteral("bot0"));
    s.run({press(1, SHOT)});
    EXPECT_EQ(s.hud.input().kick_serial, 0);
    EXPECT_FALSE(s.hud.input().down);
}

// An input script whose simulation is already in the split variant, with its initial state put in
// place directly so that no step is needed.
class SplitScript : public InputScript {
public:
    SplitScript() {
        sim.gameplay = QStringLiteral("split");
        sim.event_state = SplitRules::initial();
    }
    // Gives "local" an ability. The nested map comes out as a copy, so it must be inserted back or
    // the change would be lost. The local variable hides the base class's key set of the same
    // name.
    void hold(qint64 kind) {
        QVariantMap held = sim.event_state.value("held").toMap();
        held.insert(QStringLiteral("local"), kind);
        sim.event_state.insert(QStringLiteral("held"), held);
    }
};

TEST(HudTouchInput, SplitButtonComesFirst) {
    {
        SCOPED_TRACE("a touch on the ability button never starts the shot, even with nothing held");
        SplitScript s;
        const QPointF button = s.hud.split_center();
        // A point 40 px off centre still belongs to the button. The touch is swallowed there and
        // does not fall through to the shot.
        s.run({press(1, button + QPointF(0, 40))});
        EXPECT_FALSE(s.hud.input().split_pressed);
        EXPECT_EQ(s.hud.input().shot_touch, -1);
        EXPECT_EQ(s.hud.input().kick_serial, 0);
    }
    {
        SCOPED_TRACE("with an ability held, touch, E and a click all request it");
        // The positions are placeholders, because the real one depends on split_center() of an
        // overlay that is built inside the loop.
        for (const Step &trigger : {press(1, QPointF()), key(Qt::Key_E), click(QPointF())}) {
            // A new script per trigger, or a request left by the one before would make the next
            // pass.
            SplitScript s;
            s.hold(SplitRules::SPEED);
            Step step = trigger;
            if (step.kind != Step::Kind::Key) step.at = s.hud.split_center() + QPointF(30, 0);
            s.run({step});
            EXPECT_TRUE(s.hud.input().split_pressed);
        }
    }
    {
        SCOPED_TRACE("no request during a kickoff");
        SplitScript s;
        s.hold(SplitRules::SPEED);
        s.sim.kickoff_team = 0;
        // Puts the end of the kickoff 100 ticks ahead, so it is still running when E arrives.
        s.sim.kickoff_until = s.sim.tick + 100;
        s.run({key(Qt::Key_E)});
        EXPECT_EQ(s.hud.input().split_pressed, !s.sim.kickoff_active());
    }
}

TEST(HudTouchInput, ShotAvailability) {
    struct Case {
        const char *name;
        // An offset from the player's disc, not a place on the field; it is added to the player's
        // position below.
        Vec2 ball;
        Vec2 ball_velocity;
        double cooldown;
        bool celebrating;
        bool expected;
    };
    // The local disc stands at its start spot; distances are from it along +x.
    const double touching = 0.65 + 0.4333333 + 0.00005;
    // The first four balls lie at about 1.083 or 1.2, the fifth at 1.3, so the range ends between
    // 1.2 and 1.3. At 1.2 an approach at 3 is refused while 0.9 is accepted. The last two use 1.0,
    // closer than touching, so only the cooldown or the celebration can refuse them.
    const Case cases[] = {
        {"touching", {static_cast<float>(touching), 0}, {}, 0.0, false, true},
        {"in kick range, ball still", {1.2f, 0}, {}, 0.0, false, true},
        {"in kick range, ball rushing in", {1.2f, 0}, {-3, 0}, 0.0, false, false},
        {"in kick range, ball moving slowly in", {1.2f, 0}, {-0.9f, 0}, 0.0, false, true},
        {"out of range", {1.3f, 0}, {}, 0.0, false, false},
        {"cooling down", {1.0f, 0}, {}, 0.02, false, false},
        {"celebrating", {1.0f, 0}, {}, 0.0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InputScript s;
        PlayerState *player = s.sim.players.find(QStringLiteral("local"));
        s.sim.ball = player->position + c.ball;
        s.sim.ball_velocity = c.ball_velocity;
        player->charge.cooldown = c.cooldown;
        s.sim.celebration = c.celebrating ? 1.0 : 0.0;
        // Ends any kickoff window, so that the values of the case alone decide the answer.
        s.sim.kickoff_until = 0;
        EXPECT_EQ(s.hud.shot_available(), c.expected);
    }
    // An actor that is not among the players gets a plain false.
    InputScript spectator;
    spectator.hud.set_actor(QStringLiteral("nobody"));
    EXPECT_FALSE(spectator.hud.shot_available());
}

// With the real overlay: presses on its visible buttons stay with the buttons.
TEST(HudTouchInput, VisibleButtonsKeepTheirPresses) {
    QWidget view;
    // At this height the zone starts at y = 170, because 480 * 0.32 = 153.6 is below the 170 px
    // floor; the test point at y = 200 is inside.
    view.resize(1280, 480);
    view.show();
    InputScript s;
    s.hud.set_online_mode(true);
    s.hud.attach(&view);
    s.hud.widgets().reconnect_button->show();
    // "Tekrar bağlan" at (22, 170) 190 x 48 lies in the movement zone of a 480 px high view.
    const QPointF on_button(100, 200);
    // Guards the setup: outside the zone, a stick_touch of -1 would prove nothing about the
    // button.
    ASSERT_TRUE(s.hud.layout().movement_zone(s.hud.size(), on_button));
    s.run({press(1, on_button)});
    EXPECT_EQ(s.hud.input().stick_touch, -1);
    s.hud.widgets().reconnect_button->hide();
    // The same point now starts the stick, so it is the button's visibility that matters and not
    // its rectangle.
    s.run({press(2, on_button)});
    EXPECT_EQ(s.hud.input().stick_touch, 2);
    s.run({release(2)});
    // The settings icon lies in the camera-drag area.
    const QPointF gear = QRectF(s.hud.widgets().settings_icon->geometry()).center();
    s.run({press(3, gear)});
    EXPECT_EQ(s.hud.input().look_touch, -1);
}

TEST(HudTouchInput, MenuAndBackKey) {
    QWidget view;
    view.resize(1280, 720);
    view.show();
    InputScript s;
    s.hud.attach(&view);
    s.run({press(1, STICK), drag(1, STICK + QPointF(30, 0), {30, 0})});
    // Opening the menu also clears the stick that finger 1 still holds, so the disc does not run
    // on behind it.
    s.hud.open_menu();
    EXPECT_TRUE(s.hud.menu_shown());
    EXPECT_TRUE(s.hud.blocks_play_input());
    EXPECT_EQ(s.hud.input().move, Vec2());
    // close_overlay() goes back one level per call and tells whether there was anything to close:
    // help, then the menu page, then nothing.
    s.hud.widgets().match_menu->open(QStringLiteral("help"));
    EXPECT_TRUE(s.hud.close_overlay());  // help -> menu page
    EXPECT_TRUE(s.hud.menu_shown());
    EXPECT_EQ(s.hud.widgets().match_menu->page, QStringLiteral("menu"));
    EXPECT_TRUE(s.hud.close_overlay());  // closes the menu
    EXPECT_FALSE(s.hud.menu_shown());
    EXPECT_FALSE(s.hud.close_overlay());  // nothing left: the controller opens the menu
    // Guided training turns open_menu() into a no-op.
    s.hud.set_guided_training(true);
    s.hud.open_menu();
    EXPECT_FALSE(s.hud.menu_shown());
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

// The overlay runs on the application's frame loop; the in-match settings stop it and hide it.
TEST(HudTouchInput, ProcessingFollowsTheFrameLoopAndStops) {
    // Time moves here through advance(), so the 16 ms steps do not depend on how fast the test
    // runs.
    ManualClock clock(1000);
    FrameLoop loop;
    QWidget view;
    view.resize(1280, 720);
    view.show();
    InputScript s;
    s.held.insert(Qt::Key_W);
    s.hud.attach(&view);
    clock.advance(16);
    loop.run_frame();
    EXPECT_EQ(s.hud.input().move, Vec2(0, -1));
    // Stopping clears the move at once, without waiting for a frame. W stays held, so the zero
    // after the next frame shows that the overlay is no longer processed; once resumed, the same
    // key steers again.
    s.hud.set_processing(false);
    EXPECT_EQ(s.hud.input().move, Vec2());
    EXPECT_FALSE(s.hud.overlay->isVisible());
    clock.advance(16);
    loop.run_frame();
    EXPECT_EQ(s.hud.input().move, Vec2());
    s.hud.set_processing(true);
    clock.advance(16);
    loop.run_frame();
    EXPECT_EQ(s.hud.input().move, Vec2(0, -1));
    EXPECT_TRUE(s.hud.overlay->isVisible());
}

}  // namespace
}  // namespace kovrat
