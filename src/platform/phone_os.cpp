/*
 * Keeps one process-wide override that android() consults first; without it, the platform macros
 * decide at compile time.
 */
#include "platform/phone_os.h"

namespace kovrat {
namespace {

std::optional<bool> &forced() {
    static std::optional<bool> value;
    return value;
}

}  // namespace

bool PhoneOs::android() {
    if (forced()) return *forced();
#if defined(Q_OS_ANDROID) || defined(__ANDROID__)
    return true;
#else
    return false;
#endif
}

void PhoneOs::force(std::optional<bool> value) {
    forced() = value;
}

}  // namespace kovrat
