#include "server/rooms/match_threads.h"

#include <algorithm>

namespace kovrat::server {

MatchThreads::MatchThreads(int count) {
    if (count <= 0) count = int(std::max(1U, std::thread::hardware_concurrency()));
    shares = std::make_unique<Share[]>(std::size_t(count));
    workers.reserve(std::size_t(count - 1));
    for (int i = 1; i < count; ++i) workers.emplace_back([this, i] { _work(i); });
}

MatchThreads::~MatchThreads() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread &worker : workers) worker.join();
}

void MatchThreads::share(std::size_t items, int lanes, const std::function<void(std::size_t, int)> &work) {
    if (items == 0) return;
    lanes = std::clamp(lanes, 1, count());
    job = &work;
    share_count = lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        shares[std::size_t(lane)].next.store(items * std::size_t(lane) / std::size_t(lanes), std::memory_order_relaxed);
        shares[std::size_t(lane)].end = items * std::size_t(lane + 1) / std::size_t(lanes);
    }
    if (lanes > 1) {
        {
            std::lock_guard lock(mutex);
            active_lanes = lanes;
            joined = 0;
            closed = false;
            generation += 1;
        }
        wake.notify_all();
    }
    _take_items(0);
    if (lanes > 1) {
        // Every item is taken: a worker that has not joined yet stays out, and the pass waits only for the items
        // the others are still running.
        std::unique_lock lock(mutex);
        closed = true;
        done.wait(lock, [this] { return joined == 0; });
    }
    job = nullptr;
}

void MatchThreads::_take_items(int lane) {
    // Its own share, then each other lane's, from the next one on, so that lanes left idle spread over them.
    for (int step = 0; step < share_count; ++step) {
        Share &share = shares[std::size_t((lane + step) % share_count)];
        for (;;) {
            const std::size_t item = share.next.fetch_add(1, std::memory_order_relaxed);
            if (item >= share.end) break;
            (*job)(item, lane);
        }
    }
}

void MatchThreads::_work(int index) {
    unsigned long long seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            // A narrower pass, or one whose items are all taken already.
            if (index >= active_lanes || closed) continue;
            joined += 1;
        }
        _take_items(index);
        bool last = false;
        {
            std::lock_guard lock(mutex);
            joined -= 1;
            last = closed && joined == 0;
        }
        if (last) done.notify_one();
    }
}

}  // namespace kovrat::server
