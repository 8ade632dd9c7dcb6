#pragma once

#include "core/sim/player_state.h"

#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <vector>

namespace kovrat {

// Actor id to PlayerState in insertion order, the order in which the tick visits players. A match holds at
// most ten discs, so lookups scan. Adding or removing a player invalidates references into the map.
class PlayerMap {
public:
    // Longest actor id, in characters (code points), that any record of the match model carries.
    static constexpr qsizetype MAX_ID_LENGTH = 64;

    struct Entry {
        QString id;
        PlayerState state;
    };
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    PlayerState *find(const QString &id);
    const PlayerState *find(const QString &id) const;
    bool contains(const QString &id) const { return find(id) != nullptr; }
    // Appends a new id at the end; an id already present keeps its place and takes the new state.
    PlayerState &insert(const QString &id, const PlayerState &state);
    bool remove(const QString &id);
    void clear() { _entries.clear(); }
    qsizetype size() const { return static_cast<qsizetype>(_entries.size()); }
    bool empty() const { return _entries.empty(); }
    QStringList ids() const;
    // The ids sorted ascending by Unicode code point (not by UTF-16 unit), the order wherever the match
    // model sorts actors.
    static QStringList sorted(QStringList ids);
    QStringList sorted_ids() const { return sorted(ids()); }
    static bool code_point_less(const QString &a, const QString &b);
    // The entries in sorted_ids() order, without building a list of ids (the variant rules ask every tick).
    using EntryOrder = QVarLengthArray<const Entry *, 16>;
    EntryOrder sorted_entries() const;

    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }

private:
    std::vector<Entry> _entries;
};

}  // namespace kovrat
