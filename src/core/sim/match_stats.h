#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <array>

namespace kovrat {

// Goals and assists per actor, at most MAX_ACTORS actors.
class MatchStats {
public:
    static constexpr qsizetype MAX_ACTORS = 32;
    static constexpr qint64 GOALS = 0;
    static constexpr qint64 ASSISTS = 1;

    QMap<QString, std::array<qint64, 2>> entries;

    bool empty() const { return entries.isEmpty(); }
    // [goals, assists] of an actor, [0, 0] when absent.
    std::array<qint64, 2> of(const QString &actor) const { return entries.value(actor, {0, 0}); }

    // Actor id to [goals, assists].
    QVariantMap to_map() const;
    // At most 32 entries: actors non-empty strings of at most 64 characters, counts 0..`bound`.
    bool valid(qint64 bound) const;
    friend bool operator==(const MatchStats &, const MatchStats &) = default;
};

}  // namespace kovrat
