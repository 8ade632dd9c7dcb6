#pragma once

#include "core/records/practice_guide.h"
#include "core/sim/vec2.h"
#include "engine/input/input_event.h"
#include "kit/stadium/goal_notice.h"
#include "match/hud/hud_controls.h"
#include "match/hud/hud_overlay.h"
#include "match/hud/match_health.h"
#include "match/hud/touch_input.h"
#include "match/hud/touch_layout.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace kovrat {

class ApplicationNotices;
class HudStadium;
class MatchMenu;
class MatchScoreboard;
class MatchSimulation;
class ReplacementVote;
struct FrameInfo;

// The in-match overlay's logic: it turns touches, pointer and key events into the few values the fixed-rate
// loop packs into the local player's InputCommand (stick, yaw, held flag, kick serial, ability serial), routes
// fingers to the joystick, the shot button and the camera drag, decides when play input is blocked, runs the
// per-frame update (keyboard movement, event notices, tutorial, health) and offers the back-key and menu entry
// points. Its widgets (buttons, panels, the painted layer) live in a HudOverlay made by attach(); without one
// the logic still runs, with a view of `view_size`, which is how input scripts test it.
//
// Input arrives from the engine's InputRouter as a listener: the overlay never consumes an event, so it
// hit-tests its own visible buttons and panels and leaves presses on them alone.
class TouchHUD : public QObject {
    Q_OBJECT

public:
    static constexpr double SPLIT_BUTTON_RADIUS = 37.0;
    static constexpr double SHOT_FEEDBACK_SECONDS = 0.14;
    static constexpr double IMPACT_SECONDS = 0.12;
    static constexpr qint64 MAX_SERIAL = 2147483647;
    static constexpr qint64 KICK_LATE_TICKS = 8;
    static constexpr qint64 HEALTH_REFRESH_MS = 500;
    using HealthProvider = std::function<QVariantMap()>;
    using KeyState = std::function<bool(int key)>;

    explicit TouchHUD(QObject *parent = nullptr);
    ~TouchHUD() override;

    // Set by the controller before attach().
    bool online_mode = false;
    bool match_voice_allowed = false;
    bool practice_mode = false;
    bool guided_training = false;
    HealthProvider health_provider;
    HudStadium *stadium = nullptr;

    // Read live.
    const MatchSimulation *sim = nullptr;
    bool show_ball_arrow = false;
    double rear_opacity = 1.0;
    QString note = QStringLiteral("ANTRENMAN • ÇEVRİMDIŞI");

    // Whose controls these are, how fast a drag turns the camera (radians per pixel), and where the controls sit.
    QString actor = QStringLiteral("local");
    double sensitivity = 0.004;
    TouchLayout layout;
    // The camera turns with the mouse's right button (a desktop), not with a drag on the free side (the phone);
    // the owner says which.
    bool mouse_camera = true;

    // The guided tutorial's tracker.
    PracticeGuide guide;

    // The view size used while no overlay is attached.
    QSizeF view_size{1280.0, 720.0};
    // Physically held keys; by default the application's InputRouter.
    KeyState key_state;

    // The overlay made by attach() (null before), and its children (all null without it).
    QPointer<HudOverlay> overlay;
    const HudOverlay::Widgets &widgets() const;

    // Builds the overlay over `parent` (the match view) and, when they exist, registers with the application's
    // InputRouter and FrameLoop. Call once, after setting the fields above.
    void attach(QWidget *parent);
    // Stops or resumes the per-frame update and the input (the in-match settings hide the overlay meanwhile).
    void set_processing(bool active);
    bool is_processing() const { return processing; }
    // The overlay's size, or view_size without one.
    QSizeF size() const;

    // Input side: the control state it made, and what the match loop sets of it (the facing after a kickoff
    // or while following the ball, the press counter raised to the simulation's, the ability serial a
    // command carried).
    const TouchInput &input() const { return input_state; }
    void set_yaw(double yaw) { input_state.yaw = yaw; }
    void set_kick_serial(qint64 serial) { input_state.kick_serial = serial; }
    void set_split_serial(qint64 serial) { input_state.split_serial = serial; }
    void clear_split_pressed() { input_state.split_pressed = false; }
    bool input_down();
    void clear_input();
    void press_shot();
    bool shot_available() const;
    bool split_available() const;
    void request_split();
    bool blocks_play_input() const;
    void open_menu(const QString &page = QStringLiteral("menu"));
    bool close_overlay();
    // One input event, in the coordinates of the event's window (the overlay's own without an overlay).
    void handle_input(const InputEvent &event);
    // Application focus lost or paused: input cleared and the frame timing restarted.
    void focus_lost();
    // Calls focus_lost on the application's focus-lost and pause notices.
    void follow(ApplicationNotices *notices);

    // Per-frame update (dt in seconds, now on the monotonic clock).
    void process_frame(double dt, qint64 now_ms);

    // Derived centres, overlay pixels.
    QPointF stick_center() const;
    QPointF shot_center() const;
    QPointF split_center() const;
    QRectF map_rect() const;
    // Tutorial gates (all open outside guided training).
    bool allow_move() const;
    bool allow_look() const;
    bool allow_shot() const;
    bool local_player_present() const;
    bool split_gameplay() const;

    // Construction and notices.
    void update_rear_view(bool enabled);
    void refresh_voice(bool microphone, bool listening, bool ready);
    static int kickoff_countdown(const MatchSimulation *simulation);

    // Drawing side: what the painted layer shows, made afresh for each paint.
    HudControls controls() const;
    // The hit marker lights for IMPACT_SECONDS when the local disc's kick reaches the screen.
    void observe_impact(double dt);
    double impact_feedback() const { return impact_left; }
    Vec2 impact_point() const { return impact_at; }
    // The effect sequence and match epoch the hit marker has seen up to.
    qint64 impact_sequence() const { return impact_seen; }
    std::optional<QPointF> impact_screen_position() const;
    bool ball_arrow_visible() const;
    static QPointF map_point(Vec2 position, Vec2 field, const QRectF &rect);

    // Tutorial.
    void refresh_tutorial_controls();
    void advance_tutorial(qint64 from_stage);

    // Connection health.
    void open_health();
    bool close_health();
    void refresh_health();
    static QString health_amount(int value);

    bool voice_panel_shown() const;
    bool health_shown() const;
    bool menu_shown() const;
    bool room_paused() const;

signals:
    void leave_requested();
    void view_next();
    void rematch_requested();
    void reconnect_requested();
    void settings_requested();
    void microphone_requested();
    void speaker_requested();
    void replacement_chosen(const QString &id, bool accept);
    void tutorial_finished();
    // Repaint the overlay's own layer.
    void redraw_requested();

private:
    QPointF _local(const InputEvent &event) const;
    bool _on_control(QPointF point) const;
    bool _keyboard_held(int key) const;
    void _update_stick(QPointF finger);
    void _turn(double dx);
    void _touch_pressed(const InputEvent &event, QPointF point);
    void _touch_released(const InputEvent &event);
    void _touch_moved(const InputEvent &event, QPointF point);
    void _key(const InputEvent &event);
    void _pointer(const InputEvent &event, QPointF point);
    bool _may_kick() const;
    void _keyboard_movement();
    void _event_notices(qint64 now_ms);
    void _tutorial_step();
    void _toggle_voice();

    TouchInput input_state;
    // The goal banner's notice, and the connection health with its last description and refresh times.
    GoalNotice goal_notice;
    MatchHealth health;
    HealthView health_view;
    qint64 health_updated_ms = 0;
    qint64 health_logged_ms = -5000;
    double impact_left = 0.0;
    Vec2 impact_at;
    qint64 impact_seen = 0;
    qint64 impact_epoch = -1;
    bool processing = true;
    int frame_callback = 0;
    int input_listener = 0;
};

}  // namespace kovrat
