#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace kovrat {

class ApplicationNotices;

// Keeps a match fluid on weak or hot phones. While a match is on screen and the automatic-performance setting
// is on, it measures the frame rate in 2-second windows, lowers the 3D render scale by 0.1 when frames drop
// below 28 per second and raises it by 0.05 after 12 s of windows above 50, between 0.6 and the user's scale.
// Where the owner hands it the device's thermal status (the phone's plugin), it also caps the frame rate while the
// device is hot (45 at status 2, 30 from 3), lifting the cap only after 30 s of cooler windows. Menus and the
// 2D HUD are never scaled; outside a match the view runs at the user's scale and frame-rate limit.
//
// It reads the controller's members through `app` and changes only the main view's render scale and the
// frame loop's cap, through the callables the controller hands in; `frame` runs once per rendered frame.
class AdaptiveRenderScale : public QObject {
    Q_OBJECT

public:
    static constexpr double FLOOR = 0.6;
    static constexpr qint64 WINDOW_MS = 2000;
    static constexpr double SLOW_FPS = 28.0;
    static constexpr double FAST_FPS = 50.0;
    static constexpr double HEADROOM_SECONDS = 12.0;
    static constexpr double COOL_SECONDS = 30.0;

    // The controller's members read by name every frame.
    struct AppState {
        double render_scale = 1.0;  // the user's ceiling
        int fps_limit = 60;
        bool playing = false;
        QString screen;
        qint64 backgrounded_ms = -1;
        bool auto_render = true;
    };

    explicit AdaptiveRenderScale(QObject *parent = nullptr);

    std::function<AppState()> app;
    std::function<double()> view_scale;
    std::function<void(double)> set_view_scale;
    std::function<int()> max_fps;
    std::function<void(int)> set_max_fps;
    // The device's thermal status (-1 when a reading fails); empty on a device that reports none.
    std::function<int()> thermal_status;

    double scale = 1.0;
    double headroom_seconds = 0.0;
    qint64 window_ms = -1;
    qint64 frames = 0;
    double ceiling_seen = -1.0;
    int thermal_cap = 0;
    double cool_seconds = 0.0;

    // Drops the measuring window whenever the application is paused, resumed, loses or regains focus.
    void follow(ApplicationNotices *notices);
    void drop_window();

    double choose_scale(double fps, double seconds, double ceiling);
    void update_thermal_cap(int status, double seconds);
    int effective_fps(int requested) const;
    void apply_thermal_fps(bool active);
    // One rendered frame at monotonic time `now_ms`.
    void frame(qint64 now_ms);

private:
    void _hold_user_values(const AppState &state, bool active, qint64 now_ms);
    void _thermal_window(double seconds);
};

}  // namespace kovrat
