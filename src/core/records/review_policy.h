#pragma once

#include <QtGlobal>

namespace kovrat {

// When the application may ask for a store review: after ten minutes in the foreground, then not again for
// 90 days. The review prompt owns one and stores its two fields in its own file.
class ReviewPolicy {
public:
    static constexpr qint64 REQUIRED_MS = 600000;
    static constexpr qint64 COOLDOWN = 90 * 86400;
    static constexpr qint64 MAX_ACTIVE_MS = 86400000;
    // One call counts at most this much, so a long gap (sleep, a clock jump) adds little.
    static constexpr qint64 MAX_STEP_MS = 5000;

    qint64 active_ms = 0;     // foreground milliseconds counted
    qint64 last_attempt = 0;  // Unix seconds of the last request, 0 for never

    void advance(qint64 elapsed_ms, bool foreground);
    bool eligible(qint64 now, bool safe) const;
};

}  // namespace kovrat
