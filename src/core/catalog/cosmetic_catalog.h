#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kovrat {

// The vocabulary of everything a player can wear or show: disc skins, balls, stadiums, goal celebrations,
// trails, kick impacts, goal effects, crowd choreographies (tifos) and badges. It holds the built-in ids and
// their Turkish labels, merges in the products of the installed market catalogue, normalises stored or
// received ids, supplies the ball and stadium palettes and validates the match flair styles.
//
// `FlairStyles`, the styles that travel with a player into rooms and matches, is a QVariantMap of
// "celebration", "trail", "impact", "goal" and optionally "tifo", each a style id of that category.
//
// A product key is a category and an id joined by ":" ("disk:plain"); see RemoteMarket::valid_key.
class CosmeticCatalog {
public:
    static const QStringList DISKS, DISK_LABELS;
    static const QStringList BALLS, BALL_LABELS;
    static const QStringList ARENAS, ARENA_LABELS;
    static const QStringList CELEBRATIONS, CELEBRATION_LABELS;
    static const QStringList TRAILS, TRAIL_LABELS;
    static const QStringList IMPACTS, IMPACT_LABELS;
    static const QStringList GOALS, GOAL_LABELS;
    static const QStringList TIFOS, TIFO_LABELS;
    static const QStringList BADGES, BADGE_LABELS;

    // The eight categories that the market sells (every category but "badge").
    static const QStringList MARKET_CATEGORIES;
    static const QStringList BUILTIN_FLAG_DISKS;
    static const QStringList FLAIR_KINDS;
    // Owned by everybody; the market must offer them at price 0.
    static const QStringList FREE;

    static constexpr const char *DEFAULT_FX_COLOR = "e4c77e";

    static QStringList builtin_ids(const QString &category);
    static QStringList builtin_labels(const QString &category);
    // The built-in ids, then the ids of installed market products of the category that are not built in.
    static QStringList style_ids(const QString &category);
    static QStringList style_labels(const QString &category);
    // `value` when it is a string among style_ids(category), else the category's first id ("" for none).
    static QString style(const QString &category, const QVariant &value);

    static bool valid_disk(const QVariant &value);
    static QString disk(const QVariant &value);
    static QString ball(const QVariant &value);
    static bool is_flag_disk(const QString &id);

    // The 4 stadium colours (two pitch stripes, structure, surround) and the 2 ball panel colours. With
    // `shared` (online matches, where every player must see the same), downloaded content palettes are skipped.
    static QList<QColor> arena_palette(const QString &value, bool shared = false);
    static QList<QColor> palette(const QString &value, bool shared = false);

    static bool valid_flair(const QVariant &value);
    // Always the five kinds in FLAIR_KINDS order, unknown or missing values replaced by each kind's default.
    static QVariantMap flair(const QVariant &value);

    // The main colour of a flair effect: the first market colour of the product, else the built-in colour of
    // the id, else DEFAULT_FX_COLOR. Without `kind`, every flair category is looked at in order.
    static QColor fx_color(const QString &id, const QString &kind = QString());
};

}  // namespace kovrat
