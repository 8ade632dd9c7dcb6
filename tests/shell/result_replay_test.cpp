/*
 * Builds a result page from two made-up goals and works its highlights tab through the page's real
 * buttons. The frame loop is never started, so replay time moves only where the test sets elapsed
 * or calls advance().
 */
#include "engine/loop/frame_loop.h"
#include "match/replay/moment_replay.h"
#include "shell/page_kit.h"
#include "pages/result_page.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

// Makes the shortest useful clip: one frame 30 ticks before the goal and one on it, so tick 300
// gives frames at 270 and 300.
GoalClip clip_at(qint64 tick, const char *scorer) {
    GoalClip clip;
    clip.field = Vec2(32, 20);
    clip.gameplay = QStringLiteral("classic");
    clip.scorer = QString::fromLatin1(scorer);
    clip.tick = tick;
    clip.frames = {ClipFrame{tick - 30, Vec2(), {}}, ClipFrame{tick, Vec2(10, 0), {}}};
    return clip;
}

// The result page's highlights tab plays the selected goal and runs its replay only while the tab is shown.
TEST(ResultReplayTest, TheHighlightsTabReplaysTheChosenGoalOnlyWhileShown) {
    FrameLoop loop;
    PageKit kit;
    PageKit::Frame frame = kit.frame(QStringLiteral("MAÇ SONUCU"), QString());
    // Owns the frame's widgets. It is declared before the page, so the page is destroyed first and
    // its widgets outlive it.
    std::unique_ptr<QWidget> root(frame.root);
    ResultPage::Inputs inputs;
    inputs.clips = {clip_at(300, "a"), clip_at(900, "b")};
    inputs.scorer_name = [](const GoalClip &clip) { return clip.scorer; };
    ResultPage page(inputs, kit, frame);
    MomentReplay *replay = page.replay();
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->clip.tick, 300);
    EXPECT_FALSE(replay->is_processing());

    page.select_tab(QStringLiteral("highlights"));
    EXPECT_TRUE(replay->is_processing());
    // Any value but zero will do: it lets the check below show that choosing another goal starts
    // the replay from the beginning.
    replay->elapsed = 0.4;
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        // scorer_name returns the bare scorer, so the second goal's button is the one whose text
        // starts with "b".
        if (button->text().startsWith(QLatin1Char('b'))) button->click();
    }
    EXPECT_EQ(replay->clip.tick, 900);
    EXPECT_DOUBLE_EQ(replay->elapsed, 0.0);
    EXPECT_EQ(replay->objectName(), "GoalReplay");
    // "Duraklat / Oynat" flips the replay between playing and paused; it is no clip button.
    auto *pause = root->findChild<QPushButton *>(QStringLiteral("GoalReplayPause"));
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->text(), "Duraklat / Oynat");
    EXPECT_FALSE(pause->isCheckable());
    pause->click();
    replay->advance(0.05);
    EXPECT_DOUBLE_EQ(replay->elapsed, 0.0);
    pause->click();
    replay->advance(0.05);
    EXPECT_DOUBLE_EQ(replay->elapsed, 0.05);
    EXPECT_EQ(replay->clip.tick, 900);
    page.select_tab(QStringLiteral("summary"));
    EXPECT_FALSE(replay->is_processing());
}

}  // namespace
}  // namespace kovrat
