/*
 * Keeps player states by id in one sequence that is searched from the front, so the cost of a
 * lookup grows with the number of players. insert() goes through find() first, which keeps each id
 * to one entry.
 */
#include "core/player_map.h"

namespace kovrat {

PlayerState *PlayerMap::find(const QString &id) {
    for (Entry &entry : _entries) {
        if (entry.id == id) return &entry.state;
    }
    return nullptr;
}

const PlayerState *PlayerMap::find(const QString &id) const {
    for (const Entry &entry : _entries) {
        if (entry.id == id) return &entry.state;
    }
    return nullptr;
}

PlayerState &PlayerMap::insert(const QString &id, const PlayerState &state) {
    // A known id gets its state overwritten in place and keeps its position in the order.
    if (PlayerState *existing = find(id)) {
        *existing = state;
        return *existing;
    }
    _entries.push_back(Entry{id, state});
    return _entries.back().state;
}

bool PlayerMap::remove(const QString &id) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->id == id) {
            // Erasing makes `it` invalid, so the method has to return before the loop could
            // advance it.
            _entries.erase(it);
            return true;
        }
    }
    return false;
}

QStringList PlayerMap::ids() const {
    QStringList result;
    result.reserve(size());
    for (const Entry &entry : _entries) result.append(entry.id);
    return result;
}

}  // namespace kovrat
