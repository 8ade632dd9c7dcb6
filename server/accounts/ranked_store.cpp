/*
 * Keeps each account's league marks per season and derives the tier and division from them when
 * asked, so neither is stored. record() first notes the room, then for each player loads the row,
 * applies the result, adds a ranked card's marks and writes the row back. The note and the rows
 * share one transaction, so a failed attempt leaves no note behind and the match can be recorded
 * again. standing() reads through the same _load() but does not store a fresh standing.
 */
#include "server/accounts/ranked_store.h"

#include "core/base/log.h"
#include "server/accounts/bonus_cards.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace kovrat::server {

namespace {

// Lowest tier first, since the index is computed from the marks. Seven tiers of four divisions of
// three marks fill 0 to 83, and MASTER_MARKS begins at 84; a change to one of these numbers must
// keep the others in step.
const QStringList TIERS{QStringLiteral("Demir"),  QStringLiteral("Bronz"),  QStringLiteral("Gümüş"),
                        QStringLiteral("Altın"),  QStringLiteral("Platin"), QStringLiteral("Zümrüt"),
                        QStringLiteral("Elmas")};
// Lowest division first: a tier is entered at IV and left from I.
const QStringList DIVISIONS{QStringLiteral("IV"), QStringLiteral("III"), QStringLiteral("II"), QStringLiteral("I")};

}  // namespace

QVariant RankedStore::Standing::tier() const {
    if (games < PLACEMENTS) return QVariant();
    if (marks >= MASTER_MARKS) return QStringLiteral("Ustalık");
    // 40 marks are 40 / 3 = 13 whole divisions, and 13 / 4 = 3 picks "Altın". The clamp keeps the
    // index inside the list.
    return TIERS.at(int(std::clamp<qint64>(marks / DIVISION_MARKS / 4, 0, TIERS.size() - 1)));
}

QVariant RankedStore::Standing::division() const {
    if (games < PLACEMENTS || marks >= MASTER_MARKS) return QVariant();
    // The remainder is the place within the tier: 40 marks give 13 % 4 = 1, so "III".
    return DIVISIONS.at(int((marks / DIVISION_MARKS) % 4));
}

QVariantMap RankedStore::Standing::record() const {
    return {{QStringLiteral("size"), 1},
            {QStringLiteral("season"), season},
            {QStringLiteral("marks"), marks},
            {QStringLiteral("games"), games},
            {QStringLiteral("wins"), wins},
            {QStringLiteral("placements_left"), std::max<qint64>(PLACEMENTS - games, 0)},
            {QStringLiteral("tier"), tier()},
            {QStringLiteral("division"), division()}};
}

// Keeps a reference, so the account store must outlive this object.
RankedStore::RankedStore(AccountStore &store) : accounts(store) {}

QString RankedStore::season_of(qint64 unix_s) {
    // A fixed offset of three hours: 21:30 UTC on the last day of a month already belongs to the
    // next month's season.
    return QDateTime::fromSecsSinceEpoch(unix_s, QTimeZone(3 * 3600)).toString(QStringLiteral("yyyy-MM"));
}

// `games` excludes the match being counted: at 4 a win is still a placement and gives 3 marks, at
// 5 it gives 1. A loss at 0 marks stays at 0, and an unknown result changes nothing.
qint64 RankedStore::marks_after(qint64 marks, qint64 games, const QString &result) {
    qint64 change = 0;
    if (games < PLACEMENTS) {
        change = result == u"win" ? DIVISION_MARKS : result == u"draw" ? 1 : 0;
    } else {
        change = result == u"win" ? 1 : result == u"loss" ? -1 : 0;
    }
    return std::clamp<qint64>(marks + change, 0, MAX_MARKS);
}

std::optional<RankedStore::Standing> RankedStore::_load(const QString &account, const QString &season, bool *stored) {
    auto query = accounts.run(QStringLiteral("SELECT marks, games, wins FROM ranked_standings "
                                             "WHERE account = ? AND season = ?"),
                              {account, season});
    if (!query) return std::nullopt;
    Standing standing;
    standing.season = season;
    *stored = query->next();
    if (*stored) {
        standing.marks = query->value(0).toLongLong();
        standing.games = query->value(1).toLongLong();
        standing.wins = query->value(2).toLongLong();
    }
    query->finish();
    return standing;
}

std::optional<RankedStore::Standing> RankedStore::standing(const QString &actor, const QString &season, qint64 now) {
    // Merely asking can create a guest account for an unseen actor, in a transaction of
    // for_actor()'s own.
    const std::optional<Account> account = accounts.for_actor(actor, now);
    if (!account) return std::nullopt;
    bool stored = false;
    return _load(account->id, season, &stored);
}

RankedStore::Recorded RankedStore::record(const QString &room, const QString &season, const QList<Outcome> &outcomes,
                                          qint64 now) {
    AccountStore::Transaction transaction(accounts.connection());
    if (!transaction.begun()) return Recorded::FAILED;
    auto seen = accounts.run(QStringLiteral("SELECT room FROM ranked_results WHERE room = ?"), {room});
    if (!seen) return Recorded::FAILED;
    const bool counted = seen->next();
    seen->finish();
    // Leaves without a commit; nothing has been changed at this point.
    if (counted) return Recorded::ALREADY;
    if (!accounts.run(QStringLiteral("INSERT INTO ranked_results (room, season, recorded_at) VALUES (?, ?, ?)"),
                      {room, season, now})) {
        return Recorded::FAILED;
    }
    QStringList moved;  // accounts already moved: one account playing both sides counts once
    for (const Outcome &outcome : outcomes) {
        const std::optional<Account> account = accounts.for_actor(outcome.actor, now, true);
        if (!account) return Recorded::FAILED;
        // The first outcome listed for an account is the one that counts.
        if (moved.contains(account->id)) continue;
        moved.append(account->id);
        bool stored = false;
        std::optional<Standing> standing = _load(account->id, season, &stored);
        if (!standing) return Recorded::FAILED;
        // The marks and the card check below both need the games played before this match, so
        // `games` is raised after them. The fifth placement therefore follows the placement rule
        // and spends no card.
        standing->marks = marks_after(standing->marks, standing->games, outcome.result);
        if (standing->games >= PLACEMENTS && (outcome.result == u"win" || outcome.result == u"loss")) {
            // An active ranked card adds its marks to a win or a loss once the player is placed.
            const std::optional<BonusCards::Applied> card = BonusCards::spend(accounts, account->id, QStringLiteral("ranked"));
            if (!card) return Recorded::FAILED;
            // The card's marks come on top of a result already held at 0 or above: a loss at 0
            // marks with a card worth 2 ends at 2. A draw does not reach this block and spends no
            // card.
            standing->marks = std::clamp<qint64>(standing->marks + card->marks, 0, MAX_MARKS);
        }
        // Games are raised before wins because wins are capped by the new count: a first match won
        // gives 1 and 1.
        standing->games = std::min(standing->games + 1, MAX_MARKS);
        if (outcome.result == u"win") standing->wins = std::min(standing->wins + 1, standing->games);
        const bool written =
            stored ? accounts.run(QStringLiteral("UPDATE ranked_standings SET marks = ?, games = ?, wins = ?, "
                                                 "updated_at = ? WHERE account = ? AND season = ?"),
                                  {standing->marks, standing->games, standing->wins, now, account->id, season})
                         .has_value()
                   : accounts.run(QStringLiteral("INSERT INTO ranked_standings (account, season, marks, games, wins, "
                                                 "updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                                  {account->id, season, standing->marks, standing->games, standing->wins, now})
                         .has_value();
        if (!written) return Recorded::FAILED;
    }
    if (!transaction.commit()) return Recorded::FAILED;
    Log::event(QStringLiteral("ranked_recorded"), {{QStringLiteral("room"), room}, {QStringLiteral("season"), season}});
    return Recorded::STORED;
}

}  // namespace kovrat::server
