/*
 * Derives the desktop's physical screen size from Qt's primary screen and reports all of it as
 * free.
 */
#include "platform/desktop_display_facts.h"

#include <QGuiApplication>
#include <QScreen>

namespace kovrat {

QSize DesktopDisplayFacts::screen_size() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    // QScreen gives device-independent pixels: 1280x720 at ratio 1.5 becomes 1920x1080.
    return screen->size() * screen->devicePixelRatio();
}

QRect DesktopDisplayFacts::safe_area() const {
    return QRect(QPoint(0, 0), screen_size());
}

}  // namespace kovrat
