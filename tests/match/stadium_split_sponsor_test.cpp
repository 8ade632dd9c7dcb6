/*
 * Checks two sets of visuals the stadium owns: the marks for split-mode effects and the sponsor
 * screens around the pitch. The split tests write entries into the simulation's event_state, call
 * present and inspect the nodes, which must follow that state in the same frame. The sponsor
 * ribbon takes its time from the scene tree instead, so its slides are moved on with
 * propagate_process. Ring choice, countdown text and slide filtering are static functions, tested
 * with plain values.
 */
#include "stadium_fixture.h"

#include "core/sim/split_rules.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/text_label3d.h"
#include "match/stadium/split_visuals.h"
#include "match/stadium/sponsor_ribbon.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using testing::StadiumScene;

// Being frozen wins over whatever the disc has active: frozen with SPEED still gives FREEZE.
// Holding FREEZE as the active effect without being frozen gives no ring.
TEST(SplitVisualsTest, OnlySpeedShotAndABeingFrozenShowARing) {
    struct Case {
        bool frozen;
        qint64 active;
        qint64 ring;
    };
    for (const Case &c : {Case{false, SplitRules::EMPTY, SplitRules::EMPTY}, Case{false, SplitRules::SPEED, SplitRules::SPEED},
                          Case{false, SplitRules::SHOT, SplitRules::SHOT}, Case{false, SplitRules::SHRINK, SplitRules::EMPTY},
                          Case{false, SplitRules::ENLARGE, SplitRules::EMPTY},
                          Case{false, SplitRules::FREEZE, SplitRules::EMPTY},  // the one who cast the freeze
                          Case{true, SplitRules::EMPTY, SplitRules::FREEZE}, Case{true, SplitRules::SPEED, SplitRules::FREEZE}}) {
        EXPECT_EQ(SplitVisuals::ring_kind(c.frozen, c.active), c.ring) << c.frozen << " " << c.active;
    }
    // The text is the remaining ticks at 60 a second, with one decimal and a comma: 42 / 60 = 0.7
    // and 72 / 60 = 1.2.
    EXPECT_EQ(SplitVisuals::freeze_text(42), QStringLiteral("0,7 sn"));
    EXPECT_EQ(SplitVisuals::freeze_text(72), QStringLiteral("1,2 sn"));
    EXPECT_EQ(SplitVisuals::freeze_text(0), QStringLiteral("0,0 sn"));
}

TEST(SplitVisualsTest, FrozenAndBoostedDiscsAndBubblesAreDrawnFromTheEventState) {
    StadiumScene scene(QStringLiteral("split"));
    SplitVisuals *visuals = scene.stadium->split_effects();
    ASSERT_NE(visuals, nullptr);
    MatchSimulation &sim = scene.sim;
    // Effect ends are stored as absolute ticks. From tick 100, a freeze until 142 leaves 42 ticks,
    // which is the 0,7 sn expected below. present is called with the tick unchanged, so the
    // countdown stands still.
    sim.tick = 100;
    sim.event_state.insert(QStringLiteral("frozen"), QVariantMap{{QStringLiteral("blue0"), qint64(142)}});
    sim.event_state.insert(QStringLiteral("active"),
                           QVariantMap{{QStringLiteral("local"), QVariantList{qint64(SplitRules::SPEED), qint64(300)}}});
    sim.event_state.insert(QStringLiteral("pickups"),
                           QVariantList{SplitPickup{Vec2(3, 2), SplitRules::SHOT, 400}.to_list()});
    sim.players.find(QStringLiteral("local"))->velocity = Vec2(3, 0);
    visuals->reduce_motion = true;
    scene.stadium->present(0.016);
    // Two discs have an effect, so there are two indicators. It is an ASSERT because the lookups
    // below are dereferenced.
    ASSERT_EQ(visuals->indicators.size(), 2);
    MeshNode *frozen = visuals->indicators.value(QStringLiteral("blue0"));
    EXPECT_TRUE(frozen->find(u"Snowflake")->is_visible());
    EXPECT_EQ(static_cast<TextLabel3D *>(frozen->find(u"Time"))->text(), QStringLiteral("0,7 sn"));
    MeshNode *boosted = visuals->indicators.value(QStringLiteral("local"));
    EXPECT_FALSE(boosted->find(u"Time")->is_visible());
    EXPECT_FALSE(boosted->find(u"SpeedTrail")->is_visible());  // reduced motion: no streak
    // The boosted pointer is used again after the next present, so an indicator has to survive
    // from frame to frame while its effect lasts.
    visuals->reduce_motion = false;
    scene.stadium->present(0.016);
    EXPECT_TRUE(boosted->find(u"SpeedTrail")->is_visible());
    // Bubble nodes exist beyond the number of pickups; with one pickup the first is shown and the
    // second stays hidden.
    ASSERT_TRUE(visuals->bubbles[0]->is_visible());
    EXPECT_FALSE(visuals->bubbles[1]->is_visible());
    EXPECT_EQ(visuals->bubbles[0]->meta(QStringLiteral("kind")).toLongLong(), SplitRules::SHOT);
    // The same bubble turning into a freeze pickup changes with it in the same frame.
    sim.event_state.insert(QStringLiteral("pickups"),
                           QVariantList{SplitPickup{Vec2(3, 2), SplitRules::FREEZE, 400}.to_list()});
    // Clearing the frozen map must drop blue0's indicator, leaving only the one for local. The
    // frozen pointer is not used after this.
    sim.event_state.insert(QStringLiteral("frozen"), QVariantMap());
    scene.stadium->present(0.016);
    EXPECT_EQ(visuals->bubbles[0]->meta(QStringLiteral("kind")).toLongLong(), SplitRules::FREEZE);
    EXPECT_EQ(visuals->indicators.size(), 1);
}

TEST(SplitVisualsTest, ChangedGoalShowsItsEnd) {
    StadiumScene scene(QStringLiteral("split"));
    // One entry per end, the kind first: end 0 is shrunk and end 1 keeps kind 0. Each end holds a
    // node per kind, and showing the shrunk one must hide the plain one.
    scene.sim.event_state.insert(QStringLiteral("goals"),
                                 QVariantList{QVariantList{qint64(SplitRules::SHRINK), qint64(0)}, QVariantList{qint64(0), qint64(0)}});
    scene.stadium->present(0.016);
    EXPECT_TRUE(scene.stadium->split_ends()[0].value(SplitRules::SHRINK)->is_visible());
    EXPECT_FALSE(scene.stadium->split_ends()[0].value(0)->is_visible());
    EXPECT_TRUE(scene.stadium->split_ends()[1].value(0)->is_visible());
}

TEST(SponsorRibbonTest, ListKeepsBareImageNamesThatExistAmongTheFirstTwelve) {
    // Stands in for the file check, so the result depends on the names alone and not on the files
    // on disk.
    auto exists = [](const QString &path) { return !path.contains(QLatin1String("missing")); };
    struct Case {
        QByteArray json;
        QStringList slides;
    };
    const QString logo = QString::fromLatin1(SponsorRibbon::LOGO);
    QByteArray fifteen = "[";
    for (int i = 0; i < 15; ++i) {
        fifteen += (i ? ",\"" : "\"") + QByteArray::number(i) + ".png\"";
    }
    fifteen += "]";
    // The first row drops a name with a folder, a .gif and a number, and accepts an upper-case
    // extension. The second drops a file that does not exist and the names that lead upwards. A
    // value that is not a list, text that does not parse and an empty list all fall back to the
    // logo.
    const Case cases[] = {
        {R"(["a.png", "b/c.png", "d.gif", 7, "e.WEBP"])", {"assets/sponsors/a.png", "assets/sponsors/e.WEBP"}},
        {R"(["missing.svg", "..", "../up.svg", "x.svg"])", {"assets/sponsors/x.svg"}},
        {R"({"a": "a.png"})", {logo}},
        {"not json", {logo}},
        {"[]", {logo}},
        {fifteen, {}},
    };
    for (const Case &c : cases) {
        const QStringList slides = SponsorRibbon::usable_slides(c.json, exists);
        // This row's expected list is left empty and not compared. All fifteen names are usable,
        // so 0.png to 11.png must remain.
        if (c.json == fifteen) {
            EXPECT_EQ(slides.size(), 12);
            EXPECT_EQ(slides.last(), QStringLiteral("assets/sponsors/11.png"));
        } else {
            EXPECT_EQ(slides, c.slides) << c.json.toStdString();
        }
    }
}

// Screens by variant: count of wall and backdrop screens, and the packaged list cycling in the frame loop.
TEST(SponsorRibbonTest, ScreensLineTheWallsAndStandBehindEveryGoal) {
    struct Case {
        const char *gameplay;
        int panels;
        int backdrops;
    };
    for (const Case &c : {Case{"classic", 6, 2}, Case{"sniper", 10, 6}, Case{"dodgeball", 4, 0},
                          Case{"penalty", 5, 1}, Case{"arena", 4, 4}}) {
        StadiumScene scene(QString::fromLatin1(c.gameplay));
        SponsorRibbon *ribbon = scene.stadium->sponsors();
        SCOPED_TRACE(c.gameplay);
        int panels = 0;
        int backdrops = 0;
        double dodgeball_end = 0.0;
        for (int i = 0; i < ribbon->child_count(); ++i) {
            const auto *panel = static_cast<const MeshNode *>(ribbon->child(i));
            panels += panel->name().startsWith(QLatin1String("SponsorPanel")) ? 1 : 0;
            backdrops += panel->name().startsWith(QLatin1String("SponsorBackdrop")) ? 1 : 0;
            // Only panels beyond 15 from the centre line are measured, and the last one found is
            // kept. The value is used for dodgeball alone, where it must be 16.31.
            if (std::abs(panel->position().x()) > 15.0f && panel->name().startsWith(QLatin1String("SponsorPanel"))) {
                dodgeball_end = panel->mesh()->shape().size.x();
            }
            // Every screen shares one material, so a single change of its parameters fades them
            // all together.
            EXPECT_EQ(panel->material_override(), ribbon->surface);
        }
        EXPECT_EQ(panels, c.panels);
        EXPECT_EQ(backdrops, c.backdrops);
        if (scene.sim.gameplay == QLatin1String("dodgeball")) {
            EXPECT_NEAR(dodgeball_end, 16.4 - 0.09, 1e-4);
        }
    }
}

TEST(SponsorRibbonTest, SlidesCrossFadeAfterTheHoldAndWrapAround) {
    StadiumScene scene;
    SponsorRibbon *ribbon = scene.stadium->sponsors();
    // The wrap-around at the end depends on there being exactly four slides.
    ASSERT_EQ(ribbon->slides.size(), 4);  // the packaged list
    EXPECT_TRUE(ribbon->is_processing());
    scene.root.propagate_process(7.8);
    EXPECT_FALSE(ribbon->fading);
    // Brings the total to 8.0 s, where the fade begins. During the fade current still names the
    // old slide, and it moves on only when the fade is finished.
    scene.root.propagate_process(0.2);
    EXPECT_TRUE(ribbon->fading);
    EXPECT_EQ(ribbon->current, 0);
    for (int i = 0; i < 10; ++i) {
        scene.root.propagate_process(0.1);
    }
    EXPECT_EQ(ribbon->current, 1);
    EXPECT_FALSE(ribbon->fading);
    EXPECT_EQ(*ribbon->surface->parameter_as<float>(QStringLiteral("transition")), 0.0f);
    // 237 steps of 0.1 s are 23.7 s, enough for three more changes: 1 to 2, 2 to 3 and 3 back to
    // 0.
    for (int i = 0; i < 3 * 79; ++i) {
        scene.root.propagate_process(0.1);
    }
    EXPECT_EQ(ribbon->current, 0);
}

}  // namespace
}  // namespace kovrat
