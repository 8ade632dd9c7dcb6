#include "online/identity/eos_lifecycle.h"

#include "platform/online_services_binding.h"

namespace kovrat {

int EOSLifecycle::shutdown(OnlineServicesBinding *binding) {
    if (!binding) return OnlineServicesBinding::NOT_CONFIGURED;
    // The stand-in has no per-frame node or packet mediator: cutting its signals is the whole first half.
    QObject::disconnect(binding, nullptr, nullptr, nullptr);
    return binding->platform_release_and_shutdown();
}

}  // namespace kovrat
