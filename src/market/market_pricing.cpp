/*
 * Works out what the shop shows for a product and what a press on it does, from the market data
 * and the player's holdings. Coin and heart prices come from the wallet, while retail prices and
 * campaigns come from the market's offers. tile, actions and activation all rest on available,
 * missing_choreography and wallet_loaded, so what a button says and what its press does follow the
 * same tests. These methods change neither the market nor the holdings.
 */
#include "market/market_pricing.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/records/match_rewards.h"
#include "kit/ui/currency_ui.h"

#include <cmath>

namespace kovrat {

MarketPricing::MarketPricing(const RemoteMarket &remote, const Holdings &held) : market(remote), holdings(held) {}

// The limits are inclusive: 300 is still "Nadir" and 450 is "Efsanevi". With scaled prices they
// become 1260, 2100 and 3143, so the same 300 then counts as "Yaygın".
QString MarketPricing::rarity_label(qint64 price, bool scaled) {
    const qint64 factor = scaled ? 7 : 1;
    if (price <= 180 * factor) return QStringLiteral("Yaygın");
    if (price <= 300 * factor) return QStringLiteral("Nadir");
    if (price <= 449 * factor) return QStringLiteral("Destansı");
    return QStringLiteral("Efsanevi");
}

// Looks for the nearest campaign start or end still ahead, so that prices are refreshed when they
// change. With the server at 1000 and a campaign ending at 1030 the delay is 30.1, unless
// DEFAULT_REFRESH_S is shorter. The extra tenth lands just past the boundary, and the result is
// never below one second.
double MarketPricing::refresh_delay_s(const RemoteMarket &remote, qint64 server_time) {
    double delay = DEFAULT_REFRESH_S;
    for (const QString &key : remote.offer_keys) {
        const MarketOffer &offer = remote.offers[key];
        if (!offer.campaign) continue;
        for (const qint64 boundary : {offer.campaign->start, offer.campaign->end}) {
            if (boundary > server_time) delay = std::min(delay, double(boundary - server_time) + 0.1);
        }
    }
    return std::max(delay, 1.0);
}

// Free products count as owned even while the wallet is empty.
bool MarketPricing::owns_item(const QString &kind, const QString &id) const {
    const QString product = key(kind, id);
    return CosmeticCatalog::FREE.contains(product) ||
           holdings.wallet.value(QStringLiteral("owned")).toStringList().contains(product);
}

// Badges are earned through the match history and not bought, so the wallet has no say in them.
bool MarketPricing::available(const QString &kind, const QString &id) const {
    if (kind == u"badge") return MatchRewards::unlocked(id, holdings.history);
    return owns_item(kind, id);
}

QString MarketPricing::active_id(const QString &kind, const QStringList &ids) const {
    Q_UNUSED(ids);
    if (kind == u"disk") return holdings.disk_skin;
    if (kind == u"ball") return holdings.ball_skin;
    return CosmeticCatalog(market).style(kind, holdings.styles.value(kind));
}

// A product missing from the wallet's catalog costs 0, which actions reads as not sold for coins.
// heart_price follows the same rule.
qint64 MarketPricing::coin_price(const QString &kind, const QString &id) const {
    return holdings.wallet.value(QStringLiteral("catalog")).toMap().value(key(kind, id), 0).toLongLong();
}

qint64 MarketPricing::heart_price(const QString &kind, const QString &id) const {
    return holdings.wallet.value(QStringLiteral("heart_prices")).toMap().value(key(kind, id), 0).toLongLong();
}

// The pointer leads into market.offers and is good only while that container stays unchanged. Null
// means the product has no offer, and callers must allow for it.
const MarketOffer *MarketPricing::_offer(const QString &kind, const QString &id) const {
    const auto found = market.offers.constFind(key(kind, id));
    return found == market.offers.constEnd() ? nullptr : &*found;
}

// The offer's price is what actions compares with the wallet's coin price to find a campaign's
// saving. Without an offer the two are equal.
qint64 MarketPricing::retail_price(const QString &kind, const QString &id) const {
    const MarketOffer *offer = _offer(kind, id);
    return offer ? offer->price : coin_price(kind, id);
}

qint64 MarketPricing::server_time() const {
    return holdings.wallet.value(QStringLiteral("time"), 0).toLongLong();
}

// A product without an offer counts as listed; only an offer can take it off sale.
bool MarketPricing::listed(const QString &kind, const QString &id) const {
    const MarketOffer *offer = _offer(kind, id);
    return !offer || offer->listed;
}

// The start belongs to the campaign and the end does not, so at the very second of the end it is
// already over. Time comes from the wallet and is 0 when the wallet has none.
bool MarketPricing::campaign_running(const QString &kind, const QString &id) const {
    const MarketOffer *offer = _offer(kind, id);
    if (!offer || !offer->campaign) return false;
    const qint64 now = server_time();
    return offer->campaign->start <= now && now < offer->campaign->end;
}

std::optional<PricingRule> MarketPricing::rule(const QString &kind, const QString &id) const {
    if (!market.catalog || !market.catalog->pricing) return std::nullopt;
    const auto found = market.catalog->pricing->constFind(key(kind, id));
    if (found == market.catalog->pricing->constEnd()) return std::nullopt;
    return *found;
}

// Returns the base choreography the player must own first, or an empty string when nothing stands
// in the way. An owned tifo needs no base any more.
QString MarketPricing::missing_choreography(const QString &kind, const QString &id) const {
    if (kind != u"tifo" || owns_item(kind, id)) return QString();
    const QString base = market.choreography_base(id);
    if (base.isEmpty() || owns_item(QStringLiteral("tifo"), base)) return QString();
    return base;
}

// The two lists run in parallel, so a label is found by the position of its id. An unknown id, or
// one without a label, is shown as it is.
QString MarketPricing::choreography_name(const QString &id) {
    const qsizetype at = CosmeticCatalog::TIFOS.indexOf(id);
    return at >= 0 && at < CosmeticCatalog::TIFO_LABELS.size() ? CosmeticCatalog::TIFO_LABELS.at(at) : id;
}

MarketPricing::Tile MarketPricing::tile(const QString &kind, const QString &id, const QStringList &ids) const {
    Tile shown;
    if (kind == u"tifo") {
        const QList<QColor> colors = market.colors(kind, id);
        if (!colors.isEmpty()) shown.swatch = colors.first();
    }
    const bool have = available(kind, id);
    const QString base = missing_choreography(kind, id);
    // Prices appear only for something that can be bought now: the wallet is loaded, the product
    // is not owned, it is no badge and no base is missing. All other cases show a state text.
    shown.band = wallet_loaded() && !have && kind != u"badge" && base.isEmpty();
    if (shown.band) {
        shown.coins = coin_price(kind, id);
        shown.hearts = heart_price(kind, id);
        const std::optional<PricingRule> pricing = rule(kind, id);
        // The minus sign is typographic and the percent sign comes first, as Turkish writes it.
        if (pricing && pricing->discount > 0) shown.discount = QStringLiteral("−%") + QString::number(pricing->discount);
        return shown;
    }
    shown.state_shown = true;
    // The order decides the text: in use, then owned, then base needed. What is left as locked is
    // a badge not yet earned or a product seen before the wallet has loaded.
    if (have && id == active_id(kind, ids)) {
        shown.state = QStringLiteral("KULLANIMDA");
        shown.state_color = GOLD;
    } else if (have) {
        shown.state = QStringLiteral("KOLEKSİYONDA");
    } else if (!base.isEmpty()) {
        shown.state = QStringLiteral("KOREOGRAFİ GEREKLİ");
    } else {
        shown.state = QStringLiteral("KİLİTLİ");
    }
    return shown;
}

// Fills in the product page's texts and buttons in steps. The heart button is settled first,
// because the main button's enabled state and visibility depend on it, and the sale marks come
// last because they need both.
MarketPricing::Actions MarketPricing::actions(const QString &kind, const QString &id, const QStringList &ids,
                                              bool collection_mode) const {
    Actions shown;
    const qint64 coins = coin_price(kind, id);
    const qint64 hearts = heart_price(kind, id);
    const qint64 retail = retail_price(kind, id);
    const bool have = available(kind, id);
    const bool wallet = wallet_loaded();
    const bool busy = holdings.busy;
    const QString base = missing_choreography(kind, id);
    const std::optional<PricingRule> pricing = rule(kind, id);
    const bool running = campaign_running(kind, id);
    const MarketOffer *offer = _offer(kind, id);

    if (retail > 0) shown.rarity = rarity_label(retail, market.revision() >= SCALED_REVISION).toUpper();
    // A pricing rule takes the place of the campaign line. Without one, a running campaign is
    // named, and failing that a delisted product is marked. campaign_running is true only with an
    // offer that has a campaign, so offer can be used here without a null test.
    if (!pricing) {
        if (running) {
            shown.campaign = QStringLiteral("%1 · %2 yerine %3 Saflaştırılmış Disk")
                                 .arg(offer->campaign->title)
                                 .arg(retail)
                                 .arg(coins);
        } else if (!listed(kind, id)) {
            shown.campaign = QStringLiteral("Satıştan kaldırıldı · Koleksiyonunda kalır");
        }
    }

    shown.heart_visible = !collection_mode && hearts > 0 && !have && base.isEmpty() && listed(kind, id);
    if (shown.heart_visible) {
        shown.heart_enabled = !busy;
        shown.heart_text = QStringLiteral("%1 Disk Kalbi").arg(hearts);
        shown.heart_tooltip = QStringLiteral("%1 Disk Kalbi ile satın al").arg(hearts);
    }

    // The first matching case wins, and the order must stay in step with activation: a missing
    // wallet comes before a missing base, and both come before prices.
    if (have && id == active_id(kind, ids)) {
        shown.main_text = QStringLiteral("Aktif");
    } else if (have) {
        shown.main_text = QStringLiteral("Aktif et");
        shown.main_enabled = !busy;
    } else if (kind == u"badge" && !wallet) {
        shown.main_text = QStringLiteral("Kilitli");
    } else if (!wallet) {
        shown.main_text = QStringLiteral("BAĞLAN");
        shown.main_enabled = !busy;
    } else if (!base.isEmpty()) {
        shown.main_text = QStringLiteral("KOREOGRAFİYİ GÖR");
        // The base can be shown only if it is among the ids passed in.
        shown.main_enabled = !busy && ids.contains(base);
    } else if (coins == 0 && hearts == 0) {
        shown.main_text = QStringLiteral("SATIŞTA DEĞİL");
    } else {
        shown.main_text = CurrencyUI::price(coins);
        shown.main_icon = true;
        // With both currencies offered neither button checks a balance: the review does.
        const qint64 balance = holdings.wallet.value(QStringLiteral("coins")).toLongLong();
        // At a price of 300 coins and a balance of 200 the button is off, but it stays on when
        // hearts are offered too.
        shown.main_enabled = !busy && (shown.heart_visible || balance >= coins);
    }
    if (have) {
        shown.main_tooltip = QStringLiteral("Aktif görünüm");
    } else if (shown.main_text == u"KOREOGRAFİYİ GÖR") {
        // The case is recognised by the button's text, so this literal and the one assigned above
        // must be changed together.
        shown.main_tooltip = choreography_name(base);
    } else {
        shown.main_tooltip = shown.main_text;
    }
    // A product sold for hearts alone shows just the heart button, since a coin price of 0 would
    // say nothing.
    shown.main_visible = !(!have && coins == 0 && shown.heart_visible && base.isEmpty());

    int percent = 0;
    qint64 old_coins = 0;
    qint64 old_hearts = 0;
    if (pricing) {
        percent = int(pricing->discount);
        old_coins = pricing->coins;
        old_hearts = pricing->hearts;
    } else if (running && retail > 0 && retail > coins) {
        // Retail 400 against 300 coins gives 25 percent. A tiny saving such as 1000 against 996
        // rounds to 0 and shows no sale. old_hearts stays 0 here, so a campaign marks only the
        // coin price.
        percent = int(std::lround(double(retail - coins) / double(retail) * 100.0));
        old_coins = retail;
    }
    // The old price appears only beside a visible coin price that is really lower.
    if (percent > 0 && shown.main_visible && !have && coins > 0 && old_coins > coins && base.isEmpty()) {
        shown.coin_sale_percent = percent;
        shown.coin_sale_old = old_coins;
    }
    if (percent > 0 && shown.heart_visible && old_hearts > hearts) {
        shown.heart_sale_percent = percent;
        shown.heart_sale_old = old_hearts;
    }
    return shown;
}

// Nothing happens while busy or without an id. PURCHASE is returned without looking at price or
// balance, which actions uses for the button. Disks and balls are equipped, and everything else is
// applied as a style.
MarketPricing::Activation MarketPricing::activation(const QString &kind, const QString &id) const {
    if (holdings.busy || id.isEmpty()) return Activation::NOTHING;
    if (!available(kind, id)) {
        if (kind == u"badge") return Activation::NOTHING;
        if (!wallet_loaded()) return Activation::CONNECT;
        if (!missing_choreography(kind, id).isEmpty()) return Activation::SHOW_BASE;
        return Activation::PURCHASE;
    }
    return kind == u"disk" || kind == u"ball" ? Activation::EQUIP : Activation::STYLE;
}

// Disk and ball are always given as a pair. A current skin that is not owned falls back to "plain"
// or "classic", so choosing a ball while holding an unowned disk gives {"plain", id}. The new id
// itself is not checked here; activation returns EQUIP only for an available one.
std::pair<QString, QString> MarketPricing::equip_pair(const QString &kind, const QString &id) const {
    QString disk = owns_item(QStringLiteral("disk"), holdings.disk_skin) ? holdings.disk_skin : QStringLiteral("plain");
    QString ball = owns_item(QStringLiteral("ball"), holdings.ball_skin) ? holdings.ball_skin : QStringLiteral("classic");
    if (kind == u"disk") disk = id;
    if (kind == u"ball") ball = id;
    return {disk, ball};
}

}  // namespace kovrat
