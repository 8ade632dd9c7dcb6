#include "core/sim/player_map.h"

#include <algorithm>

namespace kovrat {

namespace {

// The same characters at the same address: an id handed around by implicit sharing (the usual way a caller
// holds one) is told without comparing its characters. Ids are unique, so such an entry is the one sought.
bool shares(const QString &a, const QString &b) { return a.constData() == b.constData() && a.size() == b.size(); }

template <typename Entries>
auto *find_in(Entries &entries, const QString &id) {
    for (auto &entry : entries) {
        if (shares(entry.id, id)) return &entry.state;
    }
    for (auto &entry : entries) {
        if (entry.id == id) return &entry.state;
    }
    return static_cast<decltype(&entries.front().state)>(nullptr);
}

}  // namespace

PlayerState *PlayerMap::find(const QString &id) { return find_in(_entries, id); }

const PlayerState *PlayerMap::find(const QString &id) const { return find_in(_entries, id); }

PlayerState &PlayerMap::insert(const QString &id, const PlayerState &state) {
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

bool PlayerMap::code_point_less(const QString &a, const QString &b) {
    // UTF-16 order differs from code point order only where surrogates (D800..DFFF) meet units above them
    // (E000..FFFF); moving the surrogates to the top of the unit range restores code point order.
    const auto key = [](char16_t unit) -> char32_t {
        if (unit >= 0xD800 && unit <= 0xDFFF) return unit + 0x2000;
        if (unit >= 0xE000) return unit - 0x800;
        return unit;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char32_t x = key(a.at(i).unicode());
        const char32_t y = key(b.at(i).unicode());
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

PlayerMap::EntryOrder PlayerMap::sorted_entries() const {
    EntryOrder order;
    for (const Entry &entry : _entries) order.append(&entry);
    std::sort(order.begin(), order.end(),
              [](const Entry *a, const Entry *b) { return code_point_less(a->id, b->id); });
    return order;
}

QStringList PlayerMap::sorted(QStringList ids) {
    std::sort(ids.begin(), ids.end(), code_point_less);
    return ids;
}

}  // namespace kovrat
