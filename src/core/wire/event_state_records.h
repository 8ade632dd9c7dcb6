#pragma once

#include "core/sim/event_state.h"

#include <QVariantMap>

#include <optional>

namespace kovrat {

// The strict reading of an EventState record from outside: every key of a rule must hold its field's shape
// (whole numbers, strings, lists and dictionaries of them, [kind, tick] pairs, bubbles); keys of no rule are
// kept in `extra`. Nothing when a value has the wrong shape. Which keys a gameplay allows and every range are
// EventRules::valid and SplitRules::valid, judged on the typed state.
class EventStateRecords {
public:
    EventStateRecords() = delete;

    static std::optional<EventState> read(const QVariantMap &record);
};

}  // namespace kovrat
