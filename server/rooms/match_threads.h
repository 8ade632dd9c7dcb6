#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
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
    // count()), each thread its own lane, lane 0 the caller's. The items are shared out in runs, one a lane,
    // the same run to the same lane while the count stays; a lane runs its own and then takes, one at a time,
    // what is left of the others': a thread the machine wakes late, or one held up by a costly item, leaves the
    // rest to the others instead of holding up the pass, and a thread that wakes after every item was taken
    // stays out of it.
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
    // Each lane's share of the current pass, the items from `next` to `end`, on a line of its own: a lane takes
    // from its own share first, so a room is stepped by the same thread pass after pass and its state stays in
    // that core's cache, and then from the others' that are left.
    struct alignas(64) Share {
        std::atomic<std::size_t> next{0};
        std::size_t end = 0;
    };
    std::unique_ptr<Share[]> shares;
    int share_count = 0;  // lanes of the current pass, whose shares are set
    alignas(64) unsigned long long generation = 0;
    int active_lanes = 0;  // lanes of the current pass
    int joined = 0;        // workers in the current pass and not yet out of it
    bool closed = true;    // every item of the current pass is taken: no worker joins it any more
    bool stopping = false;
};

}  // namespace kovrat::server
