/*
 * Checks when a goal banner is announced and how the scorer is worded. The banner cases are lists
 * of frames that play() pushes through one detector, so each result depends on the frames before
 * it: 0 or 1 for the scoring side, -1 for nothing to show. The text cases change a single
 * simulation step by step, so their order matters as well.
 */
#include "kit/stadium/goal_notice.h"

#include "core/sim/match_simulation.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

struct Frame {
    std::array<qint64, 2> score;
    qint64 now_ms;
    int expected;
    // From here on the fields have defaults. Rows are positional, so one that sets the epoch must
    // also spell out celebration, tick and room.
    double celebration = 3.0;
    qint64 tick = 100;
    QString room = QStringLiteral("room");
    qint64 epoch = 1;
};

// Feeds frames to one detector and checks what each returns.
void play(const char *what, const std::vector<Frame> &frames) {
    GoalNotice notice;
    MatchSimulation sim;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame &f = frames[i];
        sim.score = f.score;
        sim.celebration = f.celebration;
        sim.tick = f.tick;
        sim.room_id = f.room;
        sim.epoch = f.epoch;
        EXPECT_EQ(notice.observe(sim, f.now_ms), f.expected) << what << ", frame " << i;
    }
}

TEST(GoalNoticeTest, AnnouncesOneGoalStepsForTheBannerWindowOnly) {
    // The goal is first seen at 100 ms: at 1899 only 1799 ms have passed and side 0 still shows,
    // at 1900 the full 1800 ms are over.
    play("one red goal lasts 1800 ms", {{{0, 0}, 0, -1}, {{1, 0}, 100, 0}, {{1, 0}, 1899, 0}, {{1, 0}, 1900, -1}});
    play("a blue goal", {{{2, 1}, 0, -1}, {{2, 2}, 10, 1}});
    play("two goals between frames", {{{1, 1}, 0, -1}, {{2, 2}, 10, -1}});
    play("two goals of one side", {{{0, 0}, 0, -1}, {{2, 0}, 10, -1}});
    play("one rises, the other falls", {{{1, 1}, 0, -1}, {{2, 0}, 10, -1}});
    play("first frame already 3:1", {{{3, 1}, 0, -1}});
    play("no celebration running", {{{0, 0}, 0, -1}, {{1, 0}, 10, -1, 0.0}});
    // The last frame celebrates again just 20 ms after the goal, yet a notice that has ended must
    // not come back.
    play("the celebration ends early", {{{0, 0}, 0, -1}, {{1, 0}, 10, 0}, {{1, 0}, 20, -1, 0.0}, {{1, 0}, 30, -1}});
    // Here 400 - 600 gives -200 ms, which an upper limit of 1800 alone would let through.
    play("the clock going back", {{{0, 0}, 500, -1}, {{1, 0}, 600, 0}, {{1, 0}, 400, -1}});
}

TEST(GoalNoticeTest, ANewMatchOrAnOlderStateIsNeverAnnounced) {
    play("tick going backwards", {{{0, 0}, 0, -1, 3.0, 200}, {{1, 0}, 10, -1, 3.0, 150}});
    play("another room", {{{0, 0}, 0, -1}, {{1, 0}, 10, -1, 3.0, 100, QStringLiteral("other")}});
    play("another epoch", {{{0, 0}, 0, -1}, {{1, 0}, 10, -1, 3.0, 100, QStringLiteral("room"), 2}});
}

TEST(GoalNoticeTest, ScorerTextNamesScorerAssistOrOwnGoal) {
    MatchSimulation sim;
    const QVariantMap names{{QStringLiteral("a"), QStringLiteral("\tAli\n")},
                            {QStringLiteral("b"), QStringLiteral("Bora")}};
    EXPECT_EQ(GoalNotice::scorer_text(sim, names), QString()) << "no goal record";
    sim.goal_record = GoalRecord{10, 0, QStringLiteral("a"), false, 1, 0};
    EXPECT_EQ(GoalNotice::scorer_text(sim, names), QStringLiteral("Ali"));
    sim.goal_assist = QStringLiteral("b");
    EXPECT_EQ(GoalNotice::scorer_text(sim, names), QStringLiteral("Ali  /  Asist: Bora"));
    sim.goal_assist = QStringLiteral("missing");
    EXPECT_EQ(GoalNotice::scorer_text(sim, names), QStringLiteral("Ali  /  Asist: Oyuncu"));
    // The assist still holds "missing" from the step above, so this also proves that it is left
    // out.
    sim.goal_record->own_goal = true;
    EXPECT_EQ(GoalNotice::scorer_text(sim, names), QStringLiteral("Ali · Kendi kalesine")) << "no assist on own goals";
    // An unnamed scorer gets a whole phrase of its own, unlike the unnamed assist above, which
    // becomes "Oyuncu".
    sim.goal_record = GoalRecord{10, 1, QStringLiteral("ghost"), false, 1, 1};
    sim.goal_assist.clear();
    EXPECT_EQ(GoalNotice::scorer_text(sim, names), QStringLiteral("Gol atan bilinmiyor"));
    sim.goal_record->scorer.clear();
    EXPECT_EQ(GoalNotice::scorer_text(sim, names), QStringLiteral("Gol atan bilinmiyor"));
}

TEST(GoalNoticeTest, CleanNameFallsBackToOyuncu) {
    EXPECT_EQ(GoalNotice::clean_name(QStringLiteral("\tAli\n")), QStringLiteral("Ali"));
    EXPECT_EQ(GoalNotice::clean_name(QStringLiteral("\x01\x02")), QStringLiteral("Oyuncu"));
    // U+202E (right-to-left override) and U+200B (zero width space) are invisible, so nothing
    // readable remains.
    EXPECT_EQ(GoalNotice::clean_name(QString::fromUtf16(u"\u202e\u200b")), QStringLiteral("Oyuncu"));
}

}  // namespace
}  // namespace kovrat
