/*
 * Checks the records kept for a room's members and for banned players, both plain maps built by
 * make and judged by valid. The limits are tested from both sides: make shortens a long name to 24
 * characters, while valid refuses a record that arrives with 25.
 */
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "protocol/banned_member.h"
#include "protocol/room_member.h"

#include <gtest/gtest.h>

using namespace kovrat;

TEST(RoomMemberRecords, MemberTable) {
    const QVariantMap base = RoomMember::make("Ada", 1, true, "plain");
    // Copies the valid base and sets one key, so a refused row can be blamed on that key alone.
    auto with = [&](const QString &key, const QVariant &value) {
        QVariantMap member = base;
        member.insert(key, value);
        return member;
    };
    struct Case {
        const char *name;
        QVariantMap member;
        bool valid;
        // Expected result when valid gets true as its third argument: ping_ms passes only then,
        // while the other bad rows stay refused.
        bool valid_from_server;
    };
    const std::vector<Case> cases = {
        {"plain member", base, true, true},
        {"spectator", with("team", 2), true, true},
        {"team 3", with("team", 3), false, false},
        {"team 1.0", with("team", 1.0), true, true},
        {"team text", with("team", "1"), false, false},
        {"name of 25", with("name", QString(25, 'n')), false, false},
        {"ready as number", with("ready", 1), false, false},
        {"unknown skin", with("disk_skin", "no_such_skin"), false, false},
        {"bot", [&] { QVariantMap m = with("bot", true); m.insert("account", "bot-1"); return m; }(), true, true},
        {"bot without account", with("bot", true), false, false},
        {"server's own key", with("ping_ms", 40), false, true},
    };
    const RemoteMarket market;
    const CosmeticCatalog catalog(market);
    for (const Case &c : cases) {
        EXPECT_EQ(RoomMember::valid(catalog, c.member), c.valid) << c.name;
        EXPECT_EQ(RoomMember::valid(catalog, c.member, true), c.valid_from_server) << c.name;
    }
    EXPECT_EQ(RoomMember::make(QString(30, 'x'), 0, false, "plain").value("name").toString().size(), 24);
}

TEST(RoomMemberRecords, BannedRow) {
    EXPECT_TRUE(BannedMember::valid(BannedMember::make("0123456789abcdef0123456789abcdef", "Ada")));
    // The actor id is too short here; the next record has a good id but lacks the name.
    EXPECT_FALSE(BannedMember::valid(BannedMember::make("0123", "Ada")));
    EXPECT_FALSE(BannedMember::valid(QVariantMap{{"actor", "0123456789abcdef0123456789abcdef"}}));
    EXPECT_EQ(BannedMember::make("0123456789abcdef0123456789abcdef", QString(30, 'y')).value("name").toString().size(), 24);
}
