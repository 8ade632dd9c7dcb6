#pragma once

#include "engine/loop/frame_pacer.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QTimer;

namespace kovrat {

// What a per-frame callback learns about the frame it runs in.
struct FrameInfo {
    double delta = 0.0;           // seconds since the previous frame (0 for the first)
    double fixed_fraction = 0.0;  // part of the next fixed step already elapsed, 0 <= f < 1
    qint64 now_ms = 0;            // monotonic clock at the start of the frame
    qint64 frame = 0;             // frames run so far, this one included
};

// Whether a callback or timer stops while the loop is paused.
enum class ProcessMode { Pausable, Always };

// The application's frame loop: per-frame callbacks ordered by priority (lower first), a fixed update at 60
// ticks per second from an accumulator, a frame-rate cap, pause, and timers measured on the monotonic clock
// (MonotonicClock, which tests replace with a ManualClock and then call run_frame by hand).
//
// The accumulator counts whole milliseconds times the tick rate, so ticks come from exact integer time:
// 60 ticks in every simulated second whatever the frame rate, never a tick too many from summed rounding.
// Within a frame the fixed ticks run first, then the per-frame callbacks, then timers; frame_finished ends it.
//
// Every callback belongs to an owner object and disappears with it. Callbacks may add or remove
// callbacks (their own included) while the loop runs; a callback added during a frame first runs in the next.
class FrameLoop : public QObject {
    Q_OBJECT

public:
    static constexpr int TICKS_PER_SECOND = 60;
    static constexpr double FIXED_DELTA = 1.0 / TICKS_PER_SECOND;
    // At most this many fixed ticks in one frame; whole ticks beyond it are dropped (a long stall slows the
    // match down instead of freezing the program in a spiral of catch-up work).
    static constexpr int DEFAULT_MAX_CATCH_UP_TICKS = 8;
    static constexpr int DEFAULT_MAX_FPS = 60;

    using FrameCallback = std::function<void(const FrameInfo &)>;
    using FixedCallback = std::function<void(double dt)>;
    using TimerCallback = std::function<void()>;

    explicit FrameLoop(QObject *parent = nullptr);
    ~FrameLoop() override;

    // The application's loop: the first loop constructed while none exists, until it is destroyed.
    static FrameLoop *instance();

    // Registrations return an id (> 0) for set_enabled and remove. An owner of nullptr is not allowed.
    int add_frame_callback(QObject *owner, int priority, FrameCallback callback,
                           ProcessMode mode = ProcessMode::Pausable);
    int add_fixed_callback(QObject *owner, int priority, FixedCallback callback,
                           ProcessMode mode = ProcessMode::Pausable);
    // One-shot timers: after `seconds` of monotonic time, checked once per frame. An Always timer also counts
    // and fires while the loop is paused; a Pausable one waits out the pause (its remaining time is kept).
    int call_after(QObject *owner, double seconds, TimerCallback callback, ProcessMode mode = ProcessMode::Always);
    // One-shot: at the end of the frame `frames` frames from now (1 = the next frame).
    int call_after_frames(QObject *owner, int frames, TimerCallback callback);

    void set_enabled(int id, bool enabled);
    bool is_enabled(int id) const;
    bool contains(int id) const;
    void remove(int id);

    // Paused: Pausable fixed and frame callbacks and Pausable timers stand still; the fixed clock keeps its
    // phase, so resuming causes no burst of ticks.
    void set_paused(bool paused);
    bool is_paused() const { return paused; }

    // 0 or less: no cap. Takes effect from the next frame.
    void set_max_fps(int fps);
    int max_fps() const { return pacer.max_fps(); }
    void set_max_catch_up_ticks(int ticks);
    int max_catch_up_ticks() const { return catch_up_cap; }

    // Runs frames from a precise timer, paced by the frame-rate cap.
    void start();
    void stop();
    bool is_running() const { return running; }

    // Runs one frame at the current monotonic time.
    void run_frame();

    qint64 frame_count() const { return frames; }
    qint64 tick_count() const { return ticks; }
    qint64 dropped_tick_count() const { return dropped_ticks; }
    double fixed_fraction() const;

signals:
    // After every frame's callbacks and timers: the view repaints on it.
    void frame_finished();

private:
    enum class Kind { Frame, Fixed, Timer, FrameTimer };

    struct Entry {
        int id = 0;
        Kind kind = Kind::Frame;
        int priority = 0;
        qint64 order = 0;
        ProcessMode mode = ProcessMode::Pausable;
        bool enabled = true;
        bool removed = false;
        QPointer<QObject> owner;
        FrameCallback frame;
        FixedCallback fixed;
        TimerCallback timer;
        qint64 remaining_ms = 0;     // timers: monotonic ms still to run
        qint64 counted_from_ms = 0;  // timers: time up to which remaining_ms is counted
        qint64 frames_left = 0;      // frame timers
    };

    int _add(Entry entry);
    // Keeps `entries` sorted by (priority, order).
    void _insert_sorted(Entry entry);
    Entry *_find(int id);
    const Entry *_find(int id) const;
    bool _live(const Entry &entry) const;
    bool _runs(const Entry &entry) const;
    void _run_fixed(int count);
    void _run_frame_callbacks(const FrameInfo &info);
    void _run_timers();
    void _compact();
    void _schedule();

    std::vector<Entry> entries;  // sorted by (priority, order)
    std::vector<Entry> pending;  // added while the loop iterates; merged after the frame
    int next_id = 1;
    qint64 next_order = 0;
    int iterating = 0;

    bool paused = false;
    bool running = false;
    bool has_last = false;
    qint64 last_ms = 0;
    // Milliseconds x TICKS_PER_SECOND not yet turned into ticks; a tick is due at every 1000.
    qint64 accumulator = 0;
    int catch_up_cap = DEFAULT_MAX_CATCH_UP_TICKS;
    qint64 frames = 0;
    qint64 ticks = 0;
    qint64 dropped_ticks = 0;
    FramePacer pacer;
    QTimer *timer = nullptr;
};

}  // namespace kovrat
