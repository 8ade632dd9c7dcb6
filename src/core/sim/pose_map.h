#pragma once

#include "core/sim/vec2.h"

#include <QString>

#include <utility>
#include <vector>

namespace kovrat {

// Actor id to 2D vector, in the order the entries were first set. The presentation records (frames, samples,
// continuation paths, replays) keep the actor order of the stream they come from, and hold at most ten discs,
// so a flat list searched linearly is both ordered and the fastest lookup.
class PoseMap {
public:
    using Entry = std::pair<QString, Vec2>;

    bool empty() const { return entries.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(entries.size()); }
    void clear() { entries.clear(); }
    void reserve(qsizetype count) { entries.reserve(static_cast<size_t>(count)); }

    // The value of `id`, or nothing.
    const Vec2 *find(const QString &id) const {
        for (const Entry &entry : entries) {
            if (entry.first == id) {
                return &entry.second;
            }
        }
        return nullptr;
    }
    Vec2 *find(const QString &id) {
        for (Entry &entry : entries) {
            if (entry.first == id) {
                return &entry.second;
            }
        }
        return nullptr;
    }
    // As find(), looking first at position `hint`: maps of one stream keep the same actor order, so the
    // entry is nearly always there.
    const Vec2 *find(const QString &id, qsizetype hint) const {
        if (hint >= 0 && hint < size() && entries[static_cast<size_t>(hint)].first == id) {
            return &entries[static_cast<size_t>(hint)].second;
        }
        return find(id);
    }
    Vec2 value(const QString &id, qsizetype hint, Vec2 fallback) const {
        const Vec2 *found = find(id, hint);
        return found ? *found : fallback;
    }
    bool contains(const QString &id) const { return find(id) != nullptr; }
    // The value of `id`, or `fallback` when absent.
    Vec2 value(const QString &id, Vec2 fallback = {}) const {
        const Vec2 *found = find(id);
        return found ? *found : fallback;
    }
    // Replaces the value of an existing id in place, or appends a new entry.
    void set(const QString &id, Vec2 value) {
        if (Vec2 *found = find(id)) {
            *found = value;
            return;
        }
        entries.emplace_back(id, value);
    }
    // Appends an id the caller knows is not yet present.
    void append(const QString &id, Vec2 value) { entries.emplace_back(id, value); }

    std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries.end(); }
    std::vector<Entry>::iterator begin() { return entries.begin(); }
    std::vector<Entry>::iterator end() { return entries.end(); }
    const Entry &at(qsizetype index) const { return entries[static_cast<size_t>(index)]; }
    Entry &at(qsizetype index) { return entries[static_cast<size_t>(index)]; }

    friend bool operator==(const PoseMap &a, const PoseMap &b) { return a.entries == b.entries; }
    friend bool operator!=(const PoseMap &a, const PoseMap &b) { return !(a == b); }

private:
    std::vector<Entry> entries;
};

}  // namespace kovrat
