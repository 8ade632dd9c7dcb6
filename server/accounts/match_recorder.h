#pragma once

#include "server/accounts/account_store.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace kovrat::server {

// Turns each finished server match (RoomHub::match_finished) into what the accounts keep: one match record per
// human player (the newest 20 are kept), its experience and coins, a level reward (disks and a chest) on reaching
// a new level, and a win on the player card for a matchmade win. Active bonus cards raise the coins of the
// matches they cover (BonusCards). All players' changes are one transaction. The recorder keeps its own store on
// `database`, so it is made, used and destroyed on that connection's thread (the server's database worker).
class MatchRecorder {
public:
    // What one match earns by its outcome; a player who left it earns nothing.
    static constexpr qint64 WIN_XP = 100, DRAW_XP = 60, LOSS_XP = 40;
    static constexpr qint64 WIN_COINS = 60, DRAW_COINS = 30, LOSS_COINS = 15;

    explicit MatchRecorder(QSqlDatabase database);

    // The result id given to the match that ended at `ended` (Unix seconds), "" when nothing could be stored.
    QString record(const QVariantMap &result, qint64 ended);

private:
    QString _record(const QVariantMap &result, qint64 ended);
    // Adds `count` standard chests to the account's stock, inside the caller's transaction.
    bool _grant_chests(const QString &account_id, qint64 count);

    AccountStore store;
};

}  // namespace kovrat::server
