#pragma once

#include <QString>
#include <QStringList>

namespace kovrat {

// The built-in ids of everything a player can wear or show, their Turkish labels and the product keys every
// player owns: what the cosmetic catalogue and the signed market both build on. Static only; CosmeticCatalog
// carries the same names.
class BuiltinCosmetics {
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

    // The built-in ids and labels of a category; empty for any other value.
    static QStringList builtin_ids(const QString &category);
    static QStringList builtin_labels(const QString &category);
    // The seven built-in national discs and every "flag_" id.
    static bool is_flag_disk(const QString &id);

protected:
    BuiltinCosmetics() = default;
};

}  // namespace kovrat
