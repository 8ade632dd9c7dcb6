/*
 * Feeds finished match results to the match recorder and then checks, mostly through the server's
 * routes, what each player gets from them: history entries, experience, coins, chests, bonus card
 * use and player card wins. The fixture's play() builds a result by hand and records it directly,
 * so no match is simulated. Bonus cards are written straight into the shop table. The diagnostics
 * test uses only the fixture's devices and routes, and checks how reports are confirmed, refused
 * and limited.
 */
#include "server/accounts/account_face.h"
#include "server/accounts/match_recorder.h"
#include "server/account_server_test.h"
#include "server/faces/diagnostics_face.h"
#include "server/faces/player_card_face.h"

#include <QSqlQuery>

namespace kovrat::server {
namespace {

class MatchRecordsTest : public AccountServerTest {
protected:
    QString actor(const DeviceKey &device) { return DeviceKey::actor_of(device.public_der()); }
    // A 1v1 match of the two devices, red (the first device) scoring `red`, blue `blue`.
    QString play(qint64 red, qint64 blue, bool blue_left = false, bool matchmaking = true,
                 const QVariant &red_stats = QVariant(), const QVariant &blue_stats = QVariant()) {
        QVariantMap red_player{{"team", 0}, {"name", "Kirmizi"}, {"left", false}};
        QVariantMap blue_player{{"team", 1}, {"name", "Mavi"}, {"left", blue_left}};
        // Left out, not null, when a test gives no stats, so the recorder gets a result without
        // that member.
        if (red_stats.isValid()) red_player.insert("stats", red_stats);
        if (blue_stats.isValid()) blue_player.insert("stats", blue_stats);
        const QVariantMap players{{actor(key), red_player}, {actor(second_key), blue_player}};
        const QVariantMap result{{"room", QString(24, u'a')}, {"size", 1},   {"red", red},
                                 {"blue", blue},             {"matchmaking", matchmaking},
                                 {"elapsed_s", 90},          {"players", players}};
        QString id;
        // The id is filled in by reference inside the job, so this relies on run() returning after
        // the job has ended.
        server.worker().run([&] { id = server.match_recorder().record(result, server.account_face().now()); });
        return id;
    }
    // The list comes newest first, so callers take first() for the match just played.
    QVariantList matches(const DeviceKey &device) {
        const ServerReply reply = call("GET", "/matches", {}, &device);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(json(reply).size(), 2);
        return json(reply).value("matches").toList();
    }
    // An empty "get" asks for the caller's own card; another player's card is asked for by account
    // code.
    QVariantMap card(const DeviceKey *device = nullptr) {
        return json(post("/player-card", {{"get", ""}}, device)).value("card").toMap();
    }
};

TEST_P(MatchRecordsTest, AFinishedMatchIsRecordedAndRewardedForEachPlayer) {
    const QString result = play(2, 1);
    ASSERT_EQ(result.size(), 32);
    const QVariantMap red = matches(key).first().toMap();
    const QVariantMap blue = matches(second_key).first().toMap();
    struct Expect {
        QVariantMap entry;
        int team;
        const char *outcome;
        const char *opponent;
    };
    for (const Expect &e : {Expect{red, 0, "win", "Mavi"}, Expect{blue, 1, "loss", "Kirmizi"}}) {
        EXPECT_EQ(e.entry.value("id"), result);
        EXPECT_EQ(e.entry.value("team"), e.team);
        EXPECT_EQ(e.entry.value("outcome"), e.outcome);
        EXPECT_EQ(e.entry.value("reason"), "normal");
        EXPECT_EQ(e.entry.value("opponents"), QVariantList{e.opponent});
        EXPECT_LE(e.entry.value("started").toLongLong(), e.entry.value("ended").toLongLong());
    }
    QVariantMap experience = profile().value("experience").toMap();
    EXPECT_EQ(experience.value("earned"), MatchRecorder::WIN_XP);
    EXPECT_EQ(experience.value("match"), result);
    EXPECT_EQ(experience.value("level"), 2) << "100 points reach level 2";
    EXPECT_EQ(experience.value("level_up"),
              (QVariantMap{{"level", 2}, {"disks", AccountFace::level_disks(2)}, {"chests", 1}}));
    // The wallet carries the match's coins and the level's reward, and the inventory the level's chest; the
    // loser stays on level 1 with neither.
    const QVariantMap wallet = json(post("/shop", {{"get", true}, {"wallet_v", 3}}));
    EXPECT_EQ(wallet.value("rewards"), (QVariantList{QVariantMap{{"match", result}, {"coins", MatchRecorder::WIN_COINS}}}));
    EXPECT_EQ(wallet.value("coins"), MatchRecorder::WIN_COINS + AccountFace::level_disks(2));
    EXPECT_EQ(json(post("/shop", {{"activity", true}})).value("chests"), 1);
    EXPECT_FALSE(profile(&second_key).value("experience").toMap().contains("level_up"));
    EXPECT_EQ(json(post("/shop", {{"activity", true}}, &second_key)).value("chests"), 0);
    EXPECT_EQ(card().value("wins"), 1);
    EXPECT_EQ(card(&second_key).value("wins"), 0);
    // Level 3 (250 more points) brings one more chest beside the one held; a match short of it brings none.
    ASSERT_EQ(play(2, 1).size(), 32);
    // Level 3 is reached at 100 + 250 = 350 points. Two wins must stay below that and the third
    // must reach it, so these checks hold only while WIN_XP is from 117 to 174.
    EXPECT_EQ(json(post("/shop", {{"activity", true}})).value("chests"), 1);
    ASSERT_EQ(play(2, 1).size(), 32);
    experience = profile().value("experience").toMap();
    EXPECT_EQ(experience.value("level_up").toMap().value("level"), 3);
    EXPECT_EQ(experience.value("level_up").toMap().value("chests"), 1);
    EXPECT_EQ(json(post("/shop", {{"activity", true}})).value("chests"), 2);
}

TEST_P(MatchRecordsTest, ActiveBonusCardsRaiseTheCoinsOfTheMatchesTheyCover) {
    const QString red = profile().value("account_id").toString();
    const QString blue = profile(&second_key).value("account_id").toString();
    // Writes a card row directly. The id is one character repeated 32 times, so remaining() can
    // find the row again by that character. A failed ASSERT in a lambda leaves only the lambda,
    // not the test.
    const auto give = [&](const QString &account, char id, const char *kind, bool active, qint64 remaining, qint64 at) {
        ASSERT_TRUE(server.account_face().store().run(
            "INSERT INTO shop_bonus_cards (id, account, kind, active, remaining, created_at) VALUES (?, ?, ?, ?, ?, ?)",
            {QString(32, QLatin1Char(id)), account, kind, active ? 1 : 0, remaining, at}));
    };
    // Red holds two active cards and a waiting one; the small counts make both active cards run
    // out within the three matches below.
    give(red, '1', "disk", true, 2, 1);
    give(red, '2', "victory_pro", true, 1, 2);
    give(red, '3', "disk_pro", false, 10, 3);
    give(blue, '4', "disk", true, 5, 4);
    // Gives -1 when the match has no reward entry at all, which keeps that apart from an entry of
    // 0 coins, the result expected for a player who left.
    const auto coins_of = [&](const QString &result, const DeviceKey &device) -> qint64 {
        for (const QVariant &reward : json(post("/shop", {{"get", true}, {"wallet_v", 3}}, &device)).value("rewards").toList()) {
            if (reward.toMap().value("match") == result) return reward.toMap().value("coins").toLongLong();
        }
        return -1;
    };
    // Gives -1 when the row is gone, which is what a used-up card leaves behind.
    const auto remaining = [&](char id) -> qint64 {
        auto query = server.account_face().store().run("SELECT remaining FROM shop_bonus_cards WHERE id = ?",
                                                       {QString(32, QLatin1Char(id))});
        return query && query->next() ? query->value(0).toLongLong() : -1;
    };
    struct Match {
        qint64 red, blue;
        bool blue_left;
        qint64 red_coins, blue_coins;
        const char *why;
    };
    // The order matters, since each match changes the cards left for the next. Red's disk card
    // goes from 2 to 1 to gone, and the victory card is gone after the first win. Both percentages
    // are taken from the base, so the first win pays 60 + 15 + 30 = 105, not one bonus on top of
    // the other. A quarter of 15 is 3.75 and pays 3, so the bonus is rounded down.
    const Match games[] = {
        // 60 + 25 % (disk) + 50 % (victory+); the loser's disk card pays 25 % of 15.
        {2, 1, false, 60 + 15 + 30, 15 + 3, "a win takes both families"},
        // The victory card is spent; the disk card pays on a loss; a player who left earns and spends nothing.
        {0, 1, true, 15 + 3, 0, "a loss takes only the disk family"},
        {1, 0, false, 60, 15 + 3, "spent cards are gone, a waiting card pays nothing"},
    };
    for (const Match &game : games) {
        const QString result = play(game.red, game.blue, game.blue_left);
        ASSERT_EQ(result.size(), 32);
        EXPECT_EQ(coins_of(result, key), game.red_coins) << game.why;
        EXPECT_EQ(coins_of(result, second_key), game.blue_coins) << game.why;
        // An upper bound and not an exact value, because red's matches include a loss as well as
        // wins.
        EXPECT_LE(profile().value("experience").toMap().value("earned").toLongLong(), MatchRecorder::WIN_XP)
            << "experience is not boosted";
    }
    EXPECT_EQ(remaining('1'), -1);
    EXPECT_EQ(remaining('2'), -1);
    EXPECT_EQ(remaining('3'), 10);
    // Blue started with 5 and played three matches, but was charged only for the two it stayed in.
    EXPECT_EQ(remaining('4'), 3) << "the match blue left cost no card match";
    const QVariantList shown = json(post("/shop", {{"activity", true}})).value("bonus_cards").toList();
    ASSERT_EQ(shown.size(), 1) << "the shop lists only the cards left";
    EXPECT_EQ(shown.first().toMap().value("kind"), "disk_pro");
}

TEST_P(MatchRecordsTest, TheRecordKeepsThePlayersOwnGoalsAndACardCoversOnlyAContributedMatch) {
    const QString red = profile().value("account_id").toString();
    // One card good for 5 matches, more than the four cases below can use, so it does not run out
    // part way.
    ASSERT_TRUE(server.account_face().store().run(
        "INSERT INTO shop_bonus_cards (id, account, kind, active, remaining, created_at) VALUES (?, ?, 'disk', 1, 5, 1)",
        {QString(32, QLatin1Char('5')), red}));
    const auto reward = [&](const QString &result) -> qint64 {
        for (const QVariant &entry : json(post("/shop", {{"get", true}, {"wallet_v", 3}})).value("rewards").toList()) {
            if (entry.toMap().value("match") == result) return entry.toMap().value("coins").toLongLong();
        }
        return -1;
    };
    struct Case {
        QVariant stats;  // red's [goals, assists] in the room's result
        QVariant recorded;
        qint64 coins;
    };
    // With 60 coins for a win, a covered match pays 60 * 125 / 100 = 75 and an uncovered one 60.
    // In the last case the counts are dropped from the record but the card still pays, as it does
    // for a result with no stats.
    const Case cases[] = {
        {QVariantList{0, 0}, QVariantList{0, 0}, MatchRecorder::WIN_COINS},           // no goal, no assist: not covered
        {QVariantList{0, 1}, QVariantList{0, 1}, MatchRecorder::WIN_COINS * 125 / 100},  // an assist is a contribution
        {QVariantList{1, 0}, QVariantList{1, 0}, MatchRecorder::WIN_COINS * 125 / 100},
        {QVariantList{1, -1}, QVariant(), MatchRecorder::WIN_COINS * 125 / 100},      // counts out of range: not recorded
    };
    for (const Case &c : cases) {
        const QString result = play(1, 0, false, true, c.stats, QVariantList{0, 0});
        ASSERT_EQ(result.size(), 32);
        EXPECT_EQ(reward(result), c.coins) << c.stats.toList().value(0).toInt() << "," << c.stats.toList().value(1).toInt();
        const QVariantMap entry = matches(key).first().toMap();
        EXPECT_EQ(entry.value("stats"), c.recorded);
    }
}

TEST_P(MatchRecordsTest, APlayerWhoLeftLosesWhateverTheScoreAndOnlyTwentyAreKept) {
    play(0, 3, true);
    const QVariantMap left = matches(second_key).first().toMap();
    EXPECT_EQ(left.value("outcome"), "loss");
    EXPECT_EQ(left.value("reason"), "left_match");
    EXPECT_EQ(profile(&second_key).value("experience").toMap().value("earned"), 0);
    // A private room's win counts experience but not a card win.
    play(1, 0, false, false);
    EXPECT_EQ(card().value("wins"), 0);
    // Twenty more matches on top of the two above, so the oldest have to go. Red's score rises
    // from 0 to 19, which makes the newest entry recognisable.
    for (int i = 0; i < 20; ++i) play(i, 0);
    const QVariantList kept = matches(key);
    EXPECT_EQ(kept.size(), AccountStore::KEPT_MATCHES);
    EXPECT_EQ(kept.first().toMap().value("red"), 19) << "newest first";
}

TEST_P(MatchRecordsTest, CardsUnlockWithWinsAndSearchMatchesNamesAsWritten) {
    accept_terms();
    const QString code = profile().value("account_id").toString();
    EXPECT_EQ(card().value("titles").toList().size(), 6);
    EXPECT_EQ(post("/player-card", {{"avatar", "avatar_wolf"}, {"bio", "Merhaba"}, {"title", "challenger"}}).error_code(),
              "TITLE_LOCKED");
    EXPECT_EQ(post("/player-card", {{"frame", "first_win"}}).error_code(), "FRAME_LOCKED");
    // BAD_REQUEST, not TITLE_LOCKED, shows that the refusal is for the unknown avatar here and for
    // the 121-character bio below.
    EXPECT_EQ(post("/player-card", {{"avatar", "no_such"}, {"bio", ""}, {"title", "rookie"}}).error_code(), "BAD_REQUEST");
    EXPECT_EQ(post("/player-card", {{"avatar", "avatar_wolf"}, {"bio", QString(121, u'x')}, {"title", "rookie"}})
                  .error_code(),
              "BAD_REQUEST");
    EXPECT_EQ(post("/player-card", {{"avatar", "avatar_wolf"}, {"bio", "x"}, {"title", "rookie"}}, &second_key)
                  .error_code(),
              "TERMS_REQUIRED");
    // One matchmaking win opens both the title and the frame refused above.
    play(1, 0);
    const ServerReply saved = post("/player-card", {{"avatar", "avatar_wolf"}, {"bio", "Merhaba"}, {"title", "challenger"}});
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(json(saved).value("card").toMap().value("title"), "challenger");
    EXPECT_EQ(post("/player-card", {{"frame", "first_win"}}).status, 200);
    // Another player's card by its code.
    EXPECT_EQ(json(post("/player-card", {{"get", code}}, &second_key)).value("card").toMap().value("bio"), "Merhaba");
    EXPECT_EQ(post("/player-card", {{"get", QString(32, u'0')}}).status, 404);

    ASSERT_EQ(post("/profile", {{"username", "ab_cd"}, {"revision", profile().value("revision")}}).status, 200);
    accept_terms(&second_key);
    // This name differs from "ab_cd" only where that has its underscore. In SQL LIKE an unescaped
    // "_" stands for any one character, so "AB_" would then find both players.
    ASSERT_EQ(post("/profile", {{"username", "abxcd"}, {"revision", profile(&second_key).value("revision")}}, &second_key)
                  .status,
              200);
    // "_" is matched as itself, not as any character.
    const QVariantList found = json(post("/player-card", {{"search", "AB_"}})).value("players").toList();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().toMap(), (QVariantMap{{"account", code}, {"username", "ab_cd"}}));
}

TEST_P(MatchRecordsTest, DiagnosticsReportsAreStoredOnceAndRateLimited) {
    // The id is n as 32 hex digits padded with zeros, so 1 ends in "01" and 100 in "64", and an
    // equal n means the same report. A row of 16 samples is accepted; a row of 15 is refused
    // below.
    auto report = [](int n) {
        return QVariantMap{{"schema", 2},     {"id", QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'))},
                           {"at", 1800000000}, {"build", 224},
                           {"platform", "desktop"}, {"mode", "classic"}, {"size", 1}, {"end", "completed"},
                           {"variant", ""},   {"samples", QVariantList{QVariantList(16, 0)}}};
    };
    EXPECT_EQ(post("/diagnostics", report(1)).status, 204);
    EXPECT_EQ(post("/diagnostics", report(1)).status, 204) << "a repeat is confirmed again";
    QVariantMap bad = report(2);
    bad.insert("samples", QVariantList{QVariantList(15, 0)});
    EXPECT_EQ(post("/diagnostics", bad).error_code(), "BAD_REPORT");
    // Report 1 and these make REPORT_BURST accepted reports. The repeat and the malformed report
    // must not have used up any of the allowance, or the last one here would be refused.
    for (int n = 2; n <= DiagnosticsFace::REPORT_BURST; ++n) ASSERT_EQ(post("/diagnostics", report(n)).status, 204);
    // An id not sent before, so it cannot be taken for a repeat; that needs REPORT_BURST to stay
    // below 100.
    EXPECT_EQ(post("/diagnostics", report(100)).error_code(), "DIAGNOSTICS_RATE_LIMIT");
    EXPECT_EQ(post("/diagnostics", report(101), &second_key).status, 204) << "the limit is per account";
    // A null device in call() sends the request without a sign-in, while card() passes null on to
    // post() and gets the first device.
    EXPECT_EQ(call("POST", "/diagnostics", report(102), nullptr).error_code(), "AUTH_INVALID");
}

INSTANTIATE_TEST_SUITE_P(Storage, MatchRecordsTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kovrat::server
