/*
 * Counts set key bits plus extra entries, and scans the knocked-out list for an actor.
 */
#include "core/sim/event_state.h"

#include <bit>

namespace kovrat {

qsizetype EventState::size() const { return std::popcount(keys) + extra.size(); }

bool EventState::out_has(const QString &actor) const {
    return std::find(out.begin(), out.end(), actor) != out.end();
}

}  // namespace kovrat
