#include "platform/online_lobby.h"

#include "platform/online_services_binding.h"
#include "platform/online_services_hub.h"

namespace kovrat {

using Result = OnlineServicesBinding::Result;

OnlineLobby::OnlineLobby(OnlineServicesHub *owner, const QString &id, const QString &local_user, QObject *parent)
    : QObject(parent), hub(owner), lobby_id(id), user(local_user) {
    if (hub) {
        hub->attach(this);
        if (const std::optional<LobbyDetails> current = hub->lobby(id)) last_seen = *current;
    }
}

OnlineLobby::~OnlineLobby() {
    if (hub) hub->detach(this);
}

LobbyDetails OnlineLobby::details() const {
    if (joined()) {
        if (const std::optional<LobbyDetails> current = hub->lobby(lobby_id)) return *current;
    }
    return last_seen;
}

bool OnlineLobby::joined() const {
    return hub && status == JOINED;
}

int OnlineLobby::update_attributes(const QVariantMap &values) {
    if (!joined()) return Result::NOT_FOUND;
    return hub->update_attributes(user, lobby_id, values);
}

int OnlineLobby::kick(const QString &target) {
    if (!joined()) return Result::NOT_FOUND;
    return hub->kick(user, lobby_id, target);
}

int OnlineLobby::send_invite(const QString &target) {
    if (!joined()) return Result::NOT_FOUND;
    return hub->invite(user, lobby_id, target);
}

int OnlineLobby::leave() {
    if (!joined()) return Result::NOT_FOUND;
    last_seen = details();
    const int result = hub->leave(user, lobby_id);
    status = LEFT;
    return result;
}

}  // namespace kovrat
