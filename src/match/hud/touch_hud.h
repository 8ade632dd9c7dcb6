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
    // The note line a new HUD shows until the controller writes its own.
    static constexpr const char *FIRST_NOTE = "ANTRENMAN • ÇEVRİMDIŞI";
    using HealthProvider = std::function<QVariantMap()>;
    using KeyState = std::function<bool(int key)>;

    explicit TouchHUD(QObject *parent = nullptr);
    ~TouchHUD() override;

    // The match it serves, set by the owner before attach(): its kind, the simulation and stadium it reads, whose
    // controls these are and how the camera turns (the mouse's right button on a desktop, a drag on the free
    // side of a phone). Tests set them too while they drive it.
    void set_online_mode(bool value) { config.online_mode = value; }
    void set_match_voice_allowed(bool value) { config.match_voice_allowed = value; }
    void set_practice_mode(bool value) { config.practice_mode = value; }
    void set_guided_training(bool value) { config.guided_training = value; }
    void set_health_provider(HealthProvider provider) { config.health_provider = std::move(provider); }
    void set_stadium(HudStadium *value) { config.stadium = value; }
    void set_sim(const MatchSimulation *value) { config.sim = value; }
    void set_actor(const QString &value) { config.actor = value; }
    void set_mouse_camera(bool value) { config.mouse_camera = value; }
    // The view size used while no overlay is attached.
    void set_view_size(QSizeF value) { config.view_size = value; }
    // Physically held keys; by default the application's InputRouter.
    void set_key_state(KeyState value) { config.key_state = std::move(value); }
    bool online_mode() const { return config.online_mode; }
    bool match_voice_allowed() const { return config.match_voice_allowed; }
    bool practice_mode() const { return config.practice_mode; }
    bool guided_training() const { return config.guided_training; }
    const MatchSimulation *sim() const { return config.sim; }
    HudStadium *stadium() const { return config.stadium; }
    const QString &actor() const { return config.actor; }
    bool mouse_camera() const { return config.mouse_camera; }

    // The player's control preferences and the note line, read live: how fast a drag turns the camera (radians
    // per pixel), the ball arrow, the rear view's opacity and where the controls sit.
    void set_sensitivity(double value) { config.sensitivity = value; }
    void set_show_ball_arrow(bool value) { config.show_ball_arrow = value; }
    void set_rear_opacity(double value) { config.rear_opacity = value; }
    void set_note(const QString &text) { config.note = text; }
    void set_layout(const TouchLayout &value) { config.layout = value; }
    void load_layout(const QVariantMap &values) { config.layout.load_values(values); }
    double sensitivity() const { return config.sensitivity; }
    bool show_ball_arrow() const { return config.show_ball_arrow; }
    double rear_opacity() const { return config.rear_opacity; }
    const QString &note() const { return config.note; }
    const TouchLayout &layout() const { return config.layout; }

    // The guided tutorial's tracker, and the stage it is put on (tests, and a tutorial that starts later on).
    const PracticeGuide &guide() const { return tutorial; }
    void set_tutorial_stage(qint64 stage) { tutorial.stage = stage; }
    void reset_tutorial_position(Vec2 position) { tutorial.reset_position(position); }

    // The overlay made by attach() (null before), and its children (all null without it).
    QPointer<HudOverlay> overlay;
    const HudOverlay::Widgets &widgets() const;

    // Builds the overlay over `parent` (the match view) and, when they exist, registers with the application's
    // InputRouter and FrameLoop. Call once, after the setters above.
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

    struct Config {
        bool online_mode = false;
        bool match_voice_allowed = false;
        bool practice_mode = false;
        bool guided_training = false;
        HealthProvider health_provider;
        HudStadium *stadium = nullptr;
        const MatchSimulation *sim = nullptr;
        bool show_ball_arrow = false;
        double rear_opacity = 1.0;
        QString note = QString::fromUtf8(FIRST_NOTE);
        QString actor = QStringLiteral("local");
        double sensitivity = 0.004;
        TouchLayout layout;
        bool mouse_camera = true;
        QSizeF view_size{1280.0, 720.0};
        KeyState key_state;
    };
    Config config;
    PracticeGuide tutorial;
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
