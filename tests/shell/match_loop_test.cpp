/*
 * Steps the controller's match loop by hand and checks what a tick does to the simulation, the HUD
 * and the match journal. The controller tests start from a running training match, read a value,
 * call tick() and compare; state written through simulation_for_test() or the HUD is picked up by
 * the next tick. The completion tests need no controller: they fill a MatchSimulation and a
 * context themselves and hand both to MatchCompletion::record(), which writes the journal and
 * returns the result map.
 */
#include "controller_fixture.h"

#include "core/records/match_journal.h"
#include "core/sim/match_math.h"
#include "shell/match_completion.h"

namespace kovrat {
namespace {

using testing::ControllerTest;

class MatchLoopTest : public ControllerTest {
protected:
    // The order matters: the base fixture is set up before start(), and the training match must
    // exist before a test calls local() or tick().
    void SetUp() override {
        ControllerTest::SetUp();
        start();
        controller->start_training();
        settle();
    }
    // Looks the player up on each call and dereferences the result unchecked, so a simulation with
    // a player "local" has to be there.
    const PlayerState &local() const { return *controller->simulation()->players.find(QStringLiteral("local")); }
    void tick() { controller->match_tick(GameConfig::DT); }
};

TEST_F(MatchLoopTest, EachTickBuildsOneCommandAndStepsOnce) {
    const qint64 sequence = controller->simulation_sequence();
    const qint64 ticks = controller->simulation()->tick;
    // Counts from the values read above, so the test does not depend on where the match stood
    // after SetUp().
    for (int i = 1; i <= 5; ++i) {
        tick();
        EXPECT_EQ(controller->simulation_sequence(), sequence + i);
        EXPECT_EQ(controller->simulation()->tick, ticks + i);
        EXPECT_EQ(local().sequence, controller->simulation_sequence());  // the local command carried this tick's seq
    }
    // The sequence keeps rising across matches.
    const qint64 before = controller->simulation_sequence();
    // A second match starts without stopping the first. The sequence must end at before + 1, so
    // starting a match neither resets it nor uses up a number.
    controller->start_training();
    settle();
    tick();
    EXPECT_EQ(controller->simulation_sequence(), before + 1);
}

TEST_F(MatchLoopTest, APressSendsItsSerialAndTheHudSerialNeverFallsBelowTheSimulation) {
    hud()->press();
    // Read before the tick, so the comparison below shows that the command carried this very press
    // and not a later serial.
    const qint64 serial = hud()->kick_serial();
    tick();
    EXPECT_EQ(local().charge.serial, serial);
    EXPECT_FALSE(hud()->input_down());  // the pending tap was consumed by the command
    // A HUD serial behind the simulation's is raised before the command is built.
    controller->simulation_for_test()->players.find(QStringLiteral("local"))->charge.serial = serial + 7;
    tick();
    // Exactly seven more, not eight: the HUD takes over the simulation's serial as it is, without
    // counting a new press.
    EXPECT_EQ(hud()->kick_serial(), serial + 7);
}

TEST_F(MatchLoopTest, TheOfflinePauseMenuFreezesTheMatch) {
    tick();
    const qint64 sequence = controller->simulation_sequence();
    const qint64 ticks = controller->simulation()->tick;
    hud()->set_menu_open(true);
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    EXPECT_EQ(controller->simulation_sequence(), sequence);
    EXPECT_EQ(controller->simulation()->tick, ticks);
    hud()->set_menu_open(false);
    // One tick after closing the menu moves the match by one step, so the ten held ticks are not
    // caught up.
    tick();
    EXPECT_EQ(controller->simulation()->tick, ticks + 1);
}

TEST_F(MatchLoopTest, KickoffTurnsTheViewTowardTheBallAndClearsTheInput) {
    // Leftover input and a turned view, so that the kickoff has something to clear and to correct.
    hud()->set_move(Vec2(1.0f, 0.0f));
    hud()->set_yaw(2.0);
    controller->replay_kickoff_for_test();
    tick();
    const Vec2 d(controller->simulation()->ball.x - local().position.x, controller->simulation()->ball.y - local().position.y);
    // Both parts are negated because yaw 0 looks along negative y: a ball at d = (0, -1) gives
    // atan2(0, 1) = 0.
    EXPECT_NEAR(hud()->yaw(), MatchMath::atan2(-d.x, -d.y), 1e-9);
    EXPECT_EQ(hud()->move(), Vec2());
    // With the ball exactly on the disc the facing stays, the input is still cleared.
    controller->simulation_for_test()->ball = local().position;
    hud()->set_yaw(1.25);
    hud()->set_move(Vec2(0.0f, 1.0f));
    controller->replay_kickoff_for_test();
    // The unchanged yaw below would prove nothing if a pause had held the tick, so that is ruled
    // out first.
    ASSERT_FALSE(controller->practice_is_paused());
    controller->match_tick(GameConfig::DT);
    // The offset to the ball is now (0, 0), which has no direction to turn to, so the yaw must
    // stay exactly as set.
    EXPECT_DOUBLE_EQ(hud()->yaw(), 1.25);
    EXPECT_EQ(hud()->move(), Vec2());
}

TEST_F(MatchLoopTest, TheResultOpensOnTheHundredEightiethTickAfterTheCelebration) {
    controller->simulation_for_test()->score = {1, 0};
    controller->simulation_for_test()->finished = true;
    controller->simulation_for_test()->celebration = 0.05;  // three ticks of celebration left
    int ticks = 0;
    // The check inside also runs after the tick that brings the celebration to zero, so the match
    // may be recorded on the following tick at the earliest. The limit of ten keeps a celebration
    // that never ends from hanging the test.
    while (controller->simulation()->celebration > 0.0) {
        tick();
        ++ticks;
        ASSERT_LT(ticks, 10);
        EXPECT_TRUE(controller->last_match_result().isEmpty());  // recorded only after the celebration
    }
    // Runs one tick short of the pause and expects the game screen throughout; the single tick()
    // after the loop is the one that opens the result.
    for (int i = 1; i < MainController::END_PAUSE_TICKS; ++i) {
        tick();
        ASSERT_EQ(controller->screen(), Screen::GAME) << "tick " << i;
    }
    EXPECT_EQ(controller->match_journal().entries.size(), 1);  // recorded once over all those ticks
    tick();
    EXPECT_EQ(controller->screen(), Screen::MATCH_RESULT);
    EXPECT_EQ(controller->match_journal().entries.size(), 1);
    EXPECT_EQ(MatchJournal::outcome(controller->last_match_result().value("entry").toMap()), "Galibiyet");
}

TEST_F(MatchLoopTest, PracticeAndUnfinishedMatchesAreNotRecorded) {
    // This training match was never finished, so stopping it leaves no result.
    controller->stop_game();
    EXPECT_TRUE(controller->last_match_result().isEmpty());
    controller->start_practice();
    settle();
    EXPECT_TRUE(controller->current_match_record().isEmpty());
    EXPECT_EQ(controller->match_hud()->note(), "SERBEST ANTRENMAN · Ayarları sahada dene");
    // Marks the practice as finished, so that what keeps it out of the journal is the practice
    // itself and not an unfinished state.
    controller->simulation_for_test()->finished = true;
    controller->stop_game();
    EXPECT_TRUE(controller->last_match_result().isEmpty());
    EXPECT_TRUE(controller->match_journal().entries.isEmpty());
    EXPECT_EQ(controller->preferences().last_played_mode, "practice");
}

// The completion record of a finished match, by outcome.
class CompletionRecordTest : public testing::TempDataDir {};

TEST_F(CompletionRecordTest, OutcomesForfeitsAndTheHistory) {
    struct Case {
        const char *name;
        const char *source;
        qint64 size;
        qint64 team;
        // Goals indexed by team: {4, 0} is a loss for team 1.
        std::array<qint64, 2> score;
        // The team that won by forfeit, or -1 for none. It outranks the goals: team 0 with {0, 2}
        // and winner 0 has won.
        qint64 forfeit_winner;
        const char *outcome;
    };
    const Case cases[] = {
        {"win", "training", 1, 0, {3, 1}, -1, "Galibiyet"},
        {"loss", "training", 2, 0, {0, 2}, -1, "Mağlubiyet"},
        {"draw", "training", 3, 1, {1, 1}, -1, "Beraberlik"},
        {"loss as blue", "training", 1, 1, {4, 0}, -1, "Mağlubiyet"},
        // A forfeit keeps its place in the history, with the side that won it, at any team size.
        {"forfeit won with fewer goals", "server", 2, 0, {0, 2}, 0, "Galibiyet"},
        {"forfeit lost 1v1", "server", 1, 0, {1, 0}, 1, "Mağlubiyet"},
    };
    // One journal serves all rows, so the entries pile up and the final count shows that none was
    // dropped or merged.
    MatchJournal journal(path("history.json"));
    int n = 0;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        MatchSimulation sim;
        sim.add_player(QStringLiteral("local"), row.team);
        sim.score = row.score;
        sim.finished = true;
        sim.tick = 600;
        sim.forfeit_winner = row.forfeit_winner;
        MatchCompletion::Context context;
        context.local_actor = QStringLiteral("local");
        // Sixty-four equal letters, a different one for each row: 'a' for the first, 'f' for the
        // sixth. The check of the newest entry relies on the ids being distinct.
        context.match_record = {{"id", QString(64, QLatin1Char('a' + n++))},
                                {"at", qint64(1767225600)},
                                {"source", row.source},
                                {"size", row.size},
                                {"team", row.team}};
        const MatchCompletion::Recorded recorded = MatchCompletion::record(journal, sim, context);
        ASSERT_TRUE(recorded.saved.ok()) << recorded.saved.reason().toStdString();
        const QVariantMap result = recorded.last_result;
        EXPECT_TRUE(result.value("saved").toBool());
        const QVariantMap entry = result.value("entry").toMap();
        EXPECT_EQ(MatchJournal::outcome(entry), row.outcome);
        // 600 ticks at 60 ticks a second make 10 seconds.
        EXPECT_EQ(entry.value("seconds").toLongLong(), 10);
        // The key is written for forfeits alone; its absence means the match was played out.
        EXPECT_EQ(entry.contains("forfeit_winner"), row.forfeit_winner != -1);
        // The score was set directly and no tick was run, so the player's own figures are still
        // zero.
        EXPECT_EQ(entry.value("stats").toList(), QVariantList({qint64(0), qint64(0)}));
        EXPECT_FALSE(result.value("cup").toBool());
        // New entries go to the front of the history.
        EXPECT_EQ(journal.entries.first().toMap().value("id"), entry.value("id"));
    }
    EXPECT_EQ(journal.entries.size(), qsizetype(std::size(cases)));
}

TEST_F(CompletionRecordTest, AnUnwritableHistoryStillGivesAResultWithItsError) {
    write("history.json", "{broken");
    MatchJournal journal(path("history.json"));
    // Loading has to follow the write above: this is where the journal meets the text it cannot
    // parse, and the later save is then refused.
    journal.load_history();
    MatchSimulation sim;
    sim.add_player(QStringLiteral("local"), 0);
    sim.finished = true;
    MatchCompletion::Context context;
    context.local_actor = QStringLiteral("local");
    context.match_record = {{"id", QString(64, QLatin1Char('f'))}, {"at", qint64(1)}, {"source", "training"},
                            {"size", qint64(1)}, {"team", qint64(0)}};
    const MatchCompletion::Recorded recorded = MatchCompletion::record(journal, sim, context);
    const QVariantMap result = recorded.last_result;
    EXPECT_FALSE(result.value("saved").toBool());
    EXPECT_TRUE(result.value("rewards").toList().isEmpty());
    ASSERT_FALSE(recorded.saved.ok());
    EXPECT_EQ(recorded.saved.reason(), MatchJournal::UNREADABLE);
    // The refused save leaves the file untouched, so a history that cannot be read is not
    // overwritten by a new one.
    EXPECT_EQ(read("history.json"), "{broken");
}

}  // namespace
}  // namespace kovrat
