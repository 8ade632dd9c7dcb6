#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kovrat::server {

// The threads the match loop steps its rooms on: one part of a pass on the caller's thread, the others each on
// a thread of its own, and the pass returns once every part is done. Between passes nothing runs on them, so
// the rooms are the caller's again: its requests and inputs never meet a step halfway.
class MatchThreads {
public:
    // `count` threads in all, the caller's among them (at least one); 0: one per core.
    explicit MatchThreads(int count = 1);
    ~MatchThreads();
    MatchThreads(const MatchThreads &) = delete;
    MatchThreads &operator=(const MatchThreads &) = delete;

    int count() const { return int(workers.size()) + 1; }
    // Runs part(0) .. part(parts - 1) (at most count() of them), each on its own thread, part 0 on the caller's.
    void run(int parts, const std::function<void(int part)> &part);

private:
    void _work(int index);

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    const std::function<void(int)> *job = nullptr;
    unsigned long long generation = 0;
    int active_parts = 0;   // parts of the current pass that the workers run
    int unfinished = 0;     // of those, the ones still running
    bool stopping = false;
};

}  // namespace kovrat::server
