#pragma once

#include "core/sim/vec2.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class QWidget;

namespace kovrat {

class PracticeRecord;

// What the main controller reads and drives of a match's touch HUD: the stick and facing it turns into one
// input command per tick, the shot button's press serial, the note line, the pause menu and the overlays, and
// the requests the player makes from it. The match screen's TouchHUD stands behind it in the program; the
// headless run and the controller's tests use a HUD without widgets.
class MatchHud : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MatchHud() override = default;

    virtual QString actor() const = 0;
    // The stick, length at most 1, in the player's frame.
    virtual Vec2 move() const = 0;
    virtual double yaw() const = 0;
    virtual void set_yaw(double yaw) = 0;
    // The shot button is held or a tap is pending; reading consumes the pending tap.
    virtual bool input_down() = 0;
    virtual qint64 kick_serial() const = 0;
    virtual void set_kick_serial(qint64 serial) = 0;
    // Split gameplay: the ability button was pressed since the last tick, and the serial the command carries.
    virtual bool split_pressed() const = 0;
    virtual void clear_split_pressed() = 0;
    virtual qint64 split_serial() const = 0;
    virtual void set_split_serial(qint64 serial) = 0;
    // Zero stick, no button held, no pending tap.
    virtual void clear_input() = 0;
    virtual QString note() const = 0;
    virtual void set_note(const QString &text) = 0;
    virtual void set_camera_text(const QString &text) = 0;
    virtual void set_reset_text(const QString &text) = 0;
    // A timed drill's state for the score plate, given when the drill starts and after every step.
    virtual void show_drill(const PracticeRecord &record) = 0;
    virtual bool menu_visible() const = 0;
    virtual void open_menu() = 0;
    // Closes the top overlay (a pause-menu sub-page, a dialog, a panel); false when none was open.
    virtual bool close_overlay() = 0;
    virtual bool blocks_play_input() const = 0;
    virtual void update_rear_view(bool enabled) = 0;
    virtual void advance_tutorial(int from_stage) = 0;
    // The player's control preferences, given again when a match resumes from its settings.
    virtual void apply_controls(double sensitivity, bool show_ball_arrow, double rear_opacity,
                                const QVariantMap &touch_layout) = 0;
    // Stops or restarts its per-frame update and its input (while the in-match settings are open).
    virtual void set_active(bool active) = 0;
    // The HUD's widget over the match view; nullptr without one.
    virtual QWidget *widget() = 0;
    // The voice icons: microphone on, listening, and whether voice can be used at all.
    virtual void refresh_voice(bool /*microphone*/, bool /*listening*/, bool /*ready*/) {}
    // A match on the game server: its room view for the pause menu's admin part (pause, spectators back into a
    // team), and the open replacement vote ({} when none).
    virtual void configure_room(const QVariantMap & /*view*/, const QString & /*local_actor*/) {}
    virtual void refresh_replacement(const QVariantMap & /*vote*/) {}

signals:
    void microphone_requested();
    void speaker_requested();
    void rematch_requested();
    void leave_requested();
    void settings_requested();
    void view_next();
    void tutorial_finished();
    // The room actions the player asks for: pause or resume, a spectator into team 0 or 1, an answer to the
    // replacement vote.
    void pause_requested(bool paused);
    void restore_requested(const QString &actor, int team);
    void replacement_chosen(const QString &id, bool accept);
};

}  // namespace kovrat
