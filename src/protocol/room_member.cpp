/*
 * Builds the record of one room member and checks records that come from elsewhere. A record from
 * make has no optional keys, so the rules for styles and bots apply only to records extended
 * later.
 */
#include "protocol/room_member.h"

#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "protocol/message_keys.h"

namespace kovrat {

QVariantMap RoomMember::make(const QString &name, int team, bool ready, const QString &disk_skin) {
    return {{MessageKeys::NAME, name.left(MAX_NAME)},
            {MessageKeys::TEAM, team},
            {MessageKeys::READY, ready},
            {MessageKeys::DISK_SKIN, disk_skin}};
}

bool RoomMember::valid(const CosmeticCatalog &catalog, const QVariant &value, bool server_view) {
    const auto member = Strict::map(value);
    if (!member) return false;
    // A server view skips only this test of the key set; the value checks below still run for it.
    if (!server_view && !Strict::keys_within(*member, {"name", "team", "ready", "disk_skin"},
                                             {"styles", "account", "bot"})) {
        return false;
    }
    if (!Strict::display_text(member->value(MessageKeys::NAME), MAX_NAME) ||
        !Strict::whole(member->value(MessageKeys::TEAM), 0, SPECTATOR) ||
        !Strict::boolean(member->value(MessageKeys::READY)) ||
        !catalog.valid_disk(member->value(MessageKeys::DISK_SKIN))) {
        return false;
    }
    if (member->contains(MessageKeys::STYLES) &&
        !catalog.valid_flair(member->value(MessageKeys::STYLES))) {
        return false;
    }
    // "account" and "bot" come together, and only for bots.
    const bool has_bot = member->contains(MessageKeys::BOT);
    const bool has_account = member->contains(MessageKeys::ACCOUNT);
    if (has_bot != has_account) return false;
    // The flag must be a real boolean and true: a record with "bot": false is refused, so a
    // human's record leaves out both keys.
    if (has_bot && (member->value(MessageKeys::BOT).typeId() != QMetaType::Bool ||
                    !member->value(MessageKeys::BOT).toBool() ||
                    !Strict::text(member->value(MessageKeys::ACCOUNT), 64, 1))) {
        return false;
    }
    return true;
}

}  // namespace kovrat
