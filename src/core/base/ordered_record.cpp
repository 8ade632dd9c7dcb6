/*
 * Keeps the entries in one list in the order of first insertion and finds keys by scanning it;
 * insert() keeps keys unique by overwriting in place, and from_map() may append directly because a
 * map's keys are unique already. There are two ways to a plain map: to_map() converts the outer
 * record alone, while plain() relies on plain_if_needed(), which recurses through records, maps
 * and lists and returns nothing when no change is needed.
 */
#include "core/base/ordered_record.h"

#include <optional>

namespace kovrat {

namespace {

// QVariant::toMap() and QVariant::value<QVariantMap>() reach a record through this converter. Every user of a
// record links this file, so the registration runs before any record is converted.
const bool CONVERTER_REGISTERED = QMetaType::registerConverter<OrderedRecord, QVariantMap>(&OrderedRecord::to_map);

bool is_record(const QVariant &value) { return value.metaType() == QMetaType::fromType<OrderedRecord>(); }

// `value` made plain, or nothing when it holds no record (the caller then keeps the original).
std::optional<QVariant> plain_if_needed(const QVariant &value) {
    // A record counts as changed even when it is empty, since its type has to become QVariantMap.
    // Its values go through plain() so that records further down are converted too.
    if (is_record(value)) {
        QVariantMap map;
        for (const OrderedRecord::Entry &entry : value.value<OrderedRecord>()) {
            map.insert(entry.first, OrderedRecord::plain(entry.second));
        }
        return QVariant(map);
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // The first entry that holds a record triggers the copy. Entries before it were
            // already found plain, so conversion starts at its key: with keys a, b and c where
            // only b holds a record, a is left alone while b and c go through plain().
            if (plain_if_needed(it.value())) {
                QVariantMap copy = map;
                for (auto rest = copy.find(it.key()); rest != copy.end(); ++rest) {
                    rest.value() = OrderedRecord::plain(rest.value());
                }
                return QVariant(copy);
            }
        }
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (plain_if_needed(list.at(i))) {
                QVariantList copy = list;
                // In [1, record, 2] the search stops at i = 1, so indexes 1 and 2 are converted
                // and index 0 stays as copied.
                for (qsizetype k = i; k < copy.size(); ++k) copy[k] = OrderedRecord::plain(copy.at(k));
                return QVariant(copy);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

OrderedRecord::OrderedRecord(std::initializer_list<Entry> entries) {
    // Going through insert() lets a repeated key keep its first place and take its last value:
    // a=1, b=2, a=3 becomes a=3, b=2.
    for (const Entry &entry : entries) insert(entry.first, entry.second);
}

void OrderedRecord::insert(const QString &key, const QVariant &value) {
    Q_UNUSED(CONVERTER_REGISTERED);
    const qsizetype index = _index_of(key);
    if (index >= 0) {
        _entries[index].second = value;
    } else {
        _entries.append({key, value});
    }
}

bool OrderedRecord::remove(const QString &key) {
    const qsizetype index = _index_of(key);
    if (index < 0) return false;
    _entries.removeAt(index);
    return true;
}

QVariant OrderedRecord::value(const QString &key, const QVariant &fallback) const {
    const qsizetype index = _index_of(key);
    // The fallback stands in for a missing key only; a key stored with an invalid QVariant gives
    // that back.
    return index < 0 ? fallback : _entries.at(index).second;
}

QStringList OrderedRecord::keys() const {
    QStringList keys;
    keys.reserve(_entries.size());
    for (const Entry &entry : _entries) keys.append(entry.first);
    return keys;
}

QVariantMap OrderedRecord::to_map() const {
    QVariantMap map;
    for (const Entry &entry : _entries) map.insert(entry.first, entry.second);
    return map;
}

OrderedRecord OrderedRecord::from_map(const QVariantMap &map) {
    OrderedRecord record;
    record._entries.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) record._entries.append({it.key(), it.value()});
    return record;
}

QVariant OrderedRecord::plain(const QVariant &value) {
    std::optional<QVariant> changed = plain_if_needed(value);
    return changed ? *std::move(changed) : value;
}

bool OrderedRecord::holds_record(const QVariant &value) {
    if (is_record(value)) return true;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (holds_record(it.value())) return true;
        }
    } else if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            if (holds_record(item)) return true;
        }
    }
    return false;
}

qsizetype OrderedRecord::_index_of(const QString &key) const {
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries.at(i).first == key) return i;
    }
    return -1;
}

}  // namespace kovrat
