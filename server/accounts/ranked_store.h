#pragma once

#include "server/accounts/account_store.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace kovrat::server {

// The ranked standings as the accounts keep them: one row per account and season, with the season's league
// marks, games and wins; the tier and division follow from the marks once the five placement matches are
// played. A season is a calendar month of Turkish time ("2027-01"). A finished ranked match moves both
// players' rows in one transaction, and only once: the match's room is noted in the same transaction.
class RankedStore {
public:
    static constexpr qint64 START_MARKS = 0;
    static constexpr qint64 MAX_MARKS = 1000000;
    static constexpr qint64 PLACEMENTS = 5;
    // Three marks make a division, four divisions a tier; from MASTER_MARKS on the top tier, without divisions.
    // A placement match places the player: a win moves it a whole division, a draw one mark, a loss nothing.
    // After the placements a win earns a mark and a loss costs one; an active ranked bonus card adds its marks
    // to either (BonusCards).
    static constexpr qint64 DIVISION_MARKS = 3;
    static constexpr qint64 MASTER_MARKS = 84;

    struct Standing {
        QString season;
        qint64 marks = START_MARKS;
        qint64 games = 0;
        qint64 wins = 0;

        // The record the ranked messages carry: {"size", "season", "marks", "games", "wins",
        // "placements_left", "tier", "division"} (tier and division null during the placements).
        QVariantMap record() const;
        QVariant tier() const;
        QVariant division() const;
    };

    // One player's part in a finished ranked match.
    struct Outcome {
        QString actor;
        QString result;  // "win", "loss" or "draw"
    };
    enum class Recorded { STORED, ALREADY, FAILED };

    explicit RankedStore(AccountStore &accounts);

    // The season of a moment in Unix seconds: year and month in Turkish time, "YYYY-MM".
    static QString season_of(qint64 unix_s);
    // How a result moves the marks of a player with `games` games played before it.
    static qint64 marks_after(qint64 marks, qint64 games, const QString &result);

    // The actor's standing in `season` (a fresh one when it has none); nothing when storage fails.
    std::optional<Standing> standing(const QString &actor, const QString &season, qint64 now);
    // Moves the standings of the match's players; ALREADY when `room`'s match was counted before.
    Recorded record(const QString &room, const QString &season, const QList<Outcome> &outcomes, qint64 now);

private:
    std::optional<Standing> _load(const QString &account, const QString &season, bool *stored);

    AccountStore &accounts;
};

}  // namespace kovrat::server
