#pragma once

#include <QString>
#include <QVarLengthArray>

#include <algorithm>

namespace kovrat {

// A small table from actor id to a value, as the variant rules keep one entry per disc (abilities held,
// freezes, lives). Entries stay in the order they were first set; a match holds at most ten discs, so lookups
// scan and the table lives inline without heap use up to INLINE entries (more spill to the heap, never lost).
template <typename Value>
class ActorTable {
public:
    static constexpr qsizetype INLINE = 10;

    struct Item {
        QString actor;
        Value value;
        friend bool operator==(const Item &, const Item &) = default;
    };

    const Value *find(const QString &actor) const {
        for (const Item &item : _items) {
            if (item.actor == actor) return &item.value;
        }
        return nullptr;
    }
    bool contains(const QString &actor) const { return find(actor) != nullptr; }
    // The value of an actor, `fallback` when it has none.
    Value value(const QString &actor, const Value &fallback = Value()) const {
        const Value *found = find(actor);
        return found ? *found : fallback;
    }
    // Replaces the actor's value, or appends a new entry.
    void set(const QString &actor, const Value &value) {
        for (Item &item : _items) {
            if (item.actor == actor) {
                item.value = value;
                return;
            }
        }
        _items.append(Item{actor, value});
    }
    bool remove(const QString &actor) {
        return remove_if([&actor](const QString &id, const Value &) { return id == actor; });
    }
    // Removes every entry for which drop(actor, value) holds; true when any was removed.
    template <typename Drop>
    bool remove_if(Drop drop) {
        const auto end = std::remove_if(_items.begin(), _items.end(),
                                        [&drop](const Item &item) { return drop(item.actor, item.value); });
        if (end == _items.end()) return false;
        _items.erase(end, _items.end());
        return true;
    }
    void clear() { _items.clear(); }
    qsizetype size() const { return _items.size(); }
    bool empty() const { return _items.isEmpty(); }
    const Item *begin() const { return _items.begin(); }
    const Item *end() const { return _items.end(); }

    friend bool operator==(const ActorTable &a, const ActorTable &b) {
        return a._items.size() == b._items.size() && std::equal(a._items.begin(), a._items.end(), b._items.begin());
    }

private:
    QVarLengthArray<Item, INLINE> _items;
};

}  // namespace kovrat
