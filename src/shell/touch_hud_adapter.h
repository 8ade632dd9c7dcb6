#pragma once

#include "match/hud/touch_hud.h"
#include "shell/match_hud.h"

#include <QPointer>

namespace kovrat {



// The match screen's TouchHUD as the controller's MatchHud: reads and writes its input fields and forwards its
// requests. It owns the TouchHUD (and through it the overlay widgets).
class TouchHudAdapter : public MatchHud {
    Q_OBJECT
public:
    // Takes ownership of `hud`, which is already configured and attached.
    explicit TouchHudAdapter(TouchHUD *hud, QObject *parent = nullptr);
    ~TouchHudAdapter() override;

    TouchHUD *touch_hud() const { return hud; }

    QString actor() const override;
    Vec2 move() const override;
    double yaw() const override;
    void set_yaw(double yaw) override;
    bool input_down() override;
    qint64 kick_serial() const override;
    void set_kick_serial(qint64 serial) override;
    bool split_pressed() const override;
    void clear_split_pressed() override;
    qint64 split_serial() const override;
    void set_split_serial(qint64 serial) override;
    void clear_input() override;
    QString note() const override;
    void set_note(const QString &text) override;
    void set_camera_text(const QString &text) override;
    void set_reset_text(const QString &text) override;
    void show_drill(const PracticeRecord &record) override;
    bool menu_visible() const override;
    void open_menu() override;
    bool close_overlay() override;
    bool blocks_play_input() const override;
    void update_rear_view(bool enabled) override;
    void advance_tutorial(int from_stage) override;
    void apply_controls(double sensitivity, bool show_ball_arrow, double rear_opacity,
                        const QVariantMap &touch_layout) override;
    void set_active(bool active) override;
    QWidget *widget() override;
    void refresh_voice(bool microphone, bool listening, bool ready) override;
    void configure_room(const QVariantMap &view, const QString &local_actor) override;
    void refresh_replacement(const QVariantMap &vote) override;

private:
    QPointer<TouchHUD> hud;
};

}  // namespace kovrat
