/*
 * Inert defaults for the room operations: they do nothing and report the service as unavailable,
 * except `receive_invite`, which emits `failed` with a hint to use the invite code.
 */
#include "online/net/i_lobby_service.h"

namespace kovrat {

ILobbyService::ILobbyService(QObject *parent) : QObject(parent) {}

bool ILobbyService::available() const { return false; }

void ILobbyService::refresh() {}

void ILobbyService::create(const QVariantMap &) {}

void ILobbyService::join(const QString &, const QString &) {}

void ILobbyService::leave() {}

void ILobbyService::action(const QString &, const QVariantMap &) {}

void ILobbyService::receive_invite() { emit failed(QStringLiteral("Bu bağlantıda davet kodunu kullanın.")); }

}  // namespace kovrat
