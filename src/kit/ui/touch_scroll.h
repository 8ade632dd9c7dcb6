#pragma once

#include <QPointF>
#include <QScrollArea>

class QEvent;
class QMouseEvent;
class QWindow;

namespace kovrat {

struct InputEvent;

// A vertical scroll container for fingers. A finger that lands on the body is held back from the controls
// underneath until the gesture is classified: a vertical drag scrolls the body 1:1 and no control sees
// anything; a sideways drag that began on a slider or text field is handed to that control; a tap is replayed
// to the control under the finger (or opens the pop-up of a picker there); anything else is swallowed. So a
// button in a scrolled list never fires when the user only meant to scroll.
//
// It works on the mouse events the platform synthesises from touches, looked at through the InputRouter
// before any widget. A real mouse and wheel pass untouched: on a desktop it is a plain scroll area.
class TouchScroll : public QScrollArea {
    Q_OBJECT

public:
    // Page units a finger may move and still count as a tap.
    static constexpr double SLOP = 12.0;
    static constexpr qint64 REPLAY_DEVICE = -71;

    explicit TouchScroll(QWidget *parent = nullptr);

    // Off: fingers go straight to the controls (a page that holds its own scrolling pane turns it off).
    bool input_enabled = true;
    bool tracking = false;
    bool dragging = false;
    bool horizontal = false;
    bool discarding = false;
    QPointF origin;
    QPointF previous;
    double maximum_distance = 0.0;

    // `point` in global coordinates.
    bool body_contains(QPointF point) const;
    static QWidget *picker_at(QWidget *parent, QPointF point);
    static bool horizontal_widget_at(QWidget *parent, QPointF point);
    static void show_picker(QWidget *picker);

    void cancel_gesture();

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool _intercept(QWindow *window, QEvent *event, const InputEvent &input);
    bool _touch(QEvent *event, const InputEvent &input);
    void _begin(QPointF point);
    void _motion(QWindow *window, QMouseEvent *event, QPointF point);
    void _classify(QWindow *window, QMouseEvent *event, QPointF point);
    void _release(QWindow *window, QMouseEvent *event, QPointF point);
    void _replay(QWindow *window, QMouseEvent *event);
    // A copy of `event` as a left-button press at `point`.
    void _replay_press(QWindow *window, QMouseEvent *event, QPointF point);
    void _register();

    int registration = 0;
};

}  // namespace kovrat
