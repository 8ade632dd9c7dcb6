/*
 * Merges the built-in cosmetics with the products of the installed market and answers which ids
 * exist, what they are called and how they are coloured. style_ids is the base: labels, fallbacks
 * and flair checks all go through it, and it reads the market on each call, so nothing is cached
 * here. Colours are looked up from the most specific source to the least: the product's own, then
 * for balls and stadiums the downloaded content palette, then the built-in tables below.
 */
#include "core/catalog/cosmetic_catalog.h"

#include "core/catalog/color_hex.h"
#include "core/catalog/content_catalog.h"
#include "core/catalog/remote_market.h"

#include <QHash>

namespace kovrat {
namespace {

// Goes through ColorHex::color, so a mistyped constant in the tables shows up as magenta instead
// of shortening the palette.
QList<QColor> colors_of(std::initializer_list<const char *> hex) {
    QList<QColor> out;
    for (const char *h : hex) out.append(ColorHex::color(QString::fromLatin1(h)));
    return out;
}

// An id without a row gets the fallback colours, so the result has four entries for whatever id is
// passed.
QList<QColor> builtin_arena_palette(const QString &id) {
    static const QHash<QString, QList<QColor>> palettes{
        {QStringLiteral("midnight"), colors_of({"172e53", "1d3a63", "47618c", "080f26"})},
        {QStringLiteral("desert"), colors_of({"997247", "aa8050", "694c39", "343240"})},
        {QStringLiteral("jade"), colors_of({"195a52", "237165", "c3a477", "132e32"})},
        {QStringLiteral("volcano"), colors_of({"533345", "684151", "b85c45", "231e32"})},
        {QStringLiteral("royalnight"), colors_of({"3e3564", "4d4279", "aa966c", "171e3c"})},
        {QStringLiteral("frost"), colors_of({"326578", "3e7d8e", "618f9f", "142b44"})},
    };
    static const QList<QColor> fallback = colors_of({"216c58", "277b62", "23465b", "102235"});
    return palettes.value(id, fallback);
}

QList<QColor> builtin_ball_palette(const QString &id) {
    static const QHash<QString, QList<QColor>> palettes{
        {QStringLiteral("neon"), colors_of({"162a3b", "a4ff40"})},
        {QStringLiteral("sunset"), colors_of({"602654", "ffb355"})},
        {QStringLiteral("ice"), colors_of({"174b86", "d8fbff"})},
        {QStringLiteral("gold"), colors_of({"443018", "f3cd77"})},
        {QStringLiteral("mint"), colors_of({"105854", "b4ffe1"})},
        {QStringLiteral("ember"), colors_of({"491920", "ff8256"})},
        {QStringLiteral("violet"), colors_of({"322051", "c4a2ff"})},
        {QStringLiteral("ocean"), colors_of({"082b57", "59d8ef"})},
        {QStringLiteral("sapphire"), colors_of({"142b65", "86cbff"})},
        {QStringLiteral("lava"), colors_of({"2b1e29", "ff764e"})},
        {QStringLiteral("pearl"), colors_of({"a387b8", "fff1db"})},
        {QStringLiteral("graphite"), colors_of({"17222c", "a7c5ce"})},
        {QStringLiteral("rose"), colors_of({"6b284b", "ffc1da"})},
    };
    // Used for an id without a row; like the rows it holds two colours, so callers can index both
    // without a check.
    static const QList<QColor> fallback = colors_of({"131b25", "f8f8ef"});
    return palettes.value(id, fallback);
}

// The values stay hexadecimal text, because fx_color picks between them and the textual
// DEFAULT_FX_COLOR before it parses the result.
const QHash<QString, QString> &builtin_fx_colors() {
    static const QHash<QString, QString> colors{
        {QStringLiteral("comet"), QStringLiteral("66e7ff")},      {QStringLiteral("ember"), QStringLiteral("ff9455")},
        {QStringLiteral("frost"), QStringLiteral("abedff")},      {QStringLiteral("ion"), QStringLiteral("bd89ff")},
        {QStringLiteral("petals"), QStringLiteral("ff99cb")},     {QStringLiteral("spark"), QStringLiteral("ffc56b")},
        {QStringLiteral("lightning"), QStringLiteral("7edbff")},  {QStringLiteral("star"), QStringLiteral("fff08d")},
        {QStringLiteral("shatter"), QStringLiteral("b1f3ff")},    {QStringLiteral("supernova"), QStringLiteral("ffc45c")},
        {QStringLiteral("fireworks"), QStringLiteral("ff80b5")},  {QStringLiteral("blizzard"), QStringLiteral("afe9ff")},
        {QStringLiteral("lotusbloom"), QStringLiteral("f4a6ef")}, {QStringLiteral("vortex"), QStringLiteral("aa99ff")},
    };
    return colors;
}

}  // namespace

CosmeticCatalog::CosmeticCatalog(const RemoteMarket &market) : _market(market) {}

// Built-in ids stay in front and market ids are appended, so built-in positions do not shift when
// a market is installed and the first id remains the one style() falls back to.
QStringList CosmeticCatalog::style_ids(const QString &category) const {
    QStringList ids = builtin_ids(category);
    // Categories the market does not sell, such as "badge", end here with their built-in ids; an
    // unknown category ends here with an empty list.
    if (!MARKET_CATEGORIES.contains(category)) return ids;
    // The colon belongs to the prefix so that only the exact category matches: for "ball", the key
    // "ball:neon" passes and leaves "neon".
    const QString prefix = category + u':';
    for (const QString &key : _market.product_keys) {
        if (!key.startsWith(prefix)) continue;
        const QString id = key.mid(prefix.size());
        // The catalogue also carries the built-in items as products, so without this check they
        // would be listed twice.
        if (!ids.contains(id)) ids.append(id);
    }
    return ids;
}

// Gives one label per id, at the same index as in style_ids, so the two lists can be used side by
// side. A product's name wins over the built-in label, even for a built-in id.
QStringList CosmeticCatalog::style_labels(const QString &category) const {
    const QStringList ids = style_ids(category);
    const QStringList builtin = builtin_ids(category);
    const QStringList labels = builtin_labels(category);
    QStringList out;
    for (const QString &id : ids) {
        if (const MarketProduct *product = _market.recipe(category, id)) {
            const QString &name = product->name;
            // The classic stadium keeps its built-in label as long as its product carries this
            // exact English name; under a different name it is shown like other products.
            if (category == QLatin1String("arena") && id == QLatin1String("classic") &&
                name == QLatin1String("Classic Stadium")) {
                out.append(ARENA_LABELS.first());
            } else {
                out.append(name);
            }
            continue;
        }
        // Without a product, the built-in label at the id's position is used, and an id that is
        // not built in is shown as itself.
        const qsizetype at = builtin.indexOf(id);
        out.append(at >= 0 ? labels.value(at) : id);
    }
    return out;
}

// The type is tested before the conversion, because QVariant would also turn a number into text
// that might match an id.
QString CosmeticCatalog::style(const QString &category, const QVariant &value) const {
    const QStringList ids = style_ids(category);
    if (value.typeId() == QMetaType::QString && ids.contains(value.toString())) return value.toString();
    return ids.isEmpty() ? QString() : ids.first();
}

bool CosmeticCatalog::valid_disk(const QVariant &value) const {
    return value.typeId() == QMetaType::QString && style_ids(QStringLiteral("disk")).contains(value.toString());
}

// The first built-in id of each category is its default ("plain", "classic"), so style() gives the fallback.
QString CosmeticCatalog::disk(const QVariant &value) const {
    return style(QStringLiteral("disk"), value);
}

QString CosmeticCatalog::ball(const QVariant &value) const {
    return style(QStringLiteral("ball"), value);
}

// The product's own colours win; otherwise the stadium it is based on decides, first through the
// downloaded palette and then through the built-in table.
QList<QColor> CosmeticCatalog::arena_palette(const QString &value, bool shared) const {
    const QString category = QStringLiteral("arena");
    const QList<QColor> own = _market.colors(category, value);
    if (!own.isEmpty()) return own;
    const QString base = _market.template_of(category, value);
    if (!shared) {
        const QList<QColor> downloaded = ContentCatalog::colors(QStringLiteral("arena_palettes"), base);
        // ContentCatalog::colors accepts one to four entries, so a palette of another length is
        // passed over here and the built-in one is used.
        if (downloaded.size() == 4) return downloaded;
    }
    return builtin_arena_palette(base);
}

QList<QColor> CosmeticCatalog::palette(const QString &value, bool shared) const {
    const QString category = QStringLiteral("ball");
    const QList<QColor> own = _market.colors(category, value);
    if (!own.isEmpty()) return own;
    // The template is normalised through ball() first, so an unknown one becomes the default ball
    // before either palette is looked up.
    const QString base = ball(_market.template_of(category, value));
    if (!shared) {
        const QList<QColor> downloaded = ContentCatalog::colors(QStringLiteral("ball_palettes"), base);
        if (downloaded.size() == 2) return downloaded;
    }
    return builtin_ball_palette(base);
}

// Strict counterpart of flair(): it refuses where flair() would repair. A map of four must lack
// "tifo", a map of five must have it.
bool CosmeticCatalog::valid_flair(const QVariant &value) const {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap styles = value.toMap();
    const bool four = styles.size() == 4 && !styles.contains(QStringLiteral("tifo"));
    const bool five = styles.size() == 5;
    if (!four && !five) return false;
    for (const QString &kind : FLAIR_KINDS) {
        if (kind == QLatin1String("tifo") && four) continue;
        const QVariant style_value = styles.value(kind);
        // As the size is fixed, requiring each kind also shuts out foreign keys: the four basic
        // kinds plus "hat" make five entries, but "tifo" is then missing and the map fails.
        if (!styles.contains(kind) || style_value.typeId() != QMetaType::QString ||
            !style_ids(kind).contains(style_value.toString())) {
            return false;
        }
    }
    return true;
}

QVariantMap CosmeticCatalog::flair(const QVariant &value) const {
    // A value that does not convert to a map gives an empty one here, so the result is the default
    // of each kind.
    const QVariantMap styles = value.toMap();
    QVariantMap out;
    for (const QString &kind : FLAIR_KINDS) {
        out.insert(kind, style(kind, styles.value(kind)));
    }
    return out;
}

QColor CosmeticCatalog::fx_color(const QString &id, const QString &kind) const {
    // Without a kind, the first flair category in which the id has market colours decides, so pass
    // the kind when the same id may occur in several.
    const QStringList kinds = kind.isEmpty() ? FLAIR_KINDS : QStringList{kind};
    for (const QString &category : kinds) {
        const QList<QColor> own = _market.colors(category, id);
        if (!own.isEmpty()) return own.first();
    }
    return ColorHex::color(builtin_fx_colors().value(id, QString::fromLatin1(DEFAULT_FX_COLOR)));
}

}  // namespace kovrat
