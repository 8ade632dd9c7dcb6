/*
 * Plays goal clips into a recording canvas and checks the recorded commands rather than pixels.
 * The helpers build a clip, draw one MomentReplay on a fresh canvas and pick shapes out by
 * operation and colour, so a colour is the link between a check and the shape it means. Tests
 * about positions or progress write elapsed directly; the pause test goes through advance().
 */
#include "match/replay/moment_replay.h"

#include "core/sim/game_config.h"
#include "engine/canvas/recording_canvas.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Lookups compare colours with ==, so these must equal the drawn shades exactly. A slightly
// changed shade makes a search come back empty instead of nearly matching.
const QColor RED_DISC(0xfc, 0x72, 0x77);
const QColor PLAYED(0xef, 0xc4, 0x73);
const QColor GOAL_FILL(0x1b, 0x39, 0x47);
const QColor SCORER_RING(0xff, 0xdc, 0x8e);
const QColor BALL(0xff, 0xf4, 0xd8);

ClipFrame frame(qint64 tick, Vec2 ball, std::vector<ClipActor> actors) { return ClipFrame{tick, ball, std::move(actors)}; }

// The scorer is fixed to "a", so a test about the ring needs a frame holding an actor with that
// id.
GoalClip clip(std::vector<ClipFrame> frames, const QString &gameplay = QStringLiteral("classic")) {
    GoalClip value;
    value.field = Vec2(32, 20);
    value.goal_width = 7;
    value.gameplay = gameplay;
    value.scorer = QStringLiteral("a");
    value.frames = std::move(frames);
    return value;
}

struct Drawn {
    RecordingCanvas canvas;
    std::vector<CanvasCommand> fills_of(const QColor &color, CanvasCommand::Op op) const {
        std::vector<CanvasCommand> out;
        for (const CanvasCommand &c : canvas.commands_of(op)) {
            if (c.paint.color == color) out.push_back(c);
        }
        return out;
    }
    // The played part of the progress bar, 0..1 of the track.
    double played() const {
        // The two bars are told apart by colour alone. A missing bar gives -1, outside 0..1, so it
        // cannot pass for zero progress: at 0 the played bar must still be there with no width.
        const auto bars = fills_of(PLAYED, CanvasCommand::Op::FillRect);
        const auto tracks = fills_of(QColor(0x2a, 0x49, 0x56), CanvasCommand::Op::FillRect);
        return bars.empty() || tracks.empty() ? -1.0 : bars[0].rect.width() / tracks[0].rect.width();
    }
};

Drawn draw(const MomentReplay &replay, QSizeF size = QSizeF(436, 234)) {
    Drawn out;
    replay.draw(out.canvas, size);
    return out;
}

TEST(MomentReplayTest, NothingWithoutFramesOrRoom) {
    MomentReplay replay;
    EXPECT_TRUE(draw(replay).canvas.commands().empty());
    replay.select(clip({frame(0, Vec2(), {})}));
    // The margins take 36 across and 34 down, so each size leaves exactly no room in one
    // direction. One pixel more each way, 37 x 35, must already draw.
    for (QSizeF size : {QSizeF(36, 200), QSizeF(400, 34)}) {
        EXPECT_TRUE(draw(replay, size).canvas.commands().empty()) << size.width() << "x" << size.height();
    }
    EXPECT_FALSE(draw(replay, QSizeF(37, 35)).canvas.commands().empty());
}

TEST(MomentReplayTest, DiscsAndBallMoveBetweenSamplesAndTheScorerIsRinged) {
    MomentReplay replay;
    replay.select(clip({frame(100, Vec2(0, 0), {{QStringLiteral("a"), Vec2(-10, 0), 0}, {QStringLiteral("b"), Vec2(5, 5), 1}}),
                        frame(110, Vec2(10, 0), {{QStringLiteral("a"), Vec2(10, 0), 0}})}));
    // Scale = min((436 - 36) / 36, (234 - 34) / 20) = 10 px per metre; the pitch is 320 x 200 centred.
    const QRectF area(58, 17, 320, 200);
    // The samples are 10 ticks apart, so 5 ticks puts "a" at 0 between -10 and 10, and the ball at
    // 5 between 0 and 10.
    replay.elapsed = 5 * GameConfig::DT;  // halfway
    const Drawn half = draw(replay);
    const auto reds = half.fills_of(RED_DISC, CanvasCommand::Op::FillCircle);
    ASSERT_EQ(reds.size(), 1u);
    EXPECT_NEAR(reds[0].center.x(), MomentReplay::point(Vec2(0, 0), Vec2(32, 20), area).x(), 1e-6);
    EXPECT_DOUBLE_EQ(reds[0].radius, GameConfig::PLAYER_RADIUS * 10);
    // "b" is missing from the next sample: drawn where it was until the target reaches that sample.
    const auto blues = half.fills_of(QColor(0x66, 0xcf, 0xff), CanvasCommand::Op::FillCircle);
    ASSERT_EQ(blues.size(), 1u);
    EXPECT_EQ(blues[0].center, MomentReplay::point(Vec2(5, 5), Vec2(32, 20), area));
    const auto balls = half.fills_of(BALL, CanvasCommand::Op::FillCircle);
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_NEAR(balls[0].center.x(), MomentReplay::point(Vec2(5, 0), Vec2(32, 20), area).x(), 1e-6);
    EXPECT_DOUBLE_EQ(balls[0].radius, GameConfig::BALL_RADIUS * 10);
    EXPECT_NEAR(half.played(), 0.5, 1e-9);
    bool ringed = false;
    for (const CanvasCommand &arc : half.canvas.commands_of(CanvasCommand::Op::StrokeArc)) {
        // The segment count is part of the match, so another arc in the same colour does not pass
        // as the ring.
        ringed = ringed || (arc.color == SCORER_RING && arc.segments == 28);
    }
    EXPECT_TRUE(ringed);

    // Ten ticks lands on the last sample itself, which has no "b", and the clip has not started
    // over yet.
    replay.elapsed = 10 * GameConfig::DT;
    EXPECT_TRUE(draw(replay).fills_of(QColor(0x66, 0xcf, 0xff), CanvasCommand::Op::FillCircle).empty());
}

TEST(MomentReplayTest, ASingleFrameLoopsEveryOneSecondAndATick) {
    MomentReplay replay;
    replay.select(clip({frame(50, Vec2(), {{QStringLiteral("a"), Vec2(), 0}})}));
    struct Case {
        double elapsed;
        double played;
    };
    // One frame counts as a span of one tick, then holds for a second. The period is 1 + DT, so
    // the last case wraps to DT / 2, half of the span.
    for (const Case c : {Case{0.0, 0.0}, Case{GameConfig::DT, 1.0}, Case{0.5, 1.0},
                         Case{1.0 + GameConfig::DT + GameConfig::DT / 2, 0.5}}) {
        replay.elapsed = c.elapsed;
        EXPECT_NEAR(draw(replay).played(), c.played, 1e-6) << c.elapsed;
    }
}

TEST(MomentReplayTest, PausedHoldsAndFramesAdvanceAtMostATenthOfASecond) {
    MomentReplay replay;
    replay.select(clip({frame(0, Vec2(), {}), frame(120, Vec2(), {})}));
    replay.advance(0.05);
    // The long step counts as 0.1 only: 0.05 + 0.1 = 0.15.
    replay.advance(1.0);
    EXPECT_NEAR(replay.elapsed, 0.15, 1e-12);
    // Pausing keeps elapsed where it is, so resuming goes on from 0.15 to 0.2.
    replay.active = false;
    replay.advance(0.05);
    EXPECT_NEAR(replay.elapsed, 0.15, 1e-12);
    replay.active = true;
    replay.advance(0.05);
    EXPECT_NEAR(replay.elapsed, 0.2, 1e-12);
}

TEST(MomentReplayTest, EveryGoalLaneOfTheVariantIsDrawn) {
    for (const char *gameplay : {"classic", "sniper"}) {
        SCOPED_TRACE(gameplay);
        MomentReplay replay;
        replay.select(clip({frame(0, Vec2(), {})}, QString::fromLatin1(gameplay)));
        const auto goals = draw(replay).fills_of(GOAL_FILL, CanvasCommand::Op::FillRect);
        const Vec2 field(32, 20);
        // goal_centers() lists the lanes of one end, and the pitch has two ends.
        EXPECT_EQ(goals.size(), size_t(2 * GameConfig::goal_centers(QString::fromLatin1(gameplay), field).size()));
        // The expected count comes from the configuration itself, so this makes sure the sniper
        // variant really has more than one lane per end.
        if (QLatin1String(gameplay) == QLatin1String("sniper")) {
            EXPECT_GT(goals.size(), 2u);
        }
    }
}

}  // namespace
}  // namespace kovrat
