/*
 * Runs the stadium over a live simulation and checks what a frame shows: discs, ball, rings,
 * nameplates and arena goals, as well as the move it makes from the stick. The usual path is to
 * change the simulation, call present() and read the nodes back. Drawn positions pass through a
 * buffer that works by tick and clock, so tests that follow motion raise the tick and declare a
 * ManualClock before the scene. Nodes are looked up by player id, and those of a departed player
 * go away at the next present().
 */
#include "stadium_fixture.h"

#include "core/base/monotonic_clock.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/event_rules.h"
#include "core/sim/input_command.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/text_label3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovrat {
namespace {

using testing::StadiumScene;

QVariantMap move_command(qint64 seq, Vec2 move, double yaw) { return InputCommand::make(seq, move, yaw, false); }

// Steps the simulation with the stadium's move for a held stick and returns how far the disc went.
Vec2 travel(StadiumScene &scene, Vec2 stick, double yaw, int ticks = 30) {
    PlayerState &player = *scene.sim.players.find(QStringLiteral("local"));
    // Position and velocity are reset and the kickoff is cleared, so that each run starts at rest
    // in the centre and carries nothing over from the run before.
    player.position = Vec2(0.0f, 0.0f);
    player.velocity = Vec2();
    scene.sim.kickoff_until = 0;
    scene.sim.kickoff_team = -1;
    const Vec2 start = player.position;
    for (int i = 0; i < ticks; ++i) {
        const Vec2 move = scene.stadium->command_move(stick, yaw);
        // The player is held by reference, so the number sent is always one past what the
        // simulation has now. A refused command would leave the disc standing and its direction
        // without meaning, so acceptance is checked at every tick.
        EXPECT_TRUE(scene.sim.command(QStringLiteral("local"),
                                      move_command(player.sequence + 1, move, yaw)));
        scene.sim.step();
    }
    return scene.sim.players.find(QStringLiteral("local"))->position - start;
}

// The stick is read in screen directions in the overview (the camera looks toward -z) and relative to the
// camera's heading in the player view: pushing it up moves the disc the way the camera looks.
TEST(StadiumFrameTest, StickUpMovesTheDiscTheWayTheCameraLooks) {
    StadiumScene scene(QStringLiteral("classic"), 1, [](Stadium &s) { s.set_local_actor(QStringLiteral("local")); });
    scene.sim.practice = true;
    for (const double yaw : {-M_PI / 2, 0.0, 0.7, M_PI / 2, 2.5, -2.9}) {
        SCOPED_TRACE(yaw);
        scene.stadium->set_overview(true);
        // Up on the stick is negative y. The yaw still goes in, but in the overview it must have
        // no influence: each heading gives (0, -1) here and (1, 0) for a push to the right.
        const Vec2 up = travel(scene, Vec2(0, -1), yaw).normalized();
        EXPECT_NEAR(up.x, 0.0, 0.02);
        EXPECT_NEAR(up.y, -1.0, 0.02);
        const Vec2 right = travel(scene, Vec2(1, 0), yaw).normalized();
        EXPECT_NEAR(right.x, 1.0, 0.02);
        EXPECT_NEAR(right.y, 0.0, 0.02);
        scene.stadium->set_overview(false);
        const Vec2 ahead = travel(scene, Vec2(0, -1), yaw).normalized();
        const Vec2 forward = GameConfig::aim(yaw);
        // The simulation turns the disc's reading of the yaw in steps: a few degrees off is its own rounding.
        EXPECT_GT(ahead.dot(forward), 0.998f);
    }
}

TEST(StadiumFrameTest, CleanNameTrimsControlsAndCutsAtCodePoints) {
    struct Case {
        QString in;
        QString out;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
    // Controls inside a name become spaces, those at its ends are trimmed, and a name with nothing
    // left becomes "Oyuncu". The limit is 24 code points: 30 emoji are cut to 24, which is 48
    // UTF-16 units. Cutting at 24 units would leave only 12 of them.
    const Case cases[] = {
        {QStringLiteral("  Ayşe  "), QStringLiteral("Ayşe")},
        {QStringLiteral("\t\n\r \x01"), QStringLiteral("Oyuncu")},
        {QString(), QStringLiteral("Oyuncu")},
        {QStringLiteral("a\tb\nc"), QStringLiteral("a b c")},
        {QString(30, QLatin1Char('x')), QString(24, QLatin1Char('x'))},
        {emoji.repeated(30), emoji.repeated(24)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Stadium::clean_name(c.in), c.out) << c.in.toStdString();
    }
}

TEST(StadiumFrameTest, RosterKeepsAtMost64ScorerNamesButNeverTheCurrentScorer) {
    StadiumScene scene;
    // Makes the oldest name the current scorer, which is the one that a plain oldest-first removal
    // would drop.
    scene.sim.goal_record = GoalRecord{10, 0, QStringLiteral("p0"), false, 1, 0};
    // 65 names for 64 places: the last one pushes a name out. p0 is protected as the scorer, so
    // p1, the next oldest, has to go.
    for (int i = 0; i < 65; ++i) {
        scene.stadium->set_roster_names(
            {{QStringLiteral("p%1").arg(i), QVariantMap{{QStringLiteral("name"), QStringLiteral("  Oyuncu %1 ").arg(i)}}}});
    }
    EXPECT_EQ(scene.stadium->scorer_names().size(), 64);
    EXPECT_TRUE(scene.stadium->scorer_names().contains(QStringLiteral("p0")));
    EXPECT_FALSE(scene.stadium->scorer_names().contains(QStringLiteral("p1")));
    // Each call replaces the roster, so only its last single entry is left, while the scorer names
    // build up across calls.
    EXPECT_EQ(scene.stadium->actor_names().size(), 1);
    EXPECT_EQ(scene.stadium->scorer_names().value(QStringLiteral("p64")).toString(), QStringLiteral("Oyuncu 64"));
}

TEST(StadiumFrameTest, RosterRenamesExistingNameplates) {
    StadiumScene scene;
    scene.stadium->set_roster_names({{QStringLiteral("local"), QVariantMap{{QStringLiteral("name"), QStringLiteral("Deniz")}}}});
    // The plate already exists and must take the new text. The player not in the roster shows the
    // fallback name.
    EXPECT_EQ(scene.stadium->nameplates().value(QStringLiteral("local"))->text(), QStringLiteral("Deniz"));
    EXPECT_EQ(scene.stadium->nameplates().value(QStringLiteral("blue0"))->text(), QStringLiteral("Oyuncu"));
}

// Offline the stadium's own buffer runs at delay 0: between fixed ticks the discs stand where the simulation
// has them, never a tick behind.
TEST(StadiumFrameTest, OfflineDiscsFollowTheSimulation) {
    ManualClock clock(1000);
    StadiumScene scene(QStringLiteral("classic"), 2);
    for (int tick = 0; tick < 90; ++tick) {
        scene.sim.command(QStringLiteral("local"), move_command(tick + 1, Vec2(0, -1), -M_PI / 2));
        scene.sim.step();
        // 17 is about the length of a sixtieth of a second in milliseconds, in step with the delta
        // given to present().
        clock.advance(17);
        scene.stadium->present(1.0 / 60.0);
        // The fallback lies far off the pitch, so a disc without a drawn position fails the
        // distance check instead of passing by chance.
        const Vec2 drawn = scene.stadium->visual_position(QStringLiteral("local"), Vec2(99, 99));
        const PlayerState &player = *scene.sim.players.find(QStringLiteral("local"));
        // The bound is the distance covered in one tick at the current speed, plus 0.01 for
        // rounding.
        EXPECT_LE(drawn.distance_to(player.position), player.velocity.length() / 60.0f + 0.01f) << tick;
    }
    // With no delay the tick used for hits is exactly the simulation's newest.
    EXPECT_DOUBLE_EQ(scene.stadium->hit_presentation_tick(), double(scene.sim.tick));
}

TEST(StadiumFrameTest, KickSerialFlashesTheRingExceptOnTheFollowedDisc) {
    StadiumScene scene(QStringLiteral("classic"), 1, [](Stadium &s) { s.set_followed(QStringLiteral("local")); });
    for (const char *id : {"local", "blue0"}) {
        // A rise of the serial is what tells the stadium about a kick; no simulation step is
        // needed.
        scene.sim.players.find(QString::fromLatin1(id))->charge.serial += 1;
    }
    // The first frame catches the flash at 0.11 s, when the ring's scale is 1.06. The second
    // brings the total to 0.23 s, by which time it must be over. The followed disc stays dark in
    // the player view.
    scene.stadium->present(0.11);
    Node3D *own = scene.stadium->discs().value(QStringLiteral("local"))->find(u"PressIndicator");
    Node3D *other = scene.stadium->discs().value(QStringLiteral("blue0"))->find(u"PressIndicator");
    EXPECT_FALSE(own->is_visible());
    ASSERT_TRUE(other->is_visible());
    EXPECT_NEAR(other->scale().x(), 1.06f, 0.001f);
    scene.stadium->present(0.12);
    EXPECT_FALSE(other->is_visible());
    // In the overview every disc flashes.
    scene.stadium->set_overview(true);
    // A flash answers a change of the serial, not its value: the other ring went dark above while
    // its serial stayed raised. So the local player needs a new rise here.
    scene.sim.players.find(QStringLiteral("local"))->charge.serial += 1;
    scene.stadium->present(0.0);
    EXPECT_TRUE(own->is_visible());
}

TEST(StadiumFrameTest, DepartedPlayersLoseTheirDiscAndSkinChangesReplaceTheFace) {
    StadiumScene scene(QStringLiteral("classic"), 2);
    // Fetched before the skin change and used after it, because only the face below the disc is
    // replaced and the disc node stays.
    MeshNode *disc = scene.stadium->discs().value(QStringLiteral("local"));
    const QString other_skin = CosmeticCatalog::DISKS.value(1);
    const CosmeticCatalog catalog(scene.market);
    // If both ids led to the same picture, the checks below would pass without any change of skin.
    ASSERT_NE(catalog.disk(other_skin), catalog.disk(QStringLiteral("plain")));
    scene.stadium->set_actor_skin(QStringLiteral("local"), other_skin);
    scene.stadium->present(0.0);
    EXPECT_EQ(disc->find(u"DiskSkin")->meta(QStringLiteral("skin")).toString(), catalog.disk(other_skin));
    EXPECT_EQ(scene.stadium->applied_skins().value(QStringLiteral("local")), catalog.disk(other_skin));
    // Removing the player from the simulation is enough: the next present() drops the disc, the
    // nameplate and the smoothed position together. Four players less one leaves three discs.
    scene.sim.players.remove(QStringLiteral("blue1"));
    scene.stadium->present(0.0);
    EXPECT_FALSE(scene.stadium->discs().contains(QStringLiteral("blue1")));
    EXPECT_FALSE(scene.stadium->nameplates().contains(QStringLiteral("blue1")));
    EXPECT_FALSE(scene.stadium->smooth_positions().contains(QStringLiteral("blue1")));
    EXPECT_EQ(scene.stadium->discs().size(), 3);
}

TEST(StadiumFrameTest, KickoffIsARespawnThatTurnsThePlayerCameraToTheBall) {
    // Starts from a yaw that does not point at the ball, so the turn can be seen.
    StadiumScene scene(QStringLiteral("classic"), 1, [](Stadium &s) { s.set_yaw(1.0); });
    PlayerState &player = *scene.sim.players.find(QStringLiteral("local"));
    player.position = Vec2(-5, 3);
    scene.sim.ball = Vec2(0, 0);
    scene.sim.kickoff += 1;
    scene.stadium->present(0.0);
    // From (-5, 3) the ball lies in the direction (5, -3). The yaw for it is about -1.03, between
    // 0 and the -pi/2 that looks toward +x.
    EXPECT_NEAR(scene.stadium->yaw(), std::atan2(-5.0, 3.0), 1e-6);
    // Compared exactly, because a respawn puts the disc in its new place at once instead of easing
    // it there from the old one.
    EXPECT_EQ(scene.stadium->visual_position(QStringLiteral("local"), Vec2()), Vec2(-5, 3));
}

TEST(StadiumFrameTest, BallRollsWithoutSlippingButNotAcrossAJump) {
    ManualClock clock(1000);
    StadiumScene scene;
    MeshNode *ball = scene.stadium->ball_mesh();
    // The stadium draws what its buffer holds: each new ball position comes with a new tick.
    auto move_ball = [&](Vec2 at) {
        scene.sim.ball = at;
        scene.sim.tick += 1;
        // A large step of the clock lets the buffer reach the new sample, so the next present()
        // draws the ball at the new position and not on the way to it.
        clock.advance(1000);
    };
    move_ball(Vec2(1.0f, 0.0f));
    scene.stadium->present(0.0);
    const Basis before = ball->basis();
    move_ball(Vec2(1.5f, 0.0f));
    scene.stadium->present(0.0);
    // Rolling toward +x turns the ball about -z by distance / radius.
    const Basis expected = Basis::from_axis_angle(QVector3D(0, 0, -1), float(0.5 / GameConfig::BALL_RADIUS)) * before;
    EXPECT_TRUE(ball->basis().is_equal_approx(expected, 1e-4f));
    const Basis rolled = ball->basis();
    // A leap of 7.5 in one update counts as a jump, so the ball moves but keeps its orientation.
    move_ball(Vec2(9.0f, 0.0f));
    scene.stadium->present(0.0);
    EXPECT_TRUE(ball->basis().is_equal_approx(rolled));
    // Shows that the earlier step did turn the ball; otherwise an orientation that never changes
    // would satisfy the jump check.
    EXPECT_FALSE(rolled.is_equal_approx(before));
    // The overview draws a flat puck.
    scene.stadium->set_overview(true);
    scene.stadium->present(0.0);
    // The flattened height is 0.17, given as a share of the ball's diameter.
    EXPECT_NEAR(ball->scale().y(), 0.17 / (2 * GameConfig::BALL_RADIUS), 1e-4);
    EXPECT_NEAR(ball->position().y(), 0.12f, 1e-6f);
}

TEST(StadiumFrameTest, ActorStyleFallsBackToTheCatalogueDefault) {
    StadiumScene scene(QStringLiteral("classic"), 1, [](Stadium &s) {
        s.set_celebration_style(QStringLiteral("moonwalk"));
        s.set_actor_style(QStringLiteral("blue0"),
                              QVariantMap{{QStringLiteral("celebration"), QStringLiteral("tornado")},
                                          {QStringLiteral("trail"), QStringLiteral("no-such-trail")}});
    });
    const Stadium &stadium = *scene.stadium;
    const QString first_trail = CosmeticCatalog(scene.market).style_ids(QStringLiteral("trail")).first();
    EXPECT_EQ(stadium.actor_style(QStringLiteral("blue0"), QStringLiteral("celebration")), QStringLiteral("tornado"));
    // An unknown trail id is not passed on; the first one in the catalogue stands in for it, as it
    // does for a player without any style.
    EXPECT_EQ(stadium.actor_style(QStringLiteral("blue0"), QStringLiteral("trail")), first_trail);
    EXPECT_EQ(stadium.actor_style(QStringLiteral("nobody"), QStringLiteral("trail")), first_trail);
    // The local player's own celebration comes from the controller when its flair names none.
    EXPECT_EQ(stadium.actor_style(QStringLiteral("local"), QStringLiteral("celebration")), QStringLiteral("moonwalk"));
    // This player is not in the scene and has no style, so the default applies. The celebration
    // set for the controller must not spread to others.
    EXPECT_EQ(stadium.actor_style(QStringLiteral("blue1"), QStringLiteral("celebration")),
              CosmeticCatalog(scene.market).style_ids(QStringLiteral("celebration")).first());
}

// Each arena goal names its owner and lives; the goal closes once its owner is out.
TEST(StadiumFrameTest, ArenaGoalsShowTheirOwnersAndCloseWhenTheyAreOut) {
    StadiumScene scene(QStringLiteral("arena"), 2, [](Stadium &s) {
        s.set_actor_name(QStringLiteral("local"), QStringLiteral("  Ece\t"));
    });
    // Fills in the slots and lives, which would otherwise be missing because the simulation is
    // never stepped here.
    EventRules::ensure(scene.sim);
    const QVariantList slot_ids = scene.sim.event_state.value(QStringLiteral("slots")).toList();
    ASSERT_EQ(slot_ids.size(), 4);
    QVariantMap lives = scene.sim.event_state.value(QStringLiteral("lives")).toMap();
    const QString out = slot_ids.at(1).toString();
    lives.insert(out, 0);
    // The map read above is a copy, so the changed lives have to be put back for the stadium to
    // see them.
    scene.sim.event_state.insert(QStringLiteral("lives"), lives);
    scene.sim.event_state.insert(QStringLiteral("out"), QVariantList{out});
    scene.stadium->present(0.0);
    // Labels and shutters follow the order of the slots, so one index serves all three lists.
    for (qsizetype slot = 0; slot < 4; ++slot) {
        const QString owner = slot_ids.at(slot).toString();
        // Only the local player was given a name, and its spaces and tab are trimmed. The others
        // show the fallback.
        const QString name = owner == QLatin1String("local") ? QStringLiteral("Ece") : QStringLiteral("Oyuncu");
        EXPECT_EQ(scene.stadium->arena_labels()[size_t(slot)]->text(),
                  name + QStringLiteral(" · ") + (owner == out ? QStringLiteral("0") : QStringLiteral("3")));
        // Being out closes the goal and also hides the owner's disc, while the other three slots
        // stay open with their 3 lives.
        EXPECT_EQ(scene.stadium->arena_shutters()[size_t(slot)]->is_visible(), owner == out) << slot;
        EXPECT_EQ(scene.stadium->discs().value(owner)->is_visible(), owner != out);
    }
}

// Nameplates keep their world size between depths 8 and 14 and their screen size beyond; the followed
// player's own plate is hidden in the player view.
TEST(StadiumFrameTest, NameplatesScaleWithDepthAndHideTheFollowedPlayer) {
    StadiumScene scene(QStringLiteral("classic"), 1, [](Stadium &s) {
        s.set_overview(true);
        s.set_followed(QStringLiteral("local"));
    });
    scene.stadium->present(0.0);
    // std::as_const keeps the range loop from detaching the Qt container and copying it.
    for (TextLabel3D *plate : std::as_const(scene.stadium->nameplates())) {
        const double depth = scene.stadium->camera()->depth(plate->global_position());
        ASSERT_TRUE(plate->is_visible());
        // The clamp makes three zones. At depth 10 the size stays 0.006, at 28 it doubles to
        // 0.012, and at 4 it halves to 0.003, so a plate close to the camera shrinks instead of
        // filling the view.
        EXPECT_NEAR(plate->pixel_size, 0.006 * depth / std::clamp(depth, 8.0, 14.0), 1e-6);
    }
    scene.stadium->set_overview(false);
    scene.stadium->present(0.0);
    // Leaving the overview hides both the followed player's plate and the self marker, which would
    // otherwise stand right in front of a camera that rides just behind the disc.
    EXPECT_FALSE(scene.stadium->nameplates().value(QStringLiteral("local"))->is_visible());
    EXPECT_FALSE(scene.stadium->self_marker()->is_visible());
}

}  // namespace
}  // namespace kovrat
