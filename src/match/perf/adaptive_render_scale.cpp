/*
 * Turns frame times into two outputs, the view's render scale and the frame loop's cap. `frame`
 * counts its calls until a window closes, then runs the thermal step before the scale step,
 * because a hot device must cancel saved headroom first. The window start, frame count, headroom
 * and cooling time carry over between calls, and a negative `window_ms` makes the next active
 * frame open a new window. Outside an active match, or when the user's scale changes, the user's
 * values are put back and measuring restarts.
 */
#include "match/perf/adaptive_render_scale.h"

#include "core/base/log.h"
#include "core/view/view_settings.h"
#include "engine/loop/application_notices.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

constexpr double STEP_DOWN = 0.1;
constexpr double STEP_UP = 0.05;
constexpr double GRID = 0.05;
constexpr double MAX_WINDOW_CREDIT = 3.0;
constexpr double MAX_THERMAL_WINDOW = 2.5;

// Snapping to multiples of 0.05 keeps rounding errors from building up over repeated steps.
double to_grid(double value) { return std::round(value / GRID) * GRID; }

int desired_cap(int status) {
    if (status >= 3) {
        return 30;
    }
    return status == 2 ? 45 : 0;
}

}  // namespace

AdaptiveRenderScale::AdaptiveRenderScale(QObject *parent) : QObject(parent) {}

void AdaptiveRenderScale::follow(ApplicationNotices *notices) {
    if (!notices) {
        return;
    }
    for (auto signal : {&ApplicationNotices::paused, &ApplicationNotices::resumed, &ApplicationNotices::focus_lost,
                        &ApplicationNotices::focus_gained}) {
        connect(notices, signal, this, &AdaptiveRenderScale::drop_window);
    }
}

// A window spanning a pause would divide its frames by idle time and read as a slow device, so it
// is discarded along with the headroom.
void AdaptiveRenderScale::drop_window() {
    window_ms = -1;
    frames = 0;
    headroom_seconds = 0.0;
}

// Fifty frames in 2 s are 25 per second, so 1.0 becomes 0.9. Rates from 28 to 50 keep the scale
// but clear the headroom, so a step up needs an unbroken run of fast windows, six at 2 s.
double AdaptiveRenderScale::choose_scale(double fps, double seconds, double ceiling) {
    ceiling = ViewSettings::valid_render_scale(ceiling);
    scale = std::clamp(scale, std::min(FLOOR, ceiling), ceiling);
    if (!std::isfinite(fps) || !std::isfinite(seconds) || fps <= 0.0 || seconds <= 0.0) {
        return scale;
    }
    if (fps < SLOW_FPS) {
        headroom_seconds = 0.0;
        scale = std::max(FLOOR, to_grid(scale - STEP_DOWN));
    } else if (fps > FAST_FPS) {
        headroom_seconds += std::min(seconds, MAX_WINDOW_CREDIT);
        if (headroom_seconds >= HEADROOM_SECONDS) {
            scale = std::min(ceiling, to_grid(scale + STEP_UP));
            headroom_seconds = 0.0;
        }
    } else {
        headroom_seconds = 0.0;
    }
    return scale;
}

// A lower cap applies at once, a looser one after 30 s. From a cap of 30, a steady status 2 gives
// 45 after 30 s, and a steady status 0 then takes another 30 s to lift it. A failed reading
// changes neither cap nor timer.
void AdaptiveRenderScale::update_thermal_cap(int status, double seconds) {
    if (status < 0) {
        return;
    }
    const int desired = desired_cap(status);
    if (desired == thermal_cap) {
        cool_seconds = 0.0;
        return;
    }
    if (desired != 0 && (thermal_cap == 0 || desired < thermal_cap)) {
        thermal_cap = desired;
        cool_seconds = 0.0;
        return;
    }
    cool_seconds += seconds;
    if (cool_seconds >= COOL_SECONDS) {
        thermal_cap = desired;
        cool_seconds = 0.0;
    }
}

int AdaptiveRenderScale::effective_fps(int requested) const {
    return thermal_cap > 0 ? std::min(requested, thermal_cap) : requested;
}

void AdaptiveRenderScale::apply_thermal_fps(bool active) {
    if (!thermal_status || !app || !max_fps || !set_max_fps) {
        return;
    }
    const int limit = app().fps_limit;
    const int target = active ? effective_fps(limit) : limit;
    if (max_fps() != target) {
        set_max_fps(target);
    }
}

// Recording `ceiling_seen` lets the next active frame start measuring. It starts at -1, so a first
// active frame with a normal scale comes through here too.
void AdaptiveRenderScale::_hold_user_values(const AppState &state, bool active, qint64 now_ms) {
    scale = state.render_scale;
    ceiling_seen = state.render_scale;
    window_ms = now_ms;
    frames = 0;
    headroom_seconds = 0.0;
    if (set_view_scale) {
        set_view_scale(state.render_scale);
    }
    apply_thermal_fps(active);
}

void AdaptiveRenderScale::_thermal_window(double seconds) {
    if (!thermal_status) {
        return;
    }
    update_thermal_cap(thermal_status(), std::min(seconds, MAX_THERMAL_WINDOW));
    apply_thermal_fps(true);
    if (thermal_cap > 0) {
        headroom_seconds = 0.0;  // no step up while hot
    }
}

void AdaptiveRenderScale::frame(qint64 now_ms) {
    if (!app) {
        return;
    }
    const AppState state = app();
    const bool active = state.playing && state.screen == QLatin1String("game") && state.backgrounded_ms < 0 &&
                        state.auto_render;
    if (!active || state.render_scale != ceiling_seen) {
        _hold_user_values(state, active, now_ms);
        return;
    }
    if (window_ms < 0) {
        window_ms = now_ms;
        frames = 0;
    }
    ++frames;
    const qint64 elapsed_ms = now_ms - window_ms;
    if (elapsed_ms < WINDOW_MS) {
        return;
    }
    const double seconds = double(elapsed_ms) / 1000.0;
    _thermal_window(seconds);
    const double selected = choose_scale(double(frames) * 1000.0 / double(elapsed_ms), seconds, state.render_scale);
    if (set_view_scale && (!view_scale || std::abs(view_scale() - selected) > 1e-6)) {
        set_view_scale(selected);
#ifndef NDEBUG
        Log::event(QStringLiteral("render_balance"), {{QStringLiteral("scale"), std::round(selected * 100.0) / 100.0}});
#endif
    }
    window_ms = now_ms;
    frames = 0;
}

}  // namespace kovrat
