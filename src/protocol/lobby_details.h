#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kovrat {

// What one lobby looks like from outside it: a search result, or the lobby of a received invitation.
struct LobbyDetails {
    QString id;
    QString bucket;
    QString owner;
    QStringList members;
    int max_members = 0;
    int free_places = 0;
    QVariantMap attributes;
    bool invite_only = false;
    bool voice = false;
};

// The settings a lobby is created with.
struct LobbySettings {
    QString bucket;
    int max_members = 0;
    bool presence = false;
    bool join_by_id = false;
    bool voice = false;
    bool host_migration = true;
    // Invite-only lobbies are not advertised: only invited users find and join them.
    bool invite_only = false;
};

// One received lobby invitation.
struct LobbyInvitation {
    QString id;
    LobbyDetails lobby;
};

}  // namespace kovrat
