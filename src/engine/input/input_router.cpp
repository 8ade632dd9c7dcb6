/*
 * Watches the events Qt delivers to windows, turns touch, mouse and key events into InputEvent
 * values and passes them to registered callbacks. eventFilter picks the translator for the event
 * type; _touch, _mouse and _key bring the router's own record of fingers, pointer or keys up to
 * date before they call _dispatch, so a callback that queries the router sees the state after the
 * event. The result of _dispatch travels back to Qt, where true stops the delivery. Callbacks may
 * add or remove registrations while a dispatch runs, which is why erasing is left to _prune.
 */
#include "engine/input/input_router.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWindow>

namespace kovrat {
namespace {

InputRouter *&current_instance() {
    static InputRouter *router = nullptr;
    return router;
}

}  // namespace

InputRouter::InputRouter(QObject *parent)
    : QObject(parent),
      replay_device(std::make_unique<QPointingDevice>(
          QStringLiteral("kovrat-replay"), REPLAY_DEVICE_ID, QInputDevice::DeviceType::Mouse,
          QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3)) {
    if (current_instance() == nullptr) {
        current_instance() = this;
    }
    // Without a QGuiApplication at this point no filter is installed and the router gets no
    // events, so it has to be created after the application.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        application->installEventFilter(this);
        // A key released while another window or application has the focus may never be reported
        // here, and would otherwise stay in pressed_keys.
        connect(application, &QGuiApplication::focusWindowChanged, this, [this] { clear_key_state(); });
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) {
                clear_key_state();
            }
        });
    }
}

InputRouter::~InputRouter() {
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    if (current_instance() == this) {
        current_instance() = nullptr;
    }
}

InputRouter *InputRouter::instance() {
    return current_instance();
}

int InputRouter::add_listener(QObject *owner, Listener listener) {
    if (owner == nullptr || !listener) {
        return 0;
    }
    Registration registration;
    // Listeners and interceptors draw from one counter, so set_enabled and remove need just the id
    // to find either.
    registration.id = next_id++;
    registration.owner = owner;
    registration.listener = std::move(listener);
    registrations.push_back(std::move(registration));
    return registrations.back().id;
}

int InputRouter::add_interceptor(QObject *owner, Interceptor interceptor) {
    if (owner == nullptr || !interceptor) {
        return 0;
    }
    Registration registration;
    registration.id = next_id++;
    registration.owner = owner;
    registration.interceptor = std::move(interceptor);
    registrations.push_back(std::move(registration));
    return registrations.back().id;
}

void InputRouter::set_enabled(int id, bool enabled) {
    for (Registration &registration : registrations) {
        if (registration.id == id) {
            registration.enabled = enabled;
        }
    }
}

void InputRouter::remove(int id) {
    for (Registration &registration : registrations) {
        if (registration.id == id) {
            // Clearing the owner silences the entry at once, since _dispatch skips entries without
            // one; erasing it here could shift the entries a running dispatch is indexing.
            registration.owner = nullptr;
        }
    }
    _prune();
}

// Drops entries whose owner was cleared by remove or destroyed. It does nothing while a dispatch
// runs; the outermost _dispatch calls it again at its end.
void InputRouter::_prune() {
    if (dispatching == 0) {
        std::erase_if(registrations, [](const Registration &registration) { return registration.owner.isNull(); });
    }
}

void InputRouter::clear_key_state() {
    pressed_keys.clear();
}

bool InputRouter::text_field_focused() {
    const auto *field = qobject_cast<const QLineEdit *>(QApplication::focusWidget());
    // Counts a visible QLineEdit only; a focused multi-line editor gives false.
    return field != nullptr && field->isVisible();
}

bool InputRouter::is_replay(const QEvent *event) {
    const auto *input = dynamic_cast<const QInputEvent *>(event);
    return input != nullptr && input->device() != nullptr && input->device()->systemId() == REPLAY_DEVICE_ID;
}

// The fields are copied because the call runs later from the event loop, when the caller's event
// may be gone. The window is tracked by a QPointer for the same reason, and a queued call is
// dropped if the router is destroyed first.
void InputRouter::replay_mouse(QWindow *window, const QMouseEvent &event, std::function<bool()> still_wanted) {
    QPointer<QWindow> target = window;
    const QEvent::Type type = event.type();
    const QPointF position = event.position();
    const QPointF scene = event.scenePosition();
    const QPointF global = event.globalPosition();
    const Qt::MouseButton button = event.button();
    const Qt::MouseButtons buttons = event.buttons();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const Qt::MouseEventSource source = event.source();
    QMetaObject::invokeMethod(
        this,
        [this, target, type, position, scene, global, button, buttons, modifiers, source, still_wanted] {
            if (target.isNull() || (still_wanted && !still_wanted())) {
                return;
            }
            QMouseEvent copy(type, position, scene, global, button, buttons, modifiers, source, replay_device.get());
            // The copy passes through eventFilter again and reaches the callbacks with replay set;
            // an interceptor that holds it back and replays it again would loop.
            QCoreApplication::sendEvent(target.data(), &copy);
        },
        Qt::QueuedConnection);
}

bool InputRouter::eventFilter(QObject *watched, QEvent *event) {
    // Only window-level deliveries: each platform event reaches its window exactly once, while the widget-level
    // copies that follow (and their propagation to parents) would repeat it.
    if (!watched->isWindowType()) {
        return false;
    }
    auto *window = static_cast<QWindow *>(watched);
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return _touch(window, static_cast<QTouchEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return _mouse(window, static_cast<QMouseEvent *>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return _key(window, static_cast<QKeyEvent *>(event));
    default:
        return false;
    }
}

bool InputRouter::_dispatch(QWindow *window, QEvent *event, const InputEvent &input) {
    // A counter, not a flag, because a callback can send events and so start a dispatch inside
    // this one.
    ++dispatching;
    // Index loop: listeners registered meanwhile are appended and see the next event.
    const size_t count = registrations.size();
    for (size_t i = 0; i < count; ++i) {
        if (registrations[i].listener && registrations[i].enabled && !registrations[i].owner.isNull()) {
            // Called through a copy: a callback that registers another one may reallocate the
            // vector and destroy the function while it runs.
            Listener listener = registrations[i].listener;
            listener(input);
        }
    }
    bool consumed = false;
    // The first interceptor to return true ends the loop, so registration order decides who gets
    // the event.
    for (size_t i = 0; i < count && !consumed; ++i) {
        if (registrations[i].interceptor && registrations[i].enabled && !registrations[i].owner.isNull()) {
            Interceptor interceptor = registrations[i].interceptor;
            consumed = interceptor(window, event, input);
        }
    }
    --dispatching;
    _prune();
    return consumed;
}

// One Qt event can carry several fingers; each changed one is dispatched by itself, but true for
// any of them holds back the whole event.
bool InputRouter::_touch(QWindow *window, QTouchEvent *event) {
    bool consumed = false;
    if (event->type() == QEvent::TouchCancel) {
        // The system took the gesture: every finger down ends, marked cancelled.
        const QHash<int, QPointF> ended = points;
        // The member is cleared before the loop walks the copy, so callbacks see no finger down
        // even during the first release.
        points.clear();
        for (auto it = ended.cbegin(); it != ended.cend(); ++it) {
            InputEvent input;
            input.type = InputEvent::Type::TouchRelease;
            input.window = window;
            input.touch_id = it.key();
            input.global_position = it.value();
            input.position = window->mapFromGlobal(it.value());
            input.cancelled = true;
            input.modifiers = event->modifiers();
            // _dispatch stands left of || so that it still runs for the other fingers once one was
            // consumed.
            consumed = _dispatch(window, event, input) || consumed;
        }
        return consumed;
    }
    for (const QEventPoint &point : event->points()) {
        InputEvent input;
        input.window = window;
        input.touch_id = point.id();
        input.position = point.position();
        input.global_position = point.globalPosition();
        input.modifiers = event->modifiers();
        switch (point.state()) {
        case QEventPoint::State::Pressed:
            input.type = InputEvent::Type::TouchPress;
            points.insert(point.id(), point.globalPosition());
            break;
        case QEventPoint::State::Updated: {
            input.type = InputEvent::Type::TouchMove;
            // An unknown id falls back to its own position, giving a zero delta. From (100,200) to
            // (103,196) the delta is (3,-4).
            const QPointF previous = points.value(point.id(), point.globalPosition());
            input.delta = point.globalPosition() - previous;
            points.insert(point.id(), point.globalPosition());
            break;
        }
        case QEventPoint::State::Released:
            input.type = InputEvent::Type::TouchRelease;
            points.remove(point.id());
            break;
        default:
            continue;  // stationary points did not change
        }
        consumed = _dispatch(window, event, input) || consumed;
    }
    return consumed;
}

bool InputRouter::_mouse(QWindow *window, QMouseEvent *event) {
    InputEvent input;
    input.window = window;
    input.position = event->position();
    input.global_position = event->globalPosition();
    input.button = event->button();
    input.buttons = event->buttons();
    input.modifiers = event->modifiers();
    // Either sign is enough: the event's source flag, or a touch screen as the device it came
    // from.
    input.synthesized = event->source() != Qt::MouseEventNotSynthesized ||
                        (event->device() != nullptr && event->device()->type() == QInputDevice::DeviceType::TouchScreen);
    input.replay = is_replay(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        input.type = InputEvent::Type::MousePress;
        break;
    case QEvent::MouseButtonRelease:
        input.type = InputEvent::Type::MouseRelease;
        break;
    default:
        input.type = InputEvent::Type::MouseMove;
        input.button = Qt::NoButton;
        break;
    }
    // Replays carry older positions and would distort the motion: after real moves to x = 100 and
    // 110 and a replay of 100, a real move to 115 still gives 5, not 15. The first real event has
    // a zero delta.
    if (!input.replay) {
        input.delta = has_mouse ? event->globalPosition() - last_mouse : QPointF();
        last_mouse = event->globalPosition();
        has_mouse = true;
    }
    return _dispatch(window, event, input);
}

bool InputRouter::_key(QWindow *window, QKeyEvent *event) {
    InputEvent input;
    input.window = window;
    input.type = event->type() == QEvent::KeyPress ? InputEvent::Type::KeyPress : InputEvent::Type::KeyRelease;
    input.key = event->key();
    input.auto_repeat = event->isAutoRepeat();
    input.text = event->text();
    input.modifiers = event->modifiers();
    // Platforms may report a held key as repeated release and press pairs; ignoring those releases
    // keeps it in pressed_keys.
    if (input.type == InputEvent::Type::KeyPress) {
        pressed_keys.insert(input.key);
    } else if (!input.auto_repeat) {
        pressed_keys.remove(input.key);
    }
    return _dispatch(window, event, input);
}

}  // namespace kovrat
