/*
 * Renders the party page from hand-made party and friend maps and checks which buttons are
 * enabled, which texts appear and which requests the presses emit. The helpers build the maps, and
 * the fixture keeps one page alive for the whole test, so a test can render several states in a
 * row. Lookups go through the fixture's functions, which first carry out pending widget deletions;
 * a lookup that bypasses them has to do the same. Requests are read from the action_requested
 * signal, with the action's name first and its details second.
 */
#include "core/catalog/remote_market.h"
#include "pages/party_page.h"
#include "shell/page_kit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// The party page drawn from party states: who may press what, and the requests its buttons ask for.

namespace kovrat {
namespace {

const QString ME = QString(32, QLatin1Char('a'));
const QString ANA = QString(32, QLatin1Char('b'));
const QString BORA = QString(32, QLatin1Char('c'));

// The name depends on the actor: ME is "Ben" and anybody else "Arkadaş", so roster texts tell the
// viewer's own row from the others.
QVariantMap member(const QString &actor, bool ready) {
    return {{"actor", actor}, {"name", actor == ME ? "Ben" : "Arkadaş"}, {"skin", "plain"}, {"ready", ready}};
}

// The leader is passed apart from the members, so the same roster can be drawn with the viewer
// leading it or merely belonging to it.
QVariantMap party(const QString &leader, QVariantList members, int mode = 2, bool locked = false) {
    return {{"type", "party"}, {"schema", 1}, {"id", QString(32, QLatin1Char('e'))}, {"leader", leader},
            {"locked", locked}, {"mode", mode}, {"members", members}};
}

// Accounts are numbered from 1 in list order, as hexadecimal padded to 32 digits: the first friend
// gets 31 zeros and a 1.
QVariantMap social(std::initializer_list<std::pair<const char *, bool>> friends) {
    QVariantList rows;
    int n = 0;
    for (const auto &[name, online] : friends) {
        rows.append(QVariantMap{{"account", QStringLiteral("%1").arg(++n, 32, 16, QLatin1Char('0'))},
                                {"name", QString::fromUtf8(name)}, {"online", online}});
    }
    return {{"code", QString(32, QLatin1Char('f'))}, {"friends", rows}};
}

// Members are destroyed in reverse order, so root and its widgets go while the kit and the market
// still exist. The page pointer does not own anything.
struct PartyPageTest : ::testing::Test {
    void SetUp() override {
        PageKit::Frame made = kit.frame(QStringLiteral("TAKIM GRUBU"), QString(), [] {}, true);
        root.reset(made.root);
        page = new PartyPage(ME, QStringLiteral("plain"), market, kit, made);
    }
    // Deferred deletions run first, because a redraw may leave old buttons waiting for deleteLater
    // and the search would still find them. The test uses isHidden() since the root is never shown
    // here, which makes isVisible() false for every button. Returns null when no button of that
    // name is left unhidden.
    QPushButton *button(const QString &name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QPushButton *found : root->findChildren<QPushButton *>(name)) {
            if (!found->isHidden()) return found;
        }
        return nullptr;
    }
    // Unlike button(), this also returns the texts of hidden labels, in the order the widget tree
    // gives them.
    QStringList texts(const QString &name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList out;
        for (QLabel *label : root->findChildren<QLabel *>(name)) out.append(label->text());
        return out;
    }

    RemoteMarket market;
    PageKit kit;
    std::unique_ptr<QWidget> root;
    PartyPage *page = nullptr;
};

TEST_F(PartyPageTest, WithoutAPartyOnlyTheFoundingCardShows) {
    QSignalSpy asked(page, &PartyPage::action_requested);
    // An empty party map stands for having no party. The friend is online, yet is not listed, as
    // the page shows no friends until a party exists.
    page->render({}, social({{"Ayşe", true}}));
    ASSERT_NE(button("PartyCreate"), nullptr);
    EXPECT_EQ(button("PartySearch"), nullptr);
    EXPECT_TRUE(texts("PartyFriendName").isEmpty());
    button("PartyCreate")->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().at(0).toString(), "create");
    EXPECT_EQ(asked.first().at(1).toMap(), (QVariantMap{{"skin", "plain"}}));
}

TEST_F(PartyPageTest, WhoMayPressWhat) {
    // The rows separate the conditions. Searching fails for a plain member, for an unready member
    // and for a leader alone. Three members rule out the 2v2 button, and also further invitations,
    // whereas two members in 2v2 may still invite a third. Locking turns off everything but
    // leaving, even for the leader.
    const struct {
        const char *name;
        QVariantMap state;
        bool mode2, mode3, ready, search, invite;
    } cases[] = {
        {"leader of two, all ready", party(ME, {member(ME, true), member(ANA, true)}), true, true, true, true, true},
        {"leader of two, one not ready", party(ME, {member(ME, true), member(ANA, false)}), true, true, true, false, true},
        {"leader alone and ready", party(ME, {member(ME, true)}), true, true, true, false, true},
        {"leader of three in 3v3", party(ME, {member(ME, true), member(ANA, true), member(BORA, true)}, 3), false, true,
         true, true, false},
        {"a member", party(ANA, {member(ANA, true), member(ME, true)}), false, false, true, false, false},
        {"a locked party", party(ME, {member(ME, true), member(ANA, true)}, 2, true), false, false, false, false, false},
    };
    // One page serves all the rows, so each render must fully replace the state left by the row
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        page->render(c.state, social({{"Ayşe", true}}));
        ASSERT_NE(button("PartyMode2"), nullptr);
        EXPECT_EQ(button("PartyMode2")->isEnabled(), c.mode2);
        EXPECT_EQ(button("PartyMode3")->isEnabled(), c.mode3);
        EXPECT_EQ(button("PartyReady")->isEnabled(), c.ready);
        EXPECT_EQ(button("PartySearch")->isEnabled(), c.search);
        EXPECT_EQ(button("PartyInvite")->isEnabled(), c.invite);
        EXPECT_TRUE(button("PartyLeave")->isEnabled()) << "leaving is always possible";
    }
}

TEST_F(PartyPageTest, TheRosterAndFriendsRead) {
    // Both spies must exist before the first render, because that render itself emits
    // format_changed with the party's mode.
    QSignalSpy asked(page, &PartyPage::action_requested), format(page, &PartyPage::format_changed);
    page->render(party(ANA, {member(ANA, true), member(ME, false)}), social({{"Ayşe", false}, {"Bora", true}}));
    EXPECT_EQ(texts("PartyMemberName"), (QStringList{"Arkadaş · LİDER", "Ben"}));
    EXPECT_EQ(texts("PartyMemberReady"), (QStringList{"HAZIR", "HAZIRLANIYOR"}));
    EXPECT_EQ(texts("PartyFriendName"), QStringList{"Bora"}) << "offline friends are not listed";
    ASSERT_EQ(format.size(), 1);
    EXPECT_EQ(format.first().at(0).toInt(), 2);
    // The label names the state a press would switch to: an unready viewer reads "HAZIRIM" and
    // asks for ready = true, while a ready one reads the opposite below.
    EXPECT_EQ(button("PartyReady")->text(), QStringLiteral("HAZIRIM"));
    button("PartyReady")->click();
    EXPECT_EQ(asked.last().at(1).toMap(), (QVariantMap{{"ready", true}, {"skin", "plain"}}));

    // Now the viewer leads and both members are ready, which is what enables the search and mode
    // buttons pressed next. The spy keeps collecting, hence last() after each press.
    page->render(party(ME, {member(ME, true), member(ANA, true)}), social({{"Ayşe", false}}));
    EXPECT_EQ(texts("PartyNoFriends"), QStringList{"Çevrim içi arkadaşın yok."});
    EXPECT_EQ(button("PartyReady")->text(), QStringLiteral("HAZIR DEĞİLİM"));
    button("PartySearch")->click();
    EXPECT_EQ(asked.last().at(0).toString(), "search");
    button("PartyMode3")->click();
    EXPECT_EQ(asked.last().at(1).toMap(), (QVariantMap{{"mode", 3}}));
    button("PartyLeave")->click();
    EXPECT_EQ(asked.last().at(0).toString(), "leave");
}

// A friend is a party member when one of the devices its row lists is: the roster shows it, and it is offered
// no invitation, while a friend outside the party still is.
TEST_F(PartyPageTest, AFriendAlreadyInThePartyIsOfferedNoInvitation) {
    // The helper writes no device lists, so they are added here. The values taken out of the map
    // are copies, so each changed row has to be put back, and then the list itself.
    QVariantMap view = social({{"Ana", true}, {"Can", true}});
    QVariantList rows = view.value("friends").toList();
    QVariantMap ana = rows[0].toMap();
    // The party member is the second device in the list, so comparing just the first one would
    // miss the match.
    ana.insert("actors", QStringList{QString(32, QLatin1Char('9')), ANA});
    rows[0] = ana;
    QVariantMap can = rows[1].toMap();
    can.insert("actors", QStringList{QString(32, QLatin1Char('8'))});
    rows[1] = can;
    view.insert("friends", rows);
    QSignalSpy asked(page, &PartyPage::action_requested);
    page->render(party(ME, {member(ME, true), member(ANA, false)}), view);
    EXPECT_EQ(texts("PartyFriendName"), (QStringList{"Ana", "Can"})) << "both online friends are listed";
    // This lookup bypasses button() in order to count the invite buttons, so it has to clear
    // pending deletions itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QPushButton *> invites = root->findChildren<QPushButton *>("PartyInvite");
    ASSERT_EQ(invites.size(), 1) << "only the friend outside the party has an invite button";
    invites.first()->click();
    ASSERT_EQ(asked.size(), 1);
    // The invitation names the friend's account, not one of the device ids used for the match.
    EXPECT_EQ(asked.first().at(1).toMap(), (QVariantMap{{"target", can.value("account")}}));
}

}  // namespace
}  // namespace kovrat
