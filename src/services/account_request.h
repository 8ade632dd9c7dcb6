#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kovrat {

// Small rules the account clients share.
class AccountRequest {
public:
    // 32 lowercase hexadecimal digits from 16 bytes of the system's secure random source: the id of one
    // operation, reused for its retries.
    static QString request_id();
    // A whole number within the bounds: an integer, or a finite real without fraction (never a bool or text).
    static bool whole(const QVariant &value, qint64 low, qint64 high);
    // Exactly `length` hexadecimal digits, lowercase only unless `any_case`.
    static bool hex(const QVariant &value, qsizetype length, bool any_case = false);
};

}  // namespace kovrat
