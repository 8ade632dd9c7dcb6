#include "protocol/room_member.h"

#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"

namespace kovrat {

QVariantMap RoomMember::make(const QString &name, int team, bool ready, const QString &disk_skin) {
    return {{QStringLiteral("name"), name.left(MAX_NAME)},
            {QStringLiteral("team"), team},
            {QStringLiteral("ready"), ready},
            {QStringLiteral("disk_skin"), disk_skin}};
}

bool RoomMember::valid(const CosmeticCatalog &catalog, const QVariant &value, bool server_view) {
    const auto member = Strict::map(value);
    if (!member) return false;
    if (!server_view && !Strict::keys_within(*member, {"name", "team", "ready", "disk_skin"},
                                             {"styles", "account", "bot"})) {
        return false;
    }
    if (!Strict::display_text(member->value(QStringLiteral("name")), MAX_NAME) ||
        !Strict::whole(member->value(QStringLiteral("team")), 0, SPECTATOR) ||
        !Strict::boolean(member->value(QStringLiteral("ready"))) ||
        !catalog.valid_disk(member->value(QStringLiteral("disk_skin")))) {
        return false;
    }
    if (member->contains(QStringLiteral("styles")) &&
        !catalog.valid_flair(member->value(QStringLiteral("styles")))) {
        return false;
    }
    // "account" and "bot" come together, and only for bots.
    const bool has_bot = member->contains(QStringLiteral("bot"));
    const bool has_account = member->contains(QStringLiteral("account"));
    if (has_bot != has_account) return false;
    if (has_bot && (member->value(QStringLiteral("bot")).typeId() != QMetaType::Bool ||
                    !member->value(QStringLiteral("bot")).toBool() ||
                    !Strict::text(member->value(QStringLiteral("account")), 64, 1))) {
        return false;
    }
    return true;
}

}  // namespace kovrat
