/*
 * Builds and checks ban list rows; make shortens a long name, while valid refuses one. The key
 * check is exact, so a field added to make must be added in valid too.
 */
#include "protocol/banned_member.h"

#include "core/base/strict.h"
#include "protocol/message_keys.h"

namespace kovrat {

QVariantMap BannedMember::make(const QString &actor, const QString &name) {
    return {{MessageKeys::ACTOR, actor}, {MessageKeys::NAME, name.left(MAX_NAME)}};
}

bool BannedMember::valid(const QVariant &value) {
    const auto row = Strict::map(value);
    return row && Strict::exact_keys(*row, {"actor", "name"}) &&
           Strict::hex(row->value(MessageKeys::ACTOR), 32, true) &&
           Strict::display_text(row->value(MessageKeys::NAME), MAX_NAME);
}

}  // namespace kovrat
