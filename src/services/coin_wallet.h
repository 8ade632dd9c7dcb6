#pragma once

#include "core/catalog/market_catalog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class EOSIdentity;
class HttpRequest;
class RemoteMarket;
struct HttpReply;

// The client of the game server's "/shop": fetches the wallet, buys one cosmetic or redeems one promo code.
// Every success carries the whole wallet, validated strictly and held as `state`, tied to one (actor, account,
// server). A promo code keeps its request id for its retries until a success or a 4xx answer, so the server
// counts it once. One request at a time; replies sent before a clear() are dropped.
class CoinWallet : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 3145728;
    static constexpr int WALLET_VERSION = 3;

    // Uses `market` (which must outlive it) for the installed catalogue and to install a wallet's "store".
    explicit CoinWallet(RemoteMarket &market, QObject *parent = nullptr);
    ~CoinWallet() override;

    QVariantMap state;
    bool busy = false;
    QString actor;
    QString account;
    QString origin;
    quint64 generation = 0;
    QVariantMap pending_redemption;

    // Fetch (item and promo_code empty), buy `item` (a product key) with the caller's `quote`
    // ({"revision", "price"} and "currency": "hearts"), or redeem `promo_code`. True when the request started.
    bool send(const QString &base, EOSIdentity *identity, const QString &owner, const QString &item = {},
              const QVariantMap &quote = {}, const QString &promo_code = {});
    void clear();
    bool owns(const QString &kind, const QString &id) const;
    // The WalletState rules, against the installed catalogue.
    // `store`, when given, receives the catalogue decoded from a signed store that is not the installed one,
    // so that installing it verifies nothing again.
    bool valid(const QVariant &value, std::optional<MarketCatalog> *store = nullptr) const;

signals:
    void changed();
    void redeemed();
    void purchased(const QString &item);
    void failed(const QString &text);

private:
    void _answered(quint64 bound_generation, const QString &bound_actor, const QString &item, bool promo,
                   const HttpReply &reply);

    RemoteMarket &market;
    HttpRequest *request;
    QPointer<EOSIdentity> identity;
};

}  // namespace kovrat
