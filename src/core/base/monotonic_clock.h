#pragma once

#include <QtGlobal>

#include <functional>

namespace kovrat {

// Milliseconds since the application started, from a monotonic source. Everything that measures network
// timing, frame pacing or time-outs reads this one clock, so tests can step time by hand.
class MonotonicClock {
public:
    using Source = std::function<qint64()>;

    static qint64 msec();
    // Replaces the time source (tests); an empty source restores the real clock.
    static void set_source(Source source);
};

// A hand-stepped time source for tests: installs itself on construction and restores the real clock on
// destruction.
class ManualClock {
public:
    explicit ManualClock(qint64 start_ms = 0);
    ~ManualClock();
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    qint64 now() const { return now_ms; }
    void set(qint64 ms) { now_ms = ms; }
    void advance(qint64 ms) { now_ms += ms; }

private:
    qint64 now_ms;
};

}  // namespace kovrat
