// Invite links from the outside: a link that parses names a valid room and token, and the link made of them
// parses back to the same.
#include "fuzz_support.h"

#include "core/records/room_invite.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QVariantMap invite = RoomInvite::parse(QString::fromUtf8(fuzz::bytes(data, size)));
    if (invite.isEmpty()) {
        return 0;
    }
    const QVariant room = invite.value(QStringLiteral("room"));
    const QVariant token = invite.value(QStringLiteral("token"));
    fuzz::require(RoomInvite::valid_room(room) && RoomInvite::valid_token(token));
    const QVariantMap again = RoomInvite::parse(RoomInvite::link(room.toString(), token.toString()));
    fuzz::require(again.value(QStringLiteral("room")) == room && again.value(QStringLiteral("token")) == token);
    return 0;
}
