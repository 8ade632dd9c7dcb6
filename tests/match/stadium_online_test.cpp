#include "core/catalog/remote_market.h"
#include "loopback_authority.h"

#include "core/base/monotonic_clock.h"
#include "core/sim/input_command.h"
#include "match/stadium/stadium.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kovrat {
namespace {

using testing::LoopbackAuthority;

// An online match through the loopback authority: the stadium shows the authority's delayed buffer and the
// prediction of the local disc.
class StadiumOnlineTest : public ::testing::Test {
protected:
    explicit StadiumOnlineTest() : clock(5000) {}

    void open(bool overview) {
        for (const char *id : {"local", "mate"}) {
            authority.server.add_player(QString::fromLatin1(id), 0);
        }
        authority.server.add_player(QStringLiteral("rival"), 1);
        authority.server.kickoff_until = 0;
        authority.server.kickoff_team = -1;
        authority.server.ball = Vec2(0, 8);
        authority.server.players.find(QStringLiteral("local"))->position = Vec2(-12, -5);
        authority.start();
        root.make_tree_root();
        auto built = std::make_unique<Stadium>(market);
        built->set_sim(authority.simulation.get());
        built->set_interpolation(&authority.render_buffer);
        built->set_prediction(&authority.prediction, QStringLiteral("local"));
        built->set_local_actor(QStringLiteral("local"));
        built->set_followed(QStringLiteral("local"));
        built->set_overview(overview);
        stadium = root.add_child(std::move(built));
    }

    // Runs `ticks` fixed ticks with the stick held forward, one rendered frame after each.
    void play(int ticks, Vec2 stick = Vec2(0, -1)) {
        for (int i = 0; i < ticks; ++i) {
            seq += 1;
            authority.submit_input(QStringLiteral("local"),
                                   InputCommand::of(seq, stick, -M_PI / 2, false));
            clock.advance(i % 3 == 0 ? 16 : 17);
            authority.tick();
            stadium->present(1.0 / 60.0);
        }
    }

    ManualClock clock;
    LoopbackAuthority authority;
    RemoteMarket market;
    Node3D root;
    Stadium *stadium = nullptr;
    qint64 seq = 0;
};

TEST_F(StadiumOnlineTest, PlayerViewDrawsThePredictionAheadOfTheDelayedBuffer) {
    open(false);
    play(120);
    const Vec2 drawn = stadium->visual_position(QStringLiteral("local"), Vec2(99, 99));
    const Vec2 server = authority.server.players.find(QStringLiteral("local"))->position;
    const Vec2 buffered = stadium->visual_frame().poses.value(QStringLiteral("local"));
    // The local disc answers the stick at once: drawn near where the server has it now, the buffer behind.
    EXPECT_GT(drawn.x, buffered.x + 0.3f);
    EXPECT_LT(drawn.distance_to(server), buffered.distance_to(server) - 0.3f);
    // The screen shows a tick about the buffer's delay plus the latency behind the server.
    const double shown = stadium->hit_presentation_tick();
    EXPECT_DOUBLE_EQ(shown, stadium->visual_frame().tick + 0.5);
    const double behind = double(authority.server.tick) - shown;
    EXPECT_GT(behind, double(GameConfig::RENDER_DELAY_TICKS));
    EXPECT_LT(behind, double(GameConfig::RENDER_DELAY_TICKS) + authority.latency_ms * 60.0 / 1000.0 + 6.0);
    EXPECT_EQ(stadium->contact_sync_weight(), 0.0);
    EXPECT_TRUE(stadium->local_interpolation().samples.empty());
}

TEST_F(StadiumOnlineTest, OverviewKickoffShowsTheBufferedLocalDisc) {
    open(true);
    play(30);
    authority.server.kickoff_until = authority.server.tick + GameConfig::KICKOFF_TICKS;
    authority.server.kickoff_team = 1;
    play(30, Vec2());
    ASSERT_TRUE(stadium->sim()->kickoff_active());
    EXPECT_DOUBLE_EQ(stadium->contact_sync_weight(), 1.0);
    EXPECT_EQ(stadium->visual_position(QStringLiteral("local"), Vec2(99, 99)),
              stadium->visual_frame().poses.value(QStringLiteral("local")));
}

TEST_F(StadiumOnlineTest, HostBufferDisabledFallsBackToTheOwnBuffer) {
    open(false);
    authority.render_buffer.enabled = false;
    play(10);
    EXPECT_FALSE(stadium->local_interpolation().samples.empty());
    EXPECT_DOUBLE_EQ(stadium->hit_presentation_tick(), double(stadium->sim()->tick));
}

// Opponents are shifted by the local disc's lead only at a safe distance: never in contact, never beyond 6,
// never within reach of the ball.
TEST_F(StadiumOnlineTest, OpponentAlignmentLeavesContactsFarDiscsAndTheBallAlone) {
    open(false);
    play(60);
    struct Case {
        Vec2 offset;  // rival's buffered pose relative to the local one
        bool ball_near;
        bool shifted;
    };
    for (const Case &c : {Case{Vec2(0, 2.5f), false, true}, Case{Vec2(0, 1.2f), false, false},
                          Case{Vec2(0, 6.5f), false, false}, Case{Vec2(0, 2.5f), true, false}}) {
        VisualFrame frame = stadium->visual_frame();
        const Vec2 local = Vec2(-2, 0);
        frame.poses = PoseMap();
        frame.velocities = PoseMap();
        frame.poses.set(QStringLiteral("local"), local);
        frame.poses.set(QStringLiteral("rival"), local + c.offset);
        frame.velocities.set(QStringLiteral("local"), Vec2(6, 0));
        frame.velocities.set(QStringLiteral("rival"), Vec2(6, 0));
        frame.ball = c.ball_near ? local + c.offset + Vec2(0.9f, 0) : Vec2(10, -8);
        PoseMap shown;
        shown.set(QStringLiteral("local"), local + Vec2(0.8f, 0));  // the prediction's lead
        shown.set(QStringLiteral("rival"), local + c.offset);
        const PoseMap aligned = stadium->align_fps_opponents(shown, frame);
        const float moved = aligned.value(QStringLiteral("rival")).distance_to(local + c.offset);
        EXPECT_EQ(moved > 0.05f, c.shifted) << c.offset.y << " ball " << c.ball_near << " moved " << moved;
    }
}

}  // namespace
}  // namespace kovrat
