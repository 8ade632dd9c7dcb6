/*
 * Builds the nickname page and the match intro page directly, with no server behind them, and
 * checks what they emit and show. The nickname test drives the real field and buttons found by
 * object name and reads the requests back through signal spies. The intro test passes in a
 * ready-made member map and reads the team lists from the page.
 */
#include "core/catalog/remote_market.h"
#include "pages/match_intro_page.h"
#include "pages/nickname_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

// Member order matters: frame is made from kit, and root takes ownership of the frame's widget.
// Being declared last, root is destroyed first, while the kit still exists.
struct Shell {
    PageKit kit;
    PageKit::Frame frame = kit.frame(QStringLiteral("T"), QString(), [] {});
    std::unique_ptr<QWidget> root{frame.root};
};

TEST(NicknamePageTest, TheSaveButtonAndTheReturnKeyAskToSaveTheTrimmedName) {
    Shell shell;
    auto *page = new NicknamePage(shell.kit, shell.frame);
    QSignalSpy saves(page, &NicknamePage::save_requested);
    QSignalSpy skips(page, &NicknamePage::skip_requested);
    auto *field = shell.root->findChild<QLineEdit *>(QStringLiteral("GuidedNickname"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("  Saha_Ustasi  "));
    shell.root->findChild<QPushButton *>(QStringLiteral("SaveGuidedNickname"))->click();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(saves.count(), 2);
    EXPECT_EQ(saves.at(0).at(0).toString(), "Saha_Ustasi");
    EXPECT_EQ(saves.at(1).at(0).toString(), "Saha_Ustasi");
    shell.root->findChild<QPushButton *>(QStringLiteral("SkipNickname"))->click();
    EXPECT_EQ(skips.count(), 1);
    // The field holds no more than a name may have.
    field->setText(QString(30, QLatin1Char('a')));
    EXPECT_EQ(page->name().size(), NicknamePage::MAX_LENGTH);
}

TEST(MatchIntroPageTest, PutsEachMemberOnTheirTeam) {
    Shell shell;
    RemoteMarket market;
    const QVariantMap members{
        {QStringLiteral("a1"), QVariantMap{{QStringLiteral("team"), 0}, {QStringLiteral("name"), QStringLiteral("<i>Ada</i>")}}},
        {QStringLiteral("b2"), QVariantMap{{QStringLiteral("team"), 1}, {QStringLiteral("name"), QStringLiteral("Bora")}}},
        {QStringLiteral("c3"), QVariantMap{{QStringLiteral("team"), 1}}},
        {QStringLiteral("d4"), QVariantMap{{QStringLiteral("team"), 2}, {QStringLiteral("name"), QStringLiteral("Izleyici")}}},
    };
    MatchIntroPage page(shell.frame, market, members, QStringLiteral("b2"));
    // The markup in the name comes back unchanged, neither stripped nor escaped.
    EXPECT_EQ(page.team(0), QStringList{QStringLiteral("<i>Ada</i>")});
    EXPECT_EQ(page.team(1), (QStringList{QStringLiteral("Bora"), QStringLiteral("Oyuncu")}))
        << "a member without a name is shown as a player";
    EXPECT_TRUE(page.team(2).isEmpty()) << "spectators are on no team card";
}

}  // namespace
}  // namespace kovrat
