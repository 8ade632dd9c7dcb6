/*
 * Supplies tests with ready-made market documents and a RemoteMarket that accepts their
 * signatures. The helpers build on each other: products give offers, both give a catalogue, and
 * envelope() turns a catalogue into compact JSON and signs it. They return plain maps, so a test
 * can alter any member before passing the result on.
 */
#pragma once

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "support/temp_data_dir.h"
#include "test_signing_key.h"

#include <QJsonDocument>

namespace kovrat::testing {

// Builds market catalogues and signs them with the test key pair, which the market verifies against for the
// fixture's life.
class MarketFixture : public TempDataDir {
protected:
    // The base sets up first; the key is then in place before the test body runs.
    void SetUp() override {
        TempDataDir::SetUp();
        market.use_public_key(TestSigningKey::shared().public_pem());
    }

    // The market under test and a catalogue that reads it.
    RemoteMarket market;
    // Built from market, so it must stay declared after it: members are initialised in declaration
    // order.
    CosmeticCatalog catalogue{market};

    static QVariantMap product(const QString &key, const QString &base, const QVariantList &colors = {},
                               const QString &name = QStringLiteral("Ürün"), const QString &texture = QString()) {
        return {{"id", key},          {"name", name},   {"template", base}, {"colors", colors},
                {"texture", texture}, {"speed", 1.0},   {"scale", 1.0}};
    }

    // Every built-in item as a product (the tifos only when asked).
    static QVariantList builtin_products(bool with_tifo = true) {
        QVariantList out;
        for (const QString &category : CosmeticCatalog::MARKET_CATEGORIES) {
            if (category == QLatin1String("tifo") && !with_tifo) continue;
            const QStringList ids = CosmeticCatalog::builtin_ids(category);
            const QStringList labels = CosmeticCatalog::builtin_labels(category);
            // Ids and labels are parallel lists. A product's key is category and id joined by a
            // colon, and its template is the plain id.
            for (qsizetype i = 0; i < ids.size(); ++i) {
                out.append(product(category + u':' + ids[i], ids[i], {}, labels[i]));
            }
        }
        return out;
    }

    static QVariantMap offer(const QString &key, qint64 price, const QVariant &campaign = QVariant()) {
        return {{"id", key}, {"price", price}, {"listed", true}, {"campaign", campaign}};
    }

    // One offer per product in the same order, at 0 for the free items and 250 for the others.
    static QVariantList offers_for(const QVariantList &products) {
        QVariantList out;
        for (const QVariant &p : products) {
            const QString key = p.toMap().value("id").toString();
            out.append(offer(key, CosmeticCatalog::FREE.contains(key) ? 0 : 250));
        }
        return out;
    }

    static QVariantMap catalog(qint64 revision, const QVariantList &products, const QVariantList &offers) {
        return {{"schema", 1}, {"revision", revision}, {"products", products}, {"offers", offers}};
    }

    // The extra products come after the built-in ones, and each of them gets an offer too.
    static QVariantMap catalog(qint64 revision, const QVariantList &extra = {}) {
        const QVariantList products = builtin_products() + extra;
        return catalog(revision, products, offers_for(products));
    }

    // The signature covers the raw payload bytes, not their Base64 text. The payload need not be
    // JSON, so malformed content can be signed as well.
    static QVariantMap signed_bytes(const QByteArray &payload) {
        return {{"payload", QString::fromLatin1(payload.toBase64())},
                {"signature", QString::fromLatin1(TestSigningKey::shared().sign(payload).toBase64())}};
    }

    static QVariantMap envelope(const QVariantMap &content) {
        return signed_bytes(QJsonDocument::fromVariant(content).toJson(QJsonDocument::Compact));
    }
};

}  // namespace kovrat::testing
