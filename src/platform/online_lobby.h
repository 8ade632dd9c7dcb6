#pragma once

#include "platform/lobby_details.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kovrat {

class OnlineServicesHub;

// The local member's handle on one lobby of the binding. Reads answer from the hub's current record; after the
// member left or was removed, they answer with what the lobby was when the member last saw it.
class OnlineLobby : public QObject {
    Q_OBJECT

public:
    // A member's status, numbered as the platform numbers it.
    enum MemberStatus { JOINED = 0, LEFT = 1, DISCONNECTED = 2, KICKED = 3, PROMOTED = 4, CLOSED = 5 };

    OnlineLobby(OnlineServicesHub *hub, const QString &lobby_id, const QString &local_user, QObject *parent = nullptr);
    ~OnlineLobby() override;

    QString id() const { return lobby_id; }
    QString local_user() const { return user; }
    LobbyDetails details() const;
    QString bucket() const { return details().bucket; }
    QString owner() const { return details().owner; }
    QStringList member_ids() const { return details().members; }
    int max_members() const { return details().max_members; }
    int free_places() const { return details().free_places; }
    QVariantMap attributes() const { return details().attributes; }
    bool voice_room() const { return details().voice; }
    // The local member's last status on this lobby.
    int local_status() const { return status; }
    bool joined() const;

    // Adds or replaces attributes and publishes them in one update; the owner alone may.
    int update_attributes(const QVariantMap &values);
    // Removes a member from the lobby; the owner alone may, and not itself.
    int kick(const QString &target);
    // Invites a user to this lobby; any member may.
    int send_invite(const QString &target);
    // Leaves the lobby; the handle stays readable.
    int leave();

signals:
    // The lobby changed (members, owner or attributes).
    void updated();
    void owner_changed(const QString &owner);
    // The local member is no longer in the lobby; `local_status` tells why.
    void local_member_removed();
    void member_status_changed(const QString &member, int status);

private:
    friend class OnlineServicesHub;

    QPointer<OnlineServicesHub> hub;
    QString lobby_id;
    QString user;
    int status = JOINED;
    LobbyDetails last_seen;
};

}  // namespace kovrat
