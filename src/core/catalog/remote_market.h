#pragma once

#include "core/catalog/market_catalog.h"
#include "core/sim/celebration_motion.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// The signed, versioned market catalogue. A `MarketEnvelope` {"payload": Base64 of the catalogue's JSON text,
// "signature": Base64 of its RSA-2048 PKCS#1 v1.5 SHA-256 signature} is accepted only when the signature
// verifies against the built-in key and the `MarketCatalog` inside passes a strict validation; it is then
// installed process-wide and kept, with the one before it, in the cache folder "market" ("current.json",
// "previous.json", staged through "incoming.tmp") so the next start has it before any network access.
//
// An envelope's signature is verified and its catalogue read into typed records once per arrival: a cached
// envelope already judged is not verified again, and a caller that decoded an envelope installs it with the
// catalogue it got.
//
// One object per process, owned by the application and passed to its readers (CosmeticCatalog, the match
// screen); main thread only. Every failure is silent: install returns false, decode nothing, the
// parsers nothing, and the previous catalogue stays active.
class RemoteMarket {
public:
    static constexpr qint64 MAX_BYTES = 2097152;
    static constexpr qint64 MAX_PAYLOAD_CHARS = MAX_BYTES - 512;
    static constexpr qint64 MAX_BODY_BYTES = MAX_BYTES + 65536;
    static constexpr qsizetype SIGNATURE_CHARS = 344;
    static constexpr qsizetype MIN_PRODUCTS = MarketCatalog::MIN_PRODUCTS;
    static constexpr qsizetype MAX_PRODUCTS = MarketCatalog::MAX_PRODUCTS;
    static constexpr qsizetype MAX_TEXTURE_CHARS = 196608;
    static constexpr int MAX_TEXTURE_SIDE = 256;
    static constexpr qint64 MAX_PRICE = 100000;
    static constexpr qint64 LATEST_TIME = 4102444800;

    static const QStringList &FREE;  // BuiltinCosmetics::FREE
    // The built-in verification key (the build setting; see SignatureVerifier::built_in_key).
    static const QByteArray PUBLIC_KEY;
    static const QStringList EXTRA_PRICING_IDS;

    // The installed catalogue, empty until something is installed.
    std::optional<MarketCatalog> catalog;         // the installed catalogue
    QStringList product_keys;                     // product keys in catalogue order
    QHash<QString, MarketProduct> products;       // product key to product
    QStringList offer_keys;                       // product keys in offer order
    QHash<QString, MarketOffer> offers;           // product key to offer
    mutable QHash<QString, QImage> textures;      // decoded disc textures, never removed
    QVariantMap envelope;                         // the installed MarketEnvelope

    // The cache folder: "market" in the user data folder.
    static QString directory();
    // The built-in templates a product of the category may be drawn from (the category's built-in ids).
    static QStringList templates(const QString &category);

    bool install(const QVariant &value, bool persist = true);
    // Installs `envelope` with the catalogue that decode() gave for it, without verifying it again.
    bool install(const QVariantMap &envelope, const MarketCatalog &decoded, bool persist = true);
    void load_cached();
    // The verified and valid catalogue of an envelope, or nothing.
    std::optional<MarketCatalog> decode(const QVariant &value) const;
    bool compatible(const MarketCatalog &next) const;

    static std::optional<QVariant> parse_body(const QByteArray &bytes);
    static std::optional<QVariant> parse_text(const QString &text);
    static std::optional<QVariant> read_envelope(const QString &path);

    static bool integer(const QVariant &value, qint64 low, qint64 high);
    // A non-empty display text of at most `maximum` characters (code points), free of control and
    // bidirectional-format characters.
    static bool safe_text(const QVariant &value, qsizetype maximum);
    static bool valid_key(const QVariant &value);
    static bool valid_b64(const QString &text);
    static bool valid_payload(const QVariant &value);

    // The product, or null when the catalogue has none of that key.
    const MarketProduct *recipe(const QString &category, const QString &id) const;
    QString template_of(const QString &category, const QString &id) const;
    QList<QColor> colors(const QString &category, const QString &id) const;
    QString choreography_base(const QString &id) const;
    // How the celebration `style` moves: a market product like its template at its own speed, any other id as
    // itself at speed 1.
    CelebrationMotion celebration_motion(const QString &style) const;
    // The texture of the disc product; a null image when it has none, the display is headless or decoding
    // fails. Flag discs ("flag_" ids) are decoded on first request.
    QImage disk_texture(const QString &id) const;
    qint64 revision() const;

    // The sale banner of a pricing rule at the current prices in coins and hearts (a price of 0 is not shown);
    // empty without a discount.
    static QString campaign_text(const PricingRule &rule, qint64 coins_now, qint64 hearts_now);

    // Replaces the verification key (tests sign with a key pair of their own); an empty key restores the
    // built-in one.
    void use_public_key(const QByteArray &pem);
    // Empties the installed catalogue, as at process start.
    void reset();

private:
    static std::optional<QImage> _decode_texture(const QString &base64);
    QByteArray _public_key() const;
    // Whether a cache file's envelope has been judged already (installed, or refused as older than the
    // installed catalogue), so that loading the cache again verifies nothing.
    bool _settled(const QString &name, const QVariantMap &cached) const;

    QByteArray _key_override;  // empty: the built-in key
    QHash<QString, QVariantMap> _judged;  // cache file name to the envelope last judged from it
};

}  // namespace kovrat
