/*
 * Steps a reduced match simulation forward from one buffered sample and reports discs and ball
 * after each step. Velocities come from the sample's motion, and the work is done on local bodies,
 * so the sample itself stays unchanged. Within a step the discs move and collide first, then the
 * ball rolls, meets the discs and the walls, and finally the discs settle around it. Positions go
 * back into the result at the end of the step, which is also when a path entry is added.
 */
#include "core/view/render_continuation.h"

#include "core/sim/disc_body.h"
#include "core/sim/disc_physics.h"
#include "core/sim/game_config.h"
#include "core/sim/match_math.h"
#include "core/sim/player_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovrat {

bool RenderContinuation::frozen(const RenderSample &sample) {
    const QString &gameplay = sample.motion.gameplay;
    // The kickoff comparison is strict: with kickoff_until 300 a sample at tick 299 is frozen,
    // while one at tick 300 can be continued.
    return sample.celebrating || sample.finished || gameplay == QLatin1String("penalty") ||
           gameplay == QLatin1String("arena") ||
           static_cast<double>(sample.motion.kickoff_until) > sample.tick;
}

ContinuationStep RenderContinuation::frame(const RenderSample &latest, double seconds,
                                           std::vector<ContinuationStep> *path) {
    ContinuationStep state{latest.poses, latest.ball};
    // Recorded before the frozen check, so even a frozen sample yields a path with one entry.
    // SnapshotInterpolation::frame_at subtracts one from the path's size and relies on this.
    if (path) {
        path->push_back(state);
    }
    if (frozen(latest)) {
        return state;
    }

    const SampleMotion &motion = latest.motion;
    const QString &gameplay = motion.gameplay;
    const Vec2 field = motion.field;
    const double goal_width = motion.goal_width;
    const Vec2 ends = motion.goal_ends.value_or(Vec2());
    const bool sniper_line = gameplay == QLatin1String("sniper") || gameplay == QLatin1String("dodgeball");

    // Discs in ascending id order, as the settling pass of the simulation takes them.
    std::vector<qsizetype> order(static_cast<size_t>(state.poses.size()));
    for (qsizetype i = 0; i < state.poses.size(); ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    // Only the index list is sorted. The poses keep their own order, and discs[i] belongs to
    // poses.at(order[i]) from here on, including the write-back at the end of each step.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return PlayerMap::code_point_less(state.poses.at(a).first, state.poses.at(b).first);
    });
    std::vector<DiscBody> discs;
    std::vector<qint64> teams;
    discs.reserve(order.size());
    teams.reserve(order.size());
    for (qsizetype index : order) {
        const PoseMap::Entry &entry = state.poses.at(index);
        discs.push_back(DiscBody{entry.second, motion.velocities.value(entry.first)});
        teams.push_back(motion.team_of(entry.first));
    }
    DiscBody ball{latest.ball, motion.ball_velocity};

    const double ball_damping = GameConfig::mode_ball_damping(gameplay);
    const double wall_bounce = GameConfig::mode_wall_bounce(gameplay);
    const double latest_ball_x = std::fabs(static_cast<double>(latest.ball.x));
    const QList<qint64> no_blocking;
    QList<Vec2> positions(static_cast<qsizetype>(discs.size()));
    QList<qint64> team_list(teams.begin(), teams.end());

    // Changes positions only; velocities stay as they are. If fewer positions come back than went
    // in, the remaining discs keep the ones they had.
    auto settle = [&](Vec2 obstacle) {
        for (size_t i = 0; i < discs.size(); ++i) {
            positions[static_cast<qsizetype>(i)] = discs[i].position;
        }
        const QList<Vec2> settled = DiscPhysics::settle_positions(positions, field, goal_width, no_blocking, obstacle,
                                                                  -1, -1, gameplay, team_list, ends);
        for (size_t i = 0; i < discs.size() && static_cast<qsizetype>(i) < settled.size(); ++i) {
            discs[i].position = settled[static_cast<qsizetype>(i)];
        }
    };

    double remaining = std::clamp(seconds, 0.0, static_cast<double>(GameConfig::RENDER_CONTINUE_TICKS) * GameConfig::DT);
    // The last step may be shorter than a tick: 2.5 ticks run as 1, 1 and 0.5 and give four path
    // entries including the start. The small threshold keeps a rounding remainder from adding
    // another entry.
    while (remaining > 0.000001) {
        const double dt = std::min(GameConfig::DT, remaining);
        remaining -= dt;

        for (size_t i = 0; i < discs.size(); ++i) {
            DiscBody &disc = discs[i];
            const Vec2 previous = disc.position;
            disc.position += disc.velocity * dt;
            GameConfig::event_bumpers(disc, previous, field, GameConfig::PLAYER_RADIUS, 0.0, gameplay);
            DiscPhysics::player_walls(disc, previous, field, goal_width, 0.0, gameplay, ends);
            DiscPhysics::goal_posts(disc, previous, field, goal_width, GameConfig::PLAYER_RADIUS, 0.0, gameplay,
                                    ends);
            if (sniper_line) {
                GameConfig::sniper_barrier(disc, teams[i]);
            }
        }
        settle(DiscPhysics::NO_BALL);

        const Vec2 ball_start = ball.position;
        // The damping is per tick, so the exponent scales it to the step's length: half a tick
        // applies its square root, and two halves slow the ball as much as one whole tick.
        ball.velocity *= MatchMath::pow(ball_damping, dt * static_cast<double>(GameConfig::TICK_RATE));
        ball.position += ball.velocity * dt;
        for (DiscBody &disc : discs) {
            DiscPhysics::player_ball_contact(disc, ball);
        }
        GameConfig::event_bumpers(ball, ball_start, field, GameConfig::BALL_RADIUS, wall_bounce, gameplay);
        DiscPhysics::goal_posts(ball, ball_start, field, goal_width, GameConfig::BALL_RADIUS, wall_bounce, gameplay,
                                ends);

        bool opening = false;
        // In dodgeball `opening` stays false, so no part of the end wall is treated as a goal
        // mouth.
        if (gameplay != QLatin1String("dodgeball")) {
            const double centre = GameConfig::nearest_goal_y(ball.position, gameplay, field);
            const double width = DiscPhysics::side_width(goal_width, ends, ball.position.x);
            const double lane = GameConfig::goal_lane_width(gameplay, width, centre);
            // The whole ball has to fit: with a lane 4 wide and a ball radius of 0.5, its centre
            // must be less than 1.5 from the middle of the goal.
            opening = std::fabs(static_cast<double>(ball.position.y) - centre) < lane * 0.5 - GameConfig::BALL_RADIUS;
        }
        DiscPhysics::walls(ball, field, GameConfig::BALL_RADIUS, wall_bounce, opening);
        if (opening) {
            // Never guess the ball deeper into a goal than the goal line or than the real ball already is.
            const double edge = std::max(static_cast<double>(field.x) * 0.5 - GameConfig::BALL_RADIUS, latest_ball_x);
            if (std::fabs(static_cast<double>(ball.position.x)) > edge) {
                ball.position.x = static_cast<float>(MatchMath::sign(ball.position.x) * edge);
                // Without this the ball would push against the limit again in the next step. The y
                // velocity is kept, so it can still move sideways.
                ball.velocity.x = 0.0f;
            }
        }
        settle(ball.position);

        for (size_t i = 0; i < discs.size(); ++i) {
            state.poses.at(order[i]).second = discs[i].position;
        }
        state.ball = ball.position;
        if (path) {
            path->push_back(state);
        }
    }
    return state;
}

}  // namespace kovrat
