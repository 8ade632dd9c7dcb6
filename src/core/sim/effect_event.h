#pragma once

#include "core/sim/vec2.h"

#include <QString>
#include <QVariantList>

namespace kovrat {

// What an effect event announces; the values are part of the snapshot format.
enum class EffectKind : qint64 {
    KICK = 1,
    TOUCH = 2,
    WALL = 3,
    GOAL = 4,
    FINISH = 5,
    DRIBBLE = 6,
    WHISTLE = 7,
};

// One entry of the simulation's effect ring: [sequence, tick, kind, at, gain], and for a kick with an actor
// also [actor id, origin] (the kicker's position), 7 items in all. Readers (sound, particles, HUD, goal
// moments) remember the last sequence they handled and act on newer ones.
struct EffectEvent {
    qint64 sequence = 0;
    qint64 tick = 0;
    EffectKind kind = EffectKind::KICK;
    Vec2 at;
    double gain = 1.0;
    bool with_actor = false;  // the 7-item form
    QString actor;
    Vec2 origin;

    QVariantList to_list() const;
    // An event valid at snapshot tick `max_tick` (sequence order across events is the caller's).
    bool valid(qint64 max_tick) const;
    friend bool operator==(const EffectEvent &, const EffectEvent &) = default;
};

}  // namespace kovrat
