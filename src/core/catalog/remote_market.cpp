/*
 * Takes a signed envelope from raw bytes to an installed catalogue and answers lookups from it.
 * Bytes are filtered and parsed, decode checks form, signature and then content, and install
 * compares the result with the installed catalogue, writes the cache files if asked and only then
 * replaces the members in memory. Lookups read those members and fall back to the asked id or an
 * empty value when a product is missing. Cache envelopes already judged are remembered by file
 * name, so that loading the cache again can skip their verification.
 */
#include "core/catalog/remote_market.h"

#include "core/catalog/color_hex.h"
#include "core/base/data_folder.h"
#include "core/base/safe_file.h"
#include "core/base/signature_verifier.h"
#include "core/base/strict.h"
#include "core/catalog/builtin_cosmetics.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace kovrat {
namespace {

// True without a GUI application or on a platform that shows nothing; textures are then still
// checked on install but not kept.
bool headless() {
    if (!qGuiApp) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QString cache_file(const char *name) {
    return QDir(RemoteMarket::directory()).filePath(QLatin1String(name));
}

}  // namespace

// References, so they never depend on the order in which the files' constants are initialised.
const QStringList &RemoteMarket::FREE = BuiltinCosmetics::FREE;
const QByteArray RemoteMarket::PUBLIC_KEY = SignatureVerifier::built_in_key();
const QStringList RemoteMarket::EXTRA_PRICING_IDS{"chest",    "chest_field", "chest_fx",   "disk",
                                                  "victory",  "ranked",      "disk_pro",   "victory_pro",
                                                  "ranked_pro", "rename_card"};

QString RemoteMarket::directory() {
    return DataFolder::file(QStringLiteral("market"));
}

QStringList RemoteMarket::templates(const QString &category) {
    // An unknown category gives an empty list and is never passed on to builtin_ids.
    return BuiltinCosmetics::MARKET_CATEGORIES.contains(category) ? BuiltinCosmetics::builtin_ids(category)
                                                                 : QStringList();
}

void RemoteMarket::use_public_key(const QByteArray &pem) {
    _key_override = pem;
    // A judgement made under one key says nothing about another, so the cache files are verified
    // again. The installed catalogue stays.
    _judged.clear();
}

QByteArray RemoteMarket::_public_key() const {
    return _key_override.isEmpty() ? PUBLIC_KEY : _key_override;
}

// The key override and the cache files survive, so load_cached can install from disk again under
// the same key.
void RemoteMarket::reset() {
    catalog.reset();
    _judged.clear();
    product_keys.clear();
    products.clear();
    offer_keys.clear();
    offers.clear();
    textures.clear();
    envelope.clear();
}

// ---- value tests -------------------------------------------------------------------------------------------

bool RemoteMarket::integer(const QVariant &value, qint64 low, qint64 high) {
    return Strict::whole(value, low, high).has_value();
}

bool RemoteMarket::safe_text(const QVariant &value, qsizetype maximum) {
    // The length counts characters (code points), as the server counts them: a name of 40 characters with
    // emoji in it is still 40.
    return Strict::display_text(value, maximum, 1).has_value();
}

bool RemoteMarket::valid_key(const QVariant &value) {
    // The whole key may have 48 characters, its id part 32. The id starts with a lower-case letter
    // and goes on with lower-case letters, digits or underscores: "disk:flag_1" has the right
    // form, "disk:1flag" fails on its first character and "disk:a:b" on its second colon.
    const std::optional<QString> key = Strict::text(value, 48);
    if (!key || key->count(u':') != 1) return false;
    const qsizetype colon = key->indexOf(u':');
    if (!BuiltinCosmetics::MARKET_CATEGORIES.contains(key->left(colon))) return false;
    const QString id = key->mid(colon + 1);
    // The empty test must come first, since id[0] needs a character.
    if (id.isEmpty() || id.size() > 32 || id[0] < u'a' || id[0] > u'z') return false;
    for (const QChar c : id) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok) return false;
    }
    return true;
}

bool RemoteMarket::valid_b64(const QString &text) {
    return Strict::base64(text).has_value();
}

bool RemoteMarket::valid_payload(const QVariant &value) {
    return MarketCatalog::parse(value).has_value();
}

// ---- parsing -----------------------------------------------------------------------------------------------

std::optional<QVariant> RemoteMarket::parse_text(const QString &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    // The root decides the variant's type, map or list. An array parses too, so callers that need
    // an envelope test for QVariantMap themselves.
    if (document.isObject()) return QVariant(document.object().toVariantMap());
    if (document.isArray()) return QVariant(document.array().toVariantList());
    return std::nullopt;
}

std::optional<QVariant> RemoteMarket::parse_body(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_BODY_BYTES) return std::nullopt;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC3 would be -61 and slip past the upper limit; as
        // unsigned it is 195 and is refused.
        const auto u = static_cast<unsigned char>(c);
        // Only printable ASCII, tab and line breaks pass, which makes the Latin-1 conversion below
        // lossless. Other characters have to arrive as JSON escapes.
        if (u > 126 || (u < 32 && u != '\t' && u != '\n' && u != '\r')) return std::nullopt;
    }
    return parse_text(QString::fromLatin1(bytes));
}

std::optional<QVariant> RemoteMarket::read_envelope(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_BYTES) return std::nullopt;
    // Asking for one byte more than the limit exposes a file that grew after its size was tested.
    // Files are held to MAX_BYTES, which is tighter than the limit parse_body applies.
    const QByteArray bytes = file.read(MAX_BYTES + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MAX_BYTES) return std::nullopt;
    return parse_body(bytes);
}

// ---- verification and installation -------------------------------------------------------------------------

std::optional<MarketCatalog> RemoteMarket::decode(const QVariant &value) const {
    const std::optional<QVariantMap> map = Strict::map(value);
    if (!map || !Strict::exact_keys(*map, {"payload", "signature"})) return std::nullopt;
    const std::optional<QString> payload = Strict::text(map->value(QStringLiteral("payload")), MAX_PAYLOAD_CHARS);
    const std::optional<QString> signature =
        Strict::text(map->value(QStringLiteral("signature")), SIGNATURE_CHARS, SIGNATURE_CHARS);
    // QByteArray::fromBase64 skips invalid characters by default, so the text is tested before it
    // is decoded.
    if (!payload || !signature || !valid_b64(*payload) || !valid_b64(*signature)) return std::nullopt;
    const QByteArray payload_bytes = QByteArray::fromBase64(payload->toLatin1());
    const QByteArray signature_bytes = QByteArray::fromBase64(signature->toLatin1());
    // The character count alone does not fix the signature's length: 344 Base64 characters hold
    // 256, 257 or 258 bytes, depending on the padding.
    if (payload_bytes.isEmpty() || signature_bytes.size() != SignatureVerifier::SIGNATURE_BYTES) return std::nullopt;
    // The signature covers the decoded bytes, and exactly these bytes are parsed below. Nothing in
    // the payload is interpreted before this test passes.
    if (!SignatureVerifier::verify(_public_key(), payload_bytes, signature_bytes)) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload_bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return MarketCatalog::parse(document.object().toVariantMap());
}

// A newer catalogue may add products and change names or offers, but each installed product must
// still be there with the same looks. An equal revision passes here and is left for install to
// judge.
bool RemoteMarket::compatible(const MarketCatalog &next) const {
    if (!catalog) return true;
    if (next.revision < revision()) return false;
    QHash<QString, const MarketProduct *> by_key;
    for (const MarketProduct &product : next.products) by_key.insert(product.id, &product);
    for (const QString &key : product_keys) {
        const MarketProduct *now = by_key.value(key);
        if (!now || !products[key].same_looks(*now)) return false;
    }
    return true;
}

std::optional<QImage> RemoteMarket::_decode_texture(const QString &base64) {
    const QImage image = QImage::fromData(QByteArray::fromBase64(base64.toLatin1()), "PNG");
    if (image.isNull() || image.width() > MAX_TEXTURE_SIDE || image.height() > MAX_TEXTURE_SIDE) return std::nullopt;
    return image;
}

bool RemoteMarket::install(const QVariant &value, bool persist) {
    // The envelope already installed counts as a success at once, with no verification and no
    // cache write, even when persist is set.
    if (!envelope.isEmpty() && value.typeId() == QMetaType::QVariantMap && value.toMap() == envelope) {
        return true;
    }
    const std::optional<MarketCatalog> decoded = decode(value);
    return decoded && install(value.toMap(), *decoded, persist);
}

// Nothing here verifies the signature, so `decoded` must be what decode() returned for this same
// `value`. The steps run from checks to textures to files to memory, so a failure leaves the
// installed catalogue active.
bool RemoteMarket::install(const QVariantMap &value, const MarketCatalog &decoded, bool persist) {
    if (!envelope.isEmpty() && value == envelope) return true;
    if (!compatible(decoded)) return false;
    // With revision 7 installed, 6 already failed in compatible(), a different envelope of
    // revision 7 fails here, and 8 goes on.
    if (catalog && decoded.revision == revision()) return false;

    // Every new texture must decode before anything changes.
    QHash<QString, QImage> new_textures;
    const bool keep = !headless();
    for (const MarketProduct &product : decoded.products) {
        // An image already held can be reused, because compatible() has made sure that an
        // installed product's texture is unchanged.
        if (product.texture.isEmpty() || textures.contains(product.id)) continue;
        const std::optional<QImage> image = _decode_texture(product.texture);
        if (!image) return false;
        // Flag discs are decoded here only as a test and the image is dropped; disk_texture
        // decodes them again when one is asked for.
        if (keep && !product.id.startsWith(QLatin1String("disk:flag_"))) new_textures.insert(product.id, *image);
    }

    if (persist) {
        if (!QDir().mkpath(directory())) return false;
        const QString incoming = cache_file("incoming.tmp");
        const QString current = cache_file("current.json");
        const QString previous = cache_file("previous.json");
        const QByteArray text = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
        // The new text is staged and read back before current.json is touched, so a bad write
        // leaves the existing cache files in place.
        if (!SafeFile::replace(incoming, text)) return false;
        QFile staged(incoming);
        if (!staged.open(QIODevice::ReadOnly) || staged.readAll() != text) return false;
        staged.close();
        QVariantMap rotated;
        if (QFile::exists(current)) {
            const std::optional<QVariant> old = read_envelope(current);
            const QVariantMap old_envelope = old ? old->toMap() : QVariantMap();
            // The installed envelope is known to be valid; anything else is verified before it is kept.
            const bool valid = old && old->typeId() == QMetaType::QVariantMap &&
                               ((!envelope.isEmpty() && old_envelope == envelope) || decode(*old).has_value());
            // Only a valid envelope moves on to previous.json. An invalid current.json is deleted
            // instead, and previous.json keeps what it held.
            if (valid) {
                if (!SafeFile::remove(previous) || !SafeFile::move(current, previous)) return false;
                rotated = old_envelope;
            } else if (!SafeFile::remove(current)) {
                return false;
            }
        }
        // Between the rotation and this move there is no current.json. If the move fails,
        // load_cached can still find the rotated envelope in previous.json.
        if (!SafeFile::move(incoming, current)) return false;
        // The file may have new content, so its old judgement lapses unless the line below renews
        // it.
        _judged.remove(QStringLiteral("previous.json"));
        // What previous.json now holds is older than what gets installed: loading it again is refused.
        if (!rotated.isEmpty() && rotated == envelope) _judged.insert(QStringLiteral("previous.json"), rotated);
        _judged.insert(QStringLiteral("current.json"), value);
    }

    // From here on no step returns a failure, so the members change together.
    catalog = decoded;
    envelope = value;
    // Pointers handed out by recipe() point into this hash and must not be used after an install.
    products.clear();
    product_keys.clear();
    for (const MarketProduct &product : decoded.products) {
        product_keys.append(product.id);
        products.insert(product.id, product);
    }
    offers.clear();
    offer_keys.clear();
    for (const MarketOffer &offer : decoded.offers) {
        offer_keys.append(offer.id);
        offers.insert(offer.id, offer);
    }
    for (auto it = new_textures.constBegin(); it != new_textures.constEnd(); ++it) {
        if (!textures.contains(it.key())) textures.insert(it.key(), it.value());
    }
    return true;
}

bool RemoteMarket::_settled(const QString &name, const QVariantMap &cached) const {
    // With nothing installed, no earlier refusal counts and each cache file gets its chance.
    if (!catalog) return false;
    if (cached == envelope) return true;
    const auto judged = _judged.constFind(name);
    // The whole envelope is compared, so a file whose content changed is judged anew.
    return judged != _judged.constEnd() && *judged == cached;
}

void RemoteMarket::load_cached() {
    // current.json goes first because it holds the later install. If it installs revision 8, a
    // previous.json of revision 7 is refused and remembered; if it is missing or invalid,
    // previous.json takes its place.
    for (const char *name : {"current.json", "previous.json"}) {
        const QString path = cache_file(name);
        if (!QFile::exists(path)) continue;
        const std::optional<QVariant> cached = read_envelope(path);
        if (!cached || cached->typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap cached_envelope = cached->toMap();
        if (_settled(QLatin1String(name), cached_envelope)) continue;
        const std::optional<MarketCatalog> decoded = decode(cached_envelope);
        if (!decoded) continue;
        // Refused for being older (or no newer) than the installed catalogue: the same file stays refused.
        if (!install(cached_envelope, *decoded, false) && catalog && decoded->revision <= revision()) {
            // A newer catalogue refused for another reason, such as changed looks or a bad
            // texture, is not remembered and is tried again on the next load.
            _judged.insert(QLatin1String(name), cached_envelope);
        }
    }
}

// ---- lookups -----------------------------------------------------------------------------------------------

const MarketProduct *RemoteMarket::recipe(const QString &category, const QString &id) const {
    // The result stays valid only until the next install or reset.
    const auto found = products.constFind(category + u':' + id);
    return found == products.constEnd() ? nullptr : &*found;
}

QString RemoteMarket::template_of(const QString &category, const QString &id) const {
    const MarketProduct *product = recipe(category, id);
    // An id the catalogue does not have, such as a built-in one, is its own template.
    return product ? product->template_id : id;
}

QList<QColor> RemoteMarket::colors(const QString &category, const QString &id) const {
    QList<QColor> out;
    if (const MarketProduct *product = recipe(category, id)) {
        for (const QString &color : product->colors) out.append(ColorHex::color(color));
    }
    return out;
}

QString RemoteMarket::choreography_base(const QString &id) const {
    const MarketProduct *product = recipe(QStringLiteral("tifo"), id);
    // Unlike template_of, an unknown id gives an empty string here, and so does a product without
    // colours.
    return product && !product->colors.isEmpty() ? product->template_id : QString();
}

QImage RemoteMarket::disk_texture(const QString &id) const {
    const QString key = QStringLiteral("disk:") + id;
    const auto known = textures.constFind(key);
    if (known != textures.constEnd()) return *known;
    // Other discs were decoded on install, so for them a miss is final.
    if (!id.startsWith(QLatin1String("flag_")) || headless()) return QImage();
    const MarketProduct *product = recipe(QStringLiteral("disk"), id);
    if (!product || product->texture.isEmpty()) return QImage();
    const std::optional<QImage> image = _decode_texture(product->texture);
    if (!image) return QImage();
    // Only a success is stored; after a failed decode the next request tries again.
    textures.insert(key, *image);
    return *image;
}

CelebrationMotion RemoteMarket::celebration_motion(const QString &style) const {
    const QString category = QStringLiteral("celebration");
    const MarketProduct *product = recipe(category, style);
    return {template_of(category, style), product ? product->speed : 1.0};
}

qint64 RemoteMarket::revision() const {
    return catalog ? catalog->revision : 0;
}

QString RemoteMarket::campaign_text(const PricingRule &rule, qint64 coins_now, qint64 hearts_now) {
    // For example, a discount of 25 with coins 200, coins_now 150 and hearts_now 0 gives "%25
    // İNDİRİM · 200 → 150 Saflaştırılmış Disk".
    if (rule.discount <= 0) return QString();
    QStringList amounts;
    const struct {
        qint64 list;
        qint64 now;
        const char *name;
    } currencies[] = {{rule.coins, coins_now, "Saflaştırılmış Disk"}, {rule.hearts, hearts_now, "Disk Kalbi"}};
    for (const auto &currency : currencies) {
        if (currency.now <= 0) continue;
        amounts.append(QString::number(currency.list) + QStringLiteral(" → ") + QString::number(currency.now) + u' ' +
                       QString::fromUtf8(currency.name));
    }
    // Built by concatenation: the discount's "%20" must never be read as a placeholder.
    return u'%' + QString::number(rule.discount) + QStringLiteral(" İNDİRİM · ") + amounts.join(QStringLiteral(" · "));
}

}  // namespace kovrat
