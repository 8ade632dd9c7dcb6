#pragma once

#include "core/sim/disc_body.h"
#include "core/sim/gameplay.h"
#include "core/sim/vec2.h"

#include <QtGlobal>

#include <array>

namespace kovrat {

class MatchSimulation;

// Where the ball alone (no discs) will be, tick by tick, as the bots read it. The bots of a match ask for it
// several times a tick from the same ball, and a forecast of k ticks is the first k steps of a longer one, so
// each step is worked out once per state of the ball and read back after: the same operations in the same order
// as stepping afresh. The flight is keyed by every value the steps read, so an answer never depends on what was
// asked before. One object per bot team (whoever holds a match's bots keeps one); it is not shared between
// threads.
class BallForecast {
public:
    static constexpr qint64 TICKS = 30;

    // Where the ball is after `seconds` (rounded to ticks, at most TICKS ahead).
    Vec2 at(const MatchSimulation &sim, double seconds);
    // Where the ball is after `ticks` (0 .. TICKS) steps.
    Vec2 after(const MatchSimulation &sim, qint64 ticks);

private:
    struct Key {
        Vec2 ball;
        Vec2 velocity;
        Vec2 field;
        Vec2 ends;
        double goal_width = 0.0;
        Gameplay gameplay = Gameplay::CLASSIC;

        // Equal bit for bit (a NaN equals the same NaN): the steps would read the same values.
        bool same(const Key &other) const;
    };

    void _step();

    Key _key;
    bool _known = false;
    double _damping = 0.0;
    double _bounce = 0.0;
    DiscBody _body;
    qint64 _stepped = 0;
    std::array<Vec2, TICKS + 1> _positions{};
};

}  // namespace kovrat
