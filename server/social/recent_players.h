#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace kovrat::server {

// The co-players of each account's latest matches, in the server database: when a match starts, every account
// in it takes the others as its newest recent players (the newest MAX_KEPT are kept), and every player's disc
// skin is remembered as the one its friends see. Only accounts come in: the caller leaves bots out.
class RecentPlayers {
public:
    static constexpr int MAX_KEPT = 20;

    struct Player {
        QString account;
        QString name;
        QString skin;
    };

    explicit RecentPlayers(QSqlDatabase database);

    // Runs inside the caller's transaction when it holds one.
    bool record(const QList<Player> &players, qint64 now);
    // {"account", "name", "skin", "played_at"} rows, newest first.
    QVariantList rows(const QString &account) const;

private:
    void _prune(const QString &account);

    QSqlDatabase db;
};

}  // namespace kovrat::server
