/*
 * Reads and writes one market product. The key is checked first, because the category taken from
 * it decides which templates, how many colours and whether a texture are allowed. The last check
 * compares the finished product with the built-in items, so it must stay after the fields are
 * filled.
 */
#include "core/catalog/market_product.h"

#include "core/base/strict.h"
#include "core/catalog/builtin_cosmetics.h"
#include "core/catalog/remote_market.h"

namespace kovrat {
namespace {

const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// The size a colour list must have when it is not empty; categories without a case of their own
// take one colour.
qsizetype color_count(const QString &category) {
    if (category == QLatin1String("disk")) return 1;
    if (category == QLatin1String("ball")) return 2;
    if (category == QLatin1String("arena")) return 4;
    return 1;
}

// The bytes go through quint8 because char may be signed and a value from 0x80 up would spread its
// sign over the higher bits. The bytes 00 00 01 00 give 256. The caller makes sure that four bytes
// exist from `at`.
quint32 big_endian_32(const QByteArray &bytes, qsizetype at) {
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

// The header of a PNG image of 1 to MAX_TEXTURE_SIDE pixels per side.
bool png_header(const QByteArray &bytes) {
    // 33 bytes are the 8 of the signature plus the 25 of the IHDR chunk: length, type, 13 bytes of
    // data and checksum. That puts the type at 12, the width at 16 and the height at 20.
    if (bytes.size() < 33 || !bytes.startsWith(PNG_SIGNATURE) || bytes.mid(12, 4) != "IHDR") return false;
    const quint32 width = big_endian_32(bytes, 16);
    const quint32 height = big_endian_32(bytes, 20);
    return width >= 1 && width <= RemoteMarket::MAX_TEXTURE_SIDE && height >= 1 &&
           height <= RemoteMarket::MAX_TEXTURE_SIDE;
}

}  // namespace

std::optional<MarketProduct> MarketProduct::parse(const QVariant &value) {
    const std::optional<QVariantMap> product = Strict::map(value);
    if (!product || !Strict::exact_keys(*product, {"id", "name", "template", "colors", "texture", "speed", "scale"})) {
        return std::nullopt;
    }
    const QVariant key_value = product->value(QStringLiteral("id"));
    if (!RemoteMarket::valid_key(key_value)) return std::nullopt;
    MarketProduct out;
    out.id = key_value.toString();
    // Category and item are derived from the product's id, so it has to be assigned before these
    // calls.
    const QString category = out.category();
    const QString id = out.item();

    if (!RemoteMarket::safe_text(product->value(QStringLiteral("name")), 40)) return std::nullopt;
    out.name = product->value(QStringLiteral("name")).toString();
    const std::optional<QString> base = Strict::text(product->value(QStringLiteral("template")), 32);
    if (!base || !RemoteMarket::templates(category).contains(*base)) return std::nullopt;
    out.template_id = *base;

    const std::optional<QVariantList> colors = Strict::list(product->value(QStringLiteral("colors")), 0, 4);
    // An empty list means the product has no colours of its own; otherwise the count must fit
    // exactly, so a ball takes 0 or 2 and fails with 1 or 3.
    if (!colors || (!colors->isEmpty() && colors->size() != color_count(category))) return std::nullopt;
    for (const QVariant &color : *colors) {
        if (!Strict::hex(color, 6, true)) return std::nullopt;
        out.colors.append(color.toString());
    }
    if (category == QLatin1String("tifo")) {
        // Colours need a choreography to apply to, so the "none" template refuses them, while a
        // "palette_" tifo must bring some.
        if (!colors->isEmpty() && *base == QLatin1String("none")) return std::nullopt;
        if (id.startsWith(QLatin1String("palette_")) && colors->isEmpty()) return std::nullopt;
    }

    const std::optional<QString> texture =
        Strict::text(product->value(QStringLiteral("texture")), RemoteMarket::MAX_TEXTURE_CHARS);
    if (!texture) return std::nullopt;
    if (!texture->isEmpty()) {
        // Only discs may carry a texture. The text is validated before decoding because fromBase64
        // by default skips invalid characters instead of failing.
        if (category != QLatin1String("disk") || !RemoteMarket::valid_b64(*texture) ||
            !png_header(QByteArray::fromBase64(texture->toLatin1()))) {
            return std::nullopt;
        }
    }
    out.texture = *texture;
    const std::optional<double> speed = Strict::real(product->value(QStringLiteral("speed")), 0.5, 1.5);
    const std::optional<double> scale = Strict::real(product->value(QStringLiteral("scale")), 0.5, 1.5);
    if (!speed || !scale) return std::nullopt;
    out.speed = *speed;
    out.scale = *scale;

    // A built-in item in the catalogue is that item as it is: no new looks under its id.
    if (BuiltinCosmetics::builtin_ids(category).contains(id) &&
        (out.template_id != id || !out.colors.isEmpty() || !out.texture.isEmpty() || out.speed != 1.0 ||
         out.scale != 1.0)) {
        return std::nullopt;
    }
    return out;
}

// Writes the same seven members that parse demands, with empty colours and texture included rather
// than left out.
QVariantMap MarketProduct::to_variant() const {
    QVariantList color_list;
    for (const QString &color : colors) color_list.append(color);
    return {{QStringLiteral("id"), id},          {QStringLiteral("name"), name},
            {QStringLiteral("template"), template_id}, {QStringLiteral("colors"), color_list},
            {QStringLiteral("texture"), texture}, {QStringLiteral("speed"), speed},
            {QStringLiteral("scale"), scale}};
}

}  // namespace kovrat
