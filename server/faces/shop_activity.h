#pragma once

#include "core/catalog/market_catalog.h"
#include "server/server_reply.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace kovrat::server {

class AccountFace;
class MarketFace;

// The shop's activity kinds of POST /shop, everything that is not a cosmetic purchase or the wallet:
// {"activity": true}, {"guide_reward": true}, {"buy_extra", "offer", "currency", "quantity", "revision",
// "request_id"}, {"open_owned", "offer", "chest_kind"} and {"bonus_card", "enabled", "request_id"}. Every
// success answers the whole activity state of the account (missions, chest offers with their odds, owned
// chests, boost cards on sale, owned bonus cards, rename cards, both balances, dual-currency prices).
//
// The server decides everything: prices are its own (a quote naming another revision answers SHOP_CHANGED),
// a chest's contents and odds follow from the served market and what the account owns (an offer id naming
// other contents answers SHOP_CHANGED), and a chest's prize is drawn here with a secure random source. An
// operation is done once per request id: the same id again answers the state with the same prize. Missions
// count the account's finished server matches of the current Turkish day and week (its own goals, goals and
// assists, and wins it contributed to); a milestone's reward is granted once per period.
//
// Sections of shop_activity.cpp: offers and odds; missions; operations; the reply.
class ShopActivity {
public:
    static constexpr qint64 CHEST_COINS = 300;
    static constexpr qint64 CHEST_HEARTS = 30;
    static constexpr qint64 RENAME_CARD_HEARTS = 40;
    static constexpr qint64 RENAME_CARD_PER_MILLE = 1;
    static constexpr qint64 EMPTY_CHEST_COINS = 200;
    static constexpr qint64 MAX_QUANTITY = 10;
    static constexpr qint64 MAX_BONUS_CARDS = 20;
    static constexpr qint64 TURKISH_OFFSET_S = 3 * 3600;
    static const QStringList CHEST_KINDS;  // on sale
    static const QStringList BOOST_KINDS;

    ShopActivity(AccountFace &accounts, MarketFace &market);

    // Whether `body` is one of the activity kinds.
    static bool handles(const QVariantMap &body);
    ServerReply handle(const QVariantMap &body, const QString &account_id);

    // The offer of a chest kind for an account that owns `owned`, from `catalog` (none: nothing to win).
    static QVariantMap chest_offer(const QString &kind, const MarketCatalog *catalog, const QStringList &owned);
    // Boost kind to its percent (or ranked marks) and the matches it covers.
    static QVariantMap boost_state(const QString &kind);
    static QVariantMap extra_price(const QString &product);

private:
    std::optional<MarketCatalog> _catalog();
    ServerReply _activity(const QString &account_id, const QString &won);
    ServerReply _guide(const QString &account_id);
    ServerReply _buy(const QVariantMap &body, const QString &account_id);
    ServerReply _open(const QVariantMap &body, const QString &account_id);
    ServerReply _bonus(const QVariantMap &body, const QString &account_id);
    std::optional<QString> _earlier(const QString &account_id, const QString &request_id);
    bool _remember(const QString &account_id, const QString &request_id, const QString &won);
    std::optional<qint64> _stock(const QString &account_id, const QString &kind);
    bool _add_coins(const QString &account_id, qint64 coins);
    bool _add_stock(const QString &account_id, const QString &kind, qint64 delta);
    std::optional<QString> _draw(const QString &account_id, const QVariantMap &offer);
    std::optional<QVariantList> _missions(const QString &account_id, QVariantMap &progress);

    AccountFace &accounts;
    MarketFace &market;
};

}  // namespace kovrat::server
