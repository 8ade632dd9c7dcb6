#include "server/social/recent_players.h"

#include "server/social/social_notifications.h"
#include "server/social/social_query.h"

#include <algorithm>
#include <limits>

namespace kovrat::server {

RecentPlayers::RecentPlayers(QSqlDatabase database) : db(std::move(database)) {}

bool RecentPlayers::record(const QList<Player> &players, qint64 now) {
    const qint64 played_at = std::clamp<qint64>(now, 0, SocialNotifications::LAST_SECOND);
    bool done = true;
    for (const Player &player : players) {
        done = SocialQuery::exec(db, QStringLiteral("DELETE FROM social_skins WHERE account = ?"), {player.account}) &&
               SocialQuery::exec(db, QStringLiteral("INSERT INTO social_skins (account, skin, updated_at) VALUES (?, ?, ?)"),
                                 {player.account, player.skin, played_at}) && done;
        for (const Player &other : players) {
            if (other.account == player.account) continue;
            const qint64 serial =
                SocialQuery::number(db, QStringLiteral("SELECT COALESCE(MAX(serial), 0) FROM social_recent WHERE account = ?"),
                                    {player.account}) + 1;
            done = SocialQuery::exec(db, QStringLiteral("DELETE FROM social_recent WHERE account = ? AND other = ?"),
                                     {player.account, other.account}) &&
                   SocialQuery::exec(db,
                                     QStringLiteral("INSERT INTO social_recent (account, other, serial, name, skin, played_at) "
                                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                                     {player.account, other.account, serial, other.name, other.skin, played_at}) &&
                   done;
        }
        _prune(player.account);
    }
    return done;
}

void RecentPlayers::_prune(const QString &account) {
    const QList<QVariantList> kept = SocialQuery::rows(
        db, QStringLiteral("SELECT other FROM social_recent WHERE account = ? ORDER BY serial DESC"), {account},
        std::numeric_limits<int>::max());
    for (qsizetype i = MAX_KEPT; i < kept.size(); ++i) {
        SocialQuery::exec(db, QStringLiteral("DELETE FROM social_recent WHERE account = ? AND other = ?"),
                          {account, kept[i].value(0)});
    }
}

QVariantList RecentPlayers::rows(const QString &account) const {
    QVariantList out;
    const QList<QVariantList> stored = SocialQuery::rows(
        db,
        QStringLiteral("SELECT other, name, skin, played_at FROM social_recent WHERE account = ? ORDER BY serial DESC"),
        {account}, MAX_KEPT);
    for (const QVariantList &row : stored) {
        out.append(QVariantMap{{QStringLiteral("account"), row[0].toString()},
                               {QStringLiteral("name"), row[1].toString().left(24)},
                               {QStringLiteral("skin"), row[2].toString()},
                               {QStringLiteral("played_at"), row[3].toLongLong()}});
    }
    return out;
}

}  // namespace kovrat::server
