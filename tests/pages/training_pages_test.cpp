/*
 * Builds the training pages one at a time, clicks their buttons through the widget tree and checks
 * the signals the pages send in answer. A Shell supplies the frame that a page fills, and the
 * tests look widgets up by object name under the frame's root, so renaming a button or combo box
 * in a page breaks them. Spies are attached before the clicks they count, because a QSignalSpy
 * does not see earlier emissions. The pages are held as plain pointers and used only while their
 * Shell is alive.
 */
#include "pages/bot_selection_page.h"
#include "pages/practice_records_page.h"
#include "pages/training_selection_page.h"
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

// The members depend on their order. The kit is built first because the frame comes from it, and
// root then takes over the frame's widget. Destruction runs the other way, so the widget tree goes
// while the kit still exists.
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
    // A new Shell for each row keeps the lookup by object name from finding a button of the row
    // before.
    for (const auto &row : cases) {
        Shell shell;
        auto *page = new BotSelectionPage(shell.kit, shell.frame, row.size, row.level);
        EXPECT_EQ(page->team_size(), row.shown_size) << row.size;
        EXPECT_EQ(page->bot_level(), row.shown_level) << row.level;
        QSignalSpy starts(page, &BotSelectionPage::start_requested);
        shell.root->findChild<QPushButton *>(QStringLiteral("StartBotMatch"))->click();
        // ASSERT and not EXPECT, since starts.at(0) on an empty spy would read out of range.
        ASSERT_EQ(starts.count(), 1);
        // The signal has to carry what the page shows, not what was passed in: the row that asks
        // for size 7 must start a match of size 1.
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
    // Moves the level alone, through the combo box and not through choose(). The size 3 from the
    // earlier choose(3, 2) has to survive this, so the start carries 3 and 0.
    levels->setCurrentIndex(0);
    shell.root->findChild<QPushButton *>(QStringLiteral("StartBotMatch"))->click();
    ASSERT_EQ(starts.count(), 1);
    EXPECT_EQ(starts.at(0).at(0).toLongLong(), 3);
    EXPECT_EQ(starts.at(0).at(1).toLongLong(), 0);
}

// The training hub's three ways on leave through the page's signals, the bot match with the chosen choices.
TEST(TrainingSelectionPageTest, EachCardAsksForItsStart) {
    Shell shell;
    // Starts at size 2 with a level past the end of the list. Both values are changed further down
    // before the bot match is started.
    auto *page = new TrainingSelectionPage(shell.frame, 2, 7);
    QSignalSpy free(page, &TrainingSelectionPage::free_practice_requested);
    QSignalSpy bots(page, &TrainingSelectionPage::bot_match_requested);
    QSignalSpy records(page, &TrainingSelectionPage::records_requested);
    auto *levels = shell.root->findChild<QComboBox *>(QStringLiteral("TrainingDifficulty"));
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->currentIndex(), 3) << "a level above the last preselects the last";
    shell.root->findChild<QPushButton *>(QStringLiteral("StartFreePractice"))->click();
    shell.root->findChild<QPushButton *>(QStringLiteral("OpenPracticeRecords"))->click();
    auto *sizes = shell.root->findChild<QComboBox *>(QStringLiteral("TrainingTeamSize"));
    // The size is picked by the data of its item, because the position in the list need not equal
    // the team size.
    sizes->setCurrentIndex(sizes->findData(3));
    levels->setCurrentIndex(2);
    shell.root->findChild<QPushButton *>(QStringLiteral("StartBotMatch"))->click();
    EXPECT_EQ(free.count(), 1);
    EXPECT_EQ(records.count(), 1);
    ASSERT_EQ(bots.count(), 1);
    // 3 and 2 differ from the 2 and 3 the page started with, so a page that sent its first choices
    // would fail here.
    EXPECT_EQ(bots.at(0).at(0).toInt(), 3);
    EXPECT_EQ(bots.at(0).at(1).toInt(), 2);
}

TEST(PracticeRecordsPageTest, EachDrillCardStartsItsDrill) {
    Shell shell;
    // 125 has to appear as 2,08 seconds, which agrees with 125 / 60 = 2.083 cut to two decimals.
    // Both 0 and -1 count as no record, hence two labels for a first attempt.
    auto *page = new PracticeRecordsPage(shell.frame, {{"shot", 125}, {"dribble", 0}, {"pass", -1}});
    QSignalSpy drills(page, &PracticeRecordsPage::drill_requested);
    QStringList texts;
    for (QLabel *label : shell.root->findChildren<QLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Rekor 2,08 sn")));
    EXPECT_EQ(texts.count(QStringLiteral("İlk deneme")), 2);
    // The clicks come in another order than the records were given in, so the signals show that a
    // button is tied to its own drill and not to a position.
    for (const char *drill : {"pass", "shot"}) {
        shell.root->findChild<QPushButton *>(QStringLiteral("Record_%1").arg(QLatin1String(drill)))->click();
    }
    ASSERT_EQ(drills.count(), 2);
    EXPECT_EQ(drills.at(0).at(0).toString(), "pass");
    EXPECT_EQ(drills.at(1).at(0).toString(), "shot");
}

TEST(TrainingLobbyPageTest, NamesTheMatchAndOffersANewOneOrHome) {
    Shell shell;
    // The name holds markup on purpose. Size 2 becomes 2v2 and level 2 becomes Zor in the summary,
    // while the name goes in unchanged.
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
            // A QLabel left on its default AutoText would take the tags for rich text and show a
            // bold Ada without them.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << "the player's name is shown as it was typed";
        }
    }
}

}  // namespace
}  // namespace kovrat
