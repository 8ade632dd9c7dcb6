#pragma once

#include "core/base/ordered_record.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>
#include <optional>

namespace kovrat {

// The strict checks that every record from outside (game server, peers, files, snapshots) passes before
// anything reads it. Each returns the typed value when the check holds and nothing otherwise; a record that
// fails any check is dropped whole by its caller.
//
// Numbers: JSON and the packet codec hand numbers over as integers or doubles; a "whole number" is any of
// them that is finite, integral and inside the range, checked before conversion so no out-of-range double is
// ever converted. Booleans and strings are never numbers.
class Strict {
public:
    // The largest whole number a double holds exactly: the bound of ticks, epochs and sequence numbers, so that
    // no value from outside is converted out of range.
    static constexpr qint64 MAX_WHOLE = 9007199254740992;

    // The map's keys are exactly `keys` (no more, no fewer).
    static bool exact_keys(const QVariantMap &map, std::initializer_list<const char *> keys);
    static bool exact_keys(const QVariantMap &map, const QStringList &keys);
    // Every `required` key is present and every key is either required or `optional`.
    static bool keys_within(const QVariantMap &map, std::initializer_list<const char *> required,
                            std::initializer_list<const char *> optional);

    static bool is_number(const QVariant &value);
    static std::optional<qint64> whole(const QVariant &value, qint64 min, qint64 max);
    // Any whole number a 64-bit integer holds: the shape of a field whose range its record's own rules judge.
    static std::optional<qint64> whole(const QVariant &value);
    static std::optional<double> real(const QVariant &value, double min, double max);
    static std::optional<double> finite(const QVariant &value);
    static std::optional<bool> boolean(const QVariant &value);

    // A string of `min_length` to `max_length` UTF-16 code units.
    static std::optional<QString> text(const QVariant &value, qsizetype max_length, qsizetype min_length = 0);
    // A string of `min_length` to `max_length` characters (Unicode code points; a surrogate pair counts once).
    static std::optional<QString> characters(const QVariant &value, qsizetype max_length, qsizetype min_length = 0);
    // The same length test for a string already typed.
    static bool characters_within(QStringView text, qsizetype max_length, qsizetype min_length = 0);
    // A string for display to players: as characters(), and free of control and bidirectional-format characters.
    static std::optional<QString> display_text(const QVariant &value, qsizetype max_length,
                                               qsizetype min_length = 0);
    // A string that matches `pattern` as a whole.
    static std::optional<QString> matching(const QVariant &value, const QRegularExpression &pattern);
    // Exactly `length` hexadecimal digits; lower case only unless `any_case`.
    static std::optional<QString> hex(const QVariant &value, qsizetype length, bool any_case = false);
    // A non-empty string in the standard Base64 alphabet (RFC 4648, "+" and "/"), padded to a multiple of four
    // with at most two "=" at its end.
    static std::optional<QString> base64(const QVariant &value);

    // A dictionary: a QVariantMap, or an OrderedRecord taken as one (its order dropped).
    static std::optional<QVariantMap> map(const QVariant &value);
    // A dictionary whose order is kept: an OrderedRecord as it stands, or a QVariantMap in its key order.
    static std::optional<OrderedRecord> record(const QVariant &value);
    static std::optional<QVariantList> list(const QVariant &value, qsizetype min_count, qsizetype max_count);

    // True when the text holds a control character or a bidirectional-format character (overrides, embeddings,
    // isolates and marks), which would let one player's name disguise or reorder what others see.
    static bool has_unsafe_characters(const QString &text);
};

}  // namespace kovrat
