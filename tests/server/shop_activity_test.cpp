// The shop's activity kinds on POST /shop: chests bought at the server's prices and opened with the prize drawn
// on the server, one operation per request id, rename cards, boost and bonus cards, the guide chest, and missions
// counted from the account's finished server matches.
#include "server/account_server_test.h"
#include "server/accounts/account_face.h"
#include "server/faces/shop_activity.h"

#include <QSet>

namespace kovrat::server {
namespace {

// An id of 32 equal characters, so one letter names a request: a new letter is a new operation and
// the same letter with the same body repeats one.
QString request_id(char c) { return QString(32, QLatin1Char(c)); }

// Gives each test an account with 2000 coins and 100 hearts from a redeemed promo code. state is a
// snapshot taken at the end of set-up and does not follow later purchases; a test that changes the
// account reads the reply to its request or calls activity() again.
class ShopActivityTest : public AccountServerTest {
protected:
    void SetUp() override {
        AccountServerTest::SetUp();
        // A skip or a fatal failure in the base class returns from its SetUp only. Without this
        // line the set-up would go on with a server that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(server.account_face().store().add_promo("SANDIK", {2000, 100}));
        // Uses up id '0', so the tests begin at '1'.
        ASSERT_EQ(post("/shop", {{"code", "SANDIK"}, {"request_id", request_id('0')}, {"wallet_v", 3}}).status, 200);
        state = activity();
        account = state.value("account").toString();
    }
    QVariantMap activity() {
        const ServerReply reply = post("/shop", {{"activity", true}});
        // An EXPECT, because ASSERT can only be used in functions that return nothing. After a
        // wrong status the body is still parsed, and the caller's own checks fail as well.
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return json(reply);
    }
    // The first offer of the kind, or an empty map when there is none. Values read from an empty
    // map are invalid, so a missing offer shows in the caller's comparisons.
    QVariantMap offer_of(const QVariantMap &reply, const QString &kind) {
        for (const QVariant &offer : reply.value("chest_offers").toList()) {
            if (offer.toMap().value("kind") == kind) return offer.toMap();
        }
        return {};
    }
    QVariantMap state;
    QString account;
};

TEST_P(ShopActivityTest, TheActivityStateCarriesOffersOddsPricesAndMissions) {
    EXPECT_EQ(state.value("balance"), 2000);
    EXPECT_EQ(state.value("hearts"), 100);
    EXPECT_EQ(state.value("chests"), 0);
    EXPECT_EQ(state.value("missions").toList().size(), 6);
    EXPECT_TRUE(state.value("mission_progress").toMap().contains("daily"));
    const QVariantMap chest = offer_of(state, "chest");
    EXPECT_EQ(chest.value("rename_card_per_mille"), ShopActivity::RENAME_CARD_PER_MILLE);
    // The weights of the tiers must add up to total_weight, so that weight divided by total_weight
    // is a tier's share and the shares add up to 1. With weights 1 and 3 the total has to be 4,
    // and the shares are a quarter and three quarters.
    qint64 weights = 0;
    for (const QVariant &tier : chest.value("tiers").toList()) {
        EXPECT_GT(tier.toMap().value("count").toLongLong(), 0);
        EXPECT_FALSE(tier.toMap().contains("items")) << "the prizes themselves stay on the server";
        weights += tier.toMap().value("weight").toLongLong();
    }
    EXPECT_EQ(chest.value("total_weight").toLongLong(), weights);
    EXPECT_GT(weights, 0);
    EXPECT_EQ(state.value("extra_prices").toMap().value("chest").toMap().value("coins"), ShopActivity::CHEST_COINS);
    // A missing field would read as 0, so this also proves that the revision is sent. Purchases
    // hand it back to show which catalogue they were made from.
    EXPECT_GT(state.value("catalog_revision").toLongLong(), 0);
    // The request's form is strict: an additional key is refused, and so is the value false, which
    // does not count as leaving the key out.
    EXPECT_EQ(post("/shop", {{"activity", true}, {"extra", 1}}).error_code(), "BAD_REQUEST");
    EXPECT_EQ(post("/shop", {{"activity", false}}).error_code(), "BAD_REQUEST");
}

TEST_P(ShopActivityTest, AChestIsChargedOncePerRequestAndOpenedWithAServerDrawnPrize) {
    const QVariantMap chest = offer_of(state, "chest");
    // Offer id and revision are taken from the same snapshot, so both describe what the client was
    // shown when it sends the purchase.
    const qint64 revision = state.value("catalog_revision").toLongLong();
    struct Case {
        QVariantMap body;
        const char *error;
    };
    // The rows with id '1' get different errors, so a refused request does not use up its id or
    // have its answer repeated. Seven chests cost more than the 2000 coins, while the two bought
    // below do not, so the rows hold for a price from 286 to 1000. Eleven would cost too much as
    // well but are a BAD_REQUEST: the quantity is checked before the balance.
    const Case refused[] = {
        {{{"buy_extra", "chest"}, {"offer", "chest-0000000000000000"}, {"request_id", request_id('1')}}, "SHOP_CHANGED"},
        {{{"buy_extra", "chest"}, {"offer", chest.value("id")}, {"revision", revision + 1}, {"currency", "coins"},
          {"quantity", 1}, {"request_id", request_id('1')}}, "SHOP_CHANGED"},
        {{{"buy_extra", "chest"}, {"offer", chest.value("id")}, {"quantity", 11}, {"request_id", request_id('1')}}, "BAD_REQUEST"},
        {{{"buy_extra", "chest"}, {"offer", chest.value("id")}, {"currency", "gold"}, {"request_id", request_id('1')}}, "BAD_REQUEST"},
        {{{"buy_extra", "chest"}, {"offer", chest.value("id")}, {"quantity", 7}, {"request_id", request_id('1')}}, "COINS_INSUFFICIENT"},
        {{{"buy_extra", "golden_goose"}, {"request_id", request_id('1')}}, "PRODUCT_UNAVAILABLE"},
        {{{"open_owned", request_id('2')}, {"offer", chest.value("id")}, {"chest_kind", "chest"}}, "NO_CHEST"},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(post("/shop", c.body).error_code(), c.error) << QJsonDocument::fromVariant(c.body).toJson().toStdString();
    }
    EXPECT_EQ(activity().value("balance"), 2000) << "nothing charged";

    const QVariantMap buy{{"buy_extra", "chest"}, {"offer", chest.value("id")}, {"currency", "coins"}, {"quantity", 2},
                          {"revision", revision}, {"request_id", request_id('3')}};
    ASSERT_EQ(post("/shop", buy).status, 200);
    // The same body with the same id is sent again and the second reply is the one checked: 2
    // chests and not 4, paid for once.
    const QVariantMap again = json(post("/shop", buy));
    EXPECT_EQ(again.value("balance"), 2000 - 2 * ShopActivity::CHEST_COINS) << "the same request counts once";
    EXPECT_EQ(again.value("chests"), 2);

    // Here the request id is the value of open_owned itself. Sending the map again is therefore a
    // repeat and not the opening of the second chest.
    const QVariantMap open{{"open_owned", request_id('4')}, {"offer", chest.value("id")}, {"chest_kind", "chest"}};
    const QVariantMap opened = json(post("/shop", open));
    const QString won = opened.value("won").toString();
    // A prize is written as a kind, a colon and the rest. The check stops the test before the
    // prefixes are compared further down.
    ASSERT_TRUE(won.contains(u':')) << won.toStdString();
    EXPECT_EQ(opened.value("chests"), 1);
    const QVariantMap repeat = json(post("/shop", open));
    EXPECT_EQ(repeat.value("won"), won) << "a repeated open answers the same prize";
    EXPECT_EQ(repeat.value("chests"), 1) << "and opens nothing more";
    // The draw decides whether this part runs. Prizes that begin with card: or disk_pieces: are
    // left out, so the checks on the owned list and on the changed offer apply to the other kinds
    // only.
    if (!won.startsWith("card:") && !won.startsWith("disk_pieces:")) {
        const QVariantMap wallet = json(post("/shop", {{"get", true}, {"wallet_v", 3}}));
        EXPECT_TRUE(wallet.value("owned").toStringList().contains(won)) << "the prize is the account's";
        // The offer's id changes with its contents, so an id kept from before the opening no
        // longer names the current chest.
        EXPECT_NE(offer_of(repeat, "chest").value("id"), chest.value("id")) << "an owned prize leaves the chest";
    }
}

TEST_P(ShopActivityTest, RenameCardsBoostsAndBonusCards) {
    // Unlike a chest, a rename card is bought without an offer or a revision. Two of them take
    // twice the price from the 100 hearts of the set-up.
    const QVariantMap card = json(post("/shop", {{"buy_extra", "rename_card"}, {"currency", "hearts"}, {"quantity", 2},
                                                  {"request_id", request_id('5')}}));
    EXPECT_EQ(card.value("rename_cards"), 2);
    EXPECT_EQ(card.value("hearts"), 100 - 2 * ShopActivity::RENAME_CARD_HEARTS);
    EXPECT_EQ(post("/shop", {{"buy_extra", "rename_card"}, {"currency", "coins"}, {"request_id", request_id('6')}}).error_code(),
              "PRODUCT_UNAVAILABLE") << "rename cards are sold for hearts only";

    const QVariantMap boosts = json(post("/shop", {{"buy_extra", "disk"}, {"quantity", 2}, {"request_id", request_id('7')}}));
    const QVariantList cards = boosts.value("bonus_cards").toList();
    // An ASSERT, since at() below must not be called on a list with fewer than two cards.
    ASSERT_EQ(cards.size(), 2);
    const QString first = cards.at(0).toMap().value("id").toString();
    const QString second = cards.at(1).toMap().value("id").toString();
    EXPECT_EQ(cards.at(0).toMap().value("active"), false);
    // A bought card starts inactive and has to be switched on by its own id. While it is active,
    // the second card is refused and not queued behind it.
    const QVariantMap on = json(post("/shop", {{"bonus_card", first}, {"enabled", true}, {"request_id", request_id('8')}}));
    EXPECT_EQ(on.value("bonus_cards").toList().at(0).toMap().value("active"), true);
    EXPECT_EQ(post("/shop", {{"bonus_card", second}, {"enabled", true}, {"request_id", request_id('9')}}).error_code(),
              "BOOST_ACTIVE");
    // The first card is still active here, yet the answer is BONUS_NOT_FOUND: whether the card
    // exists is settled before whether another one is running.
    EXPECT_EQ(post("/shop", {{"bonus_card", request_id('f')}, {"enabled", true}, {"request_id", request_id('a')}}).error_code(),
              "BONUS_NOT_FOUND");
}

TEST_P(ShopActivityTest, TheGuideChestIsGrantedOnce) {
    EXPECT_EQ(json(post("/shop", {{"guide_reward", true}})).value("chests"), 1);
    // This request has no id to tell a repeat by. The count stays at 1 because the grant itself is
    // made once for the account.
    EXPECT_EQ(json(post("/shop", {{"guide_reward", true}})).value("chests"), 1);
}

TEST_P(ShopActivityTest, MissionsCountThePlayersOwnGoalsAssistsAndContributedWins) {
    AccountStore &store = server.account_face().store();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Stores a finished 2-a-side match for the account on team 1, whose side scored 4. The id is
    // 31 letters and the number, so i must be a single digit to keep it at 32 characters. stats
    // holds the player's own goals and assists, in that order.
    const auto finish = [&](int i, const char *outcome, qint64 goals, qint64 assists) {
        const QVariantMap entry{{"id", QString(31, u'd') + QString::number(i)}, {"size", 2}, {"ended", now},
                                {"team", 1}, {"red", 1}, {"blue", 4}, {"outcome", outcome}, {"reason", "normal"},
                                {"stats", QVariantList{goals, assists}}};
        ASSERT_TRUE(store.add_match(account, entry.value("id").toString(), 0, entry));
    };
    finish(1, "win", 0, 0);  // the team's four goals are not the player's; a win without a contribution
    finish(2, "win", 1, 2);
    finish(3, "loss", 0, 1);
    QHash<QString, qint64> daily;
    for (const QVariant &value : activity().value("missions").toList()) {
        const QVariantMap mission = value.toMap();
        // Progress is kept by metric, so only daily missions are taken: one of another kind with
        // the same metric would overwrite the entry.
        if (mission.value("kind") == "daily") daily.insert(mission.value("metric").toString(), mission.value("progress").toLongLong());
    }
    // Goals are 0 + 1 + 0 = 1. Contributions are goals and assists together, 0 + 3 + 1 = 4, and
    // the lost match counts towards them. Of the two wins only the second has a contribution, so
    // wins is 1.
    EXPECT_EQ(daily.value("goals"), 1);
    EXPECT_EQ(daily.value("contributions"), 4);
    EXPECT_EQ(daily.value("wins"), 1);
}

TEST_P(ShopActivityTest, MissionsCountTodaysFinishedMatchesAndRewardEachMilestoneOnce) {
    AccountStore &store = server.account_face().store();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // These entries have no stats. In a match of size 1 the goals of the player's side, red with
    // 2, count as the player's own.
    const auto finish = [&](int i, const char *outcome, const char *reason, qint64 ended) {
        const QVariantMap entry{{"id", QString(31, u'c') + QString::number(i)}, {"size", 1}, {"ended", ended},
                                {"team", 0}, {"red", 2}, {"blue", 1}, {"outcome", outcome}, {"reason", reason}};
        ASSERT_TRUE(store.add_match(account, entry.value("id").toString(), 0, entry));
    };
    finish(1, "win", "normal", now);
    finish(2, "loss", "left_match", now);      // a match left does not count
    // Eight days back lies outside today and outside the current week on whichever weekday the
    // test runs.
    finish(3, "win", "normal", now - 8 * 86400);  // nor one of an earlier week
    QVariantMap reply = activity();
    QHash<QString, qint64> daily;
    for (const QVariant &value : reply.value("missions").toList()) {
        const QVariantMap mission = value.toMap();
        if (mission.value("kind") == "daily") daily.insert(mission.value("metric").toString(), mission.value("progress").toLongLong());
    }
    // Only the first match counts. Without stats it adds 1 contribution, not one for each of its 2
    // goals.
    EXPECT_EQ(daily.value("contributions"), 1);
    EXPECT_EQ(daily.value("goals"), 2);
    EXPECT_EQ(daily.value("wins"), 1);
    const qint64 balance = reply.value("balance").toLongLong();
    EXPECT_EQ(balance, 2000 + 40) << "past half of the daily missions: the coin milestone";
    // With these two the day has matches 1, 4 and 5. The draw adds a match and 2 goals but no win,
    // which gives 3 matches, 3 * 2 = 6 goals and 2 wins.
    finish(4, "win", "normal", now);
    finish(5, "draw", "normal", now);
    reply = activity();
    const QVariantMap progress = reply.value("mission_progress").toMap().value("daily").toMap();
    EXPECT_EQ(progress.value("percent"), 100) << "3 matches, 6 goals, 2 wins";
    for (const QVariant &milestone : progress.value("milestones").toList()) EXPECT_TRUE(milestone.toMap().value("earned").toBool());
    EXPECT_EQ(reply.value("balance").toLongLong(), balance) << "the coin milestone, once";
    EXPECT_EQ(reply.value("chest_stock").toMap().value("chest_daily"), 1) << "the chest milestone";
    // No match was added since the last reading, so asking for the state again must not pay a
    // reward again.
    reply = activity();
    EXPECT_EQ(reply.value("balance").toLongLong(), balance) << "not twice";
    EXPECT_EQ(reply.value("chest_stock").toMap().value("chest_daily"), 1);
}

// Runs every test above once for each storage. The tests themselves do not look at the parameter,
// so the two storages have to give the same answers.
INSTANTIATE_TEST_SUITE_P(Storage, ShopActivityTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kovrat::server
