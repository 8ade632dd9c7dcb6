/*
 * Drives the crowd banners through a match and checks who gets one, where it hangs and when it
 * shows. Each update compares the players' teams and chosen styles with a stored key and rebuilds
 * banners and flags when that key changes. Match time, practice mode and the finished flag then
 * decide visibility. The fixture holds one simulation and one style map that the tests edit
 * between updates, so the order of those edits and calls is part of each test.
 */
#include "kit/stadium/crowd_tifo.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/match_simulation.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/shader_material.h"
#include "kit/stadium/stadium_color.h"
#include "stadium_test_support.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

QString known_tifo(int i) { return CosmeticCatalog::builtin_ids(QStringLiteral("tifo")).value(i); }

// Members are built in declaration order, and tifo needs both market and root, so it must stay
// below them. The root creates the tifo node; the fixture just keeps a pointer to it.
struct TifoFixture : ::testing::Test {
    RemoteMarket market;
    Node3D root;
    CrowdTifo *tifo = root.add_new<CrowdTifo>(market);
    MatchSimulation sim;
    QVariantMap styles;

    void SetUp() override {
        tifo->build(QVector2D(32, 20));
        // Sixty ticks make one second, so the tests start one second into the match, inside the
        // ten seconds in which banners show.
        sim.tick = 60;
    }
    void wear(const QString &id, qint64 team, const QString &style) {
        testing::add_player(sim, id, team);
        styles.insert(id, QVariantMap{{QStringLiteral("tifo"), style}});
    }
    // Returns the banners in child order, which the layout test relies on. A mesh child without
    // the team value would count as team 0, because an unset QVariant converts to 0.
    std::vector<MeshNode *> banners(int team) const {
        std::vector<MeshNode *> out;
        for (int i = 0; i < tifo->child_count(); ++i) {
            auto *node = dynamic_cast<MeshNode *>(tifo->child(i));
            if (node && node->meta(QStringLiteral("team")).toInt() == team) out.push_back(node);
        }
        return out;
    }
};

TEST(CrowdTifoStaticTest, PatternTintAndFlagColour) {
    testing::MarketProducts market;
    market.add(QStringLiteral("tifo"), QStringLiteral("stars"),
               {{QStringLiteral("template"), QStringLiteral("galaxy")},
                {QStringLiteral("colors"), QVariantList{QStringLiteral("123456")}},
                {QStringLiteral("scale"), 2.5}});
    EXPECT_EQ(CrowdTifo::pattern(market, QStringLiteral("phoenix")), 4);
    EXPECT_EQ(CrowdTifo::pattern(market, QStringLiteral("stars")), 3);
    EXPECT_EQ(CrowdTifo::pattern(market, QStringLiteral("none")), 0);
    EXPECT_EQ(CrowdTifo::pattern(market, QStringLiteral("unlisted")), 0);
    const QColor flag = CrowdTifo::flag_color(market, QStringLiteral("crest"), 0, 1);
    EXPECT_TRUE(testing::same_color(flag, StadiumColor::hex(u"d83b53"), 0));
    // The tolerance needs more than 8 bits of alpha: 7 / 64 is 0.10938, and the nearest 8-bit
    // step, 28 / 255, is already 0.0004 away.
    EXPECT_NEAR(flag.alphaF(), 7.0f / 64.0f, 1e-4f);
    EXPECT_TRUE(
        testing::same_color(CrowdTifo::tint(market, QStringLiteral("stars"), 1), StadiumColor::hex(u"123456"), 0));
    auto paint = CrowdTifo::paint(market, QStringLiteral("stars"), 1);
    EXPECT_EQ(paint->parameter_as<int>(QStringLiteral("pattern")), 3);
    EXPECT_EQ(paint->parameter_as<float>(QStringLiteral("style_scale")), 2.5f);
    // The product sets a scale but no speed, so speed takes its default of 1.
    EXPECT_EQ(paint->parameter_as<float>(QStringLiteral("speed")), 1.0f);
    EXPECT_NEAR(CrowdTifo::spread(0.0), 0.0, 1e-12);
    EXPECT_NEAR(CrowdTifo::spread(5.0), 1.0, 1e-12);
    // The banner is fully open at 5 seconds and half closed again at 9.675, shortly before it is
    // hidden at 10.
    EXPECT_NEAR(CrowdTifo::spread(9.675), 0.5, 1e-9);
}

TEST_F(TifoFixture, BannerLayoutByTeamCount) {
    struct Case {
        int red;
        std::vector<float> centres;
        float width;
        int flags;
    };
    // The banners of one team share a span of 17.2 along z. Each gets 17.2 / n and is centred at
    // (k - (n - 1) / 2) times that width: for n = 4 and k = 0, -1.5 * 4.3 = -6.45. The last number
    // is the flag total, with fewer flags per banner as banners get narrower.
    for (const Case &c : {Case{1, {0.0f}, 17.2f, 8}, Case{2, {-4.3f, 4.3f}, 8.6f, 2 * 5},
                          Case{4, {-6.45f, -2.15f, 2.15f, 6.45f}, 4.3f, 4 * 2}}) {
        sim.players.clear();
        styles.clear();
        for (int i = 0; i < c.red; ++i) wear(QStringLiteral("r%1").arg(i), 0, known_tifo(1));
        tifo->update_match(sim, styles);
        const auto red = banners(0);
        ASSERT_EQ(int(red.size()), c.red);
        for (size_t k = 0; k < red.size(); ++k) {
            EXPECT_EQ(red[k]->name(), QStringLiteral("Tifo_%1_0").arg(k));
            EXPECT_NEAR(red[k]->position().z(), c.centres[k], 1e-4f);
            EXPECT_NEAR(red[k]->position().x(), -19.1f, 1e-4f);
            // The cloth takes 94 percent of its share, which leaves a gap between neighbours: 8.08
            // of 8.6 for two banners.
            EXPECT_NEAR(red[k]->mesh()->aabb().size.z(), 0.94f * c.width, 1e-3f);
            EXPECT_EQ(red[k]->meta(QStringLiteral("actor")).toString(), QStringLiteral("r%1").arg(k));
        }
        ASSERT_TRUE(tifo->flags);
        EXPECT_EQ(tifo->flags->instances()->instance_count(), c.flags) << c.red;
        EXPECT_TRUE(tifo->is_visible());
    }
}

TEST_F(TifoFixture, BannersAndFlagsFaceThePitchFromBothEnds) {
    wear(QStringLiteral("a"), 0, known_tifo(1));
    wear(QStringLiteral("b"), 1, known_tifo(2));
    tifo->update_match(sim, styles);
    for (int team : {0, 1}) {
        MeshNode *banner = banners(team).at(0);
        EXPECT_EQ(testing::misfacing_triangles(*banner->mesh()), 0);
        // The face's normal points back toward the pitch centre.
        const QVector3D n = banner->mesh()->surface(0).vertices[0].normal;
        EXPECT_LT(n.x() * banner->position().x(), 0.0f) << team;
    }
    const InstancedMesh &flags = *tifo->flags->instances();
    for (int i = 0; i < flags.instance_count(); ++i) {
        const Transform3D t = flags.instance_transform(i);
        EXPECT_LT(t.basis.column(2).x() * t.origin.x(), 0.0f) << "+z toward the pitch, flag " << i;
    }
}

TEST_F(TifoFixture, WhoGetsABannerAndWhenItShows) {
    wear(QStringLiteral("a"), 0, QStringLiteral("not-a-tifo"));
    tifo->update_match(sim, styles);
    EXPECT_TRUE(banners(0).empty()) << "an unlisted tifo counts as none";
    EXPECT_FALSE(tifo->is_visible());

    // Team 2 is a spectator. The style enters the key although no banner comes of it.
    wear(QStringLiteral("s"), 2, known_tifo(1));
    const QString before = tifo->assignment;
    tifo->update_match(sim, styles);
    EXPECT_NE(tifo->assignment, before) << "a spectator's tifo changes the key";
    EXPECT_EQ(tifo->child_count(), 0) << "but adds no banner";

    wear(QStringLiteral("a"), 0, known_tifo(1));
    sim.tick = 600;
    tifo->update_match(sim, styles);
    EXPECT_FALSE(tifo->is_visible()) << "from ten seconds on";
    EXPECT_EQ(tifo->child_count(), 0) << "a stadium built after the tenth second builds nothing";
    sim.tick = 60;
    sim.practice = true;
    tifo->update_match(sim, styles);
    EXPECT_FALSE(tifo->is_visible());
    sim.practice = false;
    // The update at tick 600 built nothing for the new choice. It must not count that choice as
    // done, or this call would see no change and show no banner.
    tifo->update_match(sim, styles);
    ASSERT_TRUE(tifo->is_visible());
    ASSERT_EQ(tifo->panels.size(), 1u);
    EXPECT_EQ(tifo->panels[0]->parameter_as<float>(QStringLiteral("unfold")), 1.0f);
    EXPECT_EQ(tifo->panels[0]->parameter_as<float>(QStringLiteral("match_time")), 1.0f);
    sim.finished = true;
    tifo->update_match(sim, styles);
    EXPECT_FALSE(tifo->is_visible());
}

TEST_F(TifoFixture, RebuildsOnlyWhenTheChoiceChanges) {
    wear(QStringLiteral("a"), 0, known_tifo(1));
    tifo->update_match(sim, styles);
    Node3D *first = tifo->child(0);
    sim.tick = 120;
    tifo->update_match(sim, styles);
    EXPECT_EQ(tifo->child(0), first) << "same players, same banners";
    // Id and style stay the same here, so the team has to be part of the key for this edit to be
    // noticed.
    sim.players.find(QStringLiteral("a"))->team = 1;
    tifo->update_match(sim, styles);
    EXPECT_TRUE(banners(0).empty());
    EXPECT_EQ(banners(1).size(), 1u) << "a team change rebuilds";
}

}  // namespace
}  // namespace kovrat
