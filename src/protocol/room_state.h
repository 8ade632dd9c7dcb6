#pragma once

#include "core/sim/vec2.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kovrat {

class CosmeticCatalog;

// The authoritative record of one room: admission (capacity, bans, invitations, password with a wait after
// failures, places kept for dropped members), teams, the admin and the host, the epoch, the start, and the two
// records that leave the hosting side (the public RoomView and the RoomTransfer a member can rebuild the room
// from). The peer host, the simulated lobby and the game server all keep their rooms with it.
//
// Plain calls only: no signals, no timers; every time is passed in by the caller as seconds on its own
// monotonic clock. A refused operation answers false, "", nothing or a join code and changes nothing. Skins, styles,
// stadiums and balls are checked against the catalogue the caller passes in.
class RoomState {
public:
    static constexpr int MAX_BANS = 128;
    static constexpr int MAX_INVITES = 128;
    static constexpr int MAX_SHARE_PASSES = 16;
    static constexpr int MAX_TRANSFER_MEMBERS = 12;
    static constexpr double REJOIN_SECONDS = 60.0;
    static constexpr double SHARE_SECONDS = 600.0;
    static constexpr double FIRST_WAIT_SECONDS = 1.0;
    static constexpr double LONG_WAIT_SECONDS = 10.0;
    static constexpr int LONG_WAIT_AFTER = 3;
    static constexpr int NAME_LIMIT = 40;
    static constexpr int MEMBER_NAME_LIMIT = 24;
    static inline const QString BAN_FALLBACK_LABEL = QStringLiteral("Yasaklanan oyuncu");

    struct Reservation {
        QVariantMap member;
        double until = 0.0;
    };
    struct Attempts {
        int count = 0;
        double until = 0.0;
    };
    struct SharePass {
        QString digest;  // SHA-256 hex of the pass; the pass itself is never kept
        double expiry = 0.0;
    };

    QString id;
    QString name = QStringLiteral("Kovrat room");
    QString visibility = QStringLiteral("public");
    int size = 1;
    QVariantMap members;        // actor id -> RoomMember
    QStringList arrival;        // member ids in order of arrival
    QString admin_id;
    QString host_id;
    qint64 epoch = 1;
    bool started = false;
    bool paused = false;
    QStringList bans;
    QMap<QString, QString> ban_labels;
    QStringList invites;
    QString password_hash;
    QString salt;
    QMap<QString, Attempts> attempts;
    int seconds = 180;
    int goals = 5;
    Vec2 field{32.0f, 20.0f};
    QList<SharePass> share_passes;  // oldest first
    double goal_width = 7.0;
    QString gameplay = QStringLiteral("classic");
    QString arena_theme = QStringLiteral("classic");
    QString ball_skin = QStringLiteral("classic");
    QMap<QString, Reservation> reservations;

    int capacity() const { return size * 2 + 2; }

    void configure(const CosmeticCatalog &catalog, const QString &owner, const QVariantMap &options);
    QString join(const CosmeticCatalog &catalog, const QString &actor, const QString &display_name,
                 const QString &password = QString(), double now = 0.0,
                 const QString &disk_skin = QStringLiteral("plain"), const QString &invite_token = QString());
    QString resume_member(const QString &actor, double now);
    bool disconnected(const QString &actor, double now);
    void expire_reservations(double now);
    void leave(const QString &actor, bool preserve_reservation = false);
    int count_team(int team) const;
    bool set_team(const QString &sender, const QString &actor, int team);
    bool add_bot(const CosmeticCatalog &catalog, const QString &sender, const QString &actor,
                 const QVariantMap &profile, int team);
    bool restore_spectator(const QString &sender, const QString &actor, int team);
    bool set_cosmetics(const CosmeticCatalog &catalog, const QString &sender, const QVariant &styles);
    bool set_skin(const CosmeticCatalog &catalog, const QString &sender, const QVariant &value);
    bool set_ready(const QString &sender, bool ready);
    bool transfer_admin(const QString &sender, const QString &target);
    bool remove(const QString &sender, const QString &actor, bool ban = false);
    bool unban(const QString &sender, const QString &actor);
    QVariantList banned_members() const;
    bool add_invite(const QString &actor);
    QString issue_share(const QString &sender, double now);
    bool valid_share(const QString &token, double now) const;
    bool start(const QString &sender);
    QVariantMap public_data() const;
    QVariantMap transfer_data() const;
    static std::optional<RoomState> from_transfer(const CosmeticCatalog &catalog, const QVariantMap &data);
    bool migrate_to_provider_owner(const QString &owner, const QStringList &provider_members);

    // SHA-256 of `salt` followed by `password`, lower-case hex: the stored form of a room password.
    static QString password_digest(const QString &salt, const QString &password);
    // `count` bytes from the secure random source as lower-case hex ("" when the source fails).
    static QString secure_hex(int count);

private:
    bool _is_bot(const QString &actor) const;
    bool _team_full(int team) const;
    void _add_member(const QString &actor, const QVariantMap &member);
    void _remove_member(const QString &actor);
    void _set_member_key(const QString &actor, const QString &key, const QVariant &value);
    void _pass_roles_on(bool admin_left, bool host_left);
};

}  // namespace kovrat
