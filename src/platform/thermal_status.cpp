/*
 * Supplies a function that asks the phone plugin for its thermal reading on each call. Callers
 * must test it before use, since it is empty without Android or the plugin's method.
 */
#include "platform/thermal_status.h"

#include "platform/kovrat_google.h"
#include "platform/phone_os.h"

#include <QPointer>

namespace kovrat {

std::function<int()> ThermalStatus::reader() {
    if (!PhoneOs::android()) {
        return {};
    }
    QObject *plugin = KovratGoogle::singleton();
    if (!plugin || !KovratGoogle::has_method(plugin, "diagnosticThermal")) {
        return {};
    }
    return [bridge = QPointer<QObject>(plugin)] {
        const std::optional<QVariant> answer = KovratGoogle::call(bridge, "diagnosticThermal");
        bool ok = false;
        // A missing answer and one that is not a number both end as -1.
        const int status = answer ? answer->toInt(&ok) : -1;
        return ok ? status : -1;
    };
}

}  // namespace kovrat
