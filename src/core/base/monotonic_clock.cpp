#include "core/base/monotonic_clock.h"

#include <QElapsedTimer>

namespace kovrat {
namespace {

QElapsedTimer &start_timer() {
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer;
}

// Touch the timer during static initialisation so that "start" means program start, not first use.
const bool timer_started = (start_timer(), true);

MonotonicClock::Source &source() {
    static MonotonicClock::Source current;
    return current;
}

}  // namespace

qint64 MonotonicClock::msec() {
    if (source()) {
        return source()();
    }
    return start_timer().elapsed();
}

void MonotonicClock::set_source(Source new_source) {
    source() = std::move(new_source);
}

ManualClock::ManualClock(qint64 start_ms) : now_ms(start_ms) {
    MonotonicClock::set_source([this] { return now_ms; });
}

ManualClock::~ManualClock() {
    MonotonicClock::set_source({});
}

}  // namespace kovrat
