/*
 * Checks what the match HUD shows by painting it into a recording canvas and searching the
 * recorded commands by operation, colour or text. A test builds a Scene, changes its simulation,
 * stadium or HUD, and calls paint(), which asks the HUD for its controls afresh. The stadium and
 * the HUD point at the Scene's one simulation, so a change to it is seen by the next paint. The
 * hit confirmation test paints nothing: it feeds frames to the HUD and reads back its feedback
 * state.
 */
#include "match/hud/hud_painter.h"

#include "hud_fake_stadium.h"

#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "engine/canvas/recording_canvas.h"
#include "match/hud/touch_hud.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kovrat {
namespace {

using testing::FakeStadium;

struct Scene {
    explicit Scene(const QString &gameplay = QStringLiteral("classic"), int players = 2) {
        sim.gameplay = gameplay;
        for (int i = 0; i < players; ++i) {
            // The ids run local, bot0, bot1 and so on, and the teams alternate from 0. Four
            // players therefore put local and bot1 on team 0 against bot0 and bot2 on team 1.
            sim.add_player(i == 0 ? QStringLiteral("local") : QStringLiteral("bot%1").arg(i - 1), i % 2);
        }
        hud.set_sim(&sim);
        hud.set_stadium(&stadium);
    }
    RecordingCanvas paint() {
        RecordingCanvas canvas;
        HudPainter::paint(canvas, hud.controls());
        return canvas;
    }
    // The simulation is declared first because the stadium and the HUD are given its address.
    // Members are destroyed in reverse order, so it outlives both.
    MatchSimulation sim;
    FakeStadium stadium{&sim};
    TouchHUD hud;
};

// Circle and polygon fills carry their colour in paint.color, the other operations in color. rgb()
// leaves alpha out, so a translucent shape counts like an opaque one of the same colour.
int count_color(const RecordingCanvas &canvas, CanvasCommand::Op op, const QColor &color) {
    int n = 0;
    for (const CanvasCommand &c : canvas.commands_of(op)) {
        const QColor used = op == CanvasCommand::Op::FillCircle || op == CanvasCommand::Op::FillPolygon ? c.paint.color : c.color;
        n += used.rgb() == color.rgb();
    }
    return n;
}

const QColor RED_GOAL(0xff, 0x9d, 0xa4);
const QColor BLUE_GOAL(0x9a, 0xda, 0xff);
const QColor PENALTY_BOX(0x90, 0xb8, 0xa9);
const QColor HEADING(0xff, 0xdb, 0x83);

TEST(HudPainter, MinimapEndsByVariant) {
    struct Case {
        const char *gameplay;
        int players;
        int red_mouths, blue_mouths, boxes;
    };
    // The counts differ by end as well as by variant: the penalty pitch expects one blue mouth
    // with one box and nothing red, while dodgeball expects no goals at all. Arena is run with
    // four players and expects two mouths in each colour.
    const Case cases[] = {
        {"classic", 2, 1, 1, 2},
        {"arena", 4, 2, 2, 0},
        {"sniper", 2, 3, 3, 0},
        {"penalty", 2, 0, 1, 1},
        {"dodgeball", 2, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gameplay);
        Scene scene(QString::fromLatin1(c.gameplay), c.players);
        const RecordingCanvas canvas = scene.paint();
        EXPECT_EQ(count_color(canvas, CanvasCommand::Op::StrokePolyline, RED_GOAL), c.red_mouths);
        EXPECT_EQ(count_color(canvas, CanvasCommand::Op::StrokePolyline, BLUE_GOAL), c.blue_mouths);
        EXPECT_EQ(count_color(canvas, CanvasCommand::Op::StrokePolyline, PENALTY_BOX), c.boxes);
    }
}

TEST(HudPainter, SplitGoalMouthsTakeEachEndsWidth) {
    Scene scene(QStringLiteral("split"));
    scene.sim.event_state = SplitRules::initial();
    // The first entry belongs to the red end and the second to the blue one, so just the red mouth
    // is shrunk.
    scene.sim.event_state.insert(QStringLiteral("goals"), QVariantList{QVariantList{SplitRules::SHRINK, 0}, QVariantList{0, 0}});
    const RecordingCanvas canvas = scene.paint();
    const auto mouth_height = [&](const QColor &color) {
        for (const CanvasCommand &c : canvas.commands_of(CanvasCommand::Op::StrokePolyline)) {
            if (c.color.rgb() == color.rgb()) return c.points.last().y() - c.points.first().y();
        }
        // A missing mouth cannot pass unnoticed: one missing makes the ratio below negative, and
        // two missing make it -1 / -1 = 1, which is not 0.8 either.
        return -1.0;
    };
    // Comparing the two ends with each other keeps the minimap's scale out of the check.
    EXPECT_NEAR(mouth_height(RED_GOAL) / mouth_height(BLUE_GOAL), 0.8, 1e-3);
}

TEST(HudPainter, SpectatorSeesNoControlsButEveryPlayer) {
    Scene player;
    const RecordingCanvas own = player.paint();
    EXPECT_TRUE(own.texts().contains(QStringLiteral("PAS / ŞUT")));
    EXPECT_EQ(count_color(own, CanvasCommand::Op::FillPolygon, HEADING), 1);

    Scene spectator;
    // No player has this id, and that alone makes the viewer a spectator.
    spectator.hud.set_actor(QStringLiteral("watcher"));
    const RecordingCanvas seen = spectator.paint();
    EXPECT_FALSE(seen.texts().contains(QStringLiteral("PAS / ŞUT")));
    EXPECT_EQ(count_color(seen, CanvasCommand::Op::FillPolygon, HEADING), 0);
    // Both players of the scene are still drawn as dots, one in each team's colour.
    EXPECT_EQ(count_color(seen, CanvasCommand::Op::FillCircle, QColor(0xff, 0x72, 0x7e)), 1);
    EXPECT_EQ(count_color(seen, CanvasCommand::Op::FillCircle, QColor(0x73, 0xca, 0xff)), 1);
}

TEST(HudPainter, GoalCinematicPaintsNothing) {
    Scene scene;
    scene.stadium.phase = QStringLiteral("replay");
    EXPECT_TRUE(scene.paint().commands().empty());
}

// The note line is drawn on a dark plate that holds the whole text (it sits over the sky in a day stadium),
// and an empty note draws neither.
TEST(HudPainter, NoteSitsOnAPlateThatHoldsIt) {
    Scene scene;
    scene.hud.set_note(QStringLiteral("Deneme bitti. Yeniden dene."));
    RecordingCanvas canvas = scene.paint();
    const auto is_note = [](const CanvasCommand &c) { return c.text == QStringLiteral("Deneme bitti. Yeniden dene."); };
    const auto &commands = canvas.commands();
    const auto text = std::find_if(commands.begin(), commands.end(), is_note);
    ASSERT_NE(text, commands.end());
    // The search stops at the text, so a plate drawn after the note, which would cover it, is not
    // found and the result equals text.
    const auto plate = std::find_if(commands.begin(), text, [](const CanvasCommand &c) {
        return c.op == CanvasCommand::Op::FillRoundedRect && c.paint.color == HudPainter::NOTE_PLATE;
    });
    ASSERT_NE(plate, text) << "no plate under the note";
    const double width = canvas.text_width(text->text, text->font);
    // The text's center serves here as the left end of its baseline, so the plate must hold that
    // point, the point one text width to the right, and the point one NOTE_SIZE above.
    EXPECT_TRUE(plate->rect.contains(text->center));
    EXPECT_TRUE(plate->rect.contains(text->center + QPointF(width, 0.0)));
    EXPECT_TRUE(plate->rect.contains(text->center - QPointF(0.0, HudPainter::NOTE_SIZE)));

    scene.hud.set_note(QString());
    canvas = scene.paint();
    for (const CanvasCommand &c : canvas.commands_of(CanvasCommand::Op::FillRoundedRect)) {
        // Other rounded rectangles may still be drawn without a note, so the check is on the
        // plate's colour and not on an empty list.
        EXPECT_NE(c.paint.color, HudPainter::NOTE_PLATE);
    }
}

// The camera hint names the gesture that turns the camera: the mouse's right button on a desktop, a drag on
// the free side (opposite the stick) on the phone.
TEST(HudPainter, CameraHintNamesThePlatformsGesture) {
    struct Case {
        bool phone, right_stick;
        const char *hint;
    };
    const Case cases[] = {
        {false, false, "Sağ tuşla sürükle: kamera"},
        {false, true, "Sağ tuşla sürükle: kamera"},
        {true, false, "Sağda sürükle: kamera"},
        {true, true, "Solda sürükle: kamera"},
    };
    for (const Case &c : cases) {
        Scene scene;
        scene.hud.set_mouse_camera(!c.phone);
        {
            // The layout is copied, changed in one field and set again, which keeps the rest of
            // the default layout.
            TouchLayout layout = scene.hud.layout();
            layout.right_handed_stick = c.right_stick;
            scene.hud.set_layout(layout);
        }
        EXPECT_TRUE(scene.paint().texts().contains(QString::fromUtf8(c.hint))) << c.hint;
    }
}

TEST(HudPainter, BallArrowOnlyBeyondHalfAUnit) {
    Scene scene;
    scene.hud.set_show_ball_arrow(true);
    const Vec2 at = scene.sim.players.find(QStringLiteral("local"))->position;
    const QColor arrow(0xff, 0xe4, 0xa4);
    scene.sim.ball = at + Vec2(0.4f, 0);
    EXPECT_EQ(count_color(scene.paint(), CanvasCommand::Op::FillPolygon, arrow), 0);
    // Yaw -π/2 looks along +x: a ball straight ahead points the arrow up the screen.
    scene.sim.ball = at + Vec2(3.0f, 0);
    const RecordingCanvas canvas = scene.paint();
    // This must be an assertion that stops the test: with no arrow recorded, the loop below would
    // check nothing and pass.
    ASSERT_EQ(count_color(canvas, CanvasCommand::Op::FillPolygon, arrow), 1);
    for (const CanvasCommand &c : canvas.commands_of(CanvasCommand::Op::FillPolygon)) {
        if (c.paint.color.rgb() != arrow.rgb()) continue;
        EXPECT_NEAR(c.points[0].x(), 640.0, 1e-6);
        // The tip is expected at y = 360 - 38 - 26 = 296, above the middle because y grows
        // downwards.
        EXPECT_NEAR(c.points[0].y(), 360.0 - 38.0 - 26.0, 1e-6);
    }
    // The ball is still 3 units away, so it is the overview that hides the arrow.
    scene.stadium.overview_shown = true;
    EXPECT_EQ(count_color(scene.paint(), CanvasCommand::Op::FillPolygon, arrow), 0);
}

TEST(HudPainter, HitConfirmationWaitsForThePresentedTick) {
    Scene scene;
    scene.hud.observe_impact(0.016);  // takes over epoch and sequence
    scene.sim.tick = 50;
    const Vec2 at(3, 2);
    scene.sim.emit_effect(EffectKind::KICK, at, 1.0, QStringLiteral("local"), at);
    // The kick belongs to tick 50 while the stadium still shows tick 47. Flashing now would
    // confirm a hit that the player has not yet seen.
    scene.stadium.presented = 47;
    scene.hud.observe_impact(0.016);
    EXPECT_EQ(scene.hud.impact_feedback(), 0.0);
    scene.stadium.presented = 50;
    scene.hud.observe_impact(0.016);
    EXPECT_DOUBLE_EQ(scene.hud.impact_feedback(), 0.12);
    EXPECT_EQ(scene.hud.impact_point(), at);
    ASSERT_TRUE(scene.hud.impact_screen_position().has_value());

    scene.hud.observe_impact(TouchHUD::IMPACT_SECONDS);  // the marker runs out
    EXPECT_EQ(scene.hud.impact_feedback(), 0.0);
    scene.sim.emit_effect(EffectKind::KICK, at, 1.0, QStringLiteral("local"), at);
    // The simulation is still at tick 50, so the new kick carries that tick and is already too old
    // to flash when it is first looked at.
    scene.stadium.presented = 59;  // nine ticks late
    scene.hud.observe_impact(0.016);
    EXPECT_EQ(scene.hud.impact_feedback(), 0.0);

    // A restored snapshot of a new epoch flashes nothing old.
    scene.sim.emit_effect(EffectKind::KICK, at, 1.0, QStringLiteral("local"), at);
    scene.sim.epoch += 1;
    // Tick 50 is presented again, so the kick is neither early nor late, and the changed epoch is
    // what keeps it from flashing.
    scene.stadium.presented = 50;
    scene.sim.tick = 50;
    scene.hud.observe_impact(0.016);
    EXPECT_EQ(scene.hud.impact_feedback(), 0.0);
    // The HUD must also catch up with the sequence, or the skipped effect could flash on a later
    // frame.
    EXPECT_EQ(scene.hud.impact_sequence(), scene.sim.effect_sequence);
}

TEST(HudPainter, AbilityButtonCaptions) {
    Scene scene(QStringLiteral("split"));
    scene.sim.event_state = SplitRules::initial();
    EXPECT_TRUE(scene.paint().texts().contains(QStringLiteral("YETENEK")));
    // At 60 ticks a second, 61 ticks are just over one second, and the caption rounds up to 2.
    QVariantMap active{{QStringLiteral("local"), QVariantList{SplitRules::SPEED, scene.sim.tick + 61}}};
    scene.sim.event_state.insert(QStringLiteral("active"), active);
    EXPECT_TRUE(scene.paint().texts().contains(QStringLiteral("2 sn")));
    // The running ability is cleared first, so that the caption below comes from the held and
    // pending entries.
    scene.sim.event_state.insert(QStringLiteral("active"), QVariantMap());
    scene.sim.event_state.insert(QStringLiteral("held"), QVariantMap{{QStringLiteral("local"), SplitRules::SHRINK}});
    scene.sim.event_state.insert(QStringLiteral("pending"),
                                 QVariantMap{{QStringLiteral("local"), QVariantList{SplitRules::SHRINK, scene.sim.tick}}});
    EXPECT_TRUE(scene.paint().texts().contains(QStringLiteral("BEKLE")));
}

}  // namespace
}  // namespace kovrat
