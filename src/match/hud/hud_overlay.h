#pragma once

#include <QPointF>
#include <QVariantMap>
#include <QWidget>

namespace kovrat {

class TouchHUD;

// The widget side of the match overlay: a full-screen layer over the 3D view that lets pointer input through
// to what lies beneath, holds the overlay's buttons and panels (placed on every resize), shows the event
// notices, the tutorial panel and the health texts, and paints the controls and the minimap. Made by
// TouchHUD::attach, which it fills with its children.
class HudOverlay : public QWidget {
    Q_OBJECT

public:
    HudOverlay(TouchHUD *hud, QWidget *parent);

    // Whether `point` (overlay pixels) lies on a visible button of the overlay, the shown vote panel or the
    // shown tutorial panel.
    bool control_at(QPointF point) const;

    void arrange();
    void frame_update();
    void event_notices(qint64 now_ms);
    void tutorial_controls();
    void tutorial_texts();
    void show_rear(bool enabled);
    void voice_icons(bool microphone, bool listening, bool ready);
    void health_texts(const QVariantMap &source, bool connected);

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

    TouchHUD *hud;
};

}  // namespace kovrat
