/*
 * Checks how invite links are built from a room and a token, and how strictly they are read back.
 * Building gives an empty string for input it refuses, and parsing gives an empty map, so the
 * tests read emptiness as refusal. A link made for the default origin has the same form that the
 * accepted cases of the parser start from.
 */
#include "core/records/room_invite.h"

#include <gtest/gtest.h>

using kovrat::RoomInvite;

namespace {

// A valid room is 24 hex digits and a valid token 48; the tests cut one digit off each to get the
// nearest invalid length.
const QString ROOM = QStringLiteral("0123456789abcdef01234567");
const QString TOKEN = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef");

TEST(RoomInviteTest, LinksAreMadeOnlyOnTheDefaultOrigin) {
    EXPECT_EQ(RoomInvite::link(ROOM, TOKEN), RoomInvite::ORIGIN + "/join?room=" + ROOM + "&token=" + TOKEN);
    EXPECT_EQ(RoomInvite::link(ROOM, TOKEN, RoomInvite::ORIGIN), RoomInvite::link(ROOM, TOKEN));
    EXPECT_EQ(RoomInvite::link(ROOM.left(23), TOKEN), QString());
    EXPECT_EQ(RoomInvite::link(ROOM, TOKEN.left(47)), QString());
    // The origin is compared as exact text, so a trailing slash is enough to refuse it.
    EXPECT_EQ(RoomInvite::link(ROOM, TOKEN, RoomInvite::ORIGIN + "/"), QString());
    // Hex digits may be in upper case.
    EXPECT_EQ(RoomInvite::link(ROOM.toUpper(), TOKEN.toUpper()).isEmpty(), false);
    EXPECT_TRUE(RoomInvite::valid_room(ROOM.toUpper()));
    // The length is right, so only the last character can be the cause of the refusal.
    EXPECT_FALSE(RoomInvite::valid_room(ROOM.left(23) + "g"));
    EXPECT_FALSE(RoomInvite::valid_token(42));
}

TEST(RoomInviteTest, ParseAcceptsAndRefuses) {
    const QString join = RoomInvite::ORIGIN + "/join?";
    const QString app = QStringLiteral("kovrat://room?");
    const QString query = "room=" + ROOM + "&token=" + TOKEN;
    struct Case {
        QString text;
        bool accepted;
    };
    // The upper-case case turns the keys back to lower case, so only the digits differ. The padded
    // case is filled with x to 513 characters in all, one more than 512.
    const Case cases[] = {
        {join + query, true},
        {join + "token=" + TOKEN + "&room=" + ROOM, true},
        {RoomInvite::ACCEPTED_ORIGINS[1] + "/join?" + query, true},
        {RoomInvite::ACCEPTED_ORIGINS[2] + "/join?" + query, true},
        {app + query, true},
        {app + query + "&server=home", true},
        {app + "server=tr&" + query, true},
        {join + query.toUpper().replace("ROOM=", "room=").replace("TOKEN=", "token="), true},
        {join + query + "&server=home", false},  // "server" only on app links
        {app + query + "&server=eu", false},
        {join + query + "&extra=1", false},
        {join + query + "&room=" + ROOM, false},
        {join + "room=&token=" + TOKEN, false},
        {join + query + "&", false},
        {join + "room=" + ROOM + "&&token=" + TOKEN, false},
        {join + "room=" + ROOM + "=x&token=" + TOKEN, false},
        {join + "room" + "&token=" + TOKEN, false},
        {join + query + "#frag", false},
        {join + "room=" + ROOM, false},
        {join + "room=" + ROOM.left(23) + "&token=" + TOKEN, false},
        {join + "room=%30" + ROOM.mid(1) + "&token=" + TOKEN, false},  // no percent-decoding
        {join + query + QString(512 - (join + query).size() + 1, u'x'), false},
        {QStringLiteral("https://evil.example/join?") + query, false},
        {RoomInvite::ORIGIN.toUpper() + "/join?" + query, false},
        {QStringLiteral("KOVRAT://room?") + query, false},
        {query, false},
        {QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QVariantMap invite = RoomInvite::parse(c.text);
        EXPECT_EQ(!invite.isEmpty(), c.accepted);
        if (c.accepted) {
            // An accepted "server" is checked but not handed on: the map has just these two keys.
            EXPECT_EQ(invite.keys(), (QStringList{"room", "token"}));
            EXPECT_EQ(invite.value("room").toString().toLower(), ROOM);
            EXPECT_EQ(invite.value("token").toString().toLower(), TOKEN);
        }
    }
}

TEST(RoomInviteTest, ParseKeepsTheOrderOfTheLink) {
    // A QVariantMap sorts its keys, so the order in the link can only be reported through this
    // separate list.
    QStringList order;
    RoomInvite::parse(RoomInvite::ORIGIN + "/join?token=" + TOKEN + "&room=" + ROOM, &order);
    EXPECT_EQ(order, (QStringList{"token", "room"}));
}

}  // namespace
