#pragma once

#include <QPointF>
#include <QString>
#include <Qt>

class QWidget;
class QWindow;

namespace kovrat {

// One touch, mouse or key event as the input listeners see it, in the order the platform delivered it.
struct InputEvent {
    enum class Type { TouchPress, TouchMove, TouchRelease, MousePress, MouseRelease, MouseMove, KeyPress, KeyRelease };

    Type type = Type::MouseMove;
    QWindow *window = nullptr;  // the window the event arrived at
    QPointF position;           // in window coordinates
    QPointF global_position;
    QPointF delta;  // motion since the previous event of the same finger (touch) or of the mouse

    // Touch: the point's id, stable from press to release. A system cancel ends every point with a release
    // marked cancelled.
    int touch_id = -1;
    bool cancelled = false;

    // Mouse: the button that changed (NoButton for motion) and the buttons held after the event.
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    bool synthesized = false;  // made by the platform from a touch
    bool replay = false;       // a copy re-injected by InputRouter::replay_mouse

    // Keys.
    int key = 0;
    bool auto_repeat = false;
    QString text;
    Qt::KeyboardModifiers modifiers;

    bool is_touch() const { return type == Type::TouchPress || type == Type::TouchMove || type == Type::TouchRelease; }
    bool is_mouse() const { return type == Type::MousePress || type == Type::MouseRelease || type == Type::MouseMove; }
    bool is_key() const { return type == Type::KeyPress || type == Type::KeyRelease; }
    // The position in a widget's own coordinates.
    QPointF position_in(const QWidget *widget) const;
};

}  // namespace kovrat
