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

const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

bool headless() {
    if (!qGuiApp) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool is_null(const QVariant &value) {
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

qsizetype color_count(const QString &category) {
    if (category == QLatin1String("disk")) return 1;
    if (category == QLatin1String("ball")) return 2;
    if (category == QLatin1String("arena")) return 4;
    return 1;
}

quint32 big_endian_32(const QByteArray &bytes, qsizetype at) {
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

// The header of a PNG image of 1 to MAX_TEXTURE_SIDE pixels per side.
bool png_header(const QByteArray &bytes) {
    if (bytes.size() < 33 || !bytes.startsWith(PNG_SIGNATURE) || bytes.mid(12, 4) != "IHDR") return false;
    const quint32 width = big_endian_32(bytes, 16);
    const quint32 height = big_endian_32(bytes, 20);
    return width >= 1 && width <= RemoteMarket::MAX_TEXTURE_SIDE && height >= 1 &&
           height <= RemoteMarket::MAX_TEXTURE_SIDE;
}

// The members of a validated catalogue list ("products" or "offers") by their "id", and the ids in list order.
QHash<QString, QVariantMap> by_id(const QVariant &items, QStringList *order = nullptr) {
    QHash<QString, QVariantMap> out;
    if (order) order->clear();
    for (const QVariant &item : items.toList()) {
        const QVariantMap member = item.toMap();
        const QString id = member.value(QStringLiteral("id")).toString();
        if (order) order->append(id);
        out.insert(id, member);
    }
    return out;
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
    return BuiltinCosmetics::MARKET_CATEGORIES.contains(category) ? BuiltinCosmetics::builtin_ids(category)
                                                                 : QStringList();
}

void RemoteMarket::use_public_key(const QByteArray &pem) {
    _key_override = pem;
}

QByteArray RemoteMarket::_public_key() const {
    return _key_override.isEmpty() ? PUBLIC_KEY : _key_override;
}

void RemoteMarket::reset() {
    data.clear();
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
    const std::optional<QString> key = Strict::text(value, 48);
    if (!key || key->count(u':') != 1) return false;
    const qsizetype colon = key->indexOf(u':');
    if (!BuiltinCosmetics::MARKET_CATEGORIES.contains(key->left(colon))) return false;
    const QString id = key->mid(colon + 1);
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

bool RemoteMarket::_valid_product(const QVariant &value, QHash<QString, QVariantMap> &seen) {
    const std::optional<QVariantMap> product = Strict::map(value);
    if (!product || !Strict::exact_keys(*product, {"id", "name", "template", "colors", "texture", "speed", "scale"})) {
        return false;
    }
    const QVariant key_value = product->value(QStringLiteral("id"));
    if (!valid_key(key_value)) return false;
    const QString key = key_value.toString();
    if (seen.contains(key)) return false;
    const QString category = key.section(u':', 0, 0);
    const QString id = key.section(u':', 1, 1);

    if (!safe_text(product->value(QStringLiteral("name")), 40)) return false;
    const std::optional<QString> base = Strict::text(product->value(QStringLiteral("template")), 32);
    if (!base || !templates(category).contains(*base)) return false;

    const std::optional<QVariantList> colors = Strict::list(product->value(QStringLiteral("colors")), 0, 4);
    if (!colors || (!colors->isEmpty() && colors->size() != color_count(category))) return false;
    for (const QVariant &color : *colors) {
        if (!Strict::hex(color, 6, true)) return false;
    }
    if (category == QLatin1String("tifo")) {
        if (!colors->isEmpty() && *base == QLatin1String("none")) return false;
        if (id.startsWith(QLatin1String("palette_")) && colors->isEmpty()) return false;
    }

    const std::optional<QString> texture = Strict::text(product->value(QStringLiteral("texture")), MAX_TEXTURE_CHARS);
    if (!texture) return false;
    if (!texture->isEmpty()) {
        if (category != QLatin1String("disk") || !valid_b64(*texture) ||
            !png_header(QByteArray::fromBase64(texture->toLatin1()))) {
            return false;
        }
    }
    const std::optional<double> speed = Strict::real(product->value(QStringLiteral("speed")), 0.5, 1.5);
    const std::optional<double> scale = Strict::real(product->value(QStringLiteral("scale")), 0.5, 1.5);
    if (!speed || !scale) return false;

    // A built-in item in the catalogue is that item as it is: no new looks under its id.
    if (BuiltinCosmetics::builtin_ids(category).contains(id) &&
        (*base != id || !colors->isEmpty() || !texture->isEmpty() || *speed != 1.0 || *scale != 1.0)) {
        return false;
    }
    seen.insert(key, *product);
    return true;
}

bool RemoteMarket::_valid_offer(const QVariant &value, const QHash<QString, QVariantMap> &products,
                                QSet<QString> &seen) {
    const std::optional<QVariantMap> offer = Strict::map(value);
    if (!offer || !Strict::exact_keys(*offer, {"id", "price", "listed", "campaign"})) return false;
    const std::optional<QString> key = Strict::text(offer->value(QStringLiteral("id")), 48);
    if (!key || !products.contains(*key) || seen.contains(*key)) return false;
    const std::optional<qint64> price = Strict::whole(offer->value(QStringLiteral("price")), 0, MAX_PRICE);
    const std::optional<bool> listed = Strict::boolean(offer->value(QStringLiteral("listed")));
    if (!price || !listed) return false;
    const QVariant campaign_value = offer->value(QStringLiteral("campaign"));
    const bool no_campaign = is_null(campaign_value);
    if (!no_campaign) {
        const std::optional<QVariantMap> campaign = Strict::map(campaign_value);
        if (!campaign || !Strict::exact_keys(*campaign, {"title", "price", "start", "end"}) ||
            !safe_text(campaign->value(QStringLiteral("title")), 40) ||
            !integer(campaign->value(QStringLiteral("price")), 0, *price)) {
            return false;
        }
        const std::optional<qint64> start = Strict::whole(campaign->value(QStringLiteral("start")), 1, LATEST_TIME);
        if (!start || !integer(campaign->value(QStringLiteral("end")), *start + 1, LATEST_TIME)) return false;
    }
    if (FREE.contains(*key) && (*price != 0 || !*listed || !no_campaign)) return false;
    seen.insert(*key);
    return true;
}

bool RemoteMarket::valid_payload(const QVariant &value) {
    const std::optional<QVariantMap> catalog = Strict::map(value);
    if (!catalog) return false;
    const bool with_pricing = catalog->contains(QStringLiteral("pricing"));
    if (with_pricing ? !Strict::exact_keys(*catalog, {"schema", "revision", "products", "offers", "pricing"})
                     : !Strict::exact_keys(*catalog, {"schema", "revision", "products", "offers"})) {
        return false;
    }
    if (!integer(catalog->value(QStringLiteral("schema")), 1, 1) ||
        !integer(catalog->value(QStringLiteral("revision")), 1, 2147483647)) {
        return false;
    }
    const std::optional<QVariantList> product_list =
        Strict::list(catalog->value(QStringLiteral("products")), MIN_PRODUCTS, MAX_PRODUCTS);
    const std::optional<QVariantList> offer_list = Strict::list(catalog->value(QStringLiteral("offers")), 0, MAX_PRODUCTS);
    if (!product_list || !offer_list) return false;

    QHash<QString, QVariantMap> by_key;
    for (const QVariant &product : *product_list) {
        if (!_valid_product(product, by_key)) return false;
    }
    bool has_tifo = false;
    for (auto it = by_key.constBegin(); it != by_key.constEnd() && !has_tifo; ++it) {
        has_tifo = it.key().startsWith(QLatin1String("tifo:"));
    }
    for (const QString &category : BuiltinCosmetics::MARKET_CATEGORIES) {
        if (category == QLatin1String("tifo") && !has_tifo) continue;
        for (const QString &id : BuiltinCosmetics::builtin_ids(category)) {
            if (!by_key.contains(category + u':' + id)) return false;
        }
    }

    QSet<QString> offered;
    for (const QVariant &offer : *offer_list) {
        if (!_valid_offer(offer, by_key, offered)) return false;
    }

    if (with_pricing) {
        const std::optional<QVariantMap> pricing = Strict::map(catalog->value(QStringLiteral("pricing")));
        if (!pricing) return false;
        for (auto it = pricing->constBegin(); it != pricing->constEnd(); ++it) {
            if (FREE.contains(it.key())) return false;
            if (!offered.contains(it.key()) && !EXTRA_PRICING_IDS.contains(it.key())) return false;
            const std::optional<QVariantMap> rule = Strict::map(it.value());
            if (!rule || !Strict::exact_keys(*rule, {"coins", "hearts", "discount"})) return false;
            const std::optional<qint64> coins = Strict::whole(rule->value(QStringLiteral("coins")), 0, MAX_PRICE);
            const std::optional<qint64> hearts = Strict::whole(rule->value(QStringLiteral("hearts")), 0, MAX_PRICE);
            if (!coins || !hearts || !integer(rule->value(QStringLiteral("discount")), 0, 99) ||
                (*coins == 0 && *hearts == 0)) {
                return false;
            }
        }
    }
    return offered.size() == by_key.size();
}

// ---- parsing -----------------------------------------------------------------------------------------------

std::optional<QVariant> RemoteMarket::parse_text(const QString &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    if (document.isObject()) return QVariant(document.object().toVariantMap());
    if (document.isArray()) return QVariant(document.array().toVariantList());
    return std::nullopt;
}

std::optional<QVariant> RemoteMarket::parse_body(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_BODY_BYTES) return std::nullopt;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 126 || (u < 32 && u != '\t' && u != '\n' && u != '\r')) return std::nullopt;
    }
    return parse_text(QString::fromLatin1(bytes));
}

std::optional<QVariant> RemoteMarket::read_envelope(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_BYTES) return std::nullopt;
    const QByteArray bytes = file.read(MAX_BYTES + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MAX_BYTES) return std::nullopt;
    return parse_body(bytes);
}

// ---- verification and installation -------------------------------------------------------------------------

QVariantMap RemoteMarket::decode(const QVariant &value) const {
    const std::optional<QVariantMap> map = Strict::map(value);
    if (!map || !Strict::exact_keys(*map, {"payload", "signature"})) return {};
    const std::optional<QString> payload = Strict::text(map->value(QStringLiteral("payload")), MAX_PAYLOAD_CHARS);
    const std::optional<QString> signature =
        Strict::text(map->value(QStringLiteral("signature")), SIGNATURE_CHARS, SIGNATURE_CHARS);
    if (!payload || !signature || !valid_b64(*payload) || !valid_b64(*signature)) return {};
    const QByteArray payload_bytes = QByteArray::fromBase64(payload->toLatin1());
    const QByteArray signature_bytes = QByteArray::fromBase64(signature->toLatin1());
    if (payload_bytes.isEmpty() || signature_bytes.size() != SignatureVerifier::SIGNATURE_BYTES) return {};
    if (!SignatureVerifier::verify(_public_key(), payload_bytes, signature_bytes)) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload_bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QVariantMap catalog = document.object().toVariantMap();
    return valid_payload(catalog) ? catalog : QVariantMap();
}

bool RemoteMarket::compatible(const QVariantMap &catalog) const {
    if (data.isEmpty()) return true;
    if (catalog.value(QStringLiteral("revision")).toLongLong() < revision()) return false;
    const QHash<QString, QVariantMap> next = by_id(catalog.value(QStringLiteral("products")));
    for (const QString &key : product_keys) {
        const QVariantMap &old = products[key];
        const auto found = next.constFind(key);
        if (found == next.constEnd()) return false;
        const QVariantMap &now = *found;
        for (const char *field : {"id", "template", "texture"}) {
            if (old.value(QLatin1String(field)).toString() != now.value(QLatin1String(field)).toString()) return false;
        }
        if (old.value(QStringLiteral("colors")).toList() != now.value(QStringLiteral("colors")).toList()) return false;
        for (const char *field : {"speed", "scale"}) {
            if (old.value(QLatin1String(field)).toDouble() != now.value(QLatin1String(field)).toDouble()) return false;
        }
    }
    return true;
}

std::optional<QImage> RemoteMarket::_decode_texture(const QString &base64) {
    const QImage image = QImage::fromData(QByteArray::fromBase64(base64.toLatin1()), "PNG");
    if (image.isNull() || image.width() > MAX_TEXTURE_SIDE || image.height() > MAX_TEXTURE_SIDE) return std::nullopt;
    return image;
}

bool RemoteMarket::install(const QVariant &value, bool persist) {
    if (!envelope.isEmpty() && value.typeId() == QMetaType::QVariantMap && value.toMap() == envelope) {
        return true;
    }
    const QVariantMap catalog = decode(value);
    if (catalog.isEmpty() || !compatible(catalog)) return false;
    if (!data.isEmpty() && catalog.value(QStringLiteral("revision")).toLongLong() == revision()) return false;

    // Every new texture must decode before anything changes.
    QHash<QString, QImage> new_textures;
    const bool keep = !headless();
    for (const QVariant &item : catalog.value(QStringLiteral("products")).toList()) {
        const QVariantMap product = item.toMap();
        const QString key = product.value(QStringLiteral("id")).toString();
        const QString texture = product.value(QStringLiteral("texture")).toString();
        if (texture.isEmpty() || textures.contains(key)) continue;
        const std::optional<QImage> image = _decode_texture(texture);
        if (!image) return false;
        if (keep && !key.startsWith(QLatin1String("disk:flag_"))) new_textures.insert(key, *image);
    }

    const QVariantMap installed_envelope = value.toMap();
    if (persist) {
        if (!QDir().mkpath(directory())) return false;
        const QString incoming = cache_file("incoming.tmp");
        const QString current = cache_file("current.json");
        const QString previous = cache_file("previous.json");
        const QByteArray text = QJsonDocument::fromVariant(installed_envelope).toJson(QJsonDocument::Compact);
        if (!SafeFile::replace(incoming, text)) return false;
        QFile staged(incoming);
        if (!staged.open(QIODevice::ReadOnly) || staged.readAll() != text) return false;
        staged.close();
        if (QFile::exists(current)) {
            const std::optional<QVariant> old = read_envelope(current);
            if (old && old->typeId() == QMetaType::QVariantMap && !decode(*old).isEmpty()) {
                if (!SafeFile::remove(previous) || !SafeFile::move(current, previous)) return false;
            } else if (!SafeFile::remove(current)) {
                return false;
            }
        }
        if (!SafeFile::move(incoming, current)) return false;
    }

    data = catalog;
    envelope = installed_envelope;
    products = by_id(catalog.value(QStringLiteral("products")), &product_keys);
    offers = by_id(catalog.value(QStringLiteral("offers")), &offer_keys);
    for (auto it = new_textures.constBegin(); it != new_textures.constEnd(); ++it) {
        if (!textures.contains(it.key())) textures.insert(it.key(), it.value());
    }
    return true;
}

void RemoteMarket::load_cached() {
    for (const char *name : {"current.json", "previous.json"}) {
        const QString path = cache_file(name);
        if (!QFile::exists(path)) continue;
        const std::optional<QVariant> cached = read_envelope(path);
        if (cached && cached->typeId() == QMetaType::QVariantMap) install(*cached, false);
    }
}

// ---- lookups -----------------------------------------------------------------------------------------------

QVariantMap RemoteMarket::recipe(const QString &category, const QString &id) const {
    return products.value(category + u':' + id);
}

QString RemoteMarket::template_of(const QString &category, const QString &id) const {
    const auto found = products.constFind(category + u':' + id);
    return found == products.constEnd() ? id : found->value(QStringLiteral("template")).toString();
}

QList<QColor> RemoteMarket::colors(const QString &category, const QString &id) const {
    QList<QColor> out;
    const auto found = products.constFind(category + u':' + id);
    if (found == products.constEnd()) return out;
    for (const QVariant &color : found->value(QStringLiteral("colors")).toList()) {
        out.append(ColorHex::color(color.toString()));
    }
    return out;
}

QString RemoteMarket::choreography_base(const QString &id) const {
    const auto found = products.constFind(QStringLiteral("tifo:") + id);
    if (found == products.constEnd() || found->value(QStringLiteral("colors")).toList().isEmpty()) return QString();
    return found->value(QStringLiteral("template")).toString();
}

QImage RemoteMarket::disk_texture(const QString &id) const {
    const QString key = QStringLiteral("disk:") + id;
    const auto known = textures.constFind(key);
    if (known != textures.constEnd()) return *known;
    if (!id.startsWith(QLatin1String("flag_")) || headless()) return QImage();
    const QString texture = products.value(key).value(QStringLiteral("texture")).toString();
    if (texture.isEmpty()) return QImage();
    const std::optional<QImage> image = _decode_texture(texture);
    if (!image) return QImage();
    textures.insert(key, *image);
    return *image;
}

CelebrationMotion RemoteMarket::celebration_motion(const QString &style) const {
    const QString category = QStringLiteral("celebration");
    const QVariantMap product = recipe(category, style);
    const double speed = product.isEmpty() ? 1.0 : product.value(QStringLiteral("speed"), 1.0).toDouble();
    return {template_of(category, style), speed};
}

qint64 RemoteMarket::revision() const {
    return data.value(QStringLiteral("revision")).toLongLong();
}

QString RemoteMarket::campaign_text(const QVariantMap &rule, const QVariantMap &current) {
    const qint64 discount = rule.value(QStringLiteral("discount")).toLongLong();
    if (discount <= 0) return QString();
    QStringList amounts;
    const std::pair<const char *, const char *> currencies[] = {{"coins", "Saflaştırılmış Disk"},
                                                                {"hearts", "Disk Kalbi"}};
    for (const auto &[key, name] : currencies) {
        const qint64 now = current.value(QLatin1String(key)).toLongLong();
        if (now <= 0) continue;
        amounts.append(QString::number(rule.value(QLatin1String(key)).toLongLong()) + QStringLiteral(" → ") +
                       QString::number(now) + u' ' + QString::fromUtf8(name));
    }
    // Built by concatenation: the discount's "%20" must never be read as a placeholder.
    return u'%' + QString::number(discount) + QStringLiteral(" İNDİRİM · ") + amounts.join(QStringLiteral(" · "));
}

}  // namespace kovrat
