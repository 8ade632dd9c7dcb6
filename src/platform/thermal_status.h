#pragma once

#include <functional>

namespace kovrat {

// The device's thermal status as the phone plugin reports it (0 cool, higher hotter; -1 when a reading fails).
class ThermalStatus {
public:
    // A reader of the status, on the phone and when the plugin offers the reading; empty anywhere else. The
    // reader holds the plugin weakly: once the plugin is gone every reading fails.
    static std::function<int()> reader();
};

}  // namespace kovrat
