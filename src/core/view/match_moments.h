#pragma once

#include "core/sim/vec2.h"
#include "core/view/clip_frame.h"
#include "core/view/goal_clip.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kovrat {

class MatchSimulation;

// Records the last seconds of play and cuts them into a goal clip whenever a goal is scored, for the goal
// replay, the goal moment view and the result page's highlights. It reads only what a simulation exposes
// (score, tick, goal record, effect events, players, ball), so it behaves the same whether the simulation
// runs on this device or is restored from snapshots.
class MatchMoments {
public:
    static constexpr qint64 SAMPLE_TICKS = 5;
    static constexpr qsizetype MAX_SAMPLES = 73;  // 72 intervals = 360 ticks = 6 s
    static constexpr qsizetype MAX_CLIPS = 5;
    // A jump of more than this many ticks between observations restarts the history.
    static constexpr qint64 GAP_TICKS = 90;
    // A kick older than this many ticks at the goal gives no shot distance.
    static constexpr qint64 KICK_TICKS = 360;

    // The newest kick since the last goal.
    struct Kick {
        QString actor;
        Vec2 at;  // ball position just after the kick
        qint64 tick = 0;
    };

    std::vector<ClipFrame> samples;  // rolling history, oldest first
    std::vector<GoalClip> clips;     // newest first
    std::optional<std::array<qint64, 2>> previous_score;
    QString room;
    qint64 epoch = -1;
    qint64 last_tick = -1;
    qint64 sample_tick = -1;
    qint64 effect_seq = -1;
    std::optional<Kick> last_kick;

    // One observation, once per fixed-rate step.
    void observe(const MatchSimulation &simulation);
    // [1, 0] or [0, 1].
    static bool is_opening_score(const std::array<qint64, 2> &score);

private:
    void _add_clip(GoalClip clip);
};

}  // namespace kovrat
