/*
 * Hands notification maps to the screen and reads back label texts, buttons found by object name,
 * and the signal a press emits. The flag passed with the rows decides whether an invite's join
 * button can be pressed. A press is judged by the signal's second argument, the action word, which
 * tells friend requests, invites and party invites apart.
 */
#include "market/notification_screen.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// The id is the same for each row, so tests pick rows by position. The name carries markup for the
// plain-text check to bite on.
QVariantMap item(const QString &kind, bool active, bool read = false) {
    return {{"id", QString(32, QLatin1Char('1'))}, {"kind", kind}, {"active", active}, {"read", read},
            {"name", "<b>Ana</b>"}, {"sender", QString(32, QLatin1Char('b'))}};
}

// The search is recursive and finds labels only; button captions have to be read from the buttons.
QStringList texts(const QWidget &root) {
    QStringList out;
    for (const QLabel *label : root.findChildren<QLabel *>()) out << label->text();
    return out;
}

TEST(NotificationScreenTest, EmptyListShowsOnlyItsTwoLines) {
    NotificationScreen screen;
    screen.configure("BİLDİRİMLER", "", [] {});
    screen.show_items({}, true);
    EXPECT_TRUE(texts(screen).contains(QStringLiteral("HENÜZ BİLDİRİM YOK")));
    EXPECT_TRUE(texts(screen).contains(QStringLiteral("İstekler ve davetler burada görünür.")));
    EXPECT_TRUE(screen.findChildren<QPushButton *>("NotificationAccept").isEmpty());
}

TEST(NotificationScreenTest, ControlsByKindAndState) {
    NotificationScreen screen;
    screen.configure("BİLDİRİMLER", "", [] {});
    QSignalSpy chosen(&screen, &NotificationScreen::selected);
    screen.show_items({item("request", true, true), item("request", false), item("invite", true), item("invite", false),
                       item("accepted", true)},
                      false);
    const QStringList shown = texts(screen);
    EXPECT_TRUE(shown.contains(QStringLiteral("İstek artık beklemede değil.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Davetin süresi doldu.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Arkadaşlık isteğin kabul edildi")));
    // Left to detect the format itself, a QLabel would render the tags and let a player's name
    // style the row.
    for (const QLabel *name : screen.findChildren<QLabel *>("NotificationName")) EXPECT_EQ(name->textFormat(), Qt::PlainText);
    // A read request that is still active keeps its buttons; a press disables the row and answers once.
    QPushButton *accept = screen.findChild<QPushButton *>("NotificationAccept");
    ASSERT_TRUE(accept);
    accept->click();
    accept->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][1].toString(), "accept");
    // Without a free place to join: the long text, not pressable, while "REDDET" still works.
    QPushButton *join = screen.findChild<QPushButton *>("NotificationJoin");
    ASSERT_TRUE(join);
    EXPECT_EQ(join->text(), QStringLiteral("MEVCUT ODADAN ÇIKINCA KATILABİLİRSİN"));
    EXPECT_FALSE(join->isEnabled());
    QList<QPushButton *> refuse = screen.findChildren<QPushButton *>("NotificationRefuse");
    // One from the active request, one from the active invite; expired rows and the accepted
    // notice have none. Index 1 is therefore the invite.
    ASSERT_EQ(refuse.size(), 2);
    refuse[1]->click();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1][1].toString(), "dismiss");
}

TEST(NotificationScreenTest, JoinAnswersOncePerPressAndPartyInvitesAnswerAsParty) {
    NotificationScreen screen;
    screen.configure("BİLDİRİMLER", "", [] {});
    QSignalSpy chosen(&screen, &NotificationScreen::selected);
    screen.show_items({item("invite", true), item("party", true)}, true);
    QList<QPushButton *> joins = screen.findChildren<QPushButton *>("NotificationJoin");
    ASSERT_EQ(joins.size(), 2);
    EXPECT_EQ(joins[0]->text(), QStringLiteral("KATIL"));
    joins[0]->click();
    EXPECT_FALSE(joins[0]->isEnabled()) << "a second press would send a second join";
    joins[0]->click();
    joins[1]->click();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0][1].toString(), "join");
    EXPECT_EQ(chosen[1][1].toString(), "party_accept");
    // This row's join was already pressed, yet its refusal still goes out: a join press must not
    // lock the refuse button.
    screen.findChildren<QPushButton *>("NotificationRefuse")[1]->click();
    EXPECT_EQ(chosen.last()[1].toString(), "party_decline");
}

}  // namespace
}  // namespace kovrat
