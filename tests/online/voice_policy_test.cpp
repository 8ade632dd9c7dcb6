/*
 * Runs VoicePolicy through tables of cases: which room views may carry voice, how loud a speaker
 * reaches a listener, and how the scopes are named. The gain rows use one roster from members()
 * and pass their own position map, so a row can drop or move a player without touching the others.
 * Each row carries a label that is printed when its expectation fails, and the loop then goes on
 * to the next row.
 */
#include "online/voice/voice_policy.h"

#include <QPointF>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

const QString RED_A(32, u'a'), RED_B(32, u'b'), BLUE(32, u'c'), WATCHER(32, u'd'), STRANGER(32, u'e');

// The roster is keyed by player id. WATCHER's team 2 stands for the spectators in the gain rows,
// and STRANGER has no entry, so rows with that id test someone outside the room.
QVariantMap members() {
    return {{RED_A, QVariantMap{{"name", "A"}, {"team", 0}}},
            {RED_B, QVariantMap{{"name", "B"}, {"team", 0}}},
            {BLUE, QVariantMap{{"name", "C"}, {"team", 1}}},
            {WATCHER, QVariantMap{{"name", "D"}, {"team", 2}}}};
}

TEST(VoicePolicyTest, RoomsAllowVoiceUnlessMatchmadeWithoutAPartyChannel) {
    struct Case {
        const char *what;
        QVariantMap view;
        bool allowed;
    };
    const QString party(24, u'f');
    // The malformed party values isolate one rule each: 23 digits fail on length, while the "g"
    // row and the "0x" row (2 + 22 characters) are still 24 long and can fail only on a character
    // that is not hex.
    const Case cases[] = {
        {"empty view", {}, false},
        {"no matchmaking mark", {{"id", "r"}}, true},
        {"matchmaking false", {{"id", "r"}, {"matchmaking", false}}, true},
        {"matchmaking without party voice", {{"id", "r"}, {"matchmaking", true}}, false},
        {"matchmaking with empty party voice", {{"id", "r"}, {"matchmaking", true}, {"party_voice", ""}}, false},
        {"matchmaking with 24 hex digits", {{"id", "r"}, {"matchmaking", true}, {"party_voice", party}}, true},
        {"23 digits", {{"id", "r"}, {"matchmaking", true}, {"party_voice", party.left(23)}}, false},
        {"a non-hex character", {{"id", "r"}, {"matchmaking", true}, {"party_voice", party.left(23) + "g"}}, false},
        {"a prefix", {{"id", "r"}, {"matchmaking", true}, {"party_voice", "0x" + party.left(22)}}, false},
    };
    for (const Case &c : cases) EXPECT_EQ(VoicePolicy::room_allowed(c.view), c.allowed) << c.what;
}

TEST(VoicePolicyTest, GainsByScopeTeamAndDistance) {
    // Measured from RED_A at the origin, RED_B is 3 units away and BLUE 8.5. The expected gains
    // fit a straight fall from 1 at 3 units to 0 at 14: (14 - 8.5) / (14 - 3) = 0.5.
    const QVariantMap positions{{RED_A, QPointF(0, 0)}, {RED_B, QPointF(3, 0)}, {BLUE, QPointF(8.5, 0)}};
    struct Case {
        const char *what;
        QString scope, listener, speaker;
        QVariantMap positions;
        bool in_match;
        double gain;
    };
    const Case cases[] = {
        {"off hears nobody", "off", RED_A, RED_B, positions, false, 0.0},
        {"nobody hears himself", "all", RED_A, RED_A, positions, false, 0.0},
        {"a stranger is never heard", "all", RED_A, STRANGER, positions, true, 0.0},
        {"a stranger hears nobody", "nearby", STRANGER, RED_A, positions, false, 0.0},
        {"outside a match nearby hears everyone", "nearby", RED_A, BLUE, {}, false, 1.0},
        {"all in a match", "all", RED_A, WATCHER, positions, true, 1.0},
        {"team: own team", "team", RED_A, RED_B, positions, true, 1.0},
        {"team: other team", "team", RED_A, BLUE, positions, true, 0.0},
        {"team: spectator hears spectators only", "team", WATCHER, RED_A, positions, true, 0.0},
        {"nearby: 3 units", "nearby", RED_A, RED_B, positions, true, 1.0},
        {"nearby: 8.5 units", "nearby", RED_A, BLUE, positions, true, 0.5},
        {"nearby: 14 units", "nearby", RED_A, BLUE, {{RED_A, QPointF(0, 0)}, {BLUE, QPointF(0, 14)}}, true, 0.0},
        {"nearby: 20 units", "nearby", RED_A, BLUE, {{RED_A, QPointF(0, 0)}, {BLUE, QPointF(20, 0)}}, true, 0.0},
        {"nearby: no position", "nearby", RED_A, BLUE, {{RED_A, QPointF(0, 0)}}, true, 0.0},
        {"nearby: player and spectator", "nearby", RED_A, WATCHER, positions, true, 0.0},
        {"nearby: spectator and player", "nearby", WATCHER, RED_A, positions, true, 0.0},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(VoicePolicy::gain(c.scope, c.listener, c.speaker, members(), c.positions, c.in_match), c.gain, 1e-9)
            << c.what;
    }
    QVariantMap two_watchers = members();
    // With no positions at all, two spectators still hear each other in full under "nearby",
    // whereas a player without a position is silent.
    two_watchers.insert(STRANGER, QVariantMap{{"name", "E"}});  // no team: a spectator
    EXPECT_EQ(VoicePolicy::gain("nearby", WATCHER, STRANGER, two_watchers, {}, true), 1.0);
}

TEST(VoicePolicyTest, ScopesAndTitles) {
    // List equality also pins the order of the scopes, not just their presence.
    EXPECT_EQ(VoicePolicy::SCOPES, (QStringList{"all", "team", "nearby", "off"}));
    EXPECT_EQ(VoicePolicy::scope_title("nearby"), QStringLiteral("Yakınlık · 14 metre"));
    // An unknown scope still gets a title instead of an empty text.
    EXPECT_EQ(VoicePolicy::scope_title("loud"), QStringLiteral("Kapalı"));
}

}  // namespace
}  // namespace kovrat
