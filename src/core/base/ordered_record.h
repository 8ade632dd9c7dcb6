#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <utility>

namespace kovrat {

// A dictionary that keeps the order in which its keys were first inserted, for the records whose order is
// meaning (a snapshot's actors are the simulation's processing order). QVariantMap sorts its keys, so it cannot
// carry one. Held in a QVariant like any other value; QVariant::toMap() gives the sorted dictionary, which is
// also what Strict::map() accepts it as. A record holds a handful of keys, so lookups scan.
class OrderedRecord {
public:
    using Entry = std::pair<QString, QVariant>;
    using const_iterator = QList<Entry>::const_iterator;

    OrderedRecord() = default;
    OrderedRecord(std::initializer_list<Entry> entries);

    // A new key goes to the end; a key already present keeps its place and takes the new value.
    void insert(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    bool contains(const QString &key) const { return _index_of(key) >= 0; }
    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    QStringList keys() const;

    const_iterator begin() const { return _entries.cbegin(); }
    const_iterator end() const { return _entries.cend(); }

    // The same entries in a QVariantMap (sorted; the order is lost, nested values are kept as they are).
    QVariantMap to_map() const;
    // A QVariantMap's entries, in its key order.
    static OrderedRecord from_map(const QVariantMap &map);

    // `value` with every OrderedRecord in it, at any depth, turned into a QVariantMap: the form readers that
    // take plain dictionaries expect. Values without one are returned as they are, without a copy.
    static QVariant plain(const QVariant &value);
    // True when `value` is or holds an OrderedRecord at any depth.
    static bool holds_record(const QVariant &value);

    // Equal when the same keys hold equal values in the same order.
    friend bool operator==(const OrderedRecord &a, const OrderedRecord &b) { return a._entries == b._entries; }
    friend bool operator!=(const OrderedRecord &a, const OrderedRecord &b) { return !(a == b); }

private:
    qsizetype _index_of(const QString &key) const;

    QList<Entry> _entries;
};

}  // namespace kovrat

Q_DECLARE_METATYPE(kovrat::OrderedRecord)
