#pragma once

#include <QString>
#include <QVariantMap>

namespace kovrat {

// One row of a room admin's ban list: {"actor": the banned actor id (32 hex digits), "name": at most 24
// characters}.
class BannedMember {
public:
    static constexpr int MAX_NAME = 24;

    static QVariantMap make(const QString &actor, const QString &name);
    static bool valid(const QVariant &value);
};

}  // namespace kovrat
