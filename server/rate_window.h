#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace kovrat::server {

// A sliding window of each actor's recent requests of one kind: at most `burst` within `window_ms`. Times are
// the caller's monotonic milliseconds.
class RateWindow {
public:
    RateWindow(int burst, qint64 window_ms) : burst(burst), window_ms(window_ms) {}

    // Whether one more request of the actor fits the window now, counting nothing.
    bool allows(const QString &actor, qint64 now_ms) {
        QList<qint64> &times = log[actor];
        times.removeIf([&](qint64 at) { return at <= now_ms - window_ms; });
        return times.size() < burst;
    }
    void record(const QString &actor, qint64 now_ms) { log[actor].append(now_ms); }
    // allows() and, when it does, record(): for requests counted whether or not they then succeed.
    bool take(const QString &actor, qint64 now_ms) {
        if (!allows(actor, now_ms)) return false;
        record(actor, now_ms);
        return true;
    }

private:
    const int burst;
    const qint64 window_ms;
    QHash<QString, QList<qint64>> log;
};

}  // namespace kovrat::server
