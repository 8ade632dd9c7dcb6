#pragma once

#include "core/sim/pose_map.h"
#include "core/sim/vec2.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kovrat {

// How the discs and the ball of one buffered sample were moving, and the rules context needed to continue
// that motion (pitch, goals, variant, kickoff window).
struct SampleMotion {
    PoseMap velocities;
    std::vector<std::pair<QString, qint64>> teams;
    Vec2 ball_velocity;
    Vec2 field;
    double goal_width = 0.0;
    QString gameplay;
    qint64 kickoff_until = 0;
    qint64 kickoff_team = -1;
    // Per-end goal widths of the split variant; nothing in every other variant.
    std::optional<Vec2> goal_ends;

    qint64 team_of(const QString &id) const {
        for (const auto &entry : teams) {
            if (entry.first == id) {
                return entry.second;
            }
        }
        return 0;
    }
};

// One entry of the render buffer: either made from an accepted snapshot (a whole tick), or a contact
// sample inserted at the moment of a kick (a fractional tick just before the kick's tick) so that the ball
// is seen leaving the kicker's foot.
struct RenderSample {
    double tick = 0.0;
    Vec2 ball;
    PoseMap poses;
    SampleMotion motion;
    std::array<qint64, 2> score{0, 0};
    bool celebrating = false;
    bool finished = false;
    // Snapshot samples: the snapshot's kickoff counter.
    qint64 kickoff = 0;
    // Contact samples: the kick's effect sequence number; 0 for a snapshot sample.
    bool is_contact = false;
    qint64 contact = 0;
};

}  // namespace kovrat
