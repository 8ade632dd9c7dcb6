/*
 * Runs the controller through drills, free practice and the tutorial, and checks what the HUD, the
 * simulation and the settings file hold afterwards. The fixture has the controller started before
 * a test body begins; a test then starts a practice and lets it settle. From there it either steps
 * match_tick by the fixed GameConfig::DT or emits the HUD's signals by hand, as a button press
 * would. Rewards are checked in the file on disk, not in the controller's memory.
 */
#include "controller_fixture.h"

#include "core/base/config_document.h"
#include "core/records/practice_record.h"
#include "core/records/profile_store.h"

#include <QLabel>

namespace kovrat {
namespace {

using testing::ControllerTest;

class PracticeTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        start();
    }
    // The cast is unchecked: it holds only while the controller's match stage really is a
    // PlainStage, so a test that brings another stage can't use this.
    PlainStage *stage() const { return static_cast<PlainStage *>(controller->match_stage()); }
    // Loads the file anew on each call. A document taken before an action therefore doesn't show
    // what that action wrote; call it again afterwards.
    ConfigDocument stored() const {
        ConfigDocument cfg;
        ProfileStore::load_cfg(cfg, path("settings.cfg"));
        return cfg;
    }
};

TEST_F(PracticeTest, DrillsShowTheirGateAndRestartOnReset) {
    controller->start_practice(false, QStringLiteral("dribble"));
    settle();
    ASSERT_TRUE(controller->in_free_practice());
    ASSERT_NE(controller->practice(), nullptr);
    EXPECT_EQ(hud()->reset_text, "Yeniden dene");
    EXPECT_EQ(stage()->gates, PracticeRecord::GATES.value("dribble"));
    EXPECT_EQ(stage()->visible_gate, 0);
    EXPECT_FALSE(stage()->ghost.has_value());  // no best attempt yet
    EXPECT_TRUE(controller->training_bots().empty());
    EXPECT_TRUE(controller->current_match_record().isEmpty());
    controller->match_tick(GameConfig::DT);
    EXPECT_EQ(controller->practice()->ticks, 0);  // the drill's clock waits for the first move
    hud()->set_move(Vec2(0.0f, -1.0f));
    for (int i = 0; i < 30; ++i) {
        controller->match_tick(GameConfig::DT);
    }
    // At least 21 of the 30 ticks have to count, which leaves up to nine for the move to take
    // effect before the clock starts.
    EXPECT_GT(controller->practice()->ticks, 20);
    emit controller->match_hud()->rematch_requested();
    settle();
    // practice() is asked again after settling, so the checks read the restarted attempt and not a
    // pointer kept from before the reset.
    ASSERT_NE(controller->practice(), nullptr);
    EXPECT_EQ(controller->practice()->mode, "dribble");
    EXPECT_EQ(controller->practice()->ticks, 0);
    // Leaving a drill goes back to the drill records.
    emit controller->match_hud()->leave_requested();
    settle();
    EXPECT_EQ(controller->screen(), Screen::PRACTICE_RECORDS);
    // An unknown drill is plain free practice.
    controller->start_practice(false, QStringLiteral("juggle"));
    settle();
    EXPECT_EQ(controller->practice(), nullptr);
    EXPECT_EQ(controller->match_hud()->note(), "SERBEST ANTRENMAN · Ayarları sahada dene");
}

// The drill's clock and best run on the score plate while it runs; a goal ends the attempt (here a push-in, which
// fails the shot drill) and ends its pause at once, with the ball and the player back on the drill's start.
TEST_F(PracticeTest, DrillsShowTheirClockAndEndWithThePitchLaidOutAgain) {
    controller->start_practice(false, QStringLiteral("shot"));
    settle();
    EXPECT_EQ(hud()->drill_board.clock, "0,00 sn");
    EXPECT_EQ(hud()->drill_board.blue, "İLK DENEME");
    EXPECT_EQ(hud()->drill_board.caption, "ŞUT REKORU");
    hud()->set_move(Vec2(0.0f, -1.0f));
    for (int i = 0; i < 30; ++i) {
        controller->match_tick(GameConfig::DT);
    }
    EXPECT_EQ(hud()->drill_board.clock, PracticeRecord::time_text(controller->practice()->ticks));
    EXPECT_NE(hud()->drill_board.clock, "0,00 sn");

    hud()->set_move(Vec2());
    MatchSimulation &sim = *controller->simulation_for_test();
    // The field is centred on the origin, so this is 0.3 short of the end line at positive x: a
    // field 32 long would give x = 15.7. The velocity then carries the ball over it without a
    // kick.
    sim.ball = Vec2(float(sim.field.x / 2.0 - 0.3), 0.0f);
    sim.ball_velocity = Vec2(8.0f, 0.0f);
    // The limit of 60 ticks ends the loop even if no goal is seen; the assertion after it then
    // fails instead of the test hanging.
    for (int i = 0; i < 60 && !controller->practice()->finished; ++i) {
        controller->match_tick(GameConfig::DT);
    }
    ASSERT_TRUE(controller->practice()->finished);
    EXPECT_EQ(sim.score[0], 1);
    EXPECT_EQ(hud()->drill_board.caption, PracticeRecord::FAILED);
    EXPECT_EQ(controller->match_hud()->note(), PracticeRecord::FAILED);
    EXPECT_DOUBLE_EQ(sim.celebration, 0.0);
    EXPECT_EQ(sim.ball, PracticeRecord::START_BALL.value("shot"));
    EXPECT_EQ(sim.ball_velocity, Vec2());
    const PlayerState *player = sim.players.find(QStringLiteral("local"));
    ASSERT_NE(player, nullptr);
    EXPECT_LT(player->position.x, sim.ball.x);
    // The HUD holds a yaw of its own, so laying out the pitch has to bring it in line with the
    // player's, not just move the player.
    EXPECT_DOUBLE_EQ(controller->match_hud()->yaw(), player->yaw);
}

TEST_F(PracticeTest, ResettingFreePracticeEndsTheCelebrationAndPutsThePlayerBack) {
    controller->start_practice();
    settle();
    // The pointer is used again after the reset, so this test relies on the reset moving the
    // existing player and not replacing the entry.
    PlayerState *player = controller->simulation_for_test()->players.find(QStringLiteral("local"));
    const Vec2 start = player->position;
    player->position = Vec2(5.0f, 5.0f);
    controller->simulation_for_test()->celebration = 1.0;
    emit controller->match_hud()->rematch_requested();
    // There is no settle() before this check: the reset has to be complete by the time the
    // signal's emit returns.
    EXPECT_EQ(player->position, start);
    EXPECT_DOUBLE_EQ(controller->simulation()->celebration, 0.0);
}

TEST_F(PracticeTest, TheTutorialEndQueuesTheChestOnceAndGoesHome) {
    controller->start_practice(true);
    settle();
    EXPECT_TRUE(controller->in_guided_training());
    controller->handle_back(false);  // ignored in the tutorial
    EXPECT_FALSE(hud()->menu_visible());
    EXPECT_EQ(controller->screen(), Screen::GAME);
    emit controller->match_hud()->tutorial_finished();
    settle();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_FALSE(controller->is_playing());
    EXPECT_EQ(stored().value("onboarding", "chest_pending"), QVariant(true));
    EXPECT_EQ(stored().value("onboarding", "chest_account"), QVariant(QString()));
    EXPECT_EQ(controller->pages().status()->text(), "Rehber tamamlandı. Sandığın Envanter’de.");
    // Another owner's chest still waiting: nothing is queued over it and no reward is announced.
    ConfigDocument cfg = stored();
    cfg.set_value("onboarding", "chest_account", QString(32, QLatin1Char('a')));
    ASSERT_EQ(ProfileStore::save(cfg, path("settings.cfg")), ConfigDocument::Error::OK);
    controller->start_practice(true);
    settle();
    emit controller->match_hud()->tutorial_finished();
    settle();
    EXPECT_EQ(stored().value("onboarding", "chest_account"), QVariant(QString(32, QLatin1Char('a'))));
    // isVisibleTo asks whether the label would show if the controller did, so the answer doesn't
    // depend on the test's window being on screen.
    EXPECT_FALSE(controller->pages().status()->isVisibleTo(controller.get()));
}

}  // namespace
}  // namespace kovrat
