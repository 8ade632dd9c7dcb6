#include "pages/bot_selection_page.h"
#include "pages/training_lobby_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

struct Shell {
    PageKit kit;
    PageKit::Frame frame = kit.frame(QStringLiteral("T"), QString(), [] {});
    std::unique_ptr<QWidget> root{frame.root};
};

TEST(BotSelectionPageTest, StartsWithTheChoicesOnThePage) {
    const struct {
        qint64 size, level;
        qint64 shown_size, shown_level;
    } cases[] = {
        {2, 2, 2, 2},
        {5, 3, 5, 3},
        {7, 1, 1, 1},   // a size the list lacks selects the first
        {1, 9, 1, 3},   // a level above the last is the last
        {1, -4, 1, 0},  // and below the first the first
    };
    for (const auto &row : cases) {
        Shell shell;
        auto *page = new BotSelectionPage(shell.kit, shell.frame, row.size, row.level);
        EXPECT_EQ(page->team_size(), row.shown_size) << row.size;
        EXPECT_EQ(page->bot_level(), row.shown_level) << row.level;
        QSignalSpy starts(page, &BotSelectionPage::start_requested);
        shell.root->findChild<QPushButton *>(QStringLiteral("StartBotMatch"))->click();
        ASSERT_EQ(starts.count(), 1);
        EXPECT_EQ(starts.at(0).at(0).toLongLong(), row.shown_size);
        EXPECT_EQ(starts.at(0).at(1).toLongLong(), row.shown_level);
    }
}

TEST(BotSelectionPageTest, ThePlayersChoiceGoesWithTheStart) {
    Shell shell;
    auto *page = new BotSelectionPage(shell.kit, shell.frame, 1, 1);
    page->choose(3, 2);
    page->choose(6, 7);  // neither is on offer: nothing changes
    QSignalSpy starts(page, &BotSelectionPage::start_requested);
    auto *levels = shell.root->findChild<QComboBox *>(QStringLiteral("TrainingDifficulty"));
    ASSERT_NE(levels, nullptr);
    levels->setCurrentIndex(0);
    shell.root->findChild<QPushButton *>(QStringLiteral("StartBotMatch"))->click();
    ASSERT_EQ(starts.count(), 1);
    EXPECT_EQ(starts.at(0).at(0).toLongLong(), 3);
    EXPECT_EQ(starts.at(0).at(1).toLongLong(), 0);
}

TEST(TrainingLobbyPageTest, NamesTheMatchAndOffersANewOneOrHome) {
    Shell shell;
    auto *page = new TrainingLobbyPage(shell.kit, shell.frame, QStringLiteral("<b>Ada</b>"), 2, 2);
    EXPECT_EQ(page->summary(), QStringLiteral("<b>Ada</b> · 2v2 · Zor"));
    QSignalSpy again(page, &TrainingLobbyPage::new_match_requested);
    QSignalSpy home(page, &TrainingLobbyPage::home_requested);
    shell.root->findChild<QPushButton *>(QStringLiteral("NewMatch"))->click();
    shell.root->findChild<QPushButton *>(QStringLiteral("HomeButton"))->click();
    EXPECT_EQ(again.count(), 1);
    EXPECT_EQ(home.count(), 1);
    for (QLabel *label : shell.root->findChildren<QLabel *>()) {
        if (label->text() == page->summary()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << "the player's name is shown as it was typed";
        }
    }
}

}  // namespace
}  // namespace kovrat
