#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// The shop's activity reply (`ShopActivity`), judged whole before anything reads it: the known keys only, each
// of its type and within its range, lists and maps within their counts, a chest offer's tier weights adding up
// to its total and a rename-card chance within a thousand. A reply that breaks any rule is dropped whole, so
// the pages never draw half of one.
class ShopActivityReply {
public:
    static constexpr qint64 MAX_BALANCE = 1000000000;
    static constexpr qint64 MAX_PRICE = 1000000;
    static constexpr qint64 MAX_CARDS = 2147483647;

    // The reply for `account`, or nothing when it breaks a rule.
    static std::optional<QVariantMap> read(const QVariant &value, const QString &account);
    static bool valid_offer(const QVariant &value);
    static bool valid_mission(const QVariant &value);
};

}  // namespace kovrat
