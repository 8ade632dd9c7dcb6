/*
 * Derives the state from the age of the last data on each poll, so a late received() alone brings
 * it back to HEALTHY.
 */
#include "online/server/network_recovery.h"

#include <algorithm>

namespace kovrat {

void NetworkRecovery::received(qint64 now) {
    last_received = last_probe = last_reopen = now;
    state = HEALTHY;
}

void NetworkRecovery::begin_retry(qint64 now) {
    received(now);
    // Age 1501 ms is the first that poll() reads as RECOVERING. The probe clock was just set to
    // now, so the first probe waits a full 3000 ms.
    last_received = now - WARN_MS - 1;
    state = RECOVERING;
}

QVariantMap NetworkRecovery::poll(qint64 now) {
    const qint64 age = std::max<qint64>(0, now - last_received);
    const State next = age >= FAIL_MS ? FAILED : age > WARN_MS ? RECOVERING : HEALTHY;
    const bool probe = next == RECOVERING && age >= PROBE_MS && now - last_probe >= PROBE_MS;
    const bool reopen = next == RECOVERING && age >= REOPEN_MS && now - last_reopen >= REOPEN_MS;
    if (probe) last_probe = now;
    if (reopen) last_reopen = now;
    const bool changed = next != state;
    state = next;
    return {{QStringLiteral("state"), int(next)},
            {QStringLiteral("changed"), changed},
            {QStringLiteral("probe"), probe},
            {QStringLiteral("reopen"), reopen}};
}

}  // namespace kovrat
