#pragma once

#include "engine/input/input_event.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class QPointingDevice;
class QTouchEvent;
class QKeyEvent;

namespace kovrat {

// The one application-wide input filter. Every touch, mouse and key event is looked at once, where the
// platform delivers it (at the window, before any widget), and handed first to the listeners, in the order
// they registered, then to the interceptors. Listeners never consume anything: the widgets beneath still get
// their presses. Interceptors (touch scrolling) may hold an event back from the widgets and re-inject copies
// later with replay_mouse.
//
// The router also keeps the keys held down (cleared whenever the application or window loses focus) and the
// touch points down by id.
class InputRouter : public QObject {
    Q_OBJECT

public:
    using Listener = std::function<void(const InputEvent &)>;
    // Returns true to keep the event from the widgets. `event` is the platform's event at `window`. A raw touch
    // held back this way still turns into mouse events for the widgets if the interceptor ignore()s it first;
    // an accepted one does not.
    using Interceptor = std::function<bool(QWindow *window, QEvent *event, const InputEvent &input)>;

    // Device id stamped on replayed mouse events.
    static constexpr qint64 REPLAY_DEVICE_ID = -71;

    explicit InputRouter(QObject *parent = nullptr);
    ~InputRouter() override;

    // The application's router: the first one constructed while none exists, until it is destroyed.
    static InputRouter *instance();

    // Registrations return an id (> 0), or 0 without an owner or callback; they end with their owner.
    int add_listener(QObject *owner, Listener listener);
    int add_interceptor(QObject *owner, Interceptor interceptor);
    void set_enabled(int id, bool enabled);
    void remove(int id);

    bool is_key_pressed(int key) const { return pressed_keys.contains(key); }
    void clear_key_state();
    // Touch points down now: id -> global position.
    QHash<int, QPointF> touch_points() const { return points; }

    // Whether a single-line text field has the keyboard focus.
    static bool text_field_focused();

    // Delivers a copy of `event` to `window` after the current event handling, marked as a replay (device id
    // REPLAY_DEVICE_ID), when `still_wanted` (if given) is still true at that moment.
    void replay_mouse(QWindow *window, const QMouseEvent &event, std::function<bool()> still_wanted = {});
    static bool is_replay(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Registration {
        int id = 0;
        QPointer<QObject> owner;
        bool enabled = true;
        Listener listener;
        Interceptor interceptor;
    };

    bool _dispatch(QWindow *window, QEvent *event, const InputEvent &input);
    bool _touch(QWindow *window, QTouchEvent *event);
    bool _mouse(QWindow *window, QMouseEvent *event);
    bool _key(QWindow *window, QKeyEvent *event);
    void _prune();

    std::vector<Registration> registrations;
    int next_id = 1;
    int dispatching = 0;
    QSet<int> pressed_keys;
    QHash<int, QPointF> points;
    QPointF last_mouse;
    bool has_mouse = false;
    std::unique_ptr<QPointingDevice> replay_device;
};

}  // namespace kovrat
