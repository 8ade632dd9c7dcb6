/*
 * Runs practice attempts through a real simulation and checks how they are timed, judged, traced
 * and stored. Drill sends a command, steps the simulation and then lets the record observe that
 * tick, so a record sees the ticks one by one. The fixture supplies a settings file in a temporary
 * directory, where bests are planted before a record is constructed and read back by constructing
 * a second one. Times are ticks at 60 per second, and a trace holds one point at the start plus
 * one for every six ticks.
 */
#include "core/base/config_document.h"
#include "core/records/practice_record.h"
#include "core/records/profile_store.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "support/temp_data_dir.h"

#include <cmath>

using kovrat::ConfigDocument;
using kovrat::InputCommand;
using kovrat::MatchSimulation;
using kovrat::PracticeRecord;
using kovrat::ProfileStore;
using kovrat::Vec2;

namespace {

// A practice match with the single disc "local", driven by commands as the HUD would send them.
struct Drill {
    MatchSimulation sim;
    // Raised before each command, moving or idle, so that no two commands of a drill carry the
    // same number.
    qint64 seq = 0;
    // A running total and not a flag: a step that wants a kick raises it, and a later command
    // repeats the same total without asking for another kick.
    qint64 kicks = 0;

    Drill() {
        sim.practice = true;
        sim.add_player("local", 0);
    }
    // The pointer from find() is dereferenced unchecked, which holds because the constructor adds
    // "local" and no drill removes it.
    kovrat::PlayerState &disc() { return *sim.players.find("local"); }
    // Moves toward `target` (world coordinates) with the disc facing +x, optionally pressing the shot button.
    void step_toward(Vec2 target, bool kick, PracticeRecord &record) {
        const Vec2 to = target - disc().position;
        // With yaw -pi/2 (facing +x), stick -y is +x and stick +x is -y.
        Vec2 move(-to.y, -to.x);
        // Far targets give a full stick, near ones a weaker one: a target 2 m ahead on x gives (0,
        // -2), cut to (0, -1), while one 0.3 m ahead stays at (0, -0.3).
        move = move.limit_length(1.0);
        if (kick) ++kicks;
        sim.command("local", InputCommand::make(++seq, move, -M_PI / 2.0, false, kicks));
        sim.step();
        record.advance(sim);
    }
    // Keeps the match ticking with a centred stick. The sequence still rises and the kick total is
    // repeated, so time passes without a movement or a new kick.
    void idle(PracticeRecord &record) {
        sim.command("local", InputCommand::make(++seq, Vec2(), -M_PI / 2.0, false, kicks));
        sim.step();
        record.advance(sim);
    }
};

class PracticeRecordTest : public kovrat::testing::TempDataDir {
protected:
    QString cfg() const { return path("settings.cfg"); }
    // Plants a best as an earlier run would have left it. The trace points are all alike because
    // these tests depend on their number, not on their place. The file is loaded first, so bests
    // planted by earlier calls survive the save.
    void store_best(const QString &section, const QString &drill, const QVariant &time, qsizetype points) {
        ConfigDocument doc;
        ProfileStore::load_cfg(doc, cfg());
        doc.set_value(section, drill,
                      QVariantMap{{"time", time}, {"trace", ConfigDocument::packed(QList<kovrat::ConfigPoint>(points, kovrat::ConfigPoint{1, 2}))}});
        ASSERT_EQ(ProfileStore::save(doc, cfg()), ConfigDocument::Error::OK);
    }
};

TEST_F(PracticeRecordTest, StoredBestsAreCheckedForConsistency) {
    // 120 ticks need 1 + 120 / 6 = 21 points, so this entry is consistent and the next one, with
    // 20, is not.
    store_best("practice_record_local", "shot", 120, 21);
    store_best("practice_record_local", "dribble", 120, 20);
    // 2701 / 6 + 1 = 451, so the point count is right and only the time, one tick over the limit
    // of 2700, rules the entry out.
    store_best("practice_record_local", "pass", 2701, 451);
    store_best("practice_record_abc", "shot", 754, 126);
    // Three points are right for 12 ticks (1 + 12 / 6), which leaves the real-valued time as the
    // only reason to reject it.
    store_best("practice_record_abc", "pass", 12.0, 3);
    EXPECT_EQ(PracticeRecord("shot", cfg(), "local").best, 120);
    EXPECT_EQ(PracticeRecord("shot", cfg(), "local").best_trace.size(), 21);
    EXPECT_EQ(PracticeRecord("dribble", cfg(), "local").best, 0);  // 21 points are required
    EXPECT_EQ(PracticeRecord("pass", cfg(), "local").best, 0);     // beyond 45 s
    EXPECT_EQ(PracticeRecord("shot", cfg(), "abc").best, 754);     // each owner has its own
    EXPECT_EQ(PracticeRecord("pass", cfg(), "abc").best, 0);       // a time must be an integer, not a real
    EXPECT_EQ(PracticeRecord("dribble", cfg(), "nobody").best, 0);

    ConfigDocument doc;
    ProfileStore::load_cfg(doc, cfg());
    // A time of 6 would need two points and this trace has none; the "pass" entry below is not
    // even a map. Both have to read as no best.
    doc.set_value("practice_record_x", "shot", QVariantMap{{"time", 6}, {"trace", QVariantList{}}});
    doc.set_value("practice_record_x", "pass", "12");
    ProfileStore::save(doc, cfg());
    EXPECT_EQ(PracticeRecord("shot", cfg(), "x").best, 0);
    EXPECT_EQ(PracticeRecord("pass", cfg(), "x").best, 0);
}

TEST_F(PracticeRecordTest, StartPlacesBallAndDiscAndTheClockWaits) {
    Drill drill;
    PracticeRecord record("dribble", cfg(), "local");
    record.start(drill.sim);
    EXPECT_EQ(drill.sim.ball, Vec2(-9, 0));
    EXPECT_NEAR(drill.disc().position.x, -9.0 - 1.1633, 0.0001);
    EXPECT_EQ(drill.disc().position.y, 0.0f);
    EXPECT_DOUBLE_EQ(drill.disc().yaw, -M_PI / 2.0);
    ASSERT_EQ(record.trace.size(), 1);
    // Five seconds without input: the clock must not start until the disc is moved.
    for (int i = 0; i < 300; ++i) drill.idle(record);
    EXPECT_EQ(record.ticks, 0);
    EXPECT_EQ(record.hud_text(), QStringLiteral("Top sürme rekoru  0,00 sn · Halka 1/3"));
    drill.step_toward(Vec2(-20, 5), false, record);  // the first moving tick counts as tick 1
    EXPECT_EQ(record.ticks, 1);
}

TEST_F(PracticeRecordTest, ShotDrillGoalWithAKickIsANewRecordAndIsStored) {
    Drill drill;
    PracticeRecord record("shot", cfg(), "local");
    record.start(drill.sim);
    for (int i = 0; i < 2700 && !record.finished; ++i) {
        // The kick total rises on each tick, so the shot goes off as soon as the disc gets within
        // reach of the ball. The loop bound equals the time limit, so an attempt without a goal
        // still ends the test.
        drill.step_toward(drill.sim.ball, true, record);
    }
    ASSERT_TRUE(record.finished) << record.hud_text().toStdString();
    ASSERT_GT(drill.sim.score[0], 0);
    EXPECT_EQ(record.outcome, QStringLiteral("YENİ REKOR · ") + PracticeRecord::time_text(record.ticks));
    EXPECT_EQ(record.best, record.ticks);
    // The division is a whole-number one: ticks after the last full group of six add no point.
    EXPECT_EQ(record.best_trace.size(), 1 + record.ticks / 6);

    const PracticeRecord reloaded("shot", cfg(), "local");
    EXPECT_EQ(reloaded.best, record.ticks);
    EXPECT_EQ(reloaded.best_trace, record.best_trace);

    // The same run again equals the best: completed, not a new record.
    Drill again;
    // Constructed after the first run was saved, so it starts with that run's time as its best.
    // The same commands on a fresh simulation take the same number of ticks, and a tie does not
    // beat the best.
    PracticeRecord second("shot", cfg(), "local");
    second.start(again.sim);
    for (int i = 0; i < 2700 && !second.finished; ++i) again.step_toward(again.sim.ball, true, second);
    EXPECT_EQ(second.ticks, record.ticks);
    EXPECT_EQ(second.outcome, QStringLiteral("Tamamlandı · ") + PracticeRecord::time_text(second.ticks));
}

TEST_F(PracticeRecordTest, ShotDrillGoalWithoutAKickFails) {
    Drill drill;
    PracticeRecord record("shot", cfg(), "local");
    record.start(drill.sim);
    for (int i = 0; i < 2700 && !record.finished; ++i) {
        // Aiming 0.3 m beyond the ball keeps the disc running into it. The kick total stays at 0,
        // so the goal comes from pushing alone.
        drill.step_toward(drill.sim.ball + Vec2(0.3f, 0), false, record);  // push the ball in
    }
    ASSERT_TRUE(record.finished);
    EXPECT_GT(drill.sim.score[0], 0);
    EXPECT_EQ(record.outcome, QString::fromUtf8(PracticeRecord::FAILED));
    EXPECT_EQ(record.best, 0);
    // A failed attempt writes nothing, so the settings file is never created.
    EXPECT_FALSE(QFile::exists(cfg()));
}

TEST_F(PracticeRecordTest, AttemptFailsAtTheTimeLimit) {
    Drill drill;
    PracticeRecord record("pass", cfg(), "local");
    record.start(drill.sim);
    // One moving tick starts the clock; with idle ticks alone the attempt would never reach its
    // limit. The 3000 idle ticks that follow are more than the 2700 allowed, so the end must come
    // from the record.
    drill.step_toward(Vec2(-10, -8), false, record);
    for (int i = 0; i < 3000 && !record.finished; ++i) drill.idle(record);
    EXPECT_TRUE(record.finished);
    EXPECT_EQ(record.ticks, PracticeRecord::TIME_LIMIT);
    EXPECT_EQ(record.hud_text(), QString::fromUtf8(PracticeRecord::FAILED));
}

TEST_F(PracticeRecordTest, DribbleRingsCountOnlyInOrder) {
    Drill drill;
    PracticeRecord record("dribble", cfg(), "local");
    record.start(drill.sim);
    drill.step_toward(Vec2(-20, 0), false, record);  // start the clock
    // Put the ball on ring 2 with the disc beside it: nothing counts before ring 1.
    drill.sim.ball = Vec2(0, 3);
    // Ball and disc are both stopped, so the tick that is about to run cannot carry them away from
    // where they were put.
    drill.sim.ball_velocity = Vec2();
    drill.disc().position = Vec2(-1.5f, 3);
    drill.disc().velocity = Vec2();
    drill.idle(record);
    EXPECT_EQ(record.stage, 0);
    EXPECT_TRUE(record.hud_text().contains(QStringLiteral("Halka 1/3")));
    const QList<Vec2> rings = PracticeRecord::GATES.value("dribble");
    for (qsizetype ring = 0; ring < 3; ++ring) {
        drill.sim.ball = rings[ring];
        drill.sim.ball_velocity = Vec2();
        drill.disc().position = rings[ring] - Vec2(1.5f, 0);
        drill.disc().velocity = Vec2();
        drill.idle(record);
        // Each ring reached in turn raises the stage by one, and the third one finishes the
        // attempt.
        EXPECT_EQ(record.stage, ring + 1);
    }
    EXPECT_TRUE(record.finished);
    EXPECT_TRUE(record.outcome.startsWith(QStringLiteral("YENİ REKOR · ")));
}

TEST_F(PracticeRecordTest, PassOf754TicksBeatsTheBestAndStores126Points) {
    // 1 + 800 / 6 = 134 points keep the planted best consistent; with another count it would load
    // as 0.
    store_best("practice_record_local", "pass", 800, 1 + 800 / 6);
    Drill drill;
    PracticeRecord record("pass", cfg(), "local");
    ASSERT_EQ(record.best, 800);
    record.start(drill.sim);
    drill.step_toward(Vec2(-10, -8), false, record);
    while (record.ticks < 753) drill.idle(record);
    ASSERT_FALSE(record.finished);
    // 753 ticks / 60 = 12.55 s and 800 / 60 = 13.33 s, shown with a decimal comma.
    EXPECT_EQ(record.hud_text(), QStringLiteral("Pas rekoru  12,55 sn · Rekor 13,33 sn"));
    // The kicked ball lies in the pass zone on tick 754.
    drill.sim.ball = Vec2(6.5f, 4.5f);
    drill.sim.ball_velocity = Vec2();
    // Credits the disc with a shot at the current tick, so the ball placed in the zone counts as
    // kicked there.
    drill.sim.last_shot = kovrat::LastShot{"local", drill.disc().position, drill.sim.tick};
    drill.idle(record);
    ASSERT_TRUE(record.finished);
    EXPECT_EQ(record.ticks, 754);
    EXPECT_EQ(record.outcome, QStringLiteral("YENİ REKOR · 12,57 sn"));
    // 754 / 6 is 125 whole groups, plus the point taken at the start.
    EXPECT_EQ(record.best_trace.size(), 126);
    const PracticeRecord reloaded("pass", cfg(), "local");
    EXPECT_EQ(reloaded.best, 754);
    EXPECT_EQ(reloaded.best_trace, record.trace);
}

TEST_F(PracticeRecordTest, UnsavableRecordKeepsTheOldBestAndTheUnreadableFile) {
    // The value does not parse. Saving over such a file would destroy the player's other settings,
    // so the record has to give up its time and leave the bytes as they are.
    write("settings.cfg", "[settings]\nmusic=[broken\n");
    Drill drill;
    PracticeRecord record("shot", cfg(), "local");
    record.start(drill.sim);
    for (int i = 0; i < 2700 && !record.finished; ++i) drill.step_toward(drill.sim.ball, true, record);
    ASSERT_TRUE(record.finished);
    EXPECT_EQ(record.outcome, QString::fromUtf8(PracticeRecord::NOT_SAVED));
    EXPECT_EQ(record.best, 0);
    EXPECT_EQ(read("settings.cfg"), "[settings]\nmusic=[broken\n");
}

TEST(PracticeRecordRules, TextsAndGhost) {
    EXPECT_EQ(PracticeRecord::time_text(754), QStringLiteral("12,57 sn"));
    EXPECT_EQ(PracticeRecord::time_text(0), QStringLiteral("0,00 sn"));
    EXPECT_EQ(PracticeRecord::TITLES.first().first, "shot");
    EXPECT_EQ(PracticeRecord::title("dribble"), QStringLiteral("Top sürme rekoru"));
    EXPECT_EQ(PracticeRecord::detail("pass"), QStringLiteral("Topa vurarak işaretli pas alanına gönder."));

    // Nothing is loaded from this path; the fields are set by hand to reach the texts and the
    // ghost without playing a drill.
    PracticeRecord record("dribble", "/nonexistent/settings.cfg", "local");
    record.best = 754;
    record.ticks = 192;
    record.stage = 1;
    EXPECT_EQ(record.hud_text(), QStringLiteral("Top sürme rekoru  3,20 sn · Halka 2/3 · Rekor 12,57 sn"));

    // The points lie six ticks apart. Tick 3 is halfway from the first to the second, giving (3,
    // 0), and tick 9 halfway from the second to the third, giving (6, 6). Past the last point the
    // ghost stays there.
    record.best_trace = {Vec2(0, 0), Vec2(6, 0), Vec2(6, 12)};
    record.ticks = 3;
    EXPECT_EQ(record.ghost_position(), Vec2(3, 0));
    record.ticks = 9;
    EXPECT_EQ(record.ghost_position(), Vec2(6, 6));
    record.ticks = 500;
    EXPECT_EQ(record.ghost_position(), Vec2(6, 12));
}

}  // namespace
