/*
 * Exercises the clubs screen through its own widgets: the tests find buttons and labels by text or
 * object name, click them, wait until the screen is no longer busy and read what it shows. One
 * test checks the rules for a club view as plain data, without any request. The others configure
 * the screen with a server address, an identity and two callbacks, one for opening the profile and
 * one for signing in. A replaced body lingers until the event loop deletes it, so the tests turn
 * the loop after a redraw before they look for widgets.
 */
#include "menu/clubs_screen.h"
#include "services/account_client_test.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

// The clubs screen against the real server of this build (and a scripted one for refusals): it founds a club
// and shows the roster, draws what a leader and a member may do from a checked view, and shows refusals.

namespace kovrat {
namespace {

// Gives an account id in the form the view check accepts, 32 lower-case hex digits; 'a' yields 32
// times "a".
QString hex32(char digit) { return QString(32, QLatin1Char(digit)); }

// Builds a view as the account `own` would receive it. Row 0 is the leader and row 1 is `own` when
// that is someone else, so a member's view needs at least two rows to contain its reader.
QVariantMap club_view(const QString &own, const QString &leader, int members) {
    QVariantList rows;
    for (int i = 0; i < members; ++i) {
        // The remaining accounts are the row number in hex, padded with zeros to 32 digits: row 10
        // ends in "a" after 31 zeros. That keeps every id distinct, which the check for repeated
        // members depends on.
        const QString account = i == 0 ? leader
                                : (i == 1 && own != leader ? own : QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')));
        rows.append(QVariantMap{{"username", QStringLiteral("Oyuncu_%1").arg(i)}, {"account", account}});
    }
    return {{"schema", 1},
            {"account", own},
            {"club", QVariantMap{{"name", "Kartallar"}, {"color", "purple"}, {"crest", "star"}, {"leader", leader},
                                 {"members", rows}}},
            {"invites", QVariantList{}}};
}

class ClubsScreenTest : public testing::AccountClientTest {
protected:
    QList<QPushButton *> buttons(const QString &text) {
        QList<QPushButton *> out;
        for (QPushButton *button : screen.findChildren<QPushButton *>()) {
            if (button->text() == text && !button->isHidden()) out.append(button);
        }
        return out;
    }
    // Returns at once when no request is running, and gives up after five seconds.
    bool settled() {
        return QTest::qWaitFor([this] { return !screen.busy(); }, 5000);
    }
    // Passes over labels that are hidden themselves or sit in a hidden parent, so a label of the
    // same name in a body put out of sight is not taken for the current one. Returns null when
    // none is left.
    QLabel *label(const QString &name) {
        for (QLabel *found : screen.findChildren<QLabel *>(name)) {
            if (!found->isHidden() && found->parentWidget() && !found->parentWidget()->isHidden()) return found;
        }
        return nullptr;
    }
    // Must be declared before `screen`: members are destroyed in reverse order, so the screen
    // leaves its parent before the window goes. The other way round the window would try to delete
    // a member.
    QWidget window;
    ClubsScreen screen{&window};
};

TEST_F(ClubsScreenTest, ClubViewCheck) {
    const QString own = hex32('a');
    QVariantMap upper = club_view(own, hex32('b'), 2);
    upper.insert("account", own.toUpper());
    QVariantMap many = club_view(own, hex32('b'), 25);
    QVariantMap twice = club_view(own, hex32('b'), 2);
    // QVariant hands out copies, so the changed rows go back into the club and the club back into
    // the view. The result has three rows, with the leader in the first and the last.
    QVariantMap club = twice.value("club").toMap();
    QVariantList rows = club.value("members").toList();
    rows.append(rows.first());
    club.insert("members", rows);
    twice.insert("club", club);
    QVariantMap long_name = club_view(own, hex32('b'), 2);
    club = long_name.value("club").toMap();
    // One character above the limit of 22 that the name field of the screen also enforces.
    club.insert("name", QString(23, 'k'));
    long_name.insert("club", club);
    QVariantMap bad_invite{{"schema", 1}, {"account", own}, {"club", QVariantMap{}},
                           {"invites", QVariantList{QVariantMap{{"id", "123"}, {"name", "X"}, {"color", "gold"}}}}};
    const struct {
        const char *name;
        QVariantMap view;
        bool valid;
    } cases[] = {
        {"no club", {{"schema", 1}, {"account", own}, {"club", QVariantMap{}}}, true},
        {"a club of 24", club_view(own, hex32('b'), 24), true},
        {"a club of 25", many, false},
        {"an upper-case account", upper, false},
        {"a member twice", twice, false},
        {"a 23-character name", long_name, false},
        {"an invitation with a short id", bad_invite, false},
        {"schema 2", {{"schema", 2}, {"account", own}}, false},
    };
    for (const auto &c : cases) EXPECT_EQ(ClubsScreen::valid_view(c.view), c.valid) << c.name;
}

TEST_F(ClubsScreenTest, FoundsAClubOnTheServerAndShowsItsRoster) {
    accept_terms();
    // The rename sends back the revision just read from the profile, and an empty reply would mean
    // that it failed.
    ASSERT_FALSE(direct("POST", "/profile", {{"username", "Kaptan_7"}, {"revision", direct("GET", "/profile")
                                                                                       .value("profile").toMap()
                                                                                       .value("revision")}})
                     .isEmpty());
    bool profile_opened = false;
    screen.configure(server.origin(), &identity, [&] { profile_opened = true; }, [] {});
    ASSERT_TRUE(settled());
    ASSERT_EQ(buttons(QStringLiteral("PROFİLİM")).size(), 1) << "signed in";
    buttons(QStringLiteral("PROFİLİM")).first()->click();
    EXPECT_TRUE(profile_opened);
    ASSERT_EQ(buttons(QStringLiteral("KULÜBÜ KUR")).size(), 1) << screen.notice_label()->text().toStdString();
    auto *name = screen.findChild<QLineEdit *>("ClubName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->maxLength(), 22);
    // The spaces around the name are deliberate: the title below must show it trimmed.
    name->setText(QStringLiteral(" Kartallar "));
    screen.findChild<QComboBox *>("ClubColor")->setCurrentIndex(4);  // Mor
    screen.findChild<QComboBox *>("ClubCrest")->setCurrentIndex(1);  // Yıldız
    buttons(QStringLiteral("KULÜBÜ KUR")).first()->click();
    ASSERT_TRUE(settled());
    QTest::qWait(1);  // the old body goes with the event loop
    QLabel *title = label("ClubTitle");
    ASSERT_NE(title, nullptr) << screen.notice_label()->text().toStdString();
    EXPECT_EQ(title->text(), QStringLiteral("★   Kartallar"));
    EXPECT_TRUE(title->styleSheet().contains("rgba(188, 150, 248, 255)")) << title->styleSheet().toStdString();
    EXPECT_EQ(label("ClubCount")->text(), QStringLiteral("1 / 24 ÜYE"));
    EXPECT_TRUE(buttons(QStringLiteral("ÇIKAR")).isEmpty()) << "no removal of the leader's own row";
    EXPECT_EQ(buttons(QStringLiteral("DAVET ET")).size(), 1);

    // A name nobody has: the server's refusal shows as its text.
    screen.findChild<QLineEdit *>("ClubInviteName")->setText("Kimse_yok");
    buttons(QStringLiteral("DAVET ET")).first()->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen.notice_label()->text(), QStringLiteral("Oyuncu bulunamadı."));
    EXPECT_NE(label("ClubTitle"), nullptr) << "the roster stays";
}

TEST_F(ClubsScreenTest, TheLeaderRemovesAfterAConfirmationAndAMemberMayOnlyLeave) {
    const QString own = hex32('a');
    const QString leader = hex32('b');
    screen.configure(scripted_origin(), &identity, [] {}, [] {});
    // The reply is scripted after `configure` has started the request, but before `settled` runs
    // the event loop that lets it be served.
    script(200, club_view(leader, leader, 3));
    ASSERT_TRUE(settled());
    // Draws a view directly, without a request, so that the same screen can be seen first as a
    // member and then as the leader.
    screen.render(club_view(own, leader, 3));
    QTest::qWait(1);
    EXPECT_TRUE(buttons(QStringLiteral("ÇIKAR")).isEmpty()) << "a member sees no removal";
    EXPECT_TRUE(buttons(QStringLiteral("DAVET ET")).isEmpty()) << "nor the invite row";
    EXPECT_EQ(buttons(QStringLiteral("KULÜPTEN AYRIL")).size(), 1);

    screen.render(club_view(leader, leader, 24));
    QTest::qWait(1);
    ASSERT_NE(label("ClubCount"), nullptr);
    EXPECT_EQ(label("ClubCount")->text(), QStringLiteral("24 / 24 ÜYE"));
    const QList<QPushButton *> removes = buttons(QStringLiteral("ÇIKAR"));
    // 24 members less the leader's own row.
    ASSERT_EQ(removes.size(), 23);
    script(409, QVariantMap{{"error", "CLUB_NAME_TAKEN"}});
    removes.first()->click();
    // The click has returned while the box is still open, so the confirmation does not block and
    // the test can press its button itself.
    auto *box = screen.findChild<QMessageBox *>("ClubsConfirm");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Kulüpler"));
    EXPECT_EQ(box->text(), QStringLiteral("Üye kulüpten çıkarılsın mı?"));
    EXPECT_FALSE(screen.busy()) << "nothing is sent before the confirmation";
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QStringLiteral("Onayla")) button->click();
    }
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen.notice_label()->text(), QStringLiteral("Bu kulüp adı kullanılıyor."));
    ASSERT_NE(label("ClubCount"), nullptr) << "a refusal keeps the body";

    // A 200 reply that fails the check is a failed request.
    script(200, QVariantMap{{"schema", 2}, {"error", "CLUB_FULL"}});
    screen.send({{"action", "get"}});
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen.notice_label()->text(), QStringLiteral("Kulüp dolu."));
}

TEST_F(ClubsScreenTest, WithoutATokenNothingIsSent) {
    // A fresh identity that has not signed in, so there is no token to send.
    EOSIdentity nobody;
    bool signing_in = false;
    screen.configure(server.origin(), &nobody, [] {}, [&] { signing_in = true; });
    // Read straight after `configure`, without turning the event loop: a request that had been
    // started would still show as busy.
    EXPECT_FALSE(screen.busy());
    EXPECT_EQ(screen.notice_label()->text(), ClubsScreen::SIGN_IN_FIRST);
    ASSERT_EQ(buttons(QStringLiteral("GİRİŞ YAP")).size(), 1);
    buttons(QStringLiteral("GİRİŞ YAP")).first()->click();
    EXPECT_TRUE(signing_in);
}

}  // namespace
}  // namespace kovrat
