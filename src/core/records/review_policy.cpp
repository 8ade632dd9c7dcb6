#include "core/records/review_policy.h"

#include <algorithm>

namespace kovrat {

void ReviewPolicy::advance(qint64 elapsed_ms, bool foreground) {
    if (!foreground) return;
    active_ms = std::min(MAX_ACTIVE_MS, active_ms + std::clamp<qint64>(elapsed_ms, 0, MAX_STEP_MS));
}

bool ReviewPolicy::eligible(qint64 now, bool safe) const {
    // Written as a difference so that a corrupt, huge last_attempt cannot overflow.
    return safe && active_ms >= REQUIRED_MS && (last_attempt == 0 || now - last_attempt >= COOLDOWN);
}

}  // namespace kovrat
