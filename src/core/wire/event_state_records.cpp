// The record form of EventState: one wire key per field, exactly the keys the state holds. from_map() is
// lenient (a value of the wrong shape takes its field's default, as the rules read an absent key); records
// from outside are read by EventStateRecords::read(), which refuses a value of the wrong shape.
#include "core/wire/event_state_records.h"

#include "core/base/strict.h"

#include <algorithm>
#include <limits>

namespace kovrat {

namespace {

using Key = EventState::Key;
using KindTick = EventState::KindTick;

// The names as QStrings, built once.
const std::array<QString, EventState::KEY_COUNT> &key_names() {
    // The position in this array is also the bit number of the key, so the order of KEY_NAMES and
    // the values of Key must agree.
    static const std::array<QString, EventState::KEY_COUNT> names = [] {
        std::array<QString, EventState::KEY_COUNT> result;
        for (qsizetype i = 0; i < EventState::KEY_COUNT; ++i) {
            result[static_cast<size_t>(i)] = QString::fromLatin1(EventState::KEY_NAMES[static_cast<size_t>(i)]);
        }
        return result;
    }();
    return names;
}

// The key of a name; 0 for a name of no rule.
quint32 key_of(const QString &name) {
    const auto &names = key_names();
    for (qsizetype i = 0; i < EventState::KEY_COUNT; ++i) {
        // Index 3 gives the bit 8, for example. A real key has one bit set, which leaves 0 free to
        // mean an unknown name.
        if (names[static_cast<size_t>(i)] == name) return 1u << i;
    }
    return 0;
}

// The order kind, then tick is the one both readers below expect.
QVariant kind_tick_value(const KindTick &entry) { return QVariantList{entry.kind, entry.tick}; }

// A list of another length gives the default entry as a whole, but an unreadable element in a pair
// becomes 0 on its own: ["x", 5] reads as kind 0 and tick 5.
KindTick kind_tick_of(const QVariant &value) {
    const QVariantList list = value.toList();
    if (list.size() != 2) return {};
    return {list.at(0).toLongLong(), list.at(1).toLongLong()};
}

// A bubble entry as the rules write it: [position, kind, expiry]; an entry of another shape is dropped.
std::optional<SplitPickup> pickup_of(const QVariant &value) {
    // The shape and the position decide whether the entry survives. The kind and the expiry are
    // merely converted, so an unreadable one becomes 0 instead of dropping the pickup.
    const std::optional<QVariantList> list = Strict::list(value, 3, 3);
    if (!list) return std::nullopt;
    const std::optional<Vec2> position = Vec2::from_variant(list->at(0));
    if (!position) return std::nullopt;
    return SplitPickup{*position, list->at(1).toLongLong(), list->at(2).toLongLong()};
}

// Keeps the order of the ids, which matters for the slots, where an id is found by its index.
template <typename List>
QVariant id_list(const List &ids) {
    QVariantList list;
    list.reserve(ids.size());
    for (const QString &id : ids) list.append(id);
    return list;
}

template <typename List>
void read_ids(List &ids, const QVariant &value) {
    // Reading replaces the old ids. A value that is no list converts to an empty one and so leaves
    // the field empty.
    ids.clear();
    for (const QVariant &item : value.toList()) ids.append(item.toString());
}

// The map sorts by actor, so the written form does not depend on the order of the table.
QVariant whole_table(const ActorTable<qint64> &table) {
    QVariantMap map;
    for (const auto &item : table) map.insert(item.actor, item.value);
    return map;
}

QVariant kind_tick_table(const ActorTable<KindTick> &table) {
    QVariantMap map;
    for (const auto &item : table) map.insert(item.actor, kind_tick_value(item.value));
    return map;
}

void read_whole_table(ActorTable<qint64> &table, const QVariant &value) {
    // Without this, actors missing from the new value would stay in the table.
    table.clear();
    const QVariantMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) table.set(it.key(), it.value().toLongLong());
}

void read_kind_tick_table(ActorTable<KindTick> &table, const QVariant &value) {
    table.clear();
    const QVariantMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) table.set(it.key(), kind_tick_of(it.value()));
}

// Reads the field whether or not its key is present; the callers check the bit first. A new key
// needs a branch here, in read_value and in read_strict.
QVariant value_of(const EventState &state, Key key) {
    switch (key) {
    case Key::OUT: return id_list(state.out);
    case Key::OWNER: return state.owner;
    case Key::ARMED: return state.armed;
    case Key::ROUND: return state.round;
    case Key::CHARGE: return state.charge;
    case Key::TURN: return state.turn;
    case Key::ATTEMPTS: return QVariantList{state.attempts[0], state.attempts[1]};
    case Key::UNTIL: return state.until;
    case Key::SLOTS: return id_list(state.slot_ids);
    case Key::LIVES: return whole_table(state.lives);
    case Key::WINNER: return state.winner;
    case Key::WAVE: return state.wave;
    case Key::PICKUPS: {
        QVariantList list;
        // The explicit QVariant keeps a pickup together as one nested entry. Appending a bare
        // QVariantList would splice its items into the outer list.
        for (const SplitPickup &pickup : state.pickups) list.append(QVariant(pickup.to_list()));
        return list;
    }
    case Key::HELD: return whole_table(state.held);
    case Key::ACTIVE: return kind_tick_table(state.active);
    case Key::FROZEN: return whole_table(state.frozen);
    case Key::GOALS: return QVariantList{kind_tick_value(state.goals[0]), kind_tick_value(state.goals[1])};
    case Key::PENDING: return kind_tick_table(state.pending);
    }
    // Reached for a value that is none of the single keys, such as a combination of bits; the
    // result is an invalid QVariant.
    return {};
}

// Sets the field but not its bit in keys, which insert does afterwards.
void read_value(EventState &state, Key key, const QVariant &value) {
    switch (key) {
    case Key::OUT: read_ids(state.out, value); break;
    case Key::OWNER: state.owner = value.toString(); break;
    case Key::ARMED: state.armed = value.toLongLong(); break;
    case Key::ROUND: state.round = value.toLongLong(); break;
    case Key::CHARGE: state.charge = value.toLongLong(); break;
    case Key::TURN: state.turn = value.toLongLong(); break;
    case Key::ATTEMPTS: {
        const QVariantList list = value.toList();
        // QVariantList::value gives an invalid QVariant past the end, so a list [3] reads as 3 and
        // 0 without an index error.
        state.attempts = {list.value(0).toLongLong(), list.value(1).toLongLong()};
        break;
    }
    case Key::UNTIL: state.until = value.toLongLong(); break;
    case Key::SLOTS: read_ids(state.slot_ids, value); break;
    case Key::LIVES: read_whole_table(state.lives, value); break;
    case Key::WINNER: state.winner = value.toString(); break;
    case Key::WAVE: state.wave = value.toLongLong(); break;
    case Key::PICKUPS:
        state.pickups.clear();
        for (const QVariant &entry : value.toList()) {
            // One malformed entry is left out and the others keep their order, whereas
            // strict_pickups refuses the whole value.
            if (const std::optional<SplitPickup> pickup = pickup_of(entry)) {
                state.pickups.append(*pickup);
            }
        }
        break;
    case Key::HELD: read_whole_table(state.held, value); break;
    case Key::ACTIVE: read_kind_tick_table(state.active, value); break;
    case Key::FROZEN: read_whole_table(state.frozen, value); break;
    case Key::GOALS: {
        const QVariantList list = value.toList();
        // A missing side arrives as an invalid QVariant, which kind_tick_of turns into the default
        // entry.
        state.goals = {kind_tick_of(list.value(0)), kind_tick_of(list.value(1))};
        break;
    }
    case Key::PENDING: read_kind_tick_table(state.pending, value); break;
    }
}

// The strict shapes, one reader per kind of value. A whole number is any that fits the typed field; its range
// is the rules'.
std::optional<qint64> whole(const QVariant &value) { return Strict::whole(value); }

// Nothing is converted to 0 here: a wrong length or one element that is not whole refuses the
// pair.
std::optional<KindTick> strict_kind_tick(const QVariant &value) {
    const std::optional<QVariantList> pair = Strict::list(value, 2, 2);
    if (!pair) return std::nullopt;
    const std::optional<qint64> kind = whole(pair->at(0));
    const std::optional<qint64> tick = whole(pair->at(1));
    if (!kind || !tick) return std::nullopt;
    return KindTick{*kind, *tick};
}

// On failure the list may be partly filled. That does no harm because the caller then discards the
// whole state.
template <typename List>
bool strict_ids(List &ids, const QVariant &value) {
    const std::optional<QVariantList> list = Strict::list(value, 0, std::numeric_limits<qsizetype>::max());
    if (!list) return false;
    ids.clear();
    for (const QVariant &item : *list) {
        // The type is compared because toString would also accept a number, turning 7 into the id
        // "7".
        if (item.typeId() != QMetaType::QString) return false;
        ids.append(item.toString());
    }
    return true;
}

// The read argument turns one map value into an optional entry, which lets the same loop serve
// plain numbers and kind and tick pairs. An empty map is valid and gives an empty table.
template <typename Value, typename Read>
bool strict_table(ActorTable<Value> &table, const QVariant &value, Read read) {
    const std::optional<QVariantMap> map = Strict::map(value);
    if (!map) return false;
    table.clear();
    for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
        const std::optional<Value> item = read(it.value());
        if (!item) return false;
        table.set(it.key(), *item);
    }
    return true;
}

bool strict_text(QString &text, const QVariant &value) {
    // An invalid QVariant has another type and is refused as well, so a present text key must
    // really carry text.
    if (value.typeId() != QMetaType::QString) return false;
    text = value.toString();
    return true;
}

// The number is written after a successful read only, so a refused value leaves the field as it
// was.
bool strict_whole(qint64 &number, const QVariant &value) {
    const std::optional<qint64> read = whole(value);
    if (read) number = *read;
    return read.has_value();
}

bool strict_pickups(EventState &state, const QVariant &value) {
    const std::optional<QVariantList> list = Strict::list(value, 0, std::numeric_limits<qsizetype>::max());
    if (!list) return false;
    state.pickups.clear();
    for (const QVariant &entry : *list) {
        const std::optional<QVariantList> fields = Strict::list(entry, 3, 3);
        if (!fields) return false;
        const std::optional<Vec2> position = Vec2::from_variant(fields->at(0));
        const std::optional<qint64> kind = whole(fields->at(1));
        const std::optional<qint64> expiry = whole(fields->at(2));
        // All three fields must be readable, since an entry with a guessed kind or expiry would
        // look like a genuine pickup to the rules.
        if (!position || !kind || !expiry) return false;
        state.pickups.append(SplitPickup{*position, *kind, *expiry});
    }
    return true;
}

template <typename Pair, typename Read>
bool strict_pair(Pair &pair, const QVariant &value, Read read) {
    const std::optional<QVariantList> list = Strict::list(value, 2, 2);
    if (!list) return false;
    // Both halves are read before the assignment, so a bad second half cannot leave a mixed pair
    // behind.
    const auto first = read(list->at(0));
    const auto second = read(list->at(1));
    if (!first || !second) return false;
    pair = {*first, *second};
    return true;
}

// Must accept what value_of writes for the same key, or a state could not be read back from its
// own record. As in read_value, the caller sets the bit.
bool read_strict(EventState &state, Key key, const QVariant &value) {
    switch (key) {
    case Key::OUT: return strict_ids(state.out, value);
    case Key::OWNER: return strict_text(state.owner, value);
    case Key::ARMED: return strict_whole(state.armed, value);
    case Key::ROUND: return strict_whole(state.round, value);
    case Key::CHARGE: return strict_whole(state.charge, value);
    case Key::TURN: return strict_whole(state.turn, value);
    case Key::ATTEMPTS: return strict_pair(state.attempts, value, whole);
    case Key::UNTIL: return strict_whole(state.until, value);
    case Key::SLOTS: return strict_ids(state.slot_ids, value);
    case Key::LIVES: return strict_table(state.lives, value, whole);
    case Key::WINNER: return strict_text(state.winner, value);
    case Key::WAVE: return strict_whole(state.wave, value);
    case Key::PICKUPS: return strict_pickups(state, value);
    case Key::HELD: return strict_table(state.held, value, whole);
    case Key::ACTIVE: return strict_table(state.active, value, strict_kind_tick);
    case Key::FROZEN: return strict_table(state.frozen, value, whole);
    case Key::GOALS: return strict_pair(state.goals, value, strict_kind_tick);
    case Key::PENDING: return strict_table(state.pending, value, strict_kind_tick);
    }
    return false;
}

// The key indexes in ascending order of their names, so that a record is written front to back.
const std::array<qsizetype, EventState::KEY_COUNT> &sorted_keys() {
    // The indexes are sorted and not the names, because to_map still needs the index to find the
    // bit. Names [b, a] would give the order [1, 0].
    static const std::array<qsizetype, EventState::KEY_COUNT> order = [] {
        std::array<qsizetype, EventState::KEY_COUNT> result{};
        for (qsizetype i = 0; i < EventState::KEY_COUNT; ++i) result[static_cast<size_t>(i)] = i;
        const auto &names = key_names();
        // This is the QString order QMap itself uses, which the end hint in to_map relies on.
        std::sort(result.begin(), result.end(), [&names](qsizetype a, qsizetype b) {
            return names[static_cast<size_t>(a)] < names[static_cast<size_t>(b)];
        });
        return result;
    }();
    return order;
}

}  // namespace

QVariantMap EventState::to_map() const {
    const auto &names = key_names();
    QVariantMap map;
    for (const qsizetype i : sorted_keys()) {
        const Key key = static_cast<Key>(1u << i);
        // Keys arrive in ascending order, so each belongs at the end and the hint saves a search.
        // Absent keys are skipped, so a field at its default is not mistaken for one that was set.
        if (has(key)) map.insert(map.cend(), names[static_cast<size_t>(i)], value_of(*this, key));
    }
    // Keys of no rule are rare (hand-built states): placed by search.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) map.insert(it.key(), it.value());
    return map;
}

// Going through insert sorts the entries into typed fields and extra just as a later single change
// would.
EventState EventState::from_map(const QVariantMap &map) {
    EventState state;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) state.insert(it.key(), it.value());
    return state;
}

std::optional<EventState> EventStateRecords::read(const QVariantMap &record) {
    EventState state;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        const quint32 bit = key_of(it.key());
        // An unknown name is no error: its value is kept unchecked in extra, and to_map writes it
        // out again.
        if (bit == 0) {
            state.extra.insert(it.key(), it.value());
        } else if (read_strict(state, static_cast<Key>(bit), it.value())) {
            // The bit follows a successful read, so a set bit means that the field holds a checked
            // value.
            state.keys |= bit;
        } else {
            // The first refused value ends the reading and the partly filled state is dropped, so
            // the caller gets a complete state or none.
            return std::nullopt;
        }
    }
    return state;
}

// For a known key the bit decides, not the content: an empty list that was inserted counts as
// present.
bool EventState::contains(const QString &key) const {
    const quint32 bit = key_of(key);
    return bit != 0 ? (keys & bit) != 0 : extra.contains(key);
}

// A known key's value is built from its field on each call, so changing the returned list or map
// does not change the state. The fallback stands in for an absent key, not for a stored 0.
QVariant EventState::value(const QString &key, const QVariant &fallback) const {
    const quint32 bit = key_of(key);
    if (bit == 0) return extra.value(key, fallback);
    return (keys & bit) != 0 ? value_of(*this, static_cast<Key>(bit)) : fallback;
}

void EventState::insert(const QString &key, const QVariant &value) {
    const quint32 bit = key_of(key);
    if (bit == 0) {
        extra.insert(key, value);
        return;
    }
    // The bit is set even if the value had the wrong shape. Inserting a number under "out" empties
    // the list, and contains then reports the key as present.
    read_value(*this, static_cast<Key>(bit), value);
    keys |= bit;
}

}  // namespace kovrat
