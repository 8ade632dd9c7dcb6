#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

class QSocketNotifier;
class QTimer;

namespace kovrat::server {

// Readiness of many descriptors through one epoll set, which the thread's event loop watches with a single
// notifier: a turn of the loop costs the same with ten sockets or ten thousand, where a notifier per socket has
// the loop poll every one of them each turn.
// A descriptor is in the set only while something is wanted of it (reading, or writing while bytes wait); one
// that wants nothing leaves the set, so the kernel does not keep reporting it (a hang-up is reported even with
// no interest). At most MAX_EVENTS_PER_TURN descriptors are served a turn: the rest stay ready in the set and are
// served in the next, so timers and other sockets get their turn between.
// Everything here runs on the thread that owns the poller.
class SocketPoller : public QObject {
    Q_OBJECT

public:
    static constexpr int MAX_EVENTS_PER_TURN = 256;
    // Called with what the descriptor is ready for; a hang-up or an error counts as both, so the reader or the
    // writer finds out.
    using Handler = std::function<void(bool readable, bool writable)>;

    explicit SocketPoller(QObject *parent = nullptr);
    ~SocketPoller() override;

    bool valid() const { return epoll_descriptor >= 0; }
    // Registers a descriptor, wanting nothing yet; the id names it from then on.
    std::uint64_t add(int descriptor, Handler handler);
    void watch(std::uint64_t id, bool read, bool write);
    // Forgets the descriptor (before it is closed); a readiness already taken for it this turn is dropped.
    void remove(std::uint64_t id);
    // Calls `expired` once at `at_ms` on the monotonic clock (MonotonicClock::msec()), unless the descriptor is
    // removed or its deadline cleared or set again before: one timer of the poller serves every deadline, so a
    // connection needs no timer of its own.
    void expire_at(std::uint64_t id, qint64 at_ms, std::function<void()> expired);
    void clear_deadline(std::uint64_t id);

private:
    struct Entry {
        int descriptor = -1;
        std::uint32_t events = 0;  // what the set holds for it; 0: not in the set
        Handler handler;
        qint64 deadline_ms = 0;  // 0: none
        std::function<void()> expired;
    };
    void _ready();
    void _expire();
    // The timer set for the earliest deadline still pending.
    void _schedule();

    int epoll_descriptor = -1;
    QSocketNotifier *notifier = nullptr;
    std::unordered_map<std::uint64_t, Entry> entries;
    std::uint64_t next_id = 1;
    // Pending deadlines by time; an entry whose own deadline differs (cleared or moved) is passed over.
    std::multimap<qint64, std::uint64_t> deadlines;
    QTimer *deadline_timer = nullptr;
};

}  // namespace kovrat::server
