#include "match/hud/touch_hud.h"

#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/bots/training_bot.h"
#include "engine/input/input_router.h"

#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace kovrat {
namespace {

// A bot match played through the real overlay: platform key and touch events reach the HUD through the
// application's InputRouter, and every tick the loop builds the local command from the HUD as the main
// controller does and steps the simulation with the bot's command beside it.
class HudMatchPlay : public ::testing::Test {
protected:
    void SetUp() override {
        sim.add_player(QStringLiteral("local"), 0);
        sim.add_player(QStringLiteral("bot0"), 1);
        window.resize(1280, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        hud.set_sim(&sim);
        hud.set_yaw(sim.players.find(QStringLiteral("local"))->yaw);
        hud.attach(&window);
    }

    PlayerState &local() { return *sim.players.find(QStringLiteral("local")); }

    // One rendered frame and one fixed tick.
    void tick() {
        hud.process_frame(GameConfig::DT, frame_ms += 16);
        hud.set_kick_serial(std::max(hud.input().kick_serial, local().charge.serial));
        const QVariantMap command =
            InputCommand::make(++sequence, hud.input().move, hud.input().yaw, hud.input_down(), hud.input().kick_serial);
        ASSERT_TRUE(sim.command(QStringLiteral("local"), command));
        const QVariantMap bot_command = bot.command(sim, QStringLiteral("bot0"), sequence);
        if (!bot_command.isEmpty()) sim.command(QStringLiteral("bot0"), bot_command);
        sim.step();
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) tick();
    }
    // The ball just in front of the local disc, at rest.
    void ball_ahead() {
        sim.ball = local().position + GameConfig::aim(local().yaw) * 1.0;
        sim.ball_velocity = Vec2();
    }
    qsizetype local_kicks() const {
        qsizetype kicks = 0;
        for (const EffectEvent &event : sim.effects) kicks += event.kind == EffectKind::KICK && event.actor == "local";
        return kicks;
    }

    static QPointingDevice *touchscreen() {
        static QPointingDevice *device = QTest::createTouchDevice();
        return device;
    }

    InputRouter router;
    QWidget window;
    MatchSimulation sim;
    TouchHUD hud;
    TrainingBot bot{1};
    qint64 sequence = 0;
    qint64 frame_ms = 0;
};

TEST_F(HudMatchPlay, KeyboardDrivesTheLocalDisc) {
    const Vec2 start = local().position;
    QTest::keyPress(window.windowHandle(), Qt::Key_W);
    ticks(60);
    QTest::keyRelease(window.windowHandle(), Qt::Key_W);
    // Forward at yaw -π/2 is +x: the disc ran toward the blue goal.
    EXPECT_GT(local().position.x - start.x, 2.0f);
    EXPECT_NEAR(local().position.y, start.y, 0.3f);
    ticks(90);
    EXPECT_LT(local().velocity.length(), 0.5f);  // keys up: the stick is back at rest

    ball_ahead();
    QTest::keyPress(window.windowHandle(), Qt::Key_Space);
    tick();
    QTest::keyRelease(window.windowHandle(), Qt::Key_Space);
    tick();
    EXPECT_EQ(local().charge.serial, 1);
    EXPECT_EQ(local_kicks(), 1);
    EXPECT_GT(sim.ball_velocity.length(), 5.0f);
}

TEST_F(HudMatchPlay, TouchDrivesTheLocalDisc) {
    QWindow *handle = window.windowHandle();
    const Vec2 start = local().position;
    // The floating joystick: land in the movement zone and push 80 px to the right of the landing point.
    QTest::touchEvent(handle, touchscreen()).press(1, QPoint(200, 560));
    QTest::touchEvent(handle, touchscreen()).move(1, QPoint(280, 560));
    ASSERT_NEAR(hud.input().move.x, 1.0f, 1e-5f);
    ticks(60);
    // Right of the view at yaw -π/2 is +y.
    EXPECT_GT(local().position.y - start.y, 2.0f);
    QTest::touchEvent(handle, touchscreen()).release(1, QPoint(280, 560));
    EXPECT_EQ(hud.input().move, Vec2());

    // A second finger turns the camera on the look side while the first holds nothing.
    const double yaw_before = hud.input().yaw;
    QTest::touchEvent(handle, touchscreen()).press(2, QPoint(900, 400));
    QTest::touchEvent(handle, touchscreen()).move(2, QPoint(850, 400));
    QTest::touchEvent(handle, touchscreen()).release(2, QPoint(850, 400));
    EXPECT_NEAR(hud.input().yaw - yaw_before, 50 * hud.sensitivity(), 1e-9);
    tick();
    EXPECT_NEAR(local().yaw, hud.input().yaw, 1e-6);

    ticks(90);
    ball_ahead();
    const QPoint shot = hud.shot_center().toPoint();
    QTest::touchEvent(handle, touchscreen()).press(3, shot);
    QTest::touchEvent(handle, touchscreen()).release(3, shot);  // a tap shorter than a tick
    tick();
    EXPECT_EQ(local().charge.serial, 1);
    EXPECT_EQ(local_kicks(), 1);
}

}  // namespace
}  // namespace kovrat
