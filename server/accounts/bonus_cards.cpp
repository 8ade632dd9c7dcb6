/*
 * Takes one match off the account's oldest active card of a family and returns the percent and
 * marks that ShopActivity gives for that card's kind, with nullopt for a failed statement so that
 * the caller can abandon its transaction.
 */
#include "server/accounts/bonus_cards.h"

#include "server/accounts/account_store.h"
#include "server/faces/shop_activity.h"

#include <QSqlQuery>

namespace kovrat::server {

// Both "disk" and "disk_pro" give "disk": the four characters of the suffix are cut off.
QString BonusCards::family(const QString &kind) { return kind.endsWith(u"_pro") ? kind.chopped(4) : kind; }

std::optional<BonusCards::Applied> BonusCards::spend(AccountStore &store, const QString &account, const QString &wanted) {
    auto cards = store.run(QStringLiteral("SELECT id, kind, remaining FROM shop_bonus_cards WHERE account = ? AND "
                                          "active <> 0 AND remaining > 0 ORDER BY created_at, id"),
                           {account});
    if (!cards) return std::nullopt;
    QString id;
    Applied applied;
    qint64 remaining = 0;
    // The family is derived from the kind here, not in the SQL, so older cards of other families
    // are stepped over.
    while (cards->next()) {
        if (family(cards->value(1).toString()) != wanted) continue;
        id = cards->value(0).toString();
        applied.kind = cards->value(1).toString();
        remaining = cards->value(2).toLongLong();
        break;
    }
    // Ends the read before the same table is written.
    cards->finish();
    // Having no card is a success: kind stays "" and both effects stay 0.
    if (id.isEmpty()) return applied;
    // A card with 3 matches left goes to 2; one with 1 left is deleted.
    const bool spent = remaining <= 1
                           ? store.run(QStringLiteral("DELETE FROM shop_bonus_cards WHERE id = ? AND account = ?"), {id, account})
                                 .has_value()
                           : store.run(QStringLiteral("UPDATE shop_bonus_cards SET remaining = remaining - 1 WHERE id = ? "
                                                      "AND account = ?"),
                                       {id, account})
                                 .has_value();
    if (!spent) return std::nullopt;
    const QVariantMap state = ShopActivity::boost_state(applied.kind);
    applied.percent = state.value(QStringLiteral("percent")).toLongLong();
    applied.marks = state.value(QStringLiteral("marks")).toLongLong();
    return applied;
}

}  // namespace kovrat::server
