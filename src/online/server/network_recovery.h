#pragma once

#include <QVariantMap>

namespace kovrat {

// How old the last match data is, in three states, and the pacing of two escalating recovery actions while
// recovering: a light probe every 3000 ms and a full reopen every 10000 ms. No timers or signals: the owner
// feeds it times (monotonic ms) and acts on each poll's verdict.
class NetworkRecovery {
public:
    enum State { HEALTHY = 0, RECOVERING = 1, FAILED = 2 };
    static constexpr qint64 WARN_MS = 1500;
    static constexpr qint64 PROBE_MS = 3000;
    static constexpr qint64 REOPEN_MS = 10000;
    static constexpr qint64 FAIL_MS = 30000;

    State state = HEALTHY;
    qint64 last_received = 0;
    qint64 last_probe = 0;
    qint64 last_reopen = 0;

    void received(qint64 now);
    // A new recovery: the data counts as just past the warning age.
    void begin_retry(qint64 now);
    // {"state", "changed", "probe", "reopen"}.
    QVariantMap poll(qint64 now);
};

}  // namespace kovrat
