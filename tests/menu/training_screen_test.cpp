/*
 * Builds the training hub and the drill records page on plain widgets, without the rest of the
 * menu. populate and populate_records fill a page and take callables for its buttons; the tests
 * find the controls by object name, click them and compare what the callables noted down. The hub
 * tests share a small recorder that counts calls and keeps the arguments of each bot match.
 * record_text is also checked alone, since the cards show its wording.
 */
#include "menu/training_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Finds a descendant by type and object name and gives null when there is none, which the test of
// the missing records button relies on.
template <class T>
T *child(QWidget &root, const char *name) {
    return root.findChild<T *>(QString::fromUtf8(name));
}

// Notes what the hub's callables were given. It must outlive the page, because the lambdas in hub
// hold a reference to it; the tests declare it first so that it is destroyed last.
struct Calls {
    int free = 0;
    int records = 0;
    QList<std::pair<int, int>> bots;
    QStringList drills;
};

std::unique_ptr<QWidget> hub(Calls &calls, int team_size, int difficulty, bool with_records = true) {
    auto page = std::make_unique<QWidget>();
    // A layout constructed with a widget installs itself there and is owned by it, so nothing has
    // to delete it.
    new QVBoxLayout(page.get());
    // Left default-constructed, this stands for a caller without a records page, and the hub then
    // omits that button.
    TrainingScreen::Records records;
    if (with_records) records = [&calls] { ++calls.records; };
    TrainingScreen::populate(
        page.get(), team_size, difficulty, [&calls] { ++calls.free; },
        [&calls](int size, int level) {
            calls.bots.append({size, level});
        },
        records);
    return page;
}

TEST(TrainingScreenTest, TheHubHoldsItsNamedControlsAndCallsWhatItWasHanded) {
    Calls calls;
    auto page = hub(calls, 2, 1);
    for (const char *name : {"OpenPracticeRecords", "StartFreePractice", "StartBotMatch"}) {
        ASSERT_NE(child<QPushButton>(*page, name), nullptr) << name;
    }
    auto *sizes = child<QComboBox>(*page, "TrainingTeamSize");
    auto *levels = child<QComboBox>(*page, "TrainingDifficulty");
    ASSERT_NE(sizes, nullptr);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(sizes->count(), 5);
    EXPECT_EQ(sizes->itemText(0), QStringLiteral("1 v 1"));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("2 v 2"));
    EXPECT_EQ(levels->currentText(), QStringLiteral("Normal"));

    child<QPushButton>(*page, "OpenPracticeRecords")->click();
    child<QPushButton>(*page, "StartFreePractice")->click();
    // Index 2 of the sizes is "3 v 3", so the callable gets 3, one more than the index. The
    // difficulty is handed over as the index itself, here 2.
    sizes->setCurrentIndex(2);
    levels->setCurrentIndex(2);
    child<QPushButton>(*page, "StartBotMatch")->click();
    EXPECT_EQ(calls.records, 1);
    EXPECT_EQ(calls.free, 1);
    ASSERT_EQ(calls.bots.size(), 1);
    EXPECT_EQ(calls.bots[0], std::make_pair(3, 2));  // "3 v 3" and "Zor"
}

TEST(TrainingScreenTest, ChoicesArePreselectedWithinTheirRanges) {
    struct Case {
        int team_size;
        int difficulty;
        const char *size_text;
        const char *level_text;
    };
    // Difficulties outside the range go to the nearest end: 7 selects the last entry, "Efsane",
    // and -1 the first, "Kolay". The sizes 1 and 5 are the two ends of their own list.
    for (const Case &c : {Case{1, 7, "1 v 1", "Efsane"}, Case{5, -1, "5 v 5", "Kolay"}, Case{4, 2, "4 v 4", "Zor"}}) {
        Calls calls;
        auto page = hub(calls, c.team_size, c.difficulty);
        EXPECT_EQ(child<QComboBox>(*page, "TrainingTeamSize")->currentText(), QString::fromUtf8(c.size_text));
        EXPECT_EQ(child<QComboBox>(*page, "TrainingDifficulty")->currentText(), QString::fromUtf8(c.level_text));
    }
}

TEST(TrainingScreenTest, WithoutARecordsCallableTheDrillsEntryIsLeftOut) {
    Calls calls;
    auto page = hub(calls, 1, 1, false);
    EXPECT_EQ(child<QPushButton>(*page, "OpenPracticeRecords"), nullptr);
    EXPECT_NE(child<QPushButton>(*page, "StartFreePractice"), nullptr);
}

TEST(TrainingScreenTest, RecordTextsShowTheBestTimeOrAFirstTry) {
    struct Case {
        QVariant ticks;
        const char *text;
    };
    // Ticks count sixtieths of a second: 125 / 60 is 2.083, shown as "2,08" with a decimal comma.
    // Zero, negative and missing values read as a first try, and so do the string "125" and the
    // fraction 12.5, although QVariant could convert both to an integer.
    const QList<Case> cases{{125, "Rekor 2,08 sn"}, {60, "Rekor 1,00 sn"},      {0, "İlk deneme"},
                            {-3, "İlk deneme"},     {QVariant(), "İlk deneme"}, {QStringLiteral("125"), "İlk deneme"},
                            {12.5, "İlk deneme"}};
    for (const Case &c : cases) EXPECT_EQ(TrainingScreen::record_text(c.ticks), QString::fromUtf8(c.text));
}

TEST(TrainingScreenTest, EachDrillCardShowsItsRecordAndLaunchesItsDrill) {
    QWidget page;
    new QVBoxLayout(&page);
    QStringList launched;
    TrainingScreen::populate_records(&page, {{"shot", 125}, {"dribble", 0}, {"pass", -1}},
                                     [&launched](const QString &drill) { launched.append(drill); });
    const QList<std::pair<const char *, const char *>> expected{
        {"shot", "Rekor 2,08 sn"}, {"dribble", "İlk deneme"}, {"pass", "İlk deneme"}};
    for (const auto &[drill, text] : expected) {
        // The drill's key is part of both object names, so "shot" has the card "RecordCard_shot"
        // and the button "Record_shot". RecordTime is the same name on each card and has to be
        // looked up inside its card.
        auto *card = page.findChild<QWidget *>(QStringLiteral("RecordCard_") + drill);
        ASSERT_NE(card, nullptr) << drill;
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("RecordTime"))->text(), QString::fromUtf8(text));
        card->findChild<QPushButton *>(QStringLiteral("Record_") + drill)->click();
    }
    // The clicks follow the order of expected, so this list shows that each button launched its
    // own drill, once.
    EXPECT_EQ(launched, (QStringList{"shot", "dribble", "pass"}));
}

}  // namespace
}  // namespace kovrat
