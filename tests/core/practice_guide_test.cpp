#include "core/records/practice_guide.h"

#include <gtest/gtest.h>

using kovrat::EffectEvent;
using kovrat::EffectKind;
using kovrat::PracticeGuide;
using kovrat::Vec2;

namespace {

EffectEvent event(qint64 sequence, EffectKind kind) {
    EffectEvent e;
    e.sequence = sequence;
    e.kind = kind;
    return e;
}

TEST(PracticeGuideTest, WalkingThreeMetresInSmallFrames) {
    PracticeGuide guide;
    guide.observe(Vec2(0, 0), 0.0, {}, 0);  // the first frame only sets the reference
    int frames = 0;
    while (guide.stage == PracticeGuide::MOVE && frames < 100) {
        ++frames;
        guide.observe(Vec2(0.25f * frames, 0), 0.0, {}, 0);
    }
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(guide.stage, PracticeGuide::LOOK);
}

TEST(PracticeGuideTest, AJumpCountsHalfAMetre) {
    PracticeGuide guide;
    guide.reset_position(Vec2(0, 0));
    guide.observe(Vec2(10, 0), 0.0, {}, 0);
    EXPECT_DOUBLE_EQ(guide.distance, 0.5);
    // A reset of the practice pitch counts nothing.
    guide.reset_position(Vec2(-5, 0));
    guide.observe(Vec2(-5, 0), 0.0, {}, 0);
    EXPECT_DOUBLE_EQ(guide.distance, 0.5);
}

TEST(PracticeGuideTest, LookCountsAbsoluteTurnsAndKickNeedsANewKick) {
    PracticeGuide guide;
    guide.stage = PracticeGuide::MOVE;
    guide.distance = 2.9;
    guide.reset_position(Vec2(0, 0));
    guide.observe(Vec2(0.5f, 0), 1.0, {}, 4);  // the baseline look is 1.0
    ASSERT_EQ(guide.stage, PracticeGuide::LOOK);
    guide.observe(Vec2(0.5f, 0), 1.4, {}, 4);   // 0.4 rad one way
    EXPECT_EQ(guide.stage, PracticeGuide::LOOK);
    guide.observe(Vec2(0.5f, 0), 1.8, {}, 4);   // and 0.4 back: 0.8 in all
    ASSERT_EQ(guide.stage, PracticeGuide::KICK);
    EXPECT_EQ(guide.baseline_effect, 4);

    // A kick made before the kick step began does not count; neither does another kind of event.
    guide.observe(Vec2(0.5f, 0), 1.8, {event(3, EffectKind::KICK), event(5, EffectKind::TOUCH)}, 5);
    EXPECT_EQ(guide.stage, PracticeGuide::KICK);
    guide.observe(Vec2(0.5f, 0), 1.8, {event(3, EffectKind::KICK), event(6, EffectKind::KICK)}, 6);
    EXPECT_EQ(guide.stage, PracticeGuide::DONE);
    guide.observe(Vec2(9, 9), 9.0, {}, 9);
    EXPECT_EQ(guide.stage, PracticeGuide::DONE);
}

TEST(PracticeGuideTest, Instructions) {
    PracticeGuide guide;
    EXPECT_EQ(guide.instruction(false), QStringLiteral("Joystick ile sahada 3 metre ilerle."));
    guide.stage = PracticeGuide::LOOK;
    EXPECT_EQ(guide.instruction(true), QStringLiteral("Sol boş alanda sürükleyerek kamerayı çevir."));
    EXPECT_EQ(guide.instruction(false), QStringLiteral("Sağ boş alanda sürükleyerek kamerayı çevir."));
    // With a mouse the step takes a right-button drag, whichever side the stick is on.
    for (const bool right : {false, true}) {
        EXPECT_EQ(guide.instruction(right, true),
                  QStringLiteral("Farenin sağ tuşunu basılı tutup sürükleyerek kamerayı çevir."));
    }
    guide.stage = PracticeGuide::KICK;
    EXPECT_EQ(guide.instruction(true), QStringLiteral("Topa yaklaş, kamerayı hedefe çevir ve Pas / Şut'a bir kez dokun."));
    guide.stage = 5;
    EXPECT_EQ(guide.instruction(true), QStringLiteral("Hazırsın. Topu sıfırla veya serbestçe oynamaya devam et."));
}

}  // namespace
