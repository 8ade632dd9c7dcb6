#include "server/rooms/match_threads.h"

#include <algorithm>

namespace kovrat::server {

MatchThreads::MatchThreads(int count) {
    if (count <= 0) count = int(std::max(1U, std::thread::hardware_concurrency()));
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

void MatchThreads::run(int parts, const std::function<void(int)> &part) {
    parts = std::clamp(parts, 0, count());
    if (parts == 0) return;
    if (parts > 1) {
        std::lock_guard lock(mutex);
        job = &part;
        active_parts = parts;
        unfinished = parts - 1;
        generation += 1;
    }
    if (parts > 1) wake.notify_all();
    part(0);
    if (parts == 1) return;
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return unfinished == 0; });
    job = nullptr;
}

void MatchThreads::_work(int index) {
    unsigned long long seen = 0;
    for (;;) {
        const std::function<void(int)> *current = nullptr;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            if (index >= active_parts) continue;  // this pass has fewer parts than threads
            current = job;
        }
        (*current)(index);
        {
            std::lock_guard lock(mutex);
            unfinished -= 1;
        }
        done.notify_one();
    }
}

}  // namespace kovrat::server
