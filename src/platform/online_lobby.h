#pragma once

#include "platform/rtc_options.h"
#include "protocol/lobby_details.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <memory>

namespace kovrat {

class LobbyRtcRoom;
class OnlineServicesHub;
class RtcAudio;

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
    // The lobby's voice room as the real-time audio knows it: "kovrat-lobby-" and the lobby id; "" without one.
    QString rtc_room_name() const;
    // Whether the local member is in the lobby's voice room now; whether a member is in it (the local member
    // counts while connected); whether a member in it is talking.
    bool rtc_connected() const;
    bool in_rtc_room(const QString &member) const;
    bool rtc_talking(const QString &member) const;
    // The local voice options the lobby was created or joined with; none until its voice room opened.
    std::optional<RtcLocalOptions> rtc_local_options() const;
    // Opens the lobby's voice room on `rtc` with `local`, as the online services do for a member of a lobby
    // that has one; `token` makes the member's connect token. Nothing for a lobby without a voice room.
    void open_voice(RtcAudio *rtc, const RtcLocalOptions &local, std::function<QString()> token);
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
    void _close_voice();

    int status = JOINED;
    LobbyDetails last_seen;
    std::unique_ptr<LobbyRtcRoom> voice;
};

}  // namespace kovrat
