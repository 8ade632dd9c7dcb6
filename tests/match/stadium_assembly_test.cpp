/*
 * Builds whole stadiums and inspects the node tree that results: goals and walls of each variant,
 * shared images, themes, the press camera and the state right after building. The helpers walk the
 * tree or measure its boxes, so nothing has to be rendered. A stadium builds itself inside
 * add_child(), so whatever shapes the build must be set earlier, through the fixture's arguments
 * or its configure hook. The last test assembles its scene by hand because the simulation needs a
 * score and an effect before the build.
 */
#include "stadium_fixture.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/effect_event.h"
#include "engine/scene/billboard_image.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/primitive_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace kovrat {
namespace {

using testing::StadiumScene;

// Collects images by address, so one image used in several places counts once. A null material
// fails both casts and adds nothing, which lets callers pass an unset override or surface material
// directly. Empty texture slots are skipped, so null never enters the set.
void material_textures(const std::shared_ptr<Material> &material, std::set<const Texture *> &into) {
    if (const auto *standard = dynamic_cast<const StandardMaterial *>(material.get())) {
        if (standard->albedo_texture) into.insert(standard->albedo_texture.get());
    }
    if (const auto *shader = dynamic_cast<const ShaderMaterial *>(material.get())) {
        for (const ShaderParameter &parameter : shader->all_parameters()) {
            if (const auto *texture = std::get_if<std::shared_ptr<Texture>>(&parameter.value)) {
                if (*texture) into.insert(texture->get());
            }
        }
    }
}

// Every image a built tree draws with, from its materials and billboards (not its text labels, which raster
// their own words).
void tree_textures(const Node3D &node, std::set<const Texture *> &into) {
    if (const auto *mesh = dynamic_cast<const MeshNode *>(&node)) {
        material_textures(mesh->material_override(), into);
        if (mesh->mesh()) {
            // Surface materials are collected even when an override is set, so the result can hold
            // images that the override keeps from showing.
            for (const MeshSurface &surface : mesh->mesh()->surfaces()) material_textures(surface.material, into);
        }
    }
    if (const auto *instanced = dynamic_cast<const InstancedMeshNode *>(&node)) {
        material_textures(instanced->material_override(), into);
        // The instance set and its mesh are both checked, since a node may be without either.
        if (instanced->instances() && instanced->instances()->mesh()) {
            for (const MeshSurface &surface : instanced->instances()->mesh()->surfaces()) {
                material_textures(surface.material, into);
            }
        }
    }
    if (const auto *billboard = dynamic_cast<const BillboardImage *>(&node)) {
        if (billboard->texture) into.insert(billboard->texture.get());
    }
    // The node itself is handled first, then its children, so calling this on the stadium covers
    // the entire subtree.
    for (int i = 0; i < node.child_count(); ++i) tree_textures(*node.child(i), into);
}

// Counts by visibility in the tree, not by the net's own flag, because a net can be hidden through
// its parent. That is how the split variant builds six nets and shows two.
int visible_nets(const Stadium &stadium) {
    return int(std::count_if(stadium.goal_nets().begin(), stadium.goal_nets().end(),
                             [](const MeshNode *net) { return net->is_visible_in_tree(); }));
}

// Length of the end walls (1.2 high, 0.4 deep boxes standing on a goal line) at one end of the pitch.
double end_wall_length(const StadiumScene &scene, int side) {
    double total = 0.0;
    // Goes through the source boxes rather than the merged mesh, because only they keep a separate
    // size and position to measure.
    for (const MeshNode *box : scene.stadium->static_boxes()) {
        const Transform3D at = box->global_transform();
        const PrimitiveShape &shape = box->mesh()->shape();
        // Merged boxes are hidden themselves; a box in an inactive split end is hidden with its parent.
        if (box->parent()->is_visible_in_tree() && shape.size.x() == 0.4f && shape.size.y() == 1.2f &&
            std::abs(at.origin.x() - side * (scene.sim.field.x / 2 + 0.2f)) < 0.001f) {
            total += shape.size.z();
        }
    }
    return total;
}

TEST(StadiumAssemblyTest, VariantsBuildTheirGoalsWallsAndMarks) {
    struct Case {
        const char *gameplay;
        int nets;
        int visible;
        double open_mouth;  // width of the goal mouths left open at the +x end
        const char *mark;   // a node that only this variant builds
    };
    const double side_lane = GameConfig::SNIPER_SIDE_GOAL_WIDTH;
    // Dodgeball has no goals, so its open mouth is 0 and the walls must fill the end. Split leaves
    // the width of a single mouth open although it builds more goals, because boxes in inactive
    // ends are not measured.
    const Case cases[] = {
        {"classic", 2, 2, GameConfig::GOAL_WIDTH, "GoalLine1-1"},
        {"sniper", 6, 6, GameConfig::SNIPER_GOAL_WIDTH + 2 * side_lane, "SniperLimitRed"},
        {"arena", 4, 4, 2 * GameConfig::GOAL_WIDTH, "ArenaGoalLabel3"},
        {"split", 6, 2, GameConfig::GOAL_WIDTH, "SplitEnd_1_4"},
        {"dodgeball", 0, 0, 0.0, "SniperLimitBlue"},
        {"penalty", 1, 1, GameConfig::GOAL_WIDTH, "GoalLine1-1"},
        {"spacebounce", 2, 2, GameConfig::GOAL_WIDTH, "EventBumper"},
    };
    for (const Case &c : cases) {
        StadiumScene scene(QString::fromLatin1(c.gameplay));
        const QString gameplay = scene.sim.gameplay;
        SCOPED_TRACE(c.gameplay);
        EXPECT_EQ(int(scene.stadium->goal_nets().size()), c.nets);
        EXPECT_EQ(visible_nets(*scene.stadium), c.visible);
        // named() matches prefixes, so one mark may count several nodes; at least one is enough
        // here.
        EXPECT_GT(scene.named(QString::fromLatin1(c.mark)), 0);
        // Walls close the end everywhere but the mouths of its goals.
        const double stretch = scene.sim.field.y - 2 * GameConfig::CORNER_RADIUS;
        EXPECT_NEAR(end_wall_length(scene, 1), stretch - c.open_mouth, 0.001);
        const bool penalty = gameplay == QLatin1String("penalty");
        // The penalty variant has its one goal at the +x end, so the other end is walled along the
        // full stretch.
        EXPECT_NEAR(end_wall_length(scene, -1), penalty ? stretch : stretch - c.open_mouth, 0.001);
        for (const char *common : {"PitchSurface", "CenterCircleMarking", "RoundedCorner-1-1", "PitchsideSponsors",
                                   "PressStand", "ArenaIdentity", "GoalCelebration", "StadiumConcourse"}) {
            // Exactly one, so a part that is built twice fails as well as a missing one. The count
            // is by prefix, so a new node whose name begins with one of these would also break it.
            EXPECT_EQ(scene.named(QString::fromLatin1(common)), 1) << common;
        }
        EXPECT_NE(scene.stadium->find(u"ArenaLighting/Atmosphere"), nullptr);
    }
}

// Two stadiums of one run draw with the same images: the packaged pictures are loaded once, not per match.
TEST(StadiumAssemblyTest, AStadiumBuiltTwiceSharesItsTextures) {
    // The sets outlive both scenes and hold bare pointers. These serve only as identities and must
    // not be followed, since nothing here keeps the images alive.
    std::set<const Texture *> first;
    std::set<const Texture *> second;
    {
        StadiumScene scene(QStringLiteral("classic"), 5);
        tree_textures(*scene.stadium, first);
    }
    {
        StadiumScene scene(QStringLiteral("classic"), 5);
        tree_textures(*scene.stadium, second);
    }
    // Two empty sets would also be equal, so this shows that the walk found something to compare.
    EXPECT_GE(first.size(), 3u);  // turf, grain, banners at least
    EXPECT_EQ(first, second);
}

TEST(StadiumAssemblyTest, SniperLanesAreNamedByTheirCentres) {
    StadiumScene scene(QStringLiteral("sniper"));
    // A name is the side, an underscore and a signed number for the lane, so the two outer lanes
    // of one end differ only in that sign.
    for (const char *name : {"SniperGoal-1_-57", "SniperGoal-1_0", "SniperGoal-1_57", "SniperGoal1_57"}) {
        EXPECT_NE(scene.stadium->find(QString::fromLatin1(name)), nullptr) << name;
    }
    StadiumScene arena(QStringLiteral("arena"));
    EXPECT_NE(arena.stadium->find(u"ArenaGoalPocket1_46"), nullptr);
    EXPECT_NE(arena.stadium->find(u"ArenaGoalPocket-1_-46"), nullptr);
}

TEST(StadiumAssemblyTest, ThemeDecidesContactShadowAndBallGain) {
    struct Case {
        const char *gameplay;
        const char *theme;
        const char *shown_theme;
        bool shadow;
        double gain;
    };
    // Split turns the classic theme into midnight but leaves volcano as asked. The contact shadow
    // and the lower gain go together, and only the shown classic theme has neither.
    for (const Case &c : {Case{"classic", "classic", "classic", false, 1.0},
                          Case{"classic", "midnight", "midnight", true, 0.67},
                          Case{"split", "classic", "midnight", true, 0.67},
                          Case{"split", "volcano", "volcano", true, 0.67},
                          Case{"classic", "royalnight", "royalnight", true, 0.67}}) {
        StadiumScene scene(QString::fromLatin1(c.gameplay), 1,
                           [&](Stadium &s) { s.set_arena_theme(QString::fromLatin1(c.theme)); });
        SCOPED_TRACE(std::string(c.gameplay) + "/" + c.theme);
        EXPECT_EQ(scene.stadium->arena_theme(), QString::fromLatin1(c.shown_theme));
        EXPECT_EQ(scene.stadium->ball_contact_shadow() != nullptr, c.shadow);
        EXPECT_EQ(scene.named(QStringLiteral("BallContactShadow")), c.shadow ? 1 : 0);
        EXPECT_DOUBLE_EQ(scene.stadium->ball_mesh()->meta(QStringLiteral("gain")).toDouble(), c.gain);
    }
}

// The broadcast camera body carries its lens: it must never be merged away with the other boxes.
TEST(StadiumAssemblyTest, PressCameraKeepsItsLensAndStaysOutOfTheBatch) {
    StadiumScene scene;
    Node3D *body = scene.stadium->find(u"PressStand/PressCamera");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->is_visible_in_tree());
    EXPECT_NE(body->find(u"LensHood"), nullptr);
    EXPECT_NE(body->find(u"LensGlass"), nullptr);
    // The batching merged the rest of the tower (hiding their sources) but never a box with children.
    EXPECT_GT(scene.stadium->batch_stats().value(QStringLiteral("batched")), 0);
    int hidden_tower_boxes = 0;
    // Hiding a box also hides its children in the tree, so merging one that has children would
    // take them out of view while the batch holds only the box.
    for (const MeshNode *box : scene.stadium->static_boxes()) {
        if (box->child_count() > 0) {
            EXPECT_TRUE(box->is_visible()) << box->name().toStdString();
        }
        // Counted so that the check above cannot pass merely because the batching left the whole
        // tower alone.
        hidden_tower_boxes += box->parent()->name() == QLatin1String("PressStand") && !box->is_visible() ? 1 : 0;
    }
    EXPECT_GT(hidden_tower_boxes, 0);
    // The body stands at the lens mount and looks at the pitch centre, its lens in front (toward the pitch).
    EXPECT_TRUE(qFuzzyCompare(body->global_position(), QVector3D(0, 8.96f, 16.2f)));
    // The lens is nearer to the centre than the body and also lower, which is what looking down at
    // the pitch from that height requires.
    const QVector3D lens = body->find(u"LensGlass")->global_position();
    EXPECT_LT(lens.z(), 16.2f);
    EXPECT_LT(lens.y(), 8.96f);
    EXPECT_NEAR(scene.stadium->find(u"PressStand/TowerPlatform")->global_position().y(), 4.5f, 1e-4f);
}

TEST(StadiumAssemblyTest, FirstFrameIsPresentedBeforeRendering) {
    // The test makes no present() call, so everything checked below has to come from the build
    // itself.
    StadiumScene scene(QStringLiteral("classic"), 5);
    EXPECT_EQ(scene.stadium->discs().size(), 10);
    EXPECT_TRUE(scene.stadium->is_processing());
    ASSERT_NE(scene.stadium->camera(), nullptr);
    EXPECT_TRUE(scene.stadium->camera()->is_current());
    EXPECT_FLOAT_EQ(scene.stadium->camera()->fov, 82.0f);
    EXPECT_NE(scene.stadium->self_marker(), nullptr);
    EXPECT_EQ(scene.stadium->scorer_names().size(), 0);
}

TEST(StadiumAssemblyTest, ScoreAndEffectsAtBuildAreNotReplayed) {
    // The stadium refers to both the market and the simulation, and root owns the stadium.
    // Declared before root, they are destroyed after it.
    RemoteMarket market;
    MatchSimulation sim;
    sim.add_player(QStringLiteral("local"), 0);
    sim.score = {2, 1};
    sim.emit_effect(EffectKind::GOAL, Vec2(16.4f, 0.0f));
    Node3D root;
    root.make_tree_root();
    auto built = std::make_unique<Stadium>(market);
    built->set_sim(&sim);
    built->set_actor_name(QStringLiteral("local"), QStringLiteral("Ayşe"));
    Stadium *stadium = root.add_child(std::move(built));
    // The build takes the present score and effect number as already seen. Joining at 2:1
    // therefore starts no celebration: the team stays -1 and no net is active.
    EXPECT_EQ(stadium->celebration_score(), sim.score);
    EXPECT_EQ(stadium->net_effect_sequence(), sim.effect_sequence);
    EXPECT_EQ(stadium->active_net(), nullptr);
    EXPECT_EQ(stadium->celebration_team(), -1);
    EXPECT_EQ(stadium->scorer_names().value(QStringLiteral("local")).toString(), QStringLiteral("Ayşe"));
}

}  // namespace
}  // namespace kovrat
