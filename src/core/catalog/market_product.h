#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// One product of the market catalogue: a product key ("category:id"), its display name, the built-in template
// it looks and behaves like, its own colours (RRGGBB, none or the category's count), a disc's PNG texture
// (Base64, disc products only) and the speed and size factors of its effect. Read strictly once per
// catalogue by MarketCatalog::parse, written back in the same form by to_variant.
struct MarketProduct {
    QString id;  // the product key
    QString name;
    QString template_id;
    QStringList colors;
    QString texture;
    double speed = 1.0;
    double scale = 1.0;

    // The two halves of the key.
    QString category() const { return id.section(u':', 0, 0); }
    QString item() const { return id.section(u':', 1, 1); }

    // The product of a catalogue's "products" entry, or nothing when it breaks a rule of its own (the rules
    // that need the whole catalogue, such as distinct ids, are the catalogue's).
    static std::optional<MarketProduct> parse(const QVariant &value);
    QVariantMap to_variant() const;

    // Equal looks: what an installed product may not change in a newer catalogue (the name may).
    bool same_looks(const MarketProduct &other) const {
        return id == other.id && template_id == other.template_id && colors == other.colors &&
               texture == other.texture && speed == other.speed && scale == other.scale;
    }
    friend bool operator==(const MarketProduct &, const MarketProduct &) = default;
};

}  // namespace kovrat
