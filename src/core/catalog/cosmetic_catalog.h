#pragma once

#include "core/catalog/builtin_cosmetics.h"
#include "core/catalog/remote_market.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kovrat {

// The vocabulary of everything a player can wear or show (the built-in part in BuiltinCosmetics, whose names it
// carries): disc skins, balls, stadiums, goal celebrations,
// trails, kick impacts, goal effects, crowd choreographies (tifos) and badges. It holds the built-in ids and
// their Turkish labels, merges in the products of the installed market catalogue, normalises stored or
// received ids, supplies the ball and stadium palettes and validates the match flair styles.
//
// `FlairStyles`, the styles that travel with a player into rooms and matches, is a QVariantMap of
// "celebration", "trail", "impact", "goal" and optionally "tifo", each a style id of that category.
//
// A product key is a category and an id joined by ":" ("disk:plain"); see RemoteMarket::valid_key.
class CosmeticCatalog : public BuiltinCosmetics {
public:
    // Reads the market it is given (which must outlive it) for the installed products.
    explicit CosmeticCatalog(const RemoteMarket &market);

    static constexpr const char *DEFAULT_FX_COLOR = "e4c77e";

    // The built-in ids, then the ids of installed market products of the category that are not built in.
    QStringList style_ids(const QString &category) const;
    QStringList style_labels(const QString &category) const;
    // `value` when it is a string among style_ids(category), else the category's first id ("" for none).
    QString style(const QString &category, const QVariant &value) const;

    bool valid_disk(const QVariant &value) const;
    QString disk(const QVariant &value) const;
    QString ball(const QVariant &value) const;

    // The 4 stadium colours (two pitch stripes, structure, surround) and the 2 ball panel colours. With
    // `shared` (online matches, where every player must see the same), downloaded content palettes are skipped.
    QList<QColor> arena_palette(const QString &value, bool shared = false) const;
    QList<QColor> palette(const QString &value, bool shared = false) const;

    bool valid_flair(const QVariant &value) const;
    // Always the five kinds in FLAIR_KINDS order, unknown or missing values replaced by each kind's default.
    QVariantMap flair(const QVariant &value) const;

    // The main colour of a flair effect: the first market colour of the product, else the built-in colour of
    // the id, else DEFAULT_FX_COLOR. Without `kind`, every flair category is looked at in order.
    QColor fx_color(const QString &id, const QString &kind = QString()) const;

private:
    const RemoteMarket &_market;
};

}  // namespace kovrat
