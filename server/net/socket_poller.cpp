/*
 * Keeps descriptors under ids and serves their readiness and deadlines from one epoll set and one
 * single-shot timer. add() only records a descriptor; watch() puts it in the set, changes it there
 * or takes it out, and _ready() turns what the kernel reports into handler calls. A deadline is
 * kept twice: on its entry, which holds the valid one, and in the time-ordered `deadlines`, whose
 * stale items are told by comparing the two. Handlers and expiry calls may change or remove
 * entries, so both loops look ids up afresh and hold what they call outside the entry.
 */
#include "server/net/socket_poller.h"

#include "core/base/monotonic_clock.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace kovrat::server {

SocketPoller::SocketPoller(QObject *parent) : QObject(parent), deadline_timer(new QTimer(this)) {
    deadline_timer->setSingleShot(true);
    connect(deadline_timer, &QTimer::timeout, this, &SocketPoller::_expire);
    epoll_descriptor = ::epoll_create1(EPOLL_CLOEXEC);
    // Without an epoll set watch() does nothing, but the timer is already connected, so deadlines
    // still run.
    if (epoll_descriptor < 0) return;
    notifier = new QSocketNotifier(qintptr(epoll_descriptor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SocketPoller::_ready);
}

SocketPoller::~SocketPoller() {
    if (epoll_descriptor < 0) return;
    // The notifier is a child and is deleted only after this body, so it is switched off before
    // the descriptor it watches is closed.
    notifier->setEnabled(false);
    ::close(epoll_descriptor);
}

std::uint64_t SocketPoller::add(int descriptor, Handler handler) {
    const std::uint64_t id = next_id++;
    Entry entry;
    entry.descriptor = descriptor;
    entry.handler = std::move(handler);
    entries.emplace(id, std::move(entry));
    return id;
}

void SocketPoller::watch(std::uint64_t id, bool read, bool write) {
    const auto found = entries.find(id);
    if (found == entries.end() || epoll_descriptor < 0) return;
    Entry &entry = found->second;
    const std::uint32_t wanted = (read ? std::uint32_t(EPOLLIN) : 0u) | (write ? std::uint32_t(EPOLLOUT) : 0u);
    if (wanted == entry.events) return;
    epoll_event event{};
    event.events = wanted;
    event.data.u64 = id;
    int done = 0;
    // Old and new interest choose the call: nothing to reading is ADD, reading to reading and
    // writing is MOD, anything to nothing is DEL. The kernel refuses ADD for a descriptor already
    // in the set and MOD for one that is not, so entry.events has to mirror the set.
    if (wanted == 0) {
        done = ::epoll_ctl(epoll_descriptor, EPOLL_CTL_DEL, entry.descriptor, nullptr);
    } else if (entry.events == 0) {
        done = ::epoll_ctl(epoll_descriptor, EPOLL_CTL_ADD, entry.descriptor, &event);
    } else {
        done = ::epoll_ctl(epoll_descriptor, EPOLL_CTL_MOD, entry.descriptor, &event);
    }
    // A descriptor the set cannot hold (closed under us) wants nothing from then on; its owner finds out on its
    // next read or write.
    entry.events = done == 0 ? wanted : (wanted == 0 ? 0 : entry.events);
}

void SocketPoller::remove(std::uint64_t id) {
    const auto found = entries.find(id);
    if (found == entries.end()) return;
    if (found->second.events != 0 && epoll_descriptor >= 0) {
        ::epoll_ctl(epoll_descriptor, EPOLL_CTL_DEL, found->second.descriptor, nullptr);
    }
    // The entry's deadline goes with it: an item left in `deadlines` no longer finds its id and is
    // skipped.
    entries.erase(found);
}

void SocketPoller::expire_at(std::uint64_t id, qint64 at_ms, std::function<void()> expired) {
    const auto found = entries.find(id);
    if (found == entries.end()) return;
    // 0 means no deadline on an entry, so a time of 0 or less is stored as 1.
    found->second.deadline_ms = std::max<qint64>(at_ms, 1);
    found->second.expired = std::move(expired);
    // An earlier deadline's item stays: after a move from 5000 to 8000 the item at 5000 no longer
    // matches the entry and calls nothing.
    deadlines.emplace(found->second.deadline_ms, id);
    _schedule();
}

void SocketPoller::clear_deadline(std::uint64_t id) {
    const auto found = entries.find(id);
    if (found == entries.end()) return;
    // The item in `deadlines` and the running timer are left alone; if the timer goes off for it,
    // _expire() skips it and sets the timer for the next live one.
    found->second.deadline_ms = 0;
    found->second.expired = nullptr;
}

void SocketPoller::_schedule() {
    // Deadlines cleared or moved meanwhile are dropped from the front: the timer waits for a live one.
    while (!deadlines.empty()) {
        const auto [at, id] = *deadlines.begin();
        const auto found = entries.find(id);
        if (found != entries.end() && found->second.deadline_ms == at) break;
        deadlines.erase(deadlines.begin());
    }
    if (deadlines.empty()) {
        deadline_timer->stop();
        return;
    }
    const qint64 wait = std::max<qint64>(deadlines.begin()->first - MonotonicClock::msec(), 0);
    // The wait is capped at 2^30 ms, about 12 days, to fit the timer's int. For a later deadline
    // the timer goes off early, finds nothing due and is set again.
    deadline_timer->start(int(std::min<qint64>(wait, 1 << 30)));
}

void SocketPoller::_expire() {
    const qint64 now = MonotonicClock::msec();
    while (!deadlines.empty() && deadlines.begin()->first <= now) {
        const auto [at, id] = *deadlines.begin();
        deadlines.erase(deadlines.begin());
        const auto found = entries.find(id);
        if (found == entries.end() || found->second.deadline_ms != at) continue;
        // Setting the same time twice leaves two equal items; the first one zeroes this, so the
        // second no longer matches and the call is made once.
        found->second.deadline_ms = 0;
        // Taken out first: the call may remove its own entry, or set a deadline again.
        const std::function<void()> expired = std::move(found->second.expired);
        found->second.expired = nullptr;
        if (expired) expired();
    }
    _schedule();
}

void SocketPoller::_ready() {
    epoll_event ready[MAX_EVENTS_PER_TURN];
    int count = 0;
    do {
        // The timeout of 0 only collects what is ready now; waiting here would hold up the whole
        // event loop.
        count = ::epoll_wait(epoll_descriptor, ready, MAX_EVENTS_PER_TURN, 0);
    } while (count < 0 && errno == EINTR);
    for (int i = 0; i < count; ++i) {
        // A handler may end other descriptors of this batch: each is looked up afresh, and ids are never reused.
        const auto found = entries.find(ready[i].data.u64);
        if (found == entries.end()) continue;
        const std::uint32_t events = ready[i].events;
        const bool broken = (events & (EPOLLERR | EPOLLHUP)) != 0;
        const std::uint32_t wanted = found->second.events;
        // Errors and hang-ups are reported unasked, so they are turned into the directions wanted:
        // with only reading wanted, a lone EPOLLHUP gives readable true and writable false, and
        // the handler's next read meets the end or the error.
        const bool readable = (events & EPOLLIN) != 0 || (broken && (wanted & EPOLLIN) != 0);
        const bool writable = (events & EPOLLOUT) != 0 || (broken && (wanted & EPOLLOUT) != 0);
        if (!readable && !writable) continue;
        // A copy: the handler may remove its own entry.
        const Handler handler = found->second.handler;
        handler(readable, writable);
    }
}

}  // namespace kovrat::server
