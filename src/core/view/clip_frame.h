#pragma once

#include "core/sim/vec2.h"

#include <QString>

#include <vector>

namespace kovrat {

// One disc of a recorded frame.
struct ClipActor {
    QString id;
    Vec2 position;
    qint64 team = 0;

    friend bool operator==(const ClipActor &a, const ClipActor &b) {
        return a.id == b.id && a.position == b.position && a.team == b.team;
    }
};

// One sample of the recent-play history: the tick, the ball and every disc in the simulation's player order.
struct ClipFrame {
    qint64 tick = 0;
    Vec2 ball;
    std::vector<ClipActor> actors;

    // The position of `id` in this frame, or nothing.
    const ClipActor *find(const QString &id) const {
        for (const ClipActor &actor : actors) {
            if (actor.id == id) {
                return &actor;
            }
        }
        return nullptr;
    }

    friend bool operator==(const ClipFrame &a, const ClipFrame &b) {
        return a.tick == b.tick && a.ball == b.ball && a.actors == b.actors;
    }
};

}  // namespace kovrat
