/*
 * Answers a login on the base class by emitting `failed` during the call itself.
 */
#include "online/net/i_identity_provider.h"

namespace kovrat {

IIdentityProvider::IIdentityProvider(QObject *parent) : QObject(parent) {}

void IIdentityProvider::login(const QString &) { emit failed(QStringLiteral("Identity provider unavailable")); }

}  // namespace kovrat
