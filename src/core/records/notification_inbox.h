#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

// The player's notifications and party invites from the game server's social view as one list, the unread
// count, and the items new to this device. Which ids were already seen is remembered across restarts per
// server and account in "notifications-seen.cfg" (section "seen", one key per owner: the lower-case hex
// SHA-256 of the owner text, holding the newest SEEN_LIMIT ids). Read and write failures of that file are
// silent: at worst an item pops up again after a restart.
//
// A `NotificationItem` is a row of the view's "notifications" ("id", "sender", "kind" of "request",
// "accepted" or "invite", "read", "active", "name", "created", "expires", and "room" and "token" for an
// invite), or a party invite given "kind" = "party" and "active" = ("remaining_ms" > 0).
class NotificationInbox {
public:
    static constexpr qsizetype SEEN_LIMIT = 128;
    static constexpr qsizetype ID_LENGTH = 32;

    NotificationInbox();

    QVariantList rows;   // party invites first, then the notifications in server order
    QString owner;       // origin + "/" + own account code; empty it (with rows) at sign-out to force a reload
    QStringList seen;    // in insertion order, never trimmed in memory
    QString seen_path;

    // Rebuilds `rows` from a validated SocialView and returns copies of the unread rows not seen before.
    QVariantList sync(const QVariantMap &view, const QString &origin);
    qint64 unread() const;
    // Forgets the current owner on this device: its rows, and its seen ids in the file too (an account that
    // is gone leaves nothing of its notifications behind).
    void forget();
    static QString title(const QVariantMap &item);
    // The key of an owner in the seen file.
    static QString owner_key(const QString &owner_text);

private:
    void _load_seen();
    void _store_seen() const;
    QSet<QString> seen_set;
};

}  // namespace kovrat
