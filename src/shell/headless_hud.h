#pragma once

#include "match/hud/match_scoreboard.h"
#include "shell/match_hud.h"

namespace kovrat {

// A touch HUD without widgets: the input state that a match reads each tick, set by whoever drives it (the
// headless run leaves the stick still; tests script presses and menus). It keeps the HUD's rules for the press
// serial: a press raises the serial and leaves a pending tap that the next input_down() consumes.
class HeadlessHud : public MatchHud {
    Q_OBJECT
public:
    explicit HeadlessHud(const QString &actor, QObject *parent = nullptr);

    QString actor() const override { return actor_id; }
    Vec2 move() const override { return stick; }
    double yaw() const override { return facing; }
    void set_yaw(double yaw) override { facing = yaw; }
    bool input_down() override;
    qint64 kick_serial() const override { return serial; }
    void set_kick_serial(qint64 value) override { serial = value; }
    bool split_pressed() const override { return split_mark; }
    void clear_split_pressed() override { split_mark = false; }
    qint64 split_serial() const override { return split; }
    void set_split_serial(qint64 value) override { split = value; }
    void clear_input() override;
    QString note() const override { return note_text; }
    void set_note(const QString &text) override { note_text = text; }
    void set_camera_text(const QString &text) override { camera_text = text; }
    void set_reset_text(const QString &text) override { reset_text = text; }
    void show_drill(const PracticeRecord &record) override { drill_board = MatchScoreboard::drill_texts(record); }
    bool menu_visible() const override { return menu_open; }
    void open_menu() override { menu_open = true; }
    bool close_overlay() override;
    bool blocks_play_input() const override { return menu_open; }
    void update_rear_view(bool enabled) override { rear_shown = enabled; }
    void advance_tutorial(int from_stage) override;
    void apply_controls(double sensitivity, bool, double, const QVariantMap &touch_layout) override {
        applied_sensitivity = sensitivity;
        applied_layout = touch_layout;
    }
    void set_active(bool active) override { is_active = active; }
    QWidget *widget() override { return nullptr; }
    void configure_room(const QVariantMap &view, const QString &local_actor) override {
        room_view = view;
        room_actor = local_actor;
    }
    void refresh_replacement(const QVariantMap &vote) override { replacement = vote; }

    // Driving it.
    void set_move(Vec2 value) { stick = value; }
    void press();
    void hold(bool down) { held = down; }
    void set_menu_open(bool open) { menu_open = open; }
    void press_split() { split_mark = true; }

    QString camera_text;
    QString reset_text;
    ScoreboardTexts drill_board;
    bool rear_shown = false;
    bool is_active = true;
    int tutorial_stage = 0;
    double applied_sensitivity = 0.0;
    QVariantMap applied_layout;
    // The room the pause menu was last configured for, with the local actor, and the vote last shown.
    QVariantMap room_view;
    QString room_actor;
    QVariantMap replacement;

private:
    QString actor_id;
    Vec2 stick;
    double facing = 0.0;
    qint64 serial = 0;
    qint64 split = 0;
    bool split_mark = false;
    bool held = false;
    bool tap_pending = false;
    bool menu_open = false;
    QString note_text;
};

}  // namespace kovrat
