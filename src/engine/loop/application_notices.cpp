/*
 * Turns Qt application state changes and filtered events into signals, holding two flags so that a
 * repeated state emits nothing twice. One object filters both the application and at most one
 * watched window, which is held by a guarded pointer that goes null when the widget is destroyed.
 */
#include "engine/loop/application_notices.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kovrat {

ApplicationNotices::ApplicationNotices(QObject *parent) : QObject(parent) {
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Start focused: headless platforms never report an active state, and a real one reports changes.
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &ApplicationNotices::handle_application_state);
        application->installEventFilter(this);
    }
}

ApplicationNotices::~ApplicationNotices() {
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    if (window) {
        window->removeEventFilter(this);
    }
}

void ApplicationNotices::watch_window(QWidget *new_window) {
    if (window) {
        window->removeEventFilter(this);
    }
    window = new_window;
    if (window) {
        window->installEventFilter(this);
    }
}

// Each flag is updated before its signal, so a slot that asks is_paused or is_focused sees the new
// value. Inactive is neither background nor active: going from Hidden to Inactive emits only
// resumed, and focus_gained waits for Active.
void ApplicationNotices::handle_application_state(Qt::ApplicationState state) {
    const bool background = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    const bool active = state == Qt::ApplicationActive;
    if (!active && focused) {
        focused = false;
        emit focus_lost();
    }
    if (background && !in_background) {
        in_background = true;
        emit paused();
    } else if (!background && in_background) {
        in_background = false;
        emit resumed();
    }
    if (active && !focused) {
        focused = true;
        emit focus_gained();
    }
}

bool ApplicationNotices::eventFilter(QObject *watched, QEvent *event) {
    // Returning true stops delivery, so a close caught by the application's filter does not reach
    // the window's own filter and is announced once.
    if (event->type() == QEvent::Close && window && watched == window.data()) {
        event->ignore();
        emit close_requested();
        return true;
    }
    // Keys are looked at once, where the platform delivers them: at the window, before any widget.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Back || key->key() == Qt::Key_Escape)) {
            emit back_requested();
        }
    }
    return false;
}

}  // namespace kovrat
