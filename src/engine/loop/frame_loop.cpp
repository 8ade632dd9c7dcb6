/*
 * Runs registered entries frame by frame, from a self-rearming timer or from direct run_frame
 * calls. Frame callbacks, fixed callbacks and both timer kinds share one sorted vector, and each
 * phase walks it by index and picks its own kind. While a frame iterates, that vector must not
 * move: additions wait in a second list and removals only set a mark, until the outermost frame
 * compacts. Time is read once at the start of a frame and serves the accumulator, the pacer and
 * the timers alike.
 */
#include "engine/loop/frame_loop.h"

#include "core/base/monotonic_clock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kovrat {
namespace {

FrameLoop *&current_instance() {
    static FrameLoop *loop = nullptr;
    return loop;
}

constexpr qint64 TICK_UNITS = 1000;  // accumulator units per tick (ms x ticks per second)

}  // namespace

FrameLoop::FrameLoop(QObject *parent) : QObject(parent) {
    if (current_instance() == nullptr) {
        current_instance() = this;
    }
    pacer.set_max_fps(DEFAULT_MAX_FPS);
}

FrameLoop::~FrameLoop() {
    // Only the registered loop clears the pointer. Another loop still alive is not promoted; the
    // next one constructed takes the place.
    if (current_instance() == this) {
        current_instance() = nullptr;
    }
}

FrameLoop *FrameLoop::instance() {
    return current_instance();
}

// A null owner gives 0, which is never a valid id because ids start at 1. Id and order are
// assigned before the entry is queued, so the caller can enable, disable or remove it even while
// it is still pending.
int FrameLoop::_add(Entry entry) {
    if (entry.owner.isNull()) {
        return 0;
    }
    entry.id = next_id++;
    entry.order = next_order++;
    const int id = entry.id;
    if (iterating > 0) {
        pending.push_back(std::move(entry));
        return id;
    }
    _insert_sorted(std::move(entry));
    return id;
}

void FrameLoop::_insert_sorted(Entry entry) {
    // Order numbers only grow, so entries of equal priority run in registration order: with
    // priorities 0 and 5 present, a new 0 lands between them.
    auto position = std::upper_bound(entries.begin(), entries.end(), entry, [](const Entry &a, const Entry &b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
    entries.insert(position, std::move(entry));
}

int FrameLoop::add_frame_callback(QObject *owner, int priority, FrameCallback callback, ProcessMode mode) {
    if (!callback) {
        return 0;
    }
    Entry entry;
    entry.kind = Kind::Frame;
    entry.priority = priority;
    entry.mode = mode;
    entry.owner = owner;
    entry.frame = std::move(callback);
    return _add(std::move(entry));
}

int FrameLoop::add_fixed_callback(QObject *owner, int priority, FixedCallback callback, ProcessMode mode) {
    if (!callback) {
        return 0;
    }
    Entry entry;
    entry.kind = Kind::Fixed;
    entry.priority = priority;
    entry.mode = mode;
    entry.owner = owner;
    entry.fixed = std::move(callback);
    return _add(std::move(entry));
}

int FrameLoop::call_after(QObject *owner, double seconds, TimerCallback callback, ProcessMode mode) {
    if (!callback) {
        return 0;
    }
    Entry entry;
    entry.kind = Kind::Timer;
    entry.mode = mode;
    entry.owner = owner;
    entry.timer = std::move(callback);
    // Rounded to whole milliseconds, so 0.0166 s becomes 17 ms. Negative and non-finite delays
    // become 0 and fire at the next timer pass that includes the entry.
    entry.remaining_ms = std::isfinite(seconds) ? std::max<qint64>(0, std::llround(seconds * 1000.0)) : 0;
    // Counting starts at the moment of the call, not at the start of the current frame, so time
    // already spent in that frame is not charged to the timer.
    entry.counted_from_ms = MonotonicClock::msec();
    return _add(std::move(entry));
}

int FrameLoop::call_after_frames(QObject *owner, int frame_count, TimerCallback callback) {
    if (!callback) {
        return 0;
    }
    Entry entry;
    entry.kind = Kind::FrameTimer;
    entry.mode = ProcessMode::Always;
    entry.owner = owner;
    entry.timer = std::move(callback);
    // Zero and negative counts act as 1. Whether added between frames or during one, the entry is
    // first counted down in the next frame to start.
    entry.frames_left = std::max(1, frame_count);
    return _add(std::move(entry));
}

// Covers pending entries too, and treats a marked entry as gone although its storage still exists.
// The pointer holds only until either list changes.
FrameLoop::Entry *FrameLoop::_find(int id) {
    for (std::vector<Entry> *list : {&entries, &pending}) {
        for (Entry &entry : *list) {
            if (entry.id == id && !entry.removed) {
                return &entry;
            }
        }
    }
    return nullptr;
}

const FrameLoop::Entry *FrameLoop::_find(int id) const {
    return const_cast<FrameLoop *>(this)->_find(id);
}

void FrameLoop::set_enabled(int id, bool enabled) {
    if (Entry *entry = _find(id)) {
        entry->enabled = enabled;
    }
}

bool FrameLoop::is_enabled(int id) const {
    const Entry *entry = _find(id);
    return entry != nullptr && entry->enabled && _live(*entry);
}

bool FrameLoop::contains(int id) const {
    const Entry *entry = _find(id);
    return entry != nullptr && _live(*entry);
}

void FrameLoop::remove(int id) {
    // Only marked: a callback may remove itself while it runs, so its function object must live on until
    // the entry is compacted after the frame.
    if (Entry *entry = _find(id)) {
        entry->removed = true;
    }
    if (iterating == 0) {
        _compact();
    }
}

// The guarded owner pointer becomes null when the owner is destroyed, so its entries stop running
// at once without being unregistered; their storage goes at the next compaction.
bool FrameLoop::_live(const Entry &entry) const {
    return !entry.removed && !entry.owner.isNull();
}

bool FrameLoop::_runs(const Entry &entry) const {
    return _live(entry) && entry.enabled && (!paused || entry.mode == ProcessMode::Always);
}

void FrameLoop::set_paused(bool new_paused) {
    paused = new_paused;
}

void FrameLoop::set_max_fps(int fps) {
    pacer.set_max_fps(fps);
}

void FrameLoop::set_max_catch_up_ticks(int new_ticks) {
    catch_up_cap = std::max(1, new_ticks);
}

double FrameLoop::fixed_fraction() const {
    return static_cast<double>(accumulator) / static_cast<double>(TICK_UNITS);
}

void FrameLoop::start() {
    if (running) {
        return;
    }
    running = true;
    // Created on the first start and reused after a stop. It is single-shot because the delay
    // differs from frame to frame and is worked out anew after each one.
    if (timer == nullptr) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] {
            if (!running) {
                return;
            }
            run_frame();
            // A callback may have called stop during the frame; _schedule checks the running flag
            // again and then leaves the timer unarmed.
            _schedule();
        });
    }
    _schedule();
}

void FrameLoop::stop() {
    running = false;
    if (timer != nullptr) {
        timer->stop();
    }
}

void FrameLoop::_schedule() {
    if (running && timer != nullptr) {
        timer->start(static_cast<int>(std::min<qint64>(pacer.delay_ms(MonotonicClock::msec()), 1000)));
    }
}

void FrameLoop::run_frame() {
    const qint64 now = MonotonicClock::msec();
    // The first frame has no predecessor and counts as 0 ms, so it yields no ticks. A clock that
    // steps back also counts as 0 rather than taking time out of the accumulator.
    const qint64 elapsed = has_last ? std::max<qint64>(0, now - last_ms) : 0;
    has_last = true;
    last_ms = now;
    pacer.frame_started(now);
    ++frames;

    // A counter rather than a flag, so that a run_frame called from inside a callback does not
    // compact the vector under the outer frame's loops.
    ++iterating;
    // Whole ticks from integer time: elapsed ms x 60 against 1000 units per tick.
    accumulator += elapsed * TICKS_PER_SECOND;
    // For 17 ms the accumulator gains 1020: one tick is due and 20 stays for later. For 16 ms it
    // gains 960, and no tick is due until another frame adds the missing 40.
    qint64 due = accumulator / TICK_UNITS;
    accumulator -= due * TICK_UNITS;
    // After a 500 ms stall from an empty accumulator 30 ticks are due; with the default cap 8 run
    // and 22 are counted as dropped. The remainder below one tick is kept, so the phase survives.
    if (due > catch_up_cap) {
        dropped_ticks += due - catch_up_cap;
        due = catch_up_cap;
    }
    _run_fixed(static_cast<int>(due));

    FrameInfo info;
    info.delta = static_cast<double>(elapsed) / 1000.0;
    // Read after the whole ticks are taken out, which keeps the fraction below 1; an accumulator
    // of 500 gives 0.5.
    info.fixed_fraction = fixed_fraction();
    info.now_ms = now;
    info.frame = frames;
    _run_frame_callbacks(info);
    _run_timers();
    --iterating;

    if (iterating == 0) {
        _compact();
    }
    // Emitted after compaction, so in an outermost frame a slot that registers a callback puts it
    // straight into the sorted list.
    emit frame_finished();
}

void FrameLoop::_run_fixed(int count) {
    for (int tick = 0; tick < count; ++tick) {
        // Ticks are counted even when nothing runs in them, for example while paused with only
        // Pausable callbacks.
        ++ticks;
        // Index loop: entries added meanwhile go to `pending`, so the vector does not move.
        for (size_t i = 0; i < entries.size(); ++i) {
            // Checked again for each entry in each tick, so a callback that pauses the loop, or
            // disables or removes a later entry, takes effect within the same tick.
            if (entries[i].kind == Kind::Fixed && _runs(entries[i])) {
                entries[i].fixed(FIXED_DELTA);
            }
        }
    }
}

void FrameLoop::_run_frame_callbacks(const FrameInfo &info) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == Kind::Frame && _runs(entries[i])) {
            entries[i].frame(info);
        }
    }
}

void FrameLoop::_run_timers() {
    const qint64 now = last_ms;
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry &entry = entries[i];
        if (!_live(entry)) {
            continue;
        }
        bool fire = false;
        if (entry.kind == Kind::Timer) {
            if (_runs(entry)) {
                entry.remaining_ms -= std::max<qint64>(0, now - entry.counted_from_ms);
                fire = entry.remaining_ms <= 0;
            }
            // Moved on even when the timer did not count, which is what leaves paused or disabled
            // time out. A Pausable timer with 600 ms left still has 600 ms left after a
            // five-second pause.
            entry.counted_from_ms = now;
        } else if (entry.kind == Kind::FrameTimer && entry.enabled) {
            // Pause is not consulted here; only disabling the entry holds back a frame timer.
            fire = --entry.frames_left <= 0;
        }
        if (fire) {
            // The function is moved out and the entry marked before the call, so during its own
            // callback the timer is already gone for contains and remove, and it cannot fire a
            // second time.
            TimerCallback callback = std::move(entries[i].timer);
            entries[i].removed = true;
            callback();
        }
    }
}

void FrameLoop::_compact() {
    // Dead entries go first, then the pending ones are merged by priority and their original
    // order. A pending entry that was removed, or whose owner died, before the merge is dropped
    // without ever running.
    std::erase_if(entries, [this](const Entry &entry) { return !_live(entry); });
    if (pending.empty()) {
        return;
    }
    std::vector<Entry> added = std::move(pending);
    pending.clear();
    for (Entry &entry : added) {
        if (_live(entry)) {
            _insert_sorted(std::move(entry));
        }
    }
}

}  // namespace kovrat
