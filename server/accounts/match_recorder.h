#pragma once

#include <QString>
#include <QVariantMap>

namespace kovrat::server {

class AccountFace;

// Turns each finished server match (RoomHub::match_finished) into what the accounts keep: one match record per
// human player (the newest 20 are kept), its experience and coins, a level reward on reaching a new level, and
// a win on the player card for a matchmade win. Active bonus cards raise the coins of the matches they cover
// (BonusCards). All players' changes are one transaction.
class MatchRecorder {
public:
    // What one match earns by its outcome; a player who left it earns nothing.
    static constexpr qint64 WIN_XP = 100, DRAW_XP = 60, LOSS_XP = 40;
    static constexpr qint64 WIN_COINS = 60, DRAW_COINS = 30, LOSS_COINS = 15;

    explicit MatchRecorder(AccountFace &accounts);

    // The result id given to the match, "" when nothing could be stored.
    QString record(const QVariantMap &result);

private:
    QString _record(const QVariantMap &result);

    AccountFace &accounts;
};

}  // namespace kovrat::server
