// The record form of EventState: one wire key per field, exactly the keys the state holds. Reading is lenient
// (a value of the wrong shape takes its field's default, as the rules read an absent key): records from
// outside are checked strictly by the snapshot rules before they get here.
#include "core/sim/event_state.h"

#include <algorithm>

namespace kovrat {

namespace {

using Key = EventState::Key;
using KindTick = EventState::KindTick;

// The names as QStrings, built once.
const std::array<QString, EventState::KEY_COUNT> &key_names() {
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
        if (names[static_cast<size_t>(i)] == name) return 1u << i;
    }
    return 0;
}

QVariant kind_tick_value(const KindTick &entry) { return QVariantList{entry.kind, entry.tick}; }

KindTick kind_tick_of(const QVariant &value) {
    const QVariantList list = value.toList();
    if (list.size() != 2) return {};
    return {list.at(0).toLongLong(), list.at(1).toLongLong()};
}

template <typename List>
QVariant id_list(const List &ids) {
    QVariantList list;
    list.reserve(ids.size());
    for (const QString &id : ids) list.append(id);
    return list;
}

template <typename List>
void read_ids(List &ids, const QVariant &value) {
    ids.clear();
    for (const QVariant &item : value.toList()) ids.append(item.toString());
}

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
    table.clear();
    const QVariantMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) table.set(it.key(), it.value().toLongLong());
}

void read_kind_tick_table(ActorTable<KindTick> &table, const QVariant &value) {
    table.clear();
    const QVariantMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) table.set(it.key(), kind_tick_of(it.value()));
}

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
        for (const SplitPickup &pickup : state.pickups) list.append(QVariant(pickup.to_list()));
        return list;
    }
    case Key::HELD: return whole_table(state.held);
    case Key::ACTIVE: return kind_tick_table(state.active);
    case Key::FROZEN: return whole_table(state.frozen);
    case Key::GOALS: return QVariantList{kind_tick_value(state.goals[0]), kind_tick_value(state.goals[1])};
    case Key::PENDING: return kind_tick_table(state.pending);
    }
    return {};
}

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
            if (const std::optional<SplitPickup> pickup = SplitPickup::from_variant(entry)) {
                state.pickups.append(*pickup);
            }
        }
        break;
    case Key::HELD: read_whole_table(state.held, value); break;
    case Key::ACTIVE: read_kind_tick_table(state.active, value); break;
    case Key::FROZEN: read_whole_table(state.frozen, value); break;
    case Key::GOALS: {
        const QVariantList list = value.toList();
        state.goals = {kind_tick_of(list.value(0)), kind_tick_of(list.value(1))};
        break;
    }
    case Key::PENDING: read_kind_tick_table(state.pending, value); break;
    }
}


// The key indexes in ascending order of their names, so that a record is written front to back.
const std::array<qsizetype, EventState::KEY_COUNT> &sorted_keys() {
    static const std::array<qsizetype, EventState::KEY_COUNT> order = [] {
        std::array<qsizetype, EventState::KEY_COUNT> result{};
        for (qsizetype i = 0; i < EventState::KEY_COUNT; ++i) result[static_cast<size_t>(i)] = i;
        const auto &names = key_names();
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
        if (has(key)) map.insert(map.cend(), names[static_cast<size_t>(i)], value_of(*this, key));
    }
    // Keys of no rule are rare (hand-built states): placed by search.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) map.insert(it.key(), it.value());
    return map;
}

EventState EventState::from_map(const QVariantMap &map) {
    EventState state;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) state.insert(it.key(), it.value());
    return state;
}

bool EventState::contains(const QString &key) const {
    const quint32 bit = key_of(key);
    return bit != 0 ? (keys & bit) != 0 : extra.contains(key);
}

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
    read_value(*this, static_cast<Key>(bit), value);
    keys |= bit;
}

}  // namespace kovrat
