/*
 * Maps an event's global position into a widget, or gives window coordinates for null.
 */
#include "engine/input/input_event.h"

#include <QWidget>

namespace kovrat {

QPointF InputEvent::position_in(const QWidget *widget) const {
    return widget != nullptr ? widget->mapFromGlobal(global_position) : position;
}

}  // namespace kovrat
