/*
 * Checks the geometry, stored settings and drawing of the touch controls without opening a window.
 * A test loads a settings map into a TouchLayout, which repairs bad values, and then asks it for
 * positions. The view size is passed with each question, so one layout can answer for several
 * sizes. Drawing goes to a recording canvas, whose commands are compared in the order they were
 * painted.
 */
#include "match/hud/touch_layout.h"

#include "engine/canvas/recording_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kovrat {
namespace {

// One settings map and view size with the two resting centres they must give.
struct CenterCase {
    const char *name;
    QVariantMap values;
    QSizeF view;
    QPointF stick;
    QPointF shot;
};

TEST(HudTouchLayout, RestingCentresFollowSideInsetsAndClamps) {
    // By default the stick rests 150 px from its side and 145 above the bottom (720 - 145 = 575),
    // the shot 140 and 125. The right-handed setting swaps the sides. Side insets are capped at
    // 0.32 of the width, hence 64 in the 200 px view. The smallest y is 282 for the stick and 264
    // for the shot whatever the height, so in that view both centres fall below its bottom edge.
    const CenterCase cases[] = {
        {"default", {}, {1280, 720}, {150, 575}, {1140, 595}},
        {"right handed", {{"stick_right", true}}, {1280, 720}, {1130, 575}, {140, 595}},
        // 150 + 90 = 240 fits in 1280 * 0.32; in 600 px it is capped at 192.
        {"wide inset", {{"touch_horizontal", 90}}, {1280, 720}, {240, 575}, {1050, 595}},
        {"narrow view caps inset", {{"touch_horizontal", 90}}, {600, 720}, {192, 575}, {600 - 192, 595}},
        // Bottom inset 145 + 80 = 225 would leave the joystick above view height - radius - 190 on a short view.
        {"short view", {{"touch_vertical", 80}}, {1280, 400}, {150, 400 - 118}, {1140, 400 - 136}},
        // Too small for both bounds: the lower bound wins for values below it, the upper one for the rest.
        {"tiny view", {}, {200, 200}, {64, 282}, {136, 264}},
    };
    for (const CenterCase &c : cases) {
        TouchLayout layout;
        layout.load_values(c.values);
        SCOPED_TRACE(c.name);
        // The flag chooses the control: true for the stick, false for the shot button.
        const QPointF stick = layout.center(c.view, true);
        const QPointF shot = layout.center(c.view, false);
        EXPECT_NEAR(stick.x(), c.stick.x(), 1e-9);
        EXPECT_NEAR(stick.y(), c.stick.y(), 1e-9);
        EXPECT_NEAR(shot.x(), c.shot.x(), 1e-9);
        EXPECT_NEAR(shot.y(), c.shot.y(), 1e-9);
    }
}

// Loading replaces the whole state: a key that is absent or of the wrong type goes back to its
// default and does not keep the old value.
TEST(HudTouchLayout, LoadValuesRepairsEveryKey) {
    struct Case {
        const char *name;
        QVariantMap values;
        bool right;
        double stick_scale, shot_scale, horizontal, vertical;
    };
    // Real numbers out of range are clamped, so 9 becomes 1.3. Wrong types and non-finite numbers
    // get the default instead: infinity gives 1.0 and not the upper limit.
    const Case cases[] = {
        {"empty restores defaults", {}, false, 1.0, 1.0, 0.0, 0.0},
        {"clamped high", {{"stick_scale", 2.0}, {"shot_scale", 9}, {"touch_vertical", 500.0}}, false, 1.3, 1.3, 0.0, 80.0},
        {"clamped low", {{"touch_horizontal", -5}, {"shot_scale", 0.1}}, false, 1.0, 0.7, 0.0, 0.0},
        {"text is never a number", {{"stick_scale", "1.2"}, {"touch_horizontal", "40"}}, false, 1.0, 1.0, 0.0, 0.0},
        {"stick_right needs a boolean", {{"stick_right", 1}}, false, 1.0, 1.0, 0.0, 0.0},
        {"stick_right text", {{"stick_right", "true"}}, false, 1.0, 1.0, 0.0, 0.0},
        {"all valid", {{"stick_right", true}, {"stick_scale", 0.85}, {"shot_scale", 1.15}, {"touch_horizontal", 45},
                       {"touch_vertical", 20.5}}, true, 0.85, 1.15, 45.0, 20.5},
        {"nan and infinity", {{"stick_scale", std::numeric_limits<double>::quiet_NaN()},
                              {"shot_scale", std::numeric_limits<double>::infinity()}}, false, 1.0, 1.0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TouchLayout layout;
        // Starts from non-default values; otherwise a load that left them untouched would look
        // like a correct reset.
        layout.right_handed_stick = true;
        layout.stick_scale = 0.9;
        layout.load_values(c.values);
        EXPECT_EQ(layout.right_handed_stick, c.right);
        EXPECT_DOUBLE_EQ(layout.stick_scale, c.stick_scale);
        EXPECT_DOUBLE_EQ(layout.shot_scale, c.shot_scale);
        EXPECT_DOUBLE_EQ(layout.horizontal, c.horizontal);
        EXPECT_DOUBLE_EQ(layout.vertical, c.vertical);
    }
}

TEST(HudTouchLayout, ValuesRoundTripUnderTheStoredKeys) {
    TouchLayout layout;
    layout.load_values({{"stick_right", true}, {"stick_scale", 0.75}, {"touch_vertical", 33}});
    const QVariantMap stored = layout.values();
    // Three keys went in and five come out, since values() also writes the settings still at their
    // defaults.
    EXPECT_EQ(QStringList(stored.keys()).size(), 5);
    for (const QString &key : TouchLayout::value_keys()) EXPECT_TRUE(stored.contains(key)) << key.toStdString();
    TouchLayout copy;
    // Loading the stored map again shows that values() writes types which load_values() accepts.
    copy.load_values(stored);
    EXPECT_EQ(copy.values(), stored);
}

// The arguments are value, lower limit, upper limit and fallback. A boolean counts as no number,
// although a QVariant could convert it to 1.
TEST(HudTouchLayout, NumberClampsOnlyRealNumbers) {
    EXPECT_EQ(TouchLayout::number(7, 0, 1, 5), 1.0);
    EXPECT_EQ(TouchLayout::number(QStringLiteral("0.5"), 0, 1, 5), 5.0);  // the fallback is not clamped
    EXPECT_EQ(TouchLayout::number(true, 0, 1, 5), 5.0);
    EXPECT_EQ(TouchLayout::number(QVariant(), 0, 1, 5), 5.0);
    // Negative infinity gives the fallback 0.25 and not the lower limit 0.
    EXPECT_EQ(TouchLayout::number(-std::numeric_limits<double>::infinity(), 0, 1, 0.25), 0.25);
    EXPECT_EQ(TouchLayout::number(qint64(-3), -10, 10, 0), -3.0);
}

// The zone begins strictly below the larger of 0.32 of the height and 170 px, and ends strictly
// before 0.45 of the width, here 576. A right-handed stick moves it to the other side; x = 640
// lies in neither.
TEST(HudTouchLayout, MovementZoneExcludesItsEdgesAndTheMiddle) {
    TouchLayout layout;
    const QSizeF view(1280, 720);
    const double top = 720 * 0.32;  // 230.4 > 170
    EXPECT_FALSE(layout.movement_zone(view, {100, top}));
    EXPECT_TRUE(layout.movement_zone(view, {100, top + 0.01}));
    EXPECT_FALSE(layout.movement_zone(view, {1280 * 0.45, 600}));
    EXPECT_FALSE(layout.movement_zone(view, {1000, 600}));
    layout.right_handed_stick = true;
    EXPECT_TRUE(layout.movement_zone(view, {1000, 600}));
    EXPECT_FALSE(layout.movement_zone(view, {640, 600}));
    EXPECT_FALSE(layout.movement_zone({1280, 400}, {100, 170}));  // the 170 px floor on short views
}

TEST(HudTouchLayout, DrawsKnobAtDeflectionAndPressedShotButton) {
    TouchLayout layout;
    // Shrinks the stick alone, so the shot disc below is still measured from its full radius of
    // 74.
    layout.stick_scale = 0.7;
    RecordingCanvas canvas;
    layout.draw_controls(canvas, {1280, 720}, {1, 0}, QPointF(300, 500), true);
    // Circles come in paint order: stick base, knob, shot disc. The base sits at the finger's
    // point passed in, not at the resting centre. The knob travels 70 * 0.7 = 49 px, to x = 349.
    const auto circles = canvas.commands_of(CanvasCommand::Op::FillCircle);
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_EQ(circles[0].center, QPointF(300, 500));
    EXPECT_NEAR(circles[1].center.x(), 300 + 70 * 0.7, 1e-9);  // knob at full deflection
    EXPECT_NEAR(circles[2].radius, 74 * 0.93, 1e-9);            // pressed shot disc shrinks
    EXPECT_EQ(circles[2].paint.color, QColor(0x24, 0xc8, 0x78));
    EXPECT_EQ(canvas.texts(), QStringList{QStringLiteral("PAS / ŞUT")});
    EXPECT_EQ(canvas.commands_of(CanvasCommand::Op::StrokeArc).size(), 3u);  // rim, shot rim, inner rim
}

}  // namespace
}  // namespace kovrat
