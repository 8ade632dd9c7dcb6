#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kovrat::server {

// The threads the match loop steps its rooms on: one lane of a pass on the caller's thread, the others each on
// a thread of its own, and the pass returns once every item taken is done. Between passes nothing runs on them,
// so the rooms are the caller's again: its requests and inputs never meet a step halfway.
class MatchThreads {
public:
    // `count` threads in all, the caller's among them (at least one); 0: one per core.
    explicit MatchThreads(int count = 1);
    ~MatchThreads();
    MatchThreads(const MatchThreads &) = delete;
    MatchThreads &operator=(const MatchThreads &) = delete;

    int count() const { return int(workers.size()) + 1; }
    // Runs work(item, lane) once for every item in 0 .. items - 1 on at most `lanes` threads (and at most
    // count()), each thread its own lane, lane 0 the caller's. Items are taken in order by whichever lane is
    // free: a thread the machine wakes late, or one held up by a costly item, leaves the rest to the others
    // instead of holding up the pass, and a thread that wakes after every item was taken stays out of it.
    void share(std::size_t items, int lanes, const std::function<void(std::size_t item, int lane)> &work);

private:
    void _work(int index);
    // Takes and runs items of the current pass until none is left.
    void _take_items(int lane);

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    // The current pass; the workers read these only between joining it and leaving it.
    const std::function<void(std::size_t, int)> *job = nullptr;
    std::size_t item_count = 0;
    // The next item to take; on a line of its own, away from what the lanes only read.
    alignas(64) std::atomic<std::size_t> next_item{0};
    alignas(64) unsigned long long generation = 0;
    int active_lanes = 0;  // lanes of the current pass
    int joined = 0;        // workers in the current pass and not yet out of it
    bool closed = true;    // every item of the current pass is taken: no worker joins it any more
    bool stopping = false;
};

}  // namespace kovrat::server
