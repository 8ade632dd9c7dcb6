/*
 * Keeps one account's wallet as the last reply that passed valid(), and talks to the shop through
 * a single HttpRequest. send() binds the actor, account and server, writes the body and posts it;
 * _answered() checks the reply, installs a schema 2 store in the market, then replaces the state
 * and emits the signals. One request runs at a time, guarded by busy. The generation number ties a
 * reply to its request: clear() raises it, so replies to earlier requests are dropped.
 */
#include "services/coin_wallet.h"

#include "platform/server_address.h"
#include "core/base/log.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "online/identity/eos_identity.h"
#include "online/identity/eos_setup.h"
#include "services/account_request.h"
#include "platform/http_request.h"

#include <QJsonDocument>
#include <QSet>
#include <QUrl>

namespace kovrat {
namespace {

// With schema 1 the valid product ids are built from these kinds as "kind:id", so a kind left out
// here makes a reply that prices its items fail valid().
const QStringList KINDS{"disk", "ball", "arena", "celebration", "trail", "impact", "goal", "tifo"};

QString failure_text(const QString &code) {
    static const QHash<QString, QString> texts{
        {"PROMO_INVALID", QStringLiteral("Kod geçersiz.")},
        {"WALLET_FULL", QStringLiteral("Saflaştırılmış Disk bakiyesi üst sınırına ulaştın.")},
        {"HEARTS_INSUFFICIENT", QStringLiteral("Disk Kalbi bakiyen yetersiz.")},
        {"COINS_INSUFFICIENT", QStringLiteral("Saflaştırılmış Disk bakiyen yetersiz.")},
        {"SHOP_CHANGED", QStringLiteral("Fiyat veya kampanya değişti. Marketi yenile.")},
        {"CHOREOGRAPHY_REQUIRED", QStringLiteral("Önce renk paketine ait koreografiyi satın al.")},
        {"PRODUCT_UNAVAILABLE", QStringLiteral("Bu ürün satıştan kaldırıldı.")},
    };
    // An unknown code, or the empty one left by a reply that could not be parsed, gets this
    // general text.
    return texts.value(code, QStringLiteral("Market işlemi tamamlanamadı. Yeniden dene."));
}

}  // namespace

// The market is held by reference and must outlive the wallet.
CoinWallet::CoinWallet(RemoteMarket &market, QObject *parent)
    : QObject(parent), market(market), request(new HttpRequest(this)) {}

CoinWallet::~CoinWallet() {
    clear();
}

void CoinWallet::clear() {
    // Raised before cancel(), so that a finish reported from within the cancel already counts as
    // outdated in _answered().
    ++generation;
    request->cancel();
    busy = false;
    state.clear();
    pending_redemption.clear();
    actor.clear();
    account.clear();
    origin.clear();
}

bool CoinWallet::owns(const QString &kind, const QString &id) const {
    const QString key = kind + u':' + id;
    // Free items count as owned even while the state is empty, before the first reply or after
    // clear().
    return CosmeticCatalog::FREE.contains(key) || state.value("owned").toStringList().contains(key);
}

// False means nothing was sent. A refused precondition gives no signal, while a post that cannot
// start also clears the wallet and emits failed(). A non-empty item makes it a purchase, even with
// a promo code; with neither, it is a plain read of the wallet.
bool CoinWallet::send(const QString &base, EOSIdentity *who, const QString &owner, const QString &item,
                      const QVariantMap &quote, const QString &promo_code) {
    if (busy || !ServerAddress::valid(base) || owner.size() != 32 || !who || who->actor_id.isEmpty()) return false;
    QByteArray token = who->copy_connect_token().toLatin1();
    if (token.isEmpty()) return false;
    // A different actor, account or server must not inherit the old state or a pending code. This
    // has to come before generation is read into bound below, since clear() changes it.
    if (who->actor_id != actor || owner != account || base != origin) clear();
    actor = who->actor_id;
    account = owner;
    origin = base;
    identity = who;
    busy = true;
    const quint64 bound = generation;
    const bool promo = item.isEmpty() && !promo_code.isEmpty();

    QVariantMap body;
    if (promo) {
        // Sending the same code again reuses its request id, so a retry after a lost reply repeats
        // the same operation. Another code starts a new one.
        if (pending_redemption.value("code").toString() != promo_code) {
            pending_redemption = {{"code", promo_code}, {"request_id", AccountRequest::request_id()}};
        }
        body = pending_redemption;
    } else if (!item.isEmpty()) {
        body.insert("buy", item);
        // Price and revision go along only once a schema 2 reply has been accepted. After clear()
        // the schema reads as 0 and the body names just the item, even if a quote was given.
        if (state.value("schema").toInt() == 2) {
            if (quote.isEmpty()) {
                body.insert("revision", market.revision());
                const QVariantMap catalog = state.value("catalog").toMap();
                // An item missing from the last catalog is sent with price -1, which valid()
                // accepts for no product.
                body.insert("price", catalog.contains(item) ? catalog.value(item).toLongLong() : -1);
            } else {
                for (const char *key : {"revision", "price", "currency"}) {
                    if (quote.contains(key)) body.insert(key, quote.value(key));
                }
            }
        }
    } else {
        body.insert("get", true);
    }
    body.insert("wallet_v", WALLET_VERSION);
    // The body's key order is the documented one: JSON objects from QVariantMap are sorted, so it is written by hand.
    QByteArray text = "{";
    auto add = [&](const char *key) {
        if (!body.contains(key)) return;
        if (text.size() > 1) text += ',';
        // The value is encoded inside a one-element list and the brackets are cut off: 5 becomes
        // [5], then 5. Text gets its quotes and escapes the same way.
        text += '"' + QByteArray(key) + "\":" +
                QJsonDocument::fromVariant(QVariantList{body.value(key)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    for (const char *key : {"get", "buy", "revision", "price", "currency", "code", "request_id", "wallet_v"}) add(key);
    text += '}';

    // The request object is reused, so the previous handler must go first, or each reply would
    // also run the handlers of earlier sends.
    disconnect(request, &HttpRequest::finished, this, nullptr);
    connect(request, &HttpRequest::finished, this,
            [this, bound, bound_actor = actor, item, promo](const HttpReply &reply) {
                _answered(bound, bound_actor, item, promo, reply);
            });
    HttpRequest::Options options;
    options.timeout_ms = TIMEOUT_MS;
    options.max_bytes = MAX_REPLY_BYTES;
    options.headers = HttpRequest::Headers::ACCOUNT;
    options.token = token;
    token.fill('\0');
    if (!request->post(QUrl(base + QStringLiteral("/shop")), text, options)) {
        clear();
        emit failed(QStringLiteral("Market bağlantısı kurulamadı."));
        return false;
    }
    return true;
}

void CoinWallet::_answered(quint64 bound_generation, const QString &bound_actor, const QString &item, bool promo,
                           const HttpReply &reply) {
    // Returns before touching busy, which may by now belong to a newer request.
    if (bound_generation != generation) return;
    busy = false;
    // The signed-in actor changed while the request ran: the reply belongs to someone else, so the
    // wallet is emptied without a signal.
    if (!identity || identity->actor_id != bound_actor) {
        clear();
        return;
    }
    const std::optional<QVariant> parsed =
        reply.body.size() <= RemoteMarket::MAX_BODY_BYTES ? RemoteMarket::parse_body(reply.body) : std::nullopt;
    const QVariantMap object = parsed ? parsed->toMap() : QVariantMap();
#ifndef NDEBUG
    Log::event(QStringLiteral("shop_http"), {{QStringLiteral("result"), int(reply.failure)},
                                             {QStringLiteral("code"), reply.status},
                                             {QStringLiteral("parsed"), parsed.has_value()},
                                             {QStringLiteral("schema"), object.value("schema").toInt()}});
#endif
    std::optional<MarketCatalog> store;
    // Ids are compared in lower case because valid() accepts hexadecimal digits of either case.
    if (reply.ok(200) && parsed && valid(*parsed, &store) &&
        object.value("account").toString().toLower() == account.toLower()) {
        if (promo) pending_redemption.clear();
        // The store is filled only when valid() had to decode a catalog other than the installed
        // one; passing it on saves decoding it again.
        const auto install_store = [&] {
            return store ? market.install(object.value("store").toMap(), *store, true)
                         : market.install(object.value("store"), true);
        };
        // Installed before the state is replaced: if the market refuses, the old state stays and
        // changed() is not emitted. Schema 1 carries no store and skips this.
        if (object.value("schema").toInt() == 2 && !install_store()) {
            emit failed(QStringLiteral("Market içeriği doğrulanamadı. Yeniden dene."));
            return;
        }
        state = QJsonDocument::fromVariant(object).toVariant().toMap();  // a deep copy
        emit changed();
        if (promo) emit redeemed();
        // A 200 alone is not a purchase; the item must appear among the owned ones.
        if (!item.isEmpty() && state.value("owned").toStringList().contains(item)) emit purchased(item);
        return;
    }
    // A 4xx is a definite refusal, so the request id is dropped. After a timeout or a 503 the
    // outcome is unknown, and the id is kept for the retry.
    if (promo && reply.transferred() && reply.status >= 400 && reply.status <= 499) pending_redemption.clear();
    emit failed(failure_text(object.value("error").toString()));
}

bool CoinWallet::valid(const QVariant &value, std::optional<MarketCatalog> *store_catalog) const {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap data = value.toMap();
    if (!RemoteMarket::integer(data.value("schema"), 1, 2)) return false;
    const int schema = data.value("schema").toInt();
    const bool premium = data.contains("hearts") || data.contains("heart_prices");
    // Schema 1 has 6 keys, schema 2 adds "store" and "time" for 8, and the two heart keys make
    // that 8 or 10. As each expected key is checked below, the exact count rules out unknown ones.
    if (data.size() != (schema == 1 ? 6 : 8) + (premium ? 2 : 0)) return false;
    if (!AccountRequest::hex(data.value("account"), 32, true) ||
        !AccountRequest::whole(data.value("coins"), 0, 1000000000)) {
        return false;
    }
    if (data.value("owned").typeId() != QMetaType::QVariantList || data.value("owned").toList().size() > 512 ||
        data.value("catalog").typeId() != QMetaType::QVariantMap || data.value("catalog").toMap().size() > 384) {
        return false;
    }
    QSet<QString> known;
    if (schema == 1) {
        const CosmeticCatalog catalog(market);
        for (const QString &kind : KINDS) {
            for (const QString &id : catalog.style_ids(kind)) known.insert(kind + u':' + id);
        }
    } else {
        const QVariant store = data.value("store");
        std::optional<MarketCatalog> catalogue;
        // A store equal to the installed envelope reuses the market's catalog and needs no
        // decoding.
        const bool installed =
            market.catalog && !market.envelope.isEmpty() && store.typeId() == QMetaType::QVariantMap &&
            store.toMap() == market.envelope;
        if (installed) {
            catalogue = market.catalog;
        } else {
            catalogue = market.decode(store);
            if (!catalogue || !market.compatible(*catalogue)) return false;
        }
        if (!RemoteMarket::integer(data.value("time"), 1, 4102444800)) return false;
        for (const MarketProduct &product : catalogue->products) known.insert(product.id);
        if (!installed && store_catalog) *store_catalog = catalogue;
        if (known.isEmpty()) return false;
    }
    const QVariantMap prices = data.value("catalog").toMap();
    // Equal sizes, with each price key known, mean that the prices cover exactly the known
    // products: none missing, none extra.
    if (prices.size() != known.size()) return false;
    for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
        if (!known.contains(it.key()) || !AccountRequest::whole(it.value(), 0, 100000)) return false;
    }
    if (premium) {
        if (!AccountRequest::whole(data.value("hearts"), 0, 1000000000) ||
            data.value("heart_prices").typeId() != QMetaType::QVariantMap) {
            return false;
        }
        const QVariantMap hearts = data.value("heart_prices").toMap();
        for (auto it = hearts.cbegin(); it != hearts.cend(); ++it) {
            // Heart prices may cover just some of the products, but start at 1, where coin prices
            // may be 0.
            if (!prices.contains(it.key()) || !RemoteMarket::integer(it.value(), 1, 100000)) return false;
        }
    }
    QSet<QString> owned;
    for (const QVariant &entry : data.value("owned").toList()) {
        if (entry.typeId() != QMetaType::QString || !known.contains(entry.toString()) || owned.contains(entry.toString())) {
            return false;
        }
        owned.insert(entry.toString());
    }
    for (const QString &free : CosmeticCatalog::FREE) {
        // Each free item must be listed as owned and priced at 0, or the whole reply is refused.
        if (!owned.contains(free) || !prices.contains(free) || prices.value(free).toLongLong() != 0) return false;
    }
    if (data.value("rewards").typeId() != QMetaType::QVariantList || data.value("rewards").toList().size() > 20) {
        return false;
    }
    QSet<QString> matches;
    for (const QVariant &entry : data.value("rewards").toList()) {
        // An entry of another type turns into an empty map here and is refused just below. An
        // empty rewards list passes.
        const QVariantMap reward = entry.toMap();
        if (entry.typeId() != QMetaType::QVariantMap || reward.size() != 2 || !AccountRequest::hex(reward.value("match"), 32, true) ||
            !AccountRequest::whole(reward.value("coins"), 0, 160) || matches.contains(reward.value("match").toString())) {
            return false;
        }
        matches.insert(reward.value("match").toString());
    }
    return true;
}

}  // namespace kovrat
