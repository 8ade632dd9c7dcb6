/*
 * Accepts only the scope "off"; any other value returns UNAVAILABLE and leaves `scope` unchanged.
 */
#include "online/net/i_voice_service.h"

namespace kovrat {

IVoiceService::IVoiceService(QObject *parent) : QObject(parent) {}

NetError IVoiceService::set_scope(const QString &value) {
    if (value != QLatin1String("off")) {
        return NetError::UNAVAILABLE;
    }
    scope = value;
    return NetError::OK;
}

}  // namespace kovrat
