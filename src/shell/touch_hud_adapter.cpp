/*
 * Puts a TouchHUD behind the MatchHud interface. Input reads, settings and texts go down to the
 * HUD, while requests from the HUD and its match menu come back up as the adapter's own signals.
 * The adapter keeps no copy of the input or of the texts, so what a caller reads is the HUD's
 * present state. The HUD must be alive whenever input or menu calls are made, as these go straight
 * through the pointer.
 */
#include "shell/touch_hud_adapter.h"

#include "match/hud/hud_overlay.h"
#include "match/hud/match_menu.h"
#include "match/hud/match_scoreboard.h"
#include "match/hud/replacement_vote.h"
#include "match/hud/touch_hud.h"

#include <QAbstractButton>

namespace kovrat {

TouchHudAdapter::TouchHudAdapter(TouchHUD *touch, QObject *parent) : MatchHud(parent), hud(touch) {
    // As a child, the HUD is deleted by the QObject base class, after the adapter's destructor
    // body has run; that body can therefore still reach the overlay through it.
    hud->setParent(this);
    connect(hud, &TouchHUD::rematch_requested, this, &MatchHud::rematch_requested);
    connect(hud, &TouchHUD::leave_requested, this, &MatchHud::leave_requested);
    connect(hud, &TouchHUD::settings_requested, this, &MatchHud::settings_requested);
    connect(hud, &TouchHUD::view_next, this, &MatchHud::view_next);
    connect(hud, &TouchHUD::tutorial_finished, this, &MatchHud::tutorial_finished);
    connect(hud, &TouchHUD::microphone_requested, this, &MatchHud::microphone_requested);
    connect(hud, &TouchHUD::speaker_requested, this, &MatchHud::speaker_requested);
    connect(hud, &TouchHUD::replacement_chosen, this, &MatchHud::replacement_chosen);
    // The menu is optional and is looked up once: pause and restore requests are forwarded only
    // from a menu that exists when the adapter is made.
    if (MatchMenu *menu = hud->widgets().match_menu) {
        connect(menu, &MatchMenu::pause_requested, this, &MatchHud::pause_requested);
        connect(menu, &MatchMenu::restore_requested, this, &MatchHud::restore_requested);
    }
}

// Without a menu the room's data is dropped, not kept for one that might come later.
void TouchHudAdapter::configure_room(const QVariantMap &view, const QString &local_actor) {
    if (hud && hud->widgets().match_menu) hud->widgets().match_menu->configure_room(view, local_actor);
}

void TouchHudAdapter::refresh_replacement(const QVariantMap &vote) {
    // The panel is optional like the menu, and a vote that arrives without it is dropped.
    if (hud && hud->widgets().replacement_panel) hud->widgets().replacement_panel->refresh(vote);
}

void TouchHudAdapter::refresh_voice(bool microphone, bool listening, bool ready) {
    if (hud) hud->refresh_voice(microphone, listening, ready);
}

TouchHudAdapter::~TouchHudAdapter() {
    // The overlay is a child of the match's view, not of the HUD: it goes with the HUD.
    if (hud && hud->overlay) {
        delete hud->overlay.data();
    }
}

QString TouchHudAdapter::actor() const { return hud->actor(); }
Vec2 TouchHudAdapter::move() const { return hud->input().move; }
double TouchHudAdapter::yaw() const { return hud->input().yaw; }
void TouchHudAdapter::set_yaw(double yaw) { hud->set_yaw(yaw); }
bool TouchHudAdapter::input_down() { return hud->input_down(); }
qint64 TouchHudAdapter::kick_serial() const { return hud->input().kick_serial; }
void TouchHudAdapter::set_kick_serial(qint64 serial) { hud->set_kick_serial(serial); }
// Reading the press and clearing it are separate calls, so a caller that has acted on it must also
// call clear_split_pressed().
bool TouchHudAdapter::split_pressed() const { return hud->input().split_pressed; }
void TouchHudAdapter::clear_split_pressed() { hud->clear_split_pressed(); }
qint64 TouchHudAdapter::split_serial() const { return hud->input().split_serial; }
void TouchHudAdapter::set_split_serial(qint64 serial) { hud->set_split_serial(serial); }
void TouchHudAdapter::clear_input() { hud->clear_input(); }
QString TouchHudAdapter::note() const { return hud->note(); }

void TouchHudAdapter::set_note(const QString &text) {
    hud->set_note(text);
    // Signals are public methods in Qt, so the adapter can raise the HUD's own one; its listeners
    // hear of the new text without waiting for the HUD to notice.
    emit hud->redraw_requested();
}

void TouchHudAdapter::set_camera_text(const QString &text) {
    // Not each HUD layout need have this button; without it the text is dropped.
    if (hud->widgets().camera_button) {
        hud->widgets().camera_button->setText(text);
    }
}

void TouchHudAdapter::set_reset_text(const QString &text) {
    if (hud->widgets().reset_button) {
        hud->widgets().reset_button->setText(text);
    }
}

void TouchHudAdapter::show_drill(const PracticeRecord &record) {
    if (hud->widgets().score_card) {
        // Only stores the texts made from the record; unlike set_note(), it raises no redraw
        // request itself.
        hud->widgets().score_card->drill = MatchScoreboard::drill_texts(record);
    }
}

bool TouchHudAdapter::menu_visible() const { return hud->menu_shown(); }
void TouchHudAdapter::open_menu() { hud->open_menu(); }
bool TouchHudAdapter::close_overlay() { return hud->close_overlay(); }
bool TouchHudAdapter::blocks_play_input() const { return hud->blocks_play_input(); }
void TouchHudAdapter::update_rear_view(bool enabled) { hud->update_rear_view(enabled); }
void TouchHudAdapter::advance_tutorial(int from_stage) { hud->advance_tutorial(from_stage); }

void TouchHudAdapter::apply_controls(double sensitivity, bool show_ball_arrow, double rear_opacity,
                                     const QVariantMap &touch_layout) {
    hud->set_sensitivity(sensitivity);
    hud->set_show_ball_arrow(show_ball_arrow);
    hud->set_rear_opacity(rear_opacity);
    hud->load_layout(touch_layout);
    // One request after all four settings, so that listeners are told once, when sensitivity,
    // arrow, opacity and layout are already in place.
    emit hud->redraw_requested();
}

void TouchHudAdapter::set_active(bool active) {
    // Inactive stops the per-frame update and the input too, not only the overlay: a stopped match's HUD lives
    // on until its deferred delete, and its frame update reads the stadium, which is freed at once.
    hud->set_processing(active);
    // Disabling a widget disables its child widgets too. Enabling it again brings them back,
    // except those that were disabled on their own account.
    if (hud->overlay) {
        hud->overlay->setEnabled(active);
    }
}

// The overlay, not the HUD object, which is no part of the view's widget tree. The adapter's
// destructor deletes it, so a caller must not use the pointer after the adapter has gone.
QWidget *TouchHudAdapter::widget() { return hud->overlay; }

}  // namespace kovrat
