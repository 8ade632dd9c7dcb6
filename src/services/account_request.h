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
    // A challenge nonce: 43 characters, each a letter, a digit, "_" or "-".
    static bool nonce(const QVariant &value);
    // The Unix seconds of an HTTP "Date" header ("Sun, 06 Nov 1994 08:49:37 GMT"), nothing when it is absent or
    // malformed.
    static std::optional<qint64> http_date(const QByteArray &value);
    // The seconds a challenge that ends at `expires_at` has left, judged by the server's clock when its reply
    // carried one ("Date"), else by this device's: a phone whose clock is off still gets the server's window.
    static std::optional<qint64> seconds_left(const QVariant &expires_at, const QByteArray &date_header);
};

}  // namespace kovrat
