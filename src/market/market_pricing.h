#pragma once

#include "core/catalog/market_offer.h"
#include "core/catalog/pricing_rule.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kovrat {

class RemoteMarket;

// What the market tells about one product: whether the player has it or uses it, what it costs in either
// currency, the campaign and discount in force, and what the main action does. It reads the wallet state the
// screen holds and the installed catalogue afresh on every question and decides only: nothing here spends,
// equips or asks the server.
class MarketPricing {
public:
    static inline const QColor GOLD{0xd7, 0xbc, 0x83};
    static inline const QColor MUTED{0x93, 0xa9, 0xb6};
    static constexpr qint64 SCALED_REVISION = 9;
    static constexpr double DEFAULT_REFRESH_S = 30.0;

    // The state of the screen that prices depend on.
    struct Holdings {
        QVariantMap wallet;  // empty: no wallet loaded
        bool busy = false;
        QString disk_skin = QStringLiteral("plain");
        QString ball_skin = QStringLiteral("classic");
        QVariantMap styles;    // kind to stored style id
        QVariantList history;  // match-history entries, for badges
    };

    // The price band and state of a tile.
    struct Tile {
        std::optional<QColor> swatch;
        bool band = false;
        qint64 coins = 0;  // shown when above 0 and the band shows
        qint64 hearts = 0;
        QString discount;  // "" when no badge
        bool state_shown = false;
        QString state;
        QColor state_color = MUTED;
    };

    // The action area of the selected product.
    struct Actions {
        QString rarity;    // "" when the retail price is 0
        QString campaign;  // "" when hidden
        QString main_text;
        bool main_icon = false;  // the coin icon
        bool main_enabled = false;
        bool main_visible = true;
        QString main_tooltip;
        bool heart_visible = false;
        bool heart_enabled = false;
        QString heart_text;
        QString heart_tooltip;
        int coin_sale_percent = 0;  // 0: the coin sale line is hidden
        qint64 coin_sale_old = 0;
        int heart_sale_percent = 0;
        qint64 heart_sale_old = 0;
    };

    // What pressing the main action does.
    enum class Activation { NOTHING, CONNECT, SHOW_BASE, PURCHASE, EQUIP, STYLE };

    MarketPricing(const RemoteMarket &market, const Holdings &holdings);

    static QString key(const QString &kind, const QString &id) { return kind + u':' + id; }
    static QString rarity_label(qint64 price, bool scaled);
    // When the wallet should be asked again: at the next campaign boundary after `server_time` (plus 0.1 s),
    // at most 30 s and at least 1 s away.
    static double refresh_delay_s(const RemoteMarket &market, qint64 server_time);

    bool wallet_loaded() const { return !holdings.wallet.isEmpty(); }
    bool owns_item(const QString &kind, const QString &id) const;
    bool available(const QString &kind, const QString &id) const;
    QString active_id(const QString &kind, const QStringList &ids) const;
    qint64 coin_price(const QString &kind, const QString &id) const;
    qint64 heart_price(const QString &kind, const QString &id) const;
    qint64 retail_price(const QString &kind, const QString &id) const;
    qint64 server_time() const;
    bool listed(const QString &kind, const QString &id) const;
    bool campaign_running(const QString &kind, const QString &id) const;
    std::optional<PricingRule> rule(const QString &kind, const QString &id) const;
    // The base choreography a tifo colour pack needs and the player lacks; "" otherwise.
    QString missing_choreography(const QString &kind, const QString &id) const;
    static QString choreography_name(const QString &id);

    Tile tile(const QString &kind, const QString &id, const QStringList &ids) const;
    Actions actions(const QString &kind, const QString &id, const QStringList &ids, bool collection_mode) const;
    Activation activation(const QString &kind, const QString &id) const;
    // The disc and ball an equip of `id` sends: the selected product in its own slot, the other slot kept when
    // owned, else the free default.
    std::pair<QString, QString> equip_pair(const QString &kind, const QString &id) const;

private:
    const MarketOffer *_offer(const QString &kind, const QString &id) const;

    const RemoteMarket &market;
    const Holdings &holdings;
};

}  // namespace kovrat
