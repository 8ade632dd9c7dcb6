/*
 * Sorts finger gestures over a scroll area before the controls see them. The interceptor
 * registered with InputRouter holds back the touch events, then works on the mouse events
 * synthesized from them. A press starts tracking, moves settle the gesture as one of dragging,
 * horizontal or discarding, and the release replays a tap, opens a picker or just ends. At most
 * one of those three flags is set at a time, and tracking must be on for moves and releases to be
 * taken.
 */
#include "kit/ui/touch_scroll.h"

#include "engine/input/input_router.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace kovrat {
namespace {

// The header repeats the router's constant instead of including its header; this stops the build
// if the two values drift apart.
static_assert(TouchScroll::REPLAY_DEVICE == InputRouter::REPLAY_DEVICE_ID);

QRectF global_rect(const QWidget *widget) {
    return QRectF(QPointF(widget->mapToGlobal(QPoint(0, 0))), QSizeF(widget->size()));
}

// show_picker() opens exactly these two kinds, so a new kind must be added in both places.
bool is_picker(const QWidget *widget) {
    if (qobject_cast<const QComboBox *>(widget) != nullptr) {
        return true;
    }
    const auto *tool = qobject_cast<const QToolButton *>(widget);
    return tool != nullptr && tool->menu() != nullptr;
}

bool is_horizontal_widget(const QWidget *widget) {
    const auto *slider = qobject_cast<const QSlider *>(widget);
    return (slider != nullptr && slider->orientation() == Qt::Horizontal) ||
           qobject_cast<const QLineEdit *>(widget) != nullptr;
}

// Depth-first over the visible children whose rectangle holds `point`, in child order.
QWidget *find_under(QWidget *parent, QPointF point, bool (*match)(const QWidget *)) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // A child is searched only if its own rectangle holds the point, so a grandchild reaching
        // outside its parent is not found there. The starting widget itself is not tested.
        if (child == nullptr || !child->isVisible() || !global_rect(child).contains(point)) {
            continue;
        }
        if (match(child)) {
            return child;
        }
        if (QWidget *found = find_under(child, point, match)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

TouchScroll::TouchScroll(QWidget *parent) : QScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    _register();
    // After a change of focus window the release may never arrive here, which would leave tracking
    // on.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { cancel_gesture(); });
}

void TouchScroll::_register() {
    // Runs in the constructor and at every show; a non-zero registration keeps the interceptor
    // from being added twice.
    if (registration != 0 || InputRouter::instance() == nullptr) {
        return;
    }
    registration = InputRouter::instance()->add_interceptor(
        this, [this](QWindow *window, QEvent *event, const InputEvent &input) {
            return _intercept(window, event, input);
        });
}

void TouchScroll::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    _register();  // the router may have come after the container
}

void TouchScroll::hideEvent(QHideEvent *event) {
    QScrollArea::hideEvent(event);
    cancel_gesture();
}

void TouchScroll::cancel_gesture() {
    tracking = dragging = horizontal = discarding = false;
}

bool TouchScroll::body_contains(QPointF point) const {
    if (!isVisible() || !global_rect(this).contains(point)) {
        return false;
    }
    const QScrollBar *bar = verticalScrollBar();
    // The visible scroll bar is not part of the body, so a finger on it reaches the bar directly.
    return !(bar->isVisible() && global_rect(bar).contains(point));
}

QWidget *TouchScroll::picker_at(QWidget *parent, QPointF point) {
    return find_under(parent, point, is_picker);
}

bool TouchScroll::horizontal_widget_at(QWidget *parent, QPointF point) {
    return find_under(parent, point, is_horizontal_widget) != nullptr;
}

void TouchScroll::show_picker(QWidget *picker) {
    if (picker == nullptr || !picker->isVisible() || !picker->isEnabled()) {
        return;
    }
    picker->setFocus(Qt::MouseFocusReason);
    if (auto *combo = qobject_cast<QComboBox *>(picker)) {
        combo->showPopup();
    } else if (auto *tool = qobject_cast<QToolButton *>(picker)) {
        tool->showMenu();
    }
}

bool TouchScroll::_touch(QEvent *event, const InputEvent &input) {
    if (input.cancelled) {
        // The system took the gesture: nothing of it is replayed.
        const bool was_tracking = tracking;
        cancel_gesture();
        return was_tracking;
    }
    bool consume = false;
    if (input.type == InputEvent::Type::TouchMove) {
        consume = tracking;
    } else {
        // Tracking begins only with the synthesized mouse press, which follows its touch. The
        // first touch therefore has to be recognised by position.
        consume = tracking || body_contains(input.global_position);
    }
    if (consume) {
        // Held back from the widgets, but still turned into the mouse events this container works on.
        event->ignore();
    }
    return consume;
}

bool TouchScroll::_intercept(QWindow *window, QEvent *event, const InputEvent &input) {
    if (!isVisible() || !input_enabled) {
        return false;
    }
    if (input.is_touch()) {
        return _touch(event, input);
    }
    // A replayed press keeps the source of the event it is built from, so only the replay flag
    // tells it from a new finger. Without that test a replayed tap would start another gesture and
    // never reach its control.
    if (!input.is_mouse() || !input.synthesized || input.replay) {
        return false;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF point = input.global_position;
    switch (input.type) {
    case InputEvent::Type::MousePress:
        if (input.button != Qt::LeftButton || !body_contains(point)) {
            return false;
        }
        _begin(point);
        return true;
    case InputEvent::Type::MouseMove:
        if (!tracking) {
            return false;
        }
        _motion(window, mouse, point);
        return true;
    case InputEvent::Type::MouseRelease:
        if (!tracking || input.button != Qt::LeftButton) {
            return false;
        }
        _release(window, mouse, point);
        return true;
    default:
        return false;
    }
}

void TouchScroll::_begin(QPointF point) {
    tracking = true;
    dragging = horizontal = discarding = false;
    origin = previous = point;
    maximum_distance = 0.0;
}

void TouchScroll::_classify(QWindow *window, QMouseEvent *event, QPointF point) {
    // The choice is made once per gesture: a drag that later turns sideways keeps scrolling.
    if (dragging || horizontal || discarding || maximum_distance < SLOP) {
        return;
    }
    const QPointF offset = point - origin;
    // A tie counts as vertical: an offset of (9, 9) is about 12.7 long, passes SLOP and scrolls,
    // while (12, 5) goes on to the sideways cases.
    if (std::abs(offset.y()) >= std::abs(offset.x())) {
        dragging = true;
        // Going back to the origin lets the distance spent on classifying scroll too. For a finger
        // going from y = 300 to 294 and then 286, the first scroll is 14, not 8.
        previous = origin;
    } else if (horizontal_widget_at(widget(), origin)) {
        horizontal = true;
        // The control gets its press where the finger landed; _motion() then replays the current
        // move after it, so the control sees press before move.
        _replay_press(window, event, origin);
    } else {
        discarding = true;
    }
}

void TouchScroll::_motion(QWindow *window, QMouseEvent *event, QPointF point) {
    maximum_distance = std::max(maximum_distance, QLineF(origin, point).length());
    _classify(window, event, point);
    if (dragging) {
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->value() + static_cast<int>(std::lround(previous.y() - point.y())));
    } else if (horizontal) {
        _replay(window, event);
    }
    previous = point;
}

void TouchScroll::_release(QWindow *window, QMouseEvent *event, QPointF point) {
    // The release point counts as well: a finger lifted 20 units away with no move in between is
    // not a tap.
    maximum_distance = std::max(maximum_distance, QLineF(origin, point).length());
    if (horizontal) {
        _replay(window, event);
    } else if (!dragging && !discarding && maximum_distance < SLOP && body_contains(point)) {
        if (QWidget *picker = picker_at(widget(), origin)) {
            QPointer<QWidget> target = picker;
            // The pop-up opens from the event loop, after the release has been handled, not from
            // inside the interceptor. If the picker is deleted meanwhile, the QPointer is null and
            // show_picker() returns.
            QTimer::singleShot(0, this, [target] { show_picker(target.data()); });
        } else {
            // The real press was held back, so the control needs one made for it before the
            // release.
            _replay_press(window, event, point);
            _replay(window, event);
        }
    }
    // The other flags stay set until the next _begin() or cancel_gesture(); _intercept() tests
    // tracking before it passes on a move or release.
    tracking = false;
}

void TouchScroll::_replay(QWindow *window, QMouseEvent *event) {
    InputRouter *router = InputRouter::instance();
    if (router == nullptr) {
        return;
    }
    QPointer<TouchScroll> self = this;
    // The callback holds a QPointer rather than this, so it answers false once the container is
    // destroyed or hidden.
    router->replay_mouse(window, *event, [self] { return self && self->isVisible(); });
}

void TouchScroll::_replay_press(QWindow *window, QMouseEvent *event, QPointF point) {
    // The event is addressed to the window, so window coordinates serve as both its local and its
    // scene position.
    const QPointF local = window->mapFromGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, point, Qt::LeftButton, Qt::LeftButton,
                      event->modifiers(), event->source(), event->pointingDevice());
    _replay(window, &press);
}

}  // namespace kovrat
