#pragma once

// A real match for the presentation tests: a MatchSimulation with scripted players that chase the ball and
// shoot at the rival goal, one command per player per tick, as the bots and the touch HUD would send them.

#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"

#include <QHash>
#include <QString>

#include <functional>

namespace kovrat::testing {

// Which way a yaw must point for aim(yaw) to be `direction`.
inline double yaw_toward(Vec2 direction) { return MatchMath::atan2(-direction.x, -direction.y); }

class PresentationMatch {
public:
    MatchSimulation sim;
    QHash<QString, qint64> seq;
    QHash<QString, qint64> kicks;

    explicit PresentationMatch(const QString &gameplay = QStringLiteral("classic")) {
        sim.gameplay = gameplay;
        sim.room_id = QStringLiteral("room");
        sim.epoch = 3;
    }

    void add(const QString &id, qint64 team) {
        sim.add_player(id, team);
        seq.insert(id, 0);
        kicks.insert(id, 0);
    }

    // Sends one command: `move` in the stick's frame (x right, negative y forward), facing `yaw`.
    bool send(const QString &id, Vec2 move, double yaw, bool press = false, bool down = false) {
        qint64 &s = seq[id];
        s += 1;
        if (press) {
            kicks[id] += 1;
        }
        return sim.command(id, InputCommand::make(s, move, yaw, down, kicks.value(id)));
    }

    // A chaser: runs to a spot behind the ball on the line to the rival goal, then drives through the ball,
    // pressing the shot button whenever the ball is within reach.
    void chase(const QString &id) {
        const PlayerState *player = sim.players.find(id);
        if (!player) {
            return;
        }
        const float goal_x = player->team == 0 ? sim.field.x * 0.5f : -sim.field.x * 0.5f;
        const Vec2 to_goal = (Vec2(goal_x, 0.0f) - sim.ball).normalized();
        const Vec2 spot = sim.ball - to_goal * 0.9;
        const Vec2 to_spot = spot - player->position;
        const Vec2 target = to_spot.length() > 0.6f ? spot : sim.ball + to_goal;
        const Vec2 direction = target - player->position;
        const bool in_reach = player->position.distance_to(sim.ball) < GameConfig::KICK_RANGE;
        send(id, Vec2(0.0f, -1.0f), yaw_toward(direction), in_reach && to_spot.length() <= 0.6f);
    }

    // One tick with every player chasing.
    void step_chasing() {
        for (const PlayerMap::Entry &entry : sim.players) {
            chase(entry.id);
        }
        sim.step();
    }

    // Steps until `until` holds or `limit` ticks pass; true when it held.
    bool run_until(const std::function<bool()> &until, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (until()) {
                return true;
            }
            step_chasing();
        }
        return until();
    }
};

}  // namespace kovrat::testing

namespace kovrat::testing {

// Places `id` just behind the ball, `distance` before the rival goal line, and shoots; steps until the goal is scored.
// True when it was.
inline bool score_goal(PresentationMatch &match, const QString &id, float lateral = 0.0f, float distance = 3.0f,
                       const std::function<void()> &after_step = {}) {
    PlayerState *player = match.sim.players.find(id);
    if (!player) {
        return false;
    }
    const float side = player->team == 0 ? 1.0f : -1.0f;
    const std::array<qint64, 2> before = match.sim.score;
    // The kickoff counts as taken, and everybody else stands aside on the near touchline.
    match.sim.kickoff_until = 0;
    for (PlayerMap::Entry &entry : match.sim.players) {
        if (entry.id != id) {
            entry.state.position.y = match.sim.field.y * 0.5f - 1.0f;
        }
    }
    match.sim.ball = Vec2(side * (match.sim.field.x * 0.5f - distance), lateral);
    match.sim.ball_velocity = Vec2();
    player->position = match.sim.ball - Vec2(side * 1.05f, 0.0f);
    player->velocity = Vec2();
    const double yaw = yaw_toward(Vec2(side, 0.0f));
    match.send(id, Vec2(), yaw, true);
    for (int i = 0; i < 300 && match.sim.score == before; ++i) {
        match.sim.step();
        if (after_step) {
            after_step();
        }
        match.send(id, Vec2(), yaw);
    }
    return match.sim.score != before;
}

// Steps without input until the stoppage after a goal is over.
inline void finish_stoppage(PresentationMatch &match, const std::function<void()> &after_step = {}) {
    for (int i = 0; i < 1000 && match.sim.celebration > 0.0; ++i) {
        match.sim.step();
        if (after_step) {
            after_step();
        }
    }
}

}  // namespace kovrat::testing
