/*
 * Turns touches, keys and mouse events into one shared input state and feeds the overlay that
 * shows it. Events arrive through handle_input() as they happen, while process_frame() runs once
 * per frame to age the feedback, read the held movement keys, step the tutorial and present a
 * fresh HudControls snapshot. Both are skipped while processing is off. Menus, panels, goal
 * celebrations and a finished match block play: any of them makes the next event or frame wipe the
 * held input. The overlay may be absent, so methods that use it test for it first.
 */
#include "match/hud/touch_hud.h"

#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "engine/input/input_router.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "match/hud/hud_overlay.h"
#include "match/hud/hud_stadium.h"
#include "match/hud/match_menu.h"
#include "match/hud/replacement_vote.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cmath>

// Sections:
//   1. set-up: attaching the overlay and the processing switch
//   2. state tests: what is shown, what input is allowed and where the controls sit
//   3. the command contract: input held, shots and splits
//   4. entry points: opening the menu, closing overlays, focus loss and notices
//   5. routing: touches, keys and pointer turned into stick, look and shot input
//   6. per frame: the frame step, kick-off countdown, event notices and the tutorial
//   7. panels: rear view, voice and health panels

namespace kovrat {

namespace {

// The slack widens the touch target beyond the drawn circle, in the same pixels as the view.
constexpr double SPLIT_TOUCH_SLACK = 4.0;
constexpr double SHOT_TOUCH_SLACK = 11.0;
// A touch at or above this height never starts a look drag.
constexpr double LOOK_TOP = 110.0;

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool widget_shown(const QWidget *widget) { return widget != nullptr && widget->isVisible(); }

}  // namespace

TouchHUD::TouchHUD(QObject *parent) : QObject(parent) {}

// Both callbacks capture this object, so they are removed before it goes. An id of 0 means that
// nothing was registered, for instance because attach() never ran.
TouchHUD::~TouchHUD() {
    if (FrameLoop *loop = FrameLoop::instance(); loop != nullptr && frame_callback != 0) loop->remove(frame_callback);
    if (InputRouter *router = InputRouter::instance(); router != nullptr && input_listener != 0) {
        router->remove(input_listener);
    }
    if (overlay) delete overlay.data();
}

// Works once; later calls return while the overlay exists. The set-up is copied out of config
// here, so the modes, the health provider and the stadium must be filled in beforehand.
void TouchHUD::attach(QWidget *parent) {
    if (overlay) return;
    HudOverlay::Setup setup;
    setup.practice_mode = config.practice_mode;
    setup.online_mode = config.online_mode;
    setup.guided_training = config.guided_training;
    setup.match_voice_allowed = config.match_voice_allowed;
    setup.health = bool(config.health_provider);
    if (config.stadium != nullptr) setup.arena_label = config.stadium->arena_label();
    overlay = new HudOverlay(setup, parent);
    // The overlay's buttons ask; the logic decides.
    connect(overlay, &HudOverlay::menu_requested, this, [this](const QString &page) { open_menu(page); });
    connect(overlay, &HudOverlay::voice_toggled, this, &TouchHUD::_toggle_voice);
    connect(overlay, &HudOverlay::health_requested, this, &TouchHUD::open_health);
    connect(overlay, &HudOverlay::health_closed, this, [this] { close_health(); });
    connect(overlay, &HudOverlay::settings_requested, this, [this] {
        // The settings cover the play controls, so a stick or shot still held is let go first.
        clear_input();
        emit settings_requested();
    });
    connect(overlay, &HudOverlay::leave_requested, this, &TouchHUD::leave_requested);
    connect(overlay, &HudOverlay::view_next, this, &TouchHUD::view_next);
    connect(overlay, &HudOverlay::rematch_requested, this, &TouchHUD::rematch_requested);
    connect(overlay, &HudOverlay::reconnect_requested, this, &TouchHUD::reconnect_requested);
    connect(overlay, &HudOverlay::microphone_requested, this, &TouchHUD::microphone_requested);
    connect(overlay, &HudOverlay::speaker_requested, this, &TouchHUD::speaker_requested);
    connect(overlay, &HudOverlay::replacement_chosen, this, &TouchHUD::replacement_chosen);
    connect(overlay, &HudOverlay::tutorial_finished, this, &TouchHUD::tutorial_finished);
    // The overlay is the context object, so this connection ends with it and the lambda can't run
    // on a deleted overlay.
    connect(this, &TouchHUD::redraw_requested, overlay, [this] { overlay->present(controls()); });
    overlay->present(controls());
    if (config.guided_training) refresh_tutorial_controls();
    if (FrameLoop *loop = FrameLoop::instance()) {
        frame_callback = loop->add_frame_callback(this, 0, [this](const FrameInfo &info) {
            // The callback stays registered while processing is off; the flag alone decides
            // whether a frame does any work.
            if (processing) process_frame(info.delta, info.now_ms);
        });
    }
    if (InputRouter *router = InputRouter::instance()) {
        input_listener = router->add_listener(this, [this](const InputEvent &event) {
            if (processing) handle_input(event);
        });
    }
}

// Switching off drops held input, because releases that come later are no longer handled and a
// stick or shot would stay stuck.
void TouchHUD::set_processing(bool active) {
    processing = active;
    if (!active) clear_input();
    if (overlay) overlay->setVisible(active);
}

// Without an overlay the configured view size stands in, so the layout and touch tests work
// without widgets.
QSizeF TouchHUD::size() const { return overlay ? QSizeF(overlay->size()) : config.view_size; }

const HudOverlay::Widgets &TouchHUD::widgets() const {
    // An empty set shared by all callers without an overlay; they test the single widget pointers
    // and need no test of the overlay itself.
    static const HudOverlay::Widgets none;
    return overlay ? overlay->widgets() : none;
}

// ---- state tests -------------------------------------------------------------------------------------------

bool TouchHUD::local_player_present() const { return config.sim != nullptr && config.sim->players.contains(config.actor); }

bool TouchHUD::split_gameplay() const { return config.sim != nullptr && config.sim->gameplay == QLatin1String("split"); }

bool TouchHUD::menu_shown() const { return widget_shown(widgets().match_menu); }

bool TouchHUD::room_paused() const { return widgets().match_menu && widgets().match_menu->room_paused; }

bool TouchHUD::health_shown() const { return widget_shown(widgets().health_dialog); }

bool TouchHUD::voice_panel_shown() const { return widget_shown(widgets().voice_scroll); }

// The one gate for play input, asked by event routing, the frame step, the shot test and the
// tutorial. A paused room blocks even while the menu is not visible.
bool TouchHUD::blocks_play_input() const {
    if (menu_shown() || room_paused() || health_shown() || voice_panel_shown()) return true;
    return config.sim != nullptr && (config.sim->finished || config.sim->celebration > 0.0);
}

// Guided training opens the controls in steps: stage 0 allows moving, stage 1 looking, stage 2
// both and shooting. Any other stage allows none of the three.
bool TouchHUD::allow_move() const { return !config.guided_training || tutorial.stage == 0 || tutorial.stage == 2; }

bool TouchHUD::allow_look() const { return !config.guided_training || tutorial.stage == 1 || tutorial.stage == 2; }

bool TouchHUD::allow_shot() const { return !config.guided_training || tutorial.stage == 2; }

QPointF TouchHUD::stick_center() const {
    // While a finger holds the stick, its centre is where that finger landed; otherwise it is the
    // layout's resting place.
    return input_state.stick_touch >= 0 ? input_state.stick_origin : config.layout.center(size(), true);
}

QPointF TouchHUD::shot_center() const { return config.layout.center(size(), false); }

QPointF TouchHUD::split_center() const {
    const QSizeF view = size();
    const QPointF s = shot_center();
    // The button sits diagonally above the shot button, d across and d up, so the centres are
    // about 1.07 times the bracketed sum apart. If both radii add up to 100, d is 85.12, the
    // distance about 120.4 and the gap between the circles about 20, unless the clamp below moves
    // the button.
    const double d = (config.layout.shot_radius() + SPLIT_BUTTON_RADIUS + 12.0) * 0.76;
    // Points towards the middle of the view, whichever half the shot button is in.
    const double inward = s.x() < view.width() / 2.0 ? 1.0 : -1.0;
    // The inner max keeps the upper bound from falling below the lower one in a small view, where
    // std::clamp would be undefined.
    return {std::clamp(s.x() + inward * d, 48.0, std::max(48.0, view.width() - 48.0)),
            std::clamp(s.y() - d, 145.0, std::max(145.0, view.height() - 48.0))};
}

QRectF TouchHUD::map_rect() const { return HudControls::minimap_rect(size(), config.sim); }

QPointF TouchHUD::map_point(Vec2 position, Vec2 field, const QRectF &rect) {
    return HudControls::map_point(position, field, rect);
}

// Collects one consistent snapshot for drawing, so the overlay needs no access to the logic's own
// state. The centres are the same ones the touch tests use, which keeps what is drawn and what
// reacts in step.
HudControls TouchHUD::controls() const {
    HudControls shown;
    shown.view = size();
    shown.sim = config.sim;
    shown.stadium = config.stadium;
    shown.actor = config.actor;
    shown.layout = config.layout;
    shown.input = input_state;
    shown.note = config.note;
    shown.show_note = !config.health_provider;
    shown.stick_center = stick_center();
    shown.shot_center = shot_center();
    shown.split_center = split_center();
    shown.split_radius = SPLIT_BUTTON_RADIUS;
    shown.local_player_present = local_player_present();
    shown.split_gameplay = split_gameplay();
    shown.split_available = split_available();
    shown.shot_available = shot_available();
    shown.ball_arrow_visible = ball_arrow_visible();
    shown.mouse_camera = config.mouse_camera;
    shown.impact_feedback = impact_left;
    shown.impact_seconds = IMPACT_SECONDS;
    // Left unset once the flash has run out, which also saves the projection.
    if (impact_left > 0.0) shown.impact_screen = impact_screen_position();
    shown.map_rect = map_rect();
    if (voice_panel_shown()) shown.voice_area = QRectF(widgets().voice_scroll->geometry());
    if (config.guided_training) {
        shown.tutorial_stage = tutorial.stage;
        if (widgets().camera_button) shown.camera_button = QRectF(widgets().camera_button->geometry());
        if (widgets().settings_icon) shown.settings_button = QRectF(widgets().settings_icon->geometry());
    }
    return shown;
}

// ---- the command contract ----------------------------------------------------------------------------------

bool TouchHUD::input_down() {
    // pending_shot remembers a press until it is read. A tap that starts and ends between two
    // calls still gives true once, then false. Reading uses it up, so a second reader in the same
    // step would miss such a tap.
    const bool held = input_state.down || input_state.pending_shot;
    input_state.pending_shot = false;
    return held;
}

// Lets go of everything held, including the fingers, so a finger still on the glass has to be
// lifted and put down again. The yaw, the total look angle, the kick serial and a requested split
// are kept.
void TouchHUD::clear_input() {
    input_state.move = Vec2();
    input_state.down = false;
    input_state.pending_shot = false;
    input_state.shot_feedback = 0.0;
    input_state.stick_touch = -1;
    input_state.shot_touch = -1;
    input_state.look_touch = -1;
}

// Gameplays without event rules always allow a kick; the others need an active actor that may kick
// at present.
bool TouchHUD::_may_kick() const {
    if (config.sim == nullptr || !EventRules::enabled(config.sim->gameplay)) return true;
    return EventRules::active(*config.sim, config.actor) && EventRules::can_kick(*config.sim, config.actor);
}

// Records the wish to shoot even when the ball is out of reach; shot_available() is not a
// condition here. The held flag, the one-time pending flag and the serial are set together, so
// both a long hold and a quick tap leave a trace.
void TouchHUD::press_shot() {
    if (config.guided_training && tutorial.stage != 2) return;
    if (!_may_kick()) return;
    input_state.down = true;
    input_state.shot_feedback = SHOT_FEEDBACK_SECONDS;
#ifndef NDEBUG
    if (config.sim != nullptr) {
        if (const PlayerState *player = config.sim->players.find(config.actor)) {
            Log::event(QStringLiteral("shot_intent"),
                       {{QStringLiteral("serial"), std::min(input_state.kick_serial + 1, MAX_SERIAL)},
                        {QStringLiteral("snapshot_tick"), config.sim->tick},
                        {QStringLiteral("gap"), QString::number(player->position.distance_to(config.sim->ball), 'f', 4)},
                        {QStringLiteral("range"), QString::number(GameConfig::KICK_RANGE, 'f', 4)},
                        {QStringLiteral("eligible"), shot_available() ? QStringLiteral("true") : QStringLiteral("false")}});
        }
    }
#endif
    input_state.pending_shot = true;
    // Counts each accepted press and stops at MAX_SERIAL instead of overflowing.
    input_state.kick_serial = std::min(input_state.kick_serial + 1, MAX_SERIAL);
    emit redraw_requested();
}

// Tells whether a shot would reach the ball now. The cheap refusals come first: no player, kicking
// not allowed, input blocked, kick-off or cooldown.
bool TouchHUD::shot_available() const {
    if (config.sim == nullptr) return false;
    const PlayerState *player = config.sim->players.find(config.actor);
    if (player == nullptr || !_may_kick() || blocks_play_input()) return false;
    if (config.sim->kickoff_blocked(*player) || player->charge.cooldown > 0.000001) return false;
    const Vec2 delta = config.sim->ball - player->position;
    const double gap = delta.length();
    // Touching the ball is enough whatever its velocity; the small margin absorbs rounding.
    if (gap <= GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + 0.0001) return true;
    if (gap > GameConfig::KICK_RANGE) return false;
    // The ball's speed along the line from player to ball, negative when it comes closer. With the
    // ball straight ahead on x, a velocity of (-3, 0) gives -3 and no shot, while (-0.5, 0) gives
    // -0.5 and passes.
    const double along = gap > 0.0 ? config.sim->ball_velocity.dot(delta) / gap : 0.0;
    return along >= -1.0;
}

bool TouchHUD::split_available() const {
    // The first test also proves that there is a simulation, so the last one may use the pointer.
    // Keep this order.
    return split_gameplay() && local_player_present() && !config.sim->kickoff_active();
}

void TouchHUD::request_split() {
    if (!split_available()) return;
    const EventState &state = config.sim->event_state;
    // Missing entries read as 0, so an actor the event state doesn't know holds nothing and can't
    // split.
    const qint64 held = state.value(QStringLiteral("held")).toMap().value(config.actor).toLongLong();
    const bool running = state.value(QStringLiteral("active")).toMap().contains(config.actor);
    const bool waiting = state.value(QStringLiteral("pending")).toMap().contains(config.actor);
    // Refused with nothing held, while a split is running or pending, or while the actor is
    // frozen. Otherwise only a flag is set; the split itself doesn't happen here.
    if (held == 0 || running || waiting || SplitRules::frozen(state, config.actor, config.sim->tick)) return;
    input_state.split_pressed = true;
}

// ---- entry points ------------------------------------------------------------------------------------------

void TouchHUD::open_menu(const QString &page) {
    // Guided training has no menu. Elsewhere the voice and health panels are closed first, so the
    // menu doesn't open over them.
    if (config.guided_training) return;
    clear_input();
    if (widgets().voice_scroll) widgets().voice_scroll->hide();
    close_health();
    if (widgets().match_menu) widgets().match_menu->open(page);
}

// Closes at most one layer per call, in the order menu, health, voice panel. False means that
// nothing was open, though held input has been dropped even then.
bool TouchHUD::close_overlay() {
    clear_input();
    if (widgets().match_menu && widgets().match_menu->back()) return true;
    if (close_health()) return true;
    if (voice_panel_shown()) {
        widgets().voice_scroll->hide();
        // If a text field kept the focus after the panel is hidden, the play keys would go on
        // being ignored.
        if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
        return true;
    }
    return false;
}

// Key and touch releases may never arrive once the application has lost focus, so nothing may
// count as held any longer.
void TouchHUD::focus_lost() {
    clear_input();
    health.reset_timing();
}

void TouchHUD::follow(ApplicationNotices *notices) {
    if (notices == nullptr) return;
    connect(notices, &ApplicationNotices::focus_lost, this, &TouchHUD::focus_lost);
    connect(notices, &ApplicationNotices::paused, this, &TouchHUD::focus_lost);
}

// ---- routing -----------------------------------------------------------------------------------------------

QPointF TouchHUD::_local(const InputEvent &event) const {
    // Positions are turned into overlay coordinates, the system in which the button centres and
    // zones are measured. Events without a window are used as they come.
    if (overlay && event.window != nullptr) return event.position_in(overlay);
    return event.position;
}

// The minimap and the overlay's own controls keep touches that land on them, so a tap there can't
// also move, shoot or look.
bool TouchHUD::_on_control(QPointF point) const {
    if (map_rect().contains(point)) return true;
    return overlay && overlay->control_at(point);
}

bool TouchHUD::_keyboard_held(int key) const {
    // A configured key source replaces the router entirely. With neither, no key counts as held.
    if (config.key_state) return config.key_state(key);
    const InputRouter *router = InputRouter::instance();
    return router != nullptr && router->is_key_pressed(key);
}

void TouchHUD::handle_input(const InputEvent &event) {
    if (blocks_play_input()) {
        // Clearing on each blocked event covers a release that arrives while a panel is open.
        clear_input();
        return;
    }
    // Letters typed into a text field must not shoot or split. Touch and mouse events still pass.
    if (event.is_key() && InputRouter::text_field_focused()) return;
    const QPointF point = _local(event);
    switch (event.type) {
    case InputEvent::Type::TouchPress:
        _touch_pressed(event, point);
        break;
    case InputEvent::Type::TouchRelease:
        _touch_released(event);
        break;
    case InputEvent::Type::TouchMove:
        _touch_moved(event, point);
        break;
    case InputEvent::Type::KeyPress:
    case InputEvent::Type::KeyRelease:
        _key(event);
        break;
    case InputEvent::Type::MousePress:
    case InputEvent::Type::MouseRelease:
    case InputEvent::Type::MouseMove:
        // A touch can also come as a synthesized mouse event; taking both would press the shot
        // twice.
        if (!event.synthesized && !event.replay) _pointer(event, point);
        break;
    }
}

// Gives a new finger at most one role, tested in a fixed order: split button, overlay controls,
// stick, shot, look. Each of the last three belongs to one finger at a time, so a second finger
// never takes over a role but may fall through to a later one.
void TouchHUD::_touch_pressed(const InputEvent &event, QPointF point) {
    const int finger = event.touch_id;
    if (split_gameplay() && local_player_present() &&
        distance(point, split_center()) <= SPLIT_BUTTON_RADIUS + SPLIT_TOUCH_SLACK) {
        request_split();
        return;
    }
    if (_on_control(point)) return;
    const QSizeF view = size();
    if (allow_move() && config.layout.movement_zone(view, point) && input_state.stick_touch < 0) {
        // The finger and origin must be set before _update_stick(), since stick_center() returns
        // the origin only while a finger holds the stick. The first offset is therefore zero and
        // the player doesn't jump.
        input_state.stick_touch = finger;
        input_state.stick_origin = point;
        _update_stick(point);
    } else if (allow_shot() && distance(point, shot_center()) < config.layout.shot_radius() + SHOT_TOUCH_SLACK &&
               input_state.shot_touch < 0) {
        input_state.shot_touch = finger;
        press_shot();
    } else if (allow_look() && input_state.look_touch < 0 && point.y() > LOOK_TOP &&
               (config.layout.right_handed_stick ? point.x() < view.width() * 0.55 : point.x() > view.width() * 0.45)) {
        input_state.look_touch = finger;
    }
}

// Ends just the role this finger held, so lifting the look finger leaves the stick and shot alone.
// pending_shot survives, which lets a short tap still count.
void TouchHUD::_touch_released(const InputEvent &event) {
    const int finger = event.touch_id;
    if (finger == input_state.stick_touch) {
        input_state.stick_touch = -1;
        input_state.move = Vec2();
    }
    if (finger == input_state.shot_touch) {
        input_state.shot_touch = -1;
        input_state.down = false;
    }
    if (finger == input_state.look_touch) input_state.look_touch = -1;
}

void TouchHUD::_touch_moved(const InputEvent &event, QPointF point) {
    const int finger = event.touch_id;
    if (finger == input_state.stick_touch) _update_stick(point);
    // The shot finger turns the view too, so the player can aim while holding the shot.
    if (finger == input_state.look_touch || finger == input_state.shot_touch) _turn(event.delta.x());
}

void TouchHUD::_key(const InputEvent &event) {
    const bool press = event.type == InputEvent::Type::KeyPress;
    switch (event.key) {
    case Qt::Key_Space:
        // Auto-repeat is skipped for both press and release: otherwise holding Space would raise
        // the kick serial again and again and make the hold flicker.
        if (!event.auto_repeat && allow_shot()) {
            input_state.down = press;
            if (press) press_shot();
        }
        break;
    case Qt::Key_E:
        if (press && !event.auto_repeat) request_split();
        break;
    case Qt::Key_Tab:
        if (press && !config.guided_training) emit view_next();
        break;
    default:
        break;
    }
}

void TouchHUD::_pointer(const InputEvent &event, QPointF point) {
    if (event.type == InputEvent::Type::MouseMove) {
        // Looking with the mouse means dragging with the right button; plain movement does
        // nothing.
        if (event.buttons.testFlag(Qt::RightButton) && allow_look()) _turn(event.delta.x());
        return;
    }
    if (event.button != Qt::LeftButton || !allow_shot()) return;
    // The release counts wherever the pointer is, so dragging off the shot button can't leave the
    // shot held.
    if (event.type == InputEvent::Type::MouseRelease) {
        input_state.down = false;
        return;
    }
    if (split_gameplay() && distance(point, split_center()) <= SPLIT_BUTTON_RADIUS + SPLIT_TOUCH_SLACK) {
        request_split();
    } else if (distance(point, shot_center()) < config.layout.shot_radius() + SHOT_TOUCH_SLACK) {
        press_shot();
    }
}

void TouchHUD::_update_stick(QPointF finger) {
    // Full deflection is 80 pixels times the stick scale. At scale 1, a finger 40 pixels to the
    // right gives (0.5, 0), and one 160 pixels away gives 2, which the limit cuts to length 1.
    const QPointF offset = (finger - stick_center()) / (80.0 * config.layout.stick_scale);
    input_state.move = Vec2(static_cast<float>(offset.x()), static_cast<float>(offset.y())).limit_length(1.0);
}

// Moving right lowers the yaw. The total counts both directions: at a sensitivity of 0.01, 10
// pixels right and 10 back leave the yaw unchanged but add 0.2, which the tutorial reads as
// looking around.
void TouchHUD::_turn(double dx) {
    const double change = dx * config.sensitivity;
    input_state.yaw -= change;
    input_state.manual_look_radians += std::abs(change);
}

void TouchHUD::_keyboard_movement() {
    // A finger on the stick outranks the keys; without this the next frame would overwrite its
    // movement with zero.
    if (input_state.stick_touch >= 0) return;
    if (blocks_play_input() || !allow_move() || InputRouter::text_field_focused()) {
        input_state.move = Vec2();
        return;
    }
    const auto key = [this](int code) { return _keyboard_held(code) ? 1.0f : 0.0f; };
    // Down is positive y, as for the touch stick. Opposite keys cancel out, and S with D gives (1,
    // 1), shortened to about 0.71 each so that diagonals are no faster.
    input_state.move = Vec2(key(Qt::Key_D) - key(Qt::Key_A), key(Qt::Key_S) - key(Qt::Key_W)).limit_length(1.0);
}

// ---- per frame ---------------------------------------------------------------------------------------------

void TouchHUD::process_frame(double dt, qint64 now_ms) {
    // The order matters: feedback ages first, blocked input is cleared before the keys are read,
    // and the tutorial moves on before the snapshot is presented, so the overlay shows this
    // frame's stage and input.
    observe_impact(dt);
    input_state.shot_feedback = std::max(0.0, input_state.shot_feedback - dt);
    if (config.health_provider) {
        health.frame(dt, now_ms);
        // The health texts are rebuilt at intervals, while the frame timing above is fed on each
        // frame.
        if (now_ms - health_updated_ms >= HEALTH_REFRESH_MS) {
            health_updated_ms = now_ms;
            refresh_health();
        }
    }
    if (blocks_play_input()) clear_input();
    _keyboard_movement();
    _event_notices(now_ms);
    if (overlay) {
        overlay->present(controls());
        overlay->frame_update();
    }
    emit redraw_requested();
}

int TouchHUD::kickoff_countdown(const MatchSimulation *simulation) {
    if (simulation == nullptr || !simulation->kickoff_active()) return 0;
    const qint64 t = simulation->kickoff_until - simulation->tick;
    // A longer wait shows no number until three seconds are left.
    if (t > 3 * GameConfig::TICK_RATE) return 0;
    // Rounds up to whole seconds. With 60 ticks per second, 180 ticks left give 3, 61 give 2, 1
    // gives 1, and 181 were already turned into 0 above.
    return static_cast<int>((t + GameConfig::TICK_RATE - 1) / GameConfig::TICK_RATE);
}

void TouchHUD::_event_notices(qint64 now_ms) {
    if (config.sim == nullptr) return;
    if (overlay) overlay->event_notices(*config.sim, config.actor, goal_notice, kickoff_countdown(config.sim), now_ms);
    _tutorial_step();
}

void TouchHUD::_tutorial_step() {
    if (!config.guided_training || blocks_play_input()) return;
    const PlayerState *player = config.sim != nullptr ? config.sim->players.find(config.actor) : nullptr;
    if (player == nullptr) return;
    const qint64 stage = tutorial.stage;
    // observe() may move the stage on, hence the copy taken before it.
    tutorial.observe(player->position, input_state.manual_look_radians, config.sim->effects, config.sim->effect_sequence);
    if (tutorial.stage != stage) {
        // Input held from the finished stage is dropped, so the next one starts from a fresh
        // press.
        clear_input();
        refresh_tutorial_controls();
    }
    if (overlay) overlay->tutorial_texts(tutorial.stage, tutorial.instruction(config.layout.right_handed_stick, config.mouse_camera));
}

void TouchHUD::advance_tutorial(qint64 from_stage) {
    // The caller names the stage it wants to leave, so a repeated or late call is harmless: of two
    // calls with 0, the first moves to stage 1 and the second does nothing.
    if (!config.guided_training || tutorial.stage != from_stage) return;
    tutorial.stage += 1;
    clear_input();
    refresh_tutorial_controls();
}

void TouchHUD::refresh_tutorial_controls() {
    if (overlay) overlay->tutorial_controls(tutorial.stage);
}

// ---- hit feedback ------------------------------------------------------------------------------------------

void TouchHUD::observe_impact(double dt) {
    // Starts the hit flash when the local player's kick becomes visible, not when it is simulated.
    // impact_seen holds the last effect dealt with, and the loop relies on the effects being in
    // rising sequence order.
    impact_left = std::max(0.0, impact_left - dt);
    if (config.sim == nullptr) return;
    // A new epoch, or a sequence lower than the one seen, means that the simulation has started
    // afresh. Its existing effects are taken as seen, so old kicks don't flash.
    if (config.sim->epoch != impact_epoch || impact_seen > config.sim->effect_sequence) {
        impact_epoch = config.sim->epoch;
        impact_seen = config.sim->effect_sequence;
        impact_left = 0.0;
        return;
    }
    // The stadium may be showing an earlier tick than the simulation has reached; without a
    // stadium the simulation's own tick is used.
    const double presented = config.stadium != nullptr ? config.stadium->hit_presentation_tick() : static_cast<double>(config.sim->tick);
    for (const EffectEvent &event : config.sim->effects) {
        if (event.sequence <= impact_seen) continue;
        if (event.kind == EffectKind::KICK && event.with_actor && event.actor == config.actor) {
            // Stops without marking the kick as seen, so it is tried again next frame. A kick at
            // tick 100 waits while tick 98 is shown and flashes once 100 is reached.
            if (static_cast<double>(event.tick) > presented) break;
            // A kick that is noticed too late is marked as seen below but gives no flash.
            if (presented - static_cast<double>(event.tick) <= static_cast<double>(KICK_LATE_TICKS)) {
                impact_left = IMPACT_SECONDS;
                impact_at = event.at;
            }
        }
        impact_seen = event.sequence;
    }
}

std::optional<QPointF> TouchHUD::impact_screen_position() const {
    if (config.stadium == nullptr) return std::nullopt;
    // The mark lies just above the ground in the overview and at the height of the ball's centre
    // otherwise.
    const double height = config.stadium->overview() ? 0.1 : GameConfig::BALL_RADIUS;
    return config.stadium->project(impact_at, height, size());
}

bool TouchHUD::ball_arrow_visible() const {
    return config.show_ball_arrow && local_player_present() && config.stadium != nullptr && !config.stadium->overview();
}

// ---- panels ------------------------------------------------------------------------------------------------

void TouchHUD::update_rear_view(bool enabled) {
    if (config.stadium != nullptr) config.stadium->set_rear_visible(enabled);
    if (overlay) overlay->show_rear(enabled, config.rear_opacity);
}

void TouchHUD::refresh_voice(bool microphone, bool listening, bool ready) {
    if (overlay) overlay->voice_icons(microphone, listening, ready);
}

void TouchHUD::_toggle_voice() {
    // Opening the panel blocks play input, so anything held is let go at once.
    clear_input();
    if (widgets().voice_scroll) widgets().voice_scroll->setVisible(!widgets().voice_scroll->isVisible());
}

void TouchHUD::open_health() {
    if (!widgets().health_dialog) return;
    clear_input();
    // The menu and the voice panel make way, and the texts are refreshed before the dialog is
    // shown, so it doesn't appear with old values.
    if (widgets().match_menu) widgets().match_menu->close();
    if (widgets().voice_scroll) widgets().voice_scroll->hide();
    refresh_health();
    widgets().health_dialog->show();
    widgets().health_dialog->raise();
}

bool TouchHUD::close_health() {
    // False tells close_overlay() that there was nothing to close here, so it goes on to the voice
    // panel.
    if (!health_shown()) return false;
    widgets().health_dialog->hide();
    clear_input();
    return true;
}

QString TouchHUD::health_amount(int value) { return HudOverlay::health_amount(value); }

void TouchHUD::refresh_health() {
    if (!config.health_provider) return;
    const QVariantMap source = config.health_provider();
    // Absent values fall back to an age of -1 and to not connected and not local.
    health_view = health.describe(source.value(QStringLiteral("link")).toMap(),
                                  source.value(QStringLiteral("age"), -1).toInt(),
                                  source.value(QStringLiteral("connected"), false).toBool(),
                                  source.value(QStringLiteral("local"), false).toBool());
    // A finished match replaces the title, hint and state but keeps the measured values.
    if (source.value(QStringLiteral("finished"), false).toBool()) {
        health_view.title = QStringLiteral("Maç sona erdi");
        health_view.hint = QStringLiteral("Lobiye dönülüyor.");
        health_view.state = QStringLiteral("finished");
    }
    if (overlay) overlay->health_texts(health_view, source, source.value(QStringLiteral("connected"), false).toBool());
#ifndef NDEBUG
    const qint64 now = MonotonicClock::msec();
    // Debug builds log a sample at most every five seconds, and only while the dialog is open.
    if (health_shown() && now - health_logged_ms >= 5000) {
        health_logged_ms = now;
        Log::event(QStringLiteral("health_sample"), {{QStringLiteral("ms"), now},
                                                     {QStringLiteral("rtt_ms"), health_view.rtt_ms},
                                                     {QStringLiteral("variation_ms"), health_view.variation_ms},
                                                     {QStringLiteral("age_ms"), health_view.snapshot_age_ms},
                                                     {QStringLiteral("fps"), health_view.fps},
                                                     {QStringLiteral("longest_ms"), health_view.longest_frame_ms},
                                                     {QStringLiteral("state"), health_view.state}});
    }
#endif
}

}  // namespace kovrat
