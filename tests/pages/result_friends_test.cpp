/*
 * Renders the friend rows of a finished server match twice, with the social service present and
 * then absent. The page joins two sources: the roster gives names and teams by actor, the social
 * view links an actor to an account and its lists. The rows, their buttons and the emitted action
 * are checked against that join.
 */
#include "pages/result_page.h"
#include "shell/page_kit.h"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

QString hex(char c) { return QString(32, QLatin1Char(c)); }

// The name differs from the roster's on purpose: a row reading "Bora" and not "x" shows that the
// roster supplies it.
QVariantMap contact(const QString &account) { return {{"account", account}, {"name", "x"}}; }

// The co-players of a server match, each with the friend button the social view gives: the last list that holds
// the account wins, an account that is not 32 hex digits or a missing service leaves the button off, and the own
// actor and spectators are not listed. Names are shown as written.
TEST(ResultFriendsTest, CoPlayersCarryTheirFriendState) {
    PageKit kit;
    PageKit::Frame frame = kit.frame(QStringLiteral("MAÇ SONU"), QString());
    // Owns the frame's widgets. It is declared before the page, so the page goes first at the end
    // of the test.
    std::unique_ptr<QWidget> root(frame.root);
    ResultPage::Inputs inputs;
    // Team 2 marks a spectator. d1 has no name and no entry among the social players, so its row
    // falls back to "Oyuncu" with the add label.
    inputs.result = {{"entry", QVariantMap{{"source", "server"}, {"red", 1}, {"blue", 0}, {"size", 2}}},
                     {"queue", true},
                     {"roster", QVariantMap{{"me", QVariantMap{{"name", "Ben"}, {"team", 0}}},
                                            {"a1", QVariantMap{{"name", "<b>Ayşe</b>"}, {"team", 0}}},
                                            {"b1", QVariantMap{{"name", "Bora"}, {"team", 1}}},
                                            {"c1", QVariantMap{{"name", "Can"}, {"team", 1}}},
                                            {"d1", QVariantMap{{"team", 1}}},
                                            {"s1", QVariantMap{{"name", "İzleyici"}, {"team", 2}}}}}};
    ResultPage page(inputs, kit, frame);
    // Account a is in both sent and requests, and requests wins, giving KABUL ET. Account b is a
    // friend, and "kisa" is too short to be an account.
    const QVariantMap social{{"players", QVariantList{QVariantMap{{"actor", "a1"}, {"account", hex('a')}},
                                                      QVariantMap{{"actor", "b1"}, {"account", hex('b')}},
                                                      QVariantMap{{"actor", "c1"}, {"account", "kisa"}}}},
                             {"friends", QVariantList{contact(hex('b'))}},
                             {"sent", QVariantList{contact(hex('a'))}},
                             {"requests", QVariantList{contact(hex('a'))}}};
    page.render_friends(social, "me", true);
    EXPECT_EQ(page.friend_rows(), QStringList({"<b>Ayşe</b>  ·  KABUL ET", "Bora  ·  ARKADAŞIN", "Can  ·  ARKADAŞ EKLE",
                                               "Oyuncu  ·  ARKADAŞ EKLE"}));
    QList<QPushButton *> actions = root->findChildren<QPushButton *>("ResultFriendAction");
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled()) << "already a friend";
    EXPECT_FALSE(actions[2]->isEnabled()) << "no valid account";
    QStringList sent;
    QObject::connect(&page, &ResultPage::friend_action, [&](const QString &kind, const QString &account) {
        sent.append(kind + ":" + account);
    });
    actions[0]->click();
    EXPECT_EQ(sent, QStringList{"accept:" + hex('a')});

    page.render_friends(social, "me", false);
    // No event loop runs here, so rows given up with deleteLater() would still be found. The
    // button list is fetched again because the old pointers may be dead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    actions = root->findChildren<QPushButton *>("ResultFriendAction");
    ASSERT_EQ(actions.size(), 4) << "the old rows are gone";
    for (QPushButton *button : actions) EXPECT_FALSE(button->isEnabled()) << "no social service";
}

}  // namespace
}  // namespace kovrat
