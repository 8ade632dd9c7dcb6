#pragma once

#include "match/hud/hud_controls.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace kovrat {

class GoalNotice;
class MatchMenu;
class MatchScoreboard;
class ReplacementVote;
struct HealthView;

// The widget side of the match overlay: a full-screen layer over the 3D view that lets pointer input through
// to what lies beneath, holds the overlay's buttons and panels (placed on every resize), shows the event
// notices, the tutorial panel and the health texts, and paints the controls and the minimap.
//
// It knows nothing of the touch logic: the logic (TouchHUD) makes it with a Setup, hands it the typed control
// state to draw (present) and the values each notice needs, and connects to its signals, which carry the
// player's requests from its buttons.
class HudOverlay : public QWidget {
    Q_OBJECT

public:
    // What decides which buttons and panels the overlay has.
    struct Setup {
        bool practice_mode = false;
        bool online_mode = false;
        bool guided_training = false;
        bool match_voice_allowed = false;
        bool health = false;  // a connection health source exists: the ping label and the health panel
        QString arena_label;  // the arena's name on the score plate
    };

    // Its children, made once by the constructor (the ones a Setup leaves out stay null).
    struct Widgets {
        QPointer<MatchMenu> match_menu;
        QPointer<MatchScoreboard> score_card;
        QPointer<ReplacementVote> replacement_panel;
        QPointer<QWidget> voice_panel;
        QPointer<QWidget> voice_scroll;
        QPointer<QAbstractButton> camera_button;
        QPointer<QAbstractButton> reset_button;
        QPointer<QAbstractButton> reconnect_button;
        QPointer<QAbstractButton> settings_icon;
        QPointer<QAbstractButton> mic_icon;
        QPointer<QAbstractButton> speaker_icon;
        QPointer<QAbstractButton> tools_button;
        QPointer<QAbstractButton> menu_button;
        QPointer<QWidget> rear_panel;
        QPointer<QLabel> rear_image;
        QPointer<QWidget> event_panel;
        QPointer<QLabel> event_title;
        QPointer<QLabel> event_detail;
        QPointer<QWidget> guide_panel;
        QPointer<QLabel> guide_title;
        QPointer<QLabel> guide_detail;
        QPointer<QAbstractButton> guide_next;
        QPointer<QLabel> ping_label;
        QPointer<QWidget> health_dialog;
        QPointer<QLabel> health_title;
        QPointer<QLabel> health_detail;
        QPointer<QLabel> health_hint;
        QPointer<QAbstractButton> health_return;
    };

    HudOverlay(const Setup &setup, QWidget *parent);

    const Widgets &widgets() const { return parts; }

    // Whether `point` (overlay pixels) lies on a visible button of the overlay, the shown vote panel or the
    // shown tutorial panel.
    bool control_at(QPointF point) const;

    // The control state to draw from now on; the layout follows the minimap's size.
    void present(const HudControls &controls);
    void arrange();
    // Per frame: the vote's countdown and the rear view's picture.
    void frame_update();
    // The score plate and the event banner for the match's state; `notice` follows the goals.
    void event_notices(const MatchSimulation &sim, const QString &actor, GoalNotice &notice, int kickoff_countdown,
                       qint64 now_ms);
    void tutorial_controls(qint64 stage);
    void tutorial_texts(qint64 stage, const QString &look_instruction);
    void show_rear(bool enabled, double opacity);
    void voice_icons(bool microphone, bool listening, bool ready);
    void health_texts(const HealthView &view, const QVariantMap &source, bool connected);

    // A health figure in milliseconds, or the text for one not measured.
    static QString health_amount(int value);

signals:
    // The player's requests from the overlay's buttons; `page` is the match menu's page to open.
    void menu_requested(const QString &page);
    void voice_toggled();
    void health_requested();
    void health_closed();
    void settings_requested();
    void leave_requested();
    void view_next();
    void rematch_requested();
    void reconnect_requested();
    void microphone_requested();
    void speaker_requested();
    void replacement_chosen(const QString &id, bool accept);
    void tutorial_finished();

protected:
    // Follows the match view's size: the overlay always covers it.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build_buttons();
    void _build_panels();
    void _build_health();
    void _build_tutorial();

    Setup setup;
    Widgets parts;
    HudControls shown;
};

}  // namespace kovrat
