#include "protocol/banned_member.h"

#include "core/base/strict.h"

namespace kovrat {

QVariantMap BannedMember::make(const QString &actor, const QString &name) {
    return {{QStringLiteral("actor"), actor}, {QStringLiteral("name"), name.left(MAX_NAME)}};
}

bool BannedMember::valid(const QVariant &value) {
    const auto row = Strict::map(value);
    return row && Strict::exact_keys(*row, {"actor", "name"}) &&
           Strict::hex(row->value(QStringLiteral("actor")), 32, true) &&
           Strict::display_text(row->value(QStringLiteral("name")), MAX_NAME);
}

}  // namespace kovrat
