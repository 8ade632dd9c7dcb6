#pragma once

#include <QtGlobal>

#include <algorithm>

namespace kovrat::server {

// A budget that refills at `per_second` up to `burst`: each message takes one token. Unlike RateWindow it
// keeps two numbers whatever the traffic, so it suits budgets checked on every message of every socket.
// Times are the caller's monotonic milliseconds.
class TokenBucket {
public:
    TokenBucket() = default;
    TokenBucket(double per_second, double burst, qint64 now_ms)
        : per_second(per_second), burst(burst), tokens(burst), last_ms(now_ms) {}

    // Takes one token when there is one.
    bool take(qint64 now_ms) {
        if (now_ms > last_ms) {
            tokens = std::min(burst, tokens + double(now_ms - last_ms) * per_second / 1000.0);
            last_ms = now_ms;
        }
        if (tokens < 1.0) return false;
        tokens -= 1.0;
        return true;
    }

private:
    double per_second = 0;
    double burst = 0;
    double tokens = 0;
    qint64 last_ms = 0;
};

}  // namespace kovrat::server
