/*
 * Checks the stands, crowd, flags and corner boards around the pitch, and how they react to a
 * match. The fixture builds one decor and feeds it a simulation through update_match(), which
 * compares the score with last_scores to find a goal and passes the time step on to the jump and
 * the crowd clock. Tests therefore work in steps: change the simulation, run a frame, read the
 * instances or labels back. Crowd layer 0 holds the people, layer 1 the flag poles and layer 2 the
 * flags. The static helpers are checked on their own with tables.
 */
#include "kit/stadium/stadium_decor.h"

#include "core/sim/match_simulation.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/text_label3d.h"
#include "kit/stadium/crowd_support.h"
#include "kit/stadium/crowd_tifo.h"
#include "kit/stadium/stadium_color.h"
#include "kit/ui/ui_motion.h"
#include "stadium_test_support.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using testing::same_color;

TEST(StadiumDecorBlocksTest, SupporterColoursPosesAndSeats) {
    EXPECT_TRUE(same_color(StadiumDecor::supporter_color(0, 0), StadiumColor::hex(u"e8bfaf"), 2)) << "neutral shirt";
    EXPECT_TRUE(same_color(StadiumDecor::supporter_color(0, 1), StadiumColor::hex(u"c54861"), 2));
    EXPECT_TRUE(same_color(StadiumDecor::supporter_color(0, 12), StadiumColor::hex(u"ee7582"), 0));
    EXPECT_TRUE(same_color(StadiumDecor::supporter_color(1, 12), StadiumColor::hex(u"7ac5ed"), 0));

    struct Pose {
        int seat;
        float tilt, lean, width, height;
    };
    for (const Pose &p : {Pose{0, -0.13f, -0.08f, 0.88f, 0.8f}, Pose{2, -0.052f, 0.0f, 1.08f, 0.902f}}) {
        // The scale is applied in local space, before the rotations, so the length of each basis
        // column stays the plain width or height. That is why the y scale can be compared with the
        // height below.
        const Basis expected = (Basis::from_axis_angle({0, 0, -1}, p.tilt) * Basis::from_axis_angle({1, 0, 0}, p.lean))
                                   .scaled_local({p.width, p.height, p.width});
        EXPECT_TRUE(StadiumDecor::supporter_pose(p.seat).is_equal_approx(expected, 1e-5f)) << p.seat;
        EXPECT_NEAR(StadiumDecor::supporter_pose(p.seat).scale().y(), p.height, 1e-5f);
    }
    EXPECT_NEAR(StadiumDecor::stand_place(0, 32, 0), -12.335, 1e-9);
    // One row unit moves the place by 0.12: -12.335 + 0.12 = -12.215.
    EXPECT_NEAR(StadiumDecor::stand_place(0, 32, 1), -12.215, 1e-9);
}

TEST(StadiumDecorBlocksTest, RecordedBoxesShareMaterialsByColourAndKind) {
    RemoteMarket market;
    Node3D root;
    StadiumDecor decor(market);
    const QColor c(10, 20, 30);
    // The first two boxes differ in size only and must share a material; the third has the same
    // colour but is concrete, so it needs another one.
    MeshNode *a = decor.add_box(&root, {}, {1, 1, 1}, c);
    MeshNode *b = decor.add_box(&root, {}, {2, 2, 2}, c);
    MeshNode *concrete = decor.add_box(&root, {}, {1, 1, 1}, c, true);
    EXPECT_EQ(a->material_override(), b->material_override());
    EXPECT_NE(a->material_override(), concrete->material_override());
    // Boxes are recorded in the order they were added, and the vector comparison depends on it.
    EXPECT_EQ(decor.static_boxes, (std::vector<MeshNode *>{a, b, concrete}));
    EXPECT_FALSE(a->casts_shadow());
    // Two calls must give the same object, not merely equal ones.
    EXPECT_EQ(StadiumDecor::flag_cloth(), StadiumDecor::flag_cloth());
    EXPECT_EQ(StadiumDecor::supporter_body(), StadiumDecor::supporter_body());
    EXPECT_EQ(StadiumDecor::flag_paint()->shader(), u"materials/crowd-flag");
    EXPECT_NEAR(StadiumDecor::supporter_body()->aabb().size.y(), 0.22f, 1e-5f);
}

// A decor built on a pitch, with a simulation to feed it.
struct DecorFixture : ::testing::Test {
    testing::MarketProducts market;
    Node3D root;
    // The initializer uses root and market, so both have to be declared above it.
    StadiumDecor *decor = root.add_new<StadiumDecor>(market);
    MatchSimulation sim;

    void SetUp() override {
        decor->build(QVector2D(32, 20));
        // With the last score equal to the current one, the first update sees no goal. Its step of
        // 0 then poses the crowd at clock 0, the state the tests start from.
        decor->last_scores = sim.score;
        decor->update_match(sim, 0.0);
    }
    void frame(double dt = 1.0 / 60) { decor->update_match(sim, dt); }
    // Height of a person above the resting place of the same seat; 0 means standing still.
    float lift(int seat) const {
        const InstancedMesh &people = *decor->crowd_layers[0]->instances();
        return people.instance_transform(seat).origin.y() - decor->crowd_positions[size_t(seat)].y();
    }
    // Gives the first seat of a team whose wave is clearly above zero one default frame into a
    // jump, where 11.0 / 60 is the phase reached by then. The result is -1 if no seat fits, which
    // lift() cannot take because it uses the seat as an index.
    int seat_of_team(int team) const {
        for (int i = 0; i < int(decor->crowd_count); ++i) {
            if (decor->crowd_team(i) == team && std::sin(0.17 * (i % 7) + 11.0 / 60) > 0.1) return i;
        }
        return -1;
    }
};

TEST(StadiumDecorBuildTest, SeatAndFlagCountsByPitch) {
    RemoteMarket market;
    struct Case {
        QVector2D field;
        int seats, flags, banners, drums, chanting;
    };
    for (const Case &c : {Case{{32, 20}, 474, 39, 21, 15, 120}, Case{{24, 16}, 384, 32, 17, 11, 98},
                          Case{{48, 30}, 672, 56, 30, 20, 171}}) {
        // Each pitch gets a fresh root, so the counts and the child order belong to one build
        // only.
        Node3D root;
        auto *decor = root.add_new<StadiumDecor>(market);
        decor->build(c.field);
        EXPECT_EQ(decor->crowd_count, c.seats);
        EXPECT_EQ(int(decor->flag_indices.size()), c.flags);
        EXPECT_EQ(decor->crowd_layers[0]->instances()->instance_count(), c.seats);
        EXPECT_EQ(decor->crowd_layers[2]->instances()->instance_count(), c.flags);
        const auto &squads = decor->supporter_groups->squads;
        ASSERT_EQ(squads.size(), 4u);
        EXPECT_EQ(squads[0]->instances()->instance_count(), c.banners) << c.field.x();
        EXPECT_EQ(squads[1]->instances()->instance_count(), c.drums);
        EXPECT_EQ(squads[2]->instances()->instance_count(), c.drums);
        EXPECT_EQ(squads[3]->instances()->instance_count(), c.chanting);
        EXPECT_EQ(decor->child(0), decor->opening_tifo) << "the tifo is the first child";
    }
}

TEST_F(DecorFixture, CrowdLayersCarryColoursCustomValuesAndNoShadow) {
    // Entry n is the seat that holds flag n, so flag 0 stands at seat 3. Flag instances are
    // numbered by this list, not by seat.
    EXPECT_EQ(std::vector<qint64>(decor->flag_indices.begin(), decor->flag_indices.begin() + 4),
              (std::vector<qint64>{3, 20, 31, 42}));
    for (InstancedMeshNode *layer : decor->crowd_layers) EXPECT_FALSE(layer->casts_shadow());
    const InstancedMesh &people = *decor->crowd_layers[0]->instances();
    // The value repeats every 64 seats: 70 % 64 = 6 and 6 / 64 = 0.09375. Dividing by a power of
    // two is exact in float, so plain equality works.
    EXPECT_EQ(people.instance_custom(70).w(), float(70 % 64) / 64.0f);
    const InstancedMesh &flags = *decor->crowd_layers[2]->instances();
    // Seat 3 is on the red end: its flag shows the default red tifo colour.
    EXPECT_TRUE(same_color(
        QColor::fromRgbF(flags.instance_custom(0).x(), flags.instance_custom(0).y(), flags.instance_custom(0).z()),
        StadiumColor::hex(u"d83b53")));
    EXPECT_EQ(decor->crowd_layers[2]->custom_aabb().size, QVector3D(50, 8, 38));
}

TEST_F(DecorFixture, GoalJumpLiftsTheScoringHalfForTwoSeconds) {
    const int red = seat_of_team(0);
    const int blue = seat_of_team(1);
    ASSERT_GE(red, 0);
    ASSERT_GE(blue, 0);
    sim.score = {1, 0};
    frame();
    EXPECT_TRUE(decor->jumping);
    EXPECT_EQ(decor->cheering_team, 0);
    EXPECT_GT(lift(red), 0.0f) << "the first pose already uses jump_time = dt";
    EXPECT_EQ(lift(blue), 0.0f);
    // Together with the frame above this makes 126 steps of 1/60 s, or 2.1 s, just past the two
    // seconds of a jump.
    for (int i = 0; i < 125; ++i) frame();
    EXPECT_FALSE(decor->jumping) << "over after two seconds";
    EXPECT_EQ(lift(red), 0.0f);
    // A goal of the other side during a jump restarts it for that side.
    sim.score = {2, 0};
    frame();
    sim.score = {2, 1};
    // The jump for side 0 had already run for one frame. A time of exactly 0.1 afterwards, not
    // 0.117, shows that the clock was reset before this step was added.
    frame(0.1);
    EXPECT_EQ(decor->cheering_team, 1);
    EXPECT_NEAR(decor->jump_time, 0.1, 1e-12);
}

TEST_F(DecorFixture, ScoreChangesThatAreNoSingleGoalStopTheJump) {
    struct Case {
        const char *what;
        std::array<qint64, 2> after;
    };
    for (const Case &c : {Case{"both rise", {2, 2}}, Case{"one falls", {0, 1}}, Case{"one rises, one falls", {2, 0}}}) {
        sim.score = {1, 1};
        // Going from 1:0 to 1:1 is a goal of side 1, so every case begins with a running jump,
        // whatever the case before left behind. The second frame then steps from 1:1 to the score
        // under test.
        decor->last_scores = {1, 0};
        frame();
        ASSERT_TRUE(decor->jumping);
        sim.score = c.after;
        frame();
        EXPECT_FALSE(decor->jumping) << c.what;
        EXPECT_EQ(decor->cheering_team, -1) << c.what;
        EXPECT_EQ(lift(seat_of_team(1)), 0.0f) << c.what;
    }
}

TEST_F(DecorFixture, ReducedMotionDampsOnlyTheSupporterShader) {
    auto material = std::dynamic_pointer_cast<ShaderMaterial>(decor->crowd_layers[0]->material_override());
    EXPECT_EQ(material->parameter_as<float>(QStringLiteral("crowd_motion")), 1.0f);
    decor->reduced_motion = true;
    sim.score = {0, 1};
    frame();
    // The supporters keep 0.32 of their motion, while the squads checked below have a factor of
    // their own, 0.38.
    EXPECT_EQ(material->parameter_as<float>(QStringLiteral("crowd_motion")), 0.32f);
    EXPECT_TRUE(decor->jumping) << "the goal jump runs as usual";
    auto support = std::dynamic_pointer_cast<ShaderMaterial>(decor->supporter_groups->squads[0]->material_override());
    EXPECT_EQ(support->parameter_as<float>(QStringLiteral("motion")), 0.38f);
    EXPECT_EQ(support->parameter_as<int>(QStringLiteral("cheering_team")), 1);
    // The global flag damps it the same way.
    decor->reduced_motion = false;
    // This flag is global and outlives the fixture, so it is put back before anything is checked.
    // Either switch alone is enough to damp the crowd.
    UiMotion::reduced = true;
    frame();
    UiMotion::reduced = false;
    EXPECT_EQ(material->parameter_as<float>(QStringLiteral("crowd_motion")), 0.32f);
    frame();
    EXPECT_EQ(material->parameter_as<float>(QStringLiteral("crowd_motion")), 1.0f);
}

TEST_F(DecorFixture, FlagsSwayAboutTheirPoleWithTheCrowdClock) {
    const InstancedMesh &flags = *decor->crowd_layers[2]->instances();
    const InstancedMesh &poles = *decor->crowd_layers[1]->instances();
    // The seat number is the phase of the sway, so neighbours do not move as one. For seat 3 the
    // angle is 0.18 * sin(3) = 0.025 at clock 0 and 0.18 * sin(3.8) = -0.110 after half a second.
    const int seat = int(decor->flag_indices[0]);
    EXPECT_TRUE(flags.instance_transform(0).basis.is_equal_approx(
        Basis::from_axis_angle({0, 1, 0}, float(0.18 * std::sin(double(seat))))))
        << "posed for a crowd clock of 0";
    frame(0.5);
    const Basis turned = Basis::from_axis_angle({0, 1, 0}, float(0.18 * std::sin(1.6 * 0.5 + seat)));
    EXPECT_TRUE(flags.instance_transform(0).basis.is_equal_approx(turned));
    // Pole n and flag n must turn by the same angle, or the cloth would come away from its pole.
    EXPECT_TRUE(poles.instance_transform(0).basis.is_equal_approx(turned));
}

TEST_F(DecorFixture, FlagColoursFollowTheFirstStyledPlayerOfEachTeam) {
    // The products are added after the decor was built, so they can only show if update_match()
    // looks them up.
    market.add(QStringLiteral("tifo"), QStringLiteral("sun"),
               {{QStringLiteral("colors"), QVariantList{QStringLiteral("ffcc00")}}});
    market.add(QStringLiteral("tifo"), QStringLiteral("sea"),
               {{QStringLiteral("colors"), QVariantList{QStringLiteral("00ccff")}}});
    market.add(QStringLiteral("tifo"), QStringLiteral("dawn"),
               {{QStringLiteral("colors"), QVariantList{QStringLiteral("ffcc00"), QStringLiteral("111111")}}});
    // Player b is added before a to show that the id decides and not the order of joining. Player
    // z is in neither team 0 nor 1, and its style must not reach a flag.
    testing::add_player(sim, QStringLiteral("b"), 0);
    testing::add_player(sim, QStringLiteral("a"), 0);
    testing::add_player(sim, QStringLiteral("z"), 2);
    auto styles = QVariantMap{{QStringLiteral("b"), QVariantMap{{QStringLiteral("tifo"), QStringLiteral("sea")}}},
                              {QStringLiteral("a"), QVariantMap{{QStringLiteral("tifo"), QStringLiteral("sun")}}},
                              {QStringLiteral("z"), QVariantMap{{QStringLiteral("tifo"), QStringLiteral("sea")}}}};
    decor->update_match(sim, 0.0, {}, styles);
    const InstancedMesh &flags = *decor->crowd_layers[2]->instances();
    const QVector4D red_flag = flags.instance_custom(0);  // seat 3, red end
    EXPECT_TRUE(same_color(QColor::fromRgbF(red_flag.x(), red_flag.y(), red_flag.z()), QColor(0xff, 0xcc, 0x00)))
        << "id a sorts before b";
    // The palette joins one RRGGBBAA colour per team, team 0 first: ffcc00ff from player a, then
    // 297dc9ff, the default, as nobody in team 1 has a style.
    EXPECT_EQ(decor->flag_palette, QStringLiteral("ffcc00ff297dc9ff"));
    // A marker in the flag colours shows whether they are written again.
    decor->crowd_layers[2]->instances()->set_instance_custom(0, QVector4D(0, 0, 0, 0));
    // "dawn" has a second colour but starts with the same ffcc00, so the palette text stays equal
    // and the marker must survive.
    styles[QStringLiteral("a")] = QVariantMap{{QStringLiteral("tifo"), QStringLiteral("dawn")}};
    decor->update_match(sim, 0.0, {}, styles);
    EXPECT_EQ(flags.instance_custom(0), QVector4D(0, 0, 0, 0)) << "the same first colour rewrites nothing";
    styles[QStringLiteral("a")] = QVariantMap{{QStringLiteral("tifo"), QStringLiteral("none")}};
    decor->update_match(sim, 0.0, {}, styles);
    EXPECT_EQ(decor->flag_palette, QStringLiteral("00ccffff297dc9ff")) << "b's colour once a wears none";
}

TEST(StadiumDecorJumpTest, JumpTeamTable) {
    struct Case {
        std::array<qint64, 2> before, after;
        int team;
    };
    // Exactly one side may rise while the other stays level. The size of the rise does not matter:
    // 0:0 to 2:0 still gives side 0, a step for which the goal notice stays silent.
    const Case cases[] = {
        {{0, 0}, {1, 0}, 0},  {{1, 0}, {1, 1}, 1}, {{0, 0}, {2, 0}, 0},  {{1, 1}, {2, 2}, -1},
        {{2, 1}, {1, 1}, -1}, {{1, 1}, {2, 0}, -1}, {{3, 3}, {3, 3}, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StadiumDecor::jump_team(c.before, c.after), c.team)
            << c.before[0] << ":" << c.before[1] << " -> " << c.after[0] << ":" << c.after[1];
    }
}

TEST(StadiumDecorBoardsTest, HeadlineAndStateTable) {
    EXPECT_EQ(StadiumDecor::board_headline(false, false), u"KOVRAT");
    EXPECT_EQ(StadiumDecor::board_headline(false, true), u"GOOOL!");
    // The end of the match takes precedence over a goal when both are set.
    EXPECT_EQ(StadiumDecor::board_headline(true, true), u"MAÇ SONU");
    // The time is given in whole seconds: 179 = 2 * 60 + 59, shown as 02:59.
    EXPECT_EQ(StadiumDecor::board_state(QStringLiteral("KOVRAT"), {1, 2}, 179, false, QString()),
              QStringLiteral("KOVRAT\nKRM 1 : 2 MAV\n02:59"));
    // Gold changes the colour but not the wording. If it were missing from the state, two boards
    // that look different would compare as equal and the repaint would be skipped.
    EXPECT_NE(StadiumDecor::board_state(QStringLiteral("MAÇ SONU"), {1, 2}, 0, true, QString()),
              StadiumDecor::board_state(QStringLiteral("MAÇ SONU"), {1, 2}, 0, false, QString()))
        << "the gold score is part of the state";
    EXPECT_TRUE(StadiumDecor::board_state(QStringLiteral("KOVRAT"), {1, 0}, 5, false, QStringLiteral("Ali"))
                    .endsWith(QStringLiteral("\nGOL · Ali")));
}

TEST_F(DecorFixture, BoardsShowClockScoreAndScorerOnAllFour) {
    ASSERT_EQ(decor->boards.size(), 4u);
    EXPECT_EQ(decor->find(u"CornerScoreboard-11")->index_in_parent(),
              decor->find(u"CornerScoreboard-1-1")->index_in_parent() + 1);
    // Each board faces the pitch centre.
    for (const char *name : {"CornerScoreboard-1-1", "CornerScoreboard11"}) {
        Node3D *board = decor->find(QString::fromLatin1(name));
        // Column 2 of the basis is the local z axis, the way the board faces. The target lies at
        // height 7, so a board placed at another height has to tilt as well as turn.
        const QVector3D to_centre = (QVector3D(0, 7, 0) - board->position()).normalized();
        EXPECT_NEAR(QVector3D::dotProduct(board->basis().column(2), to_centre), 1.0f, 1e-5f) << name;
    }
    EXPECT_EQ(decor->board_clocks[0]->text(), u"03:00");
    // At 60 ticks a second, tick 59 is still second 0 of the 180, and tick 60 takes off the first
    // one.
    sim.tick = 59;
    frame();
    EXPECT_EQ(decor->board_clocks[0]->text(), u"03:00") << "until a whole second has elapsed";
    sim.tick = 60;
    frame();
    EXPECT_EQ(decor->board_clocks[3]->text(), u"02:59");
    // 200 seconds are more than the 180 of the match, and the clock stops at zero instead of going
    // negative.
    sim.tick = 60 * 200;
    frame();
    EXPECT_EQ(decor->board_clocks[1]->text(), u"00:00") << "past the duration";

    // A score with a two-digit side needs the smaller font. The step back to 9:3 shows that the
    // size is worked out anew and does not stay small.
    sim.score = {10, 3};
    frame();
    EXPECT_EQ(decor->boards[0]->font_size(), 84);
    sim.score = {9, 3};
    frame();
    EXPECT_EQ(decor->boards[0]->font_size(), 106);

    testing::add_player(sim, QStringLiteral("p"), 0);
    sim.goal_record = GoalRecord{10, 0, QStringLiteral("p"), false, 10, 3};
    sim.score = {10, 3};
    decor->update_match(sim, 1.0 / 60, {{QStringLiteral("p"), QStringLiteral("Ali")}});
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(decor->scorer_boards[i]->is_visible());
        EXPECT_EQ(decor->scorer_boards[i]->text(), u"GOL · Ali");
        EXPECT_EQ(decor->scorer_boards[i]->font_size(), 37);
        EXPECT_FLOAT_EQ(decor->board_clocks[i]->position().x(), -1.55f);
    }
    // Only the name changes here, so this also shows that a new name alone refreshes the scorer
    // line. The font may shrink to fit, but not below 12.
    decor->update_match(sim, 1.0 / 60, {{QStringLiteral("p"), QString(24, u'W')}});
    EXPECT_LT(decor->scorer_boards[0]->font_size(), 37) << "a wide line shrinks";
    EXPECT_GE(decor->scorer_boards[0]->font_size(), 12);
}

TEST_F(DecorFixture, GoldAndGoalHeadlineOnlyForAGoalCelebration) {
    // A celebration without a goal (a penalty attempt, a round's end) announces nothing.
    sim.celebration = 2.0;
    frame();
    EXPECT_EQ(decor->board_titles[0]->text(), u"KOVRAT");
    EXPECT_EQ(decor->boards[0]->modulate(), StadiumColor::hex(u"f7f7ff"));
    sim.score = {1, 0};
    frame();
    EXPECT_EQ(decor->board_titles[0]->text(), u"GOOOL!");
    EXPECT_EQ(decor->boards[0]->modulate(), StadiumColor::hex(u"ddbf82"));
    // The final goal: the headline reads the end at once, the gold fades with the celebration.
    sim.score = {2, 0};
    // From here the headline and the gold part ways: the headline follows the finished flag, the
    // gold follows the goal and its celebration.
    sim.finished = true;
    frame();
    EXPECT_EQ(decor->board_titles[0]->text(), u"MAÇ SONU");
    EXPECT_EQ(decor->boards[0]->modulate(), StadiumColor::hex(u"ddbf82"));
    sim.celebration = 0.0;
    frame();
    EXPECT_EQ(decor->boards[0]->modulate(), StadiumColor::hex(u"f7f7ff"));
    // A later celebration of no goal does not bring the gold back.
    sim.celebration = 1.0;
    frame();
    EXPECT_EQ(decor->boards[0]->modulate(), StadiumColor::hex(u"f7f7ff"));
}

TEST_F(DecorFixture, UnchangedFramesRewriteNoLabel) {
    frame();
    const QString state = decor->display_state;
    // The marker is written behind the decor's back. It lasts only while the state text stays
    // equal, since any rewrite of the labels would replace it.
    decor->boards[0]->set_text(QStringLiteral("marker"));
    // Ten frames add up to about 0.17 s, during which the tick, and with it the clock on the
    // board, stands still.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(decor->display_state, state);
    EXPECT_EQ(decor->boards[0]->text(), u"marker");
}

}  // namespace
}  // namespace kovrat
