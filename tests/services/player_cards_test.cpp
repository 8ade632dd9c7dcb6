/*
 * Tests the sending of profile requests and the handling of their replies, first with a real test
 * server and its rules, then with scripted replies that break one rule at a time. A payload either
 * asks for a card, searches for players or changes the own card. The run helper sends it, waits
 * until the client is idle and returns the failure texts, which the tests compare.
 */
#include "services/account_client_test.h"
#include "services/player_cards.h"

namespace kovrat {
namespace {

// A valid card needs six titles. Only title 0 is unlocked, and it is also the one worn; the
// required wins run from 0 to 50.
QVariantMap card(const QVariantMap &changes = {}) {
    QVariantList titles;
    for (int i = 0; i < 6; ++i) titles.append(QVariantMap{{"id", QString::number(i)}, {"label", "U"}, {"unlocked", i == 0}, {"required", i * 10}});
    QVariantMap c{{"account", QString(32, u'b')}, {"username", "Oyuncu"}, {"avatar", "avatar_lion"}, {"bio", ""},
                  {"title", "0"},                 {"wins", 0},            {"titles", titles}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) c.insert(it.key(), it.value());
    return c;
}

class PlayerCardsTest : public testing::AccountClientTest {
protected:
    QStringList run(const QString &base, const QVariantMap &payload, bool quiet = false) {
        // The spy lives for one call, so the list holds this request's failures only. An empty
        // list means success or, for a quiet request, possibly a failure kept silent.
        QSignalSpy failed(&cards, &PlayerCards::failed);
        EXPECT_TRUE(cards.send(base, &identity, payload, quiet));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cards.busy; }, 9000));
        QStringList out;
        for (const auto &args : failed) out.append(args.at(0).toString());
        return out;
    }
    PlayerCards cards;
};

TEST_F(PlayerCardsTest, TheOwnCardAndItsLocksFromTheServer) {
    QSignalSpy changed(&cards, &PlayerCards::changed);
    EXPECT_TRUE(run(server.origin(), {{"get", ""}}).isEmpty());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(cards.own.value("titles").toList().size(), 6);
    // Before the terms are accepted the server refuses the change, and its bare code comes
    // through. After that the locks on title and frame decide, with texts of their own.
    EXPECT_EQ(run(server.origin(), {{"avatar", "avatar_wolf"}, {"bio", "x"}, {"title", "rookie"}}),
              QStringList{"TERMS_REQUIRED"});
    accept_terms();
    EXPECT_EQ(run(server.origin(), {{"avatar", "avatar_wolf"}, {"bio", "x"}, {"title", "legend"}}),
              QStringList{"Bu unvan için yeterli eşleşme galibiyetin yok."});
    EXPECT_EQ(run(server.origin(), {{"frame", "legend"}}), QStringList{"Bu çerçeve için yeterli eşleşme galibiyetin yok."});
    // The same locked frame as above: the refusal still happens, but quiet keeps it from being
    // reported.
    EXPECT_TRUE(run(server.origin(), {{"frame", "legend"}}, true).isEmpty()) << "quiet";
    EXPECT_TRUE(run(server.origin(), {{"avatar", "avatar_wolf"}, {"bio", "Merhaba"}, {"title", "rookie"}}).isEmpty());
    EXPECT_EQ(cards.own.value("bio"), "Merhaba");
}

TEST_F(PlayerCardsTest, ReplyRules) {
    struct Case {
        const char *label;
        QVariantMap reply;
        QVariantMap payload;
        bool quiet;
        QStringList failed;
    };
    QVariantList thirteen;
    for (int i = 0; i < 13; ++i) thirteen.append(QVariantMap{{"account", QString(32, u'c')}, {"username", "abc"}});
    QVariantList five = card().value("titles").toList();
    five.removeLast();
    // Quiet hides an invalid own card, but not a bad search reply or a card of the wrong player.
    // In that last case the card belongs to the "b" account while "a" was asked for; an empty
    // "get" names no account, so the same card passes there. An avatar may also be a disc design
    // such as "plain".
    const Case cases[] = {
        {"13 rows", {{"schema", 1}, {"players", thirteen}}, {{"search", "abc"}}, true, {"Arama yanıtı geçersiz."}},
        {"a hyphen in a row", {{"schema", 1}, {"players", QVariantList{QVariantMap{{"account", QString(32, u'c')}, {"username", "a-b"}}}}},
         {{"search", "abc"}}, true, {"Arama yanıtı geçersiz."}},
        {"5 titles", {{"schema", 1}, {"card", card({{"titles", five}})}}, {{"get", ""}}, false, {"Profil yanıtı geçersiz."}},
        {"5 titles, quiet", {{"schema", 1}, {"card", card({{"titles", five}})}}, {{"get", ""}}, true, {}},
        {"a bio of 121", {{"schema", 1}, {"card", card({{"bio", QString(121, u'x')}})}}, {{"get", ""}}, false, {"Profil yanıtı geçersiz."}},
        {"a frame outside the six", {{"schema", 1}, {"card", card({{"frame", "gold"}})}}, {{"get", ""}}, false, {"Profil yanıtı geçersiz."}},
        {"a disc design as avatar", {{"schema", 1}, {"card", card({{"avatar", "plain"}})}}, {{"get", ""}}, false, {}},
        {"another player's card", {{"schema", 1}, {"card", card()}}, {{"get", QString(32, u'a')}}, true,
         {"Profil yanıtı başka bir oyuncuya ait."}},
    };
    for (const Case &c : cases) {
        script(200, c.reply);
        EXPECT_EQ(run(scripted_origin(), c.payload, c.quiet), c.failed) << c.label;
    }
    EXPECT_EQ(scripted.last_header("x-kovrat-avatars"), "2");
}

}  // namespace
}  // namespace kovrat
