// The profile's building blocks on their own: the online match card's texts, the overview record and its
// title goal, the delete confirmation's word, and the rename dialog's cost rule.
#include "core/records/match_journal.h"
#include "pages/account_action_dialog.h"
#include "pages/profile_name_dialog.h"
#include "pages/profile_overview_model.h"
#include "pages/server_result_card.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// A lost 1v1 that ended 1 – 3. Entries in extra replace the defaults of the same key, so {"red",
// 4} alone gives 4 – 3, and the outcome does not adjust itself to the score.
QVariantMap record(const QVariantMap &extra) {
    QVariantMap entry{{"id", QString(32, u'a')}, {"size", 1}, {"ended", 1700000000}, {"team", 0}, {"red", 1},
                      {"blue", 3},               {"outcome", "loss"}, {"reason", "normal"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) entry.insert(it.key(), it.value());
    return entry;
}

TEST(ServerResultCardTest, HeadlinesFollowOutcomeReasonAndRankedMark) {
    struct Case {
        const char *what;
        QVariantMap extra;
        QString headline;
    };
    // The outcome and reason decide the wording and the score is just printed, red first: leaving
    // while 5 – 0 ahead still reads as a loss by forfeit. Both "left_match" and a lost "forfeit"
    // give the same words. The size n becomes "nvn", and the ranked mark goes in front of
    // everything else.
    const Case cases[] = {
        {"plain loss", {}, "1v1 · Mağlubiyet · Kırmızı 1 – 3 Mavi"},
        {"ranked forfeit win, whatever the score", {{"ranked", true}, {"outcome", "win"}, {"reason", "forfeit"}},
         "DERECELİ · 1v1 · Hükmen galibiyet · Kırmızı 1 – 3 Mavi"},
        {"left match, whatever the score", {{"outcome", "loss"}, {"reason", "left_match"}, {"red", 5}, {"blue", 0}},
         "1v1 · Hükmen mağlubiyet · Kırmızı 5 – 0 Mavi"},
        {"forfeit lost", {{"outcome", "loss"}, {"reason", "forfeit"}}, "1v1 · Hükmen mağlubiyet · Kırmızı 1 – 3 Mavi"},
        {"draw 3v3", {{"outcome", "draw"}, {"size", 3}, {"red", 2}, {"blue", 2}}, "3v3 · Beraberlik · Kırmızı 2 – 2 Mavi"},
        {"win", {{"outcome", "win"}, {"red", 4}}, "1v1 · Galibiyet · Kırmızı 4 – 3 Mavi"},
        {"aborted", {{"outcome", "aborted"}, {"reason", "abandoned"}}, "1v1 · Tamamlanmadı · Kırmızı 1 – 3 Mavi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ServerResultCard::lines(record(c.extra)).headline, c.headline);
    }
}

TEST(ServerResultCardTest, OptionalLinesDateAndAbortNotes) {
    // 23:30 UTC is 02:30 of the next day in Turkish time.
    EXPECT_EQ(ServerResultCard::match_date(1767223800), u"01.01.2026 · 02:30 (TSİ)");
    // Zero is treated as an ordinary time, not as a missing one: midnight UTC plus three hours
    // gives 03:00.
    EXPECT_EQ(ServerResultCard::match_date(0), u"01.01.1970 · 03:00 (TSİ)");

    // With no optional fields, the opponents line falls back to a general name, while the stats,
    // defense and aborted lines stay empty.
    const ServerResultCard::Lines bare = ServerResultCard::lines(record({}));
    EXPECT_EQ(bare.opponents, u"Rakip: Oyuncu") << "a record without opponents";
    EXPECT_TRUE(bare.stats.isEmpty() && bare.defense.isEmpty() && bare.aborted.isEmpty());

    // The pairs are positional: stats holds goals, then assists, and defense holds saves, then
    // interceptions. Unequal numbers make a swapped pair show up.
    const ServerResultCard::Lines full = ServerResultCard::lines(record(
        {{"opponents", QVariantList{"Ayse_9", "Mert"}}, {"stats", QVariantList{2, 1}}, {"defense", QVariantList{3, 4}}}));
    EXPECT_EQ(full.opponents, u"Rakip: Ayse_9, Mert");
    EXPECT_EQ(full.stats, u"2 gol / 1 asist");
    EXPECT_EQ(full.defense, u"3 kurtarış · 4 top kesme");

    // The reason picks the note for an aborted match; the outcome is the same in both checks.
    EXPECT_EQ(ServerResultCard::lines(record({{"outcome", "aborted"}, {"reason", "abandoned"}})).aborted,
              u"Maç herkes ayrıldığı için tamamlanmadı.");
    EXPECT_EQ(ServerResultCard::lines(record({{"outcome", "aborted"}, {"reason", "server_restart"}})).aborted,
              u"Sunucu yeniden başladı.");
}

TEST(ServerResultCardTest, TheCardShowsOpponentsAsPlainText) {
    QVBoxLayout column;
    ServerResultCard::render(&column, record({{"opponents", QVariantList{"<b>X</b>"}}}));
    ASSERT_EQ(column.count(), 1);
    QWidget *card = column.itemAt(0)->widget();
    auto *opponents = card->findChild<QLabel *>("ServerMatchOpponents");
    ASSERT_TRUE(opponents);
    // The format is the check that counts: text() returns the raw string either way, but with
    // automatic detection a QLabel would draw this name in bold and swallow the tags.
    EXPECT_EQ(opponents->textFormat(), Qt::PlainText);
    EXPECT_EQ(opponents->text(), u"Rakip: <b>X</b>");
    // A layout without a parent widget gives the widgets added to it no parent either, so the test
    // deletes the card itself.
    delete card;
}

// Builds a profile card whose unlocked flags follow from the wins: with 7 wins a title requiring 5
// is open and one requiring 15 is not. Labels are the ids in upper case, so expected texts show
// that the label was used and not the id. The current title is passed separately and need not be
// in the list.
QVariantMap card_with(qint64 wins, const QString &title, const QList<std::pair<QString, qint64>> &titles) {
    QVariantList entries;
    for (const auto &[id, required] : titles) {
        entries.append(QVariantMap{{"id", id}, {"label", id.toUpper()}, {"unlocked", wins >= required}, {"required", required}});
    }
    return {{"account", QString(32, u'b')}, {"wins", wins}, {"title", title}, {"titles", entries}, {"avatar", "aurora"}};
}

TEST(ProfileOverviewModelTest, TheTitleGoalFromTheCard) {
    const QList<std::pair<QString, qint64>> ladder{{"starter", 0}, {"first_win", 1}, {"rising", 5},
                                                   {"regular", 15}, {"master", 30}, {"legend", 50}};
    struct Case {
        const char *what;
        QVariantMap card;
        QString title;
        QString next;
        qint64 required;
        qint64 wins;
    };
    // The next goal is the first title whose requirement exceeds the wins: 7 wins pass 0, 1 and 5,
    // so 15 is next. Past the last step, the requirement stays at 50 although the wins are 64. An
    // unknown title changes the shown title alone; the goal still follows from the 2 wins. Without
    // a card, the wins are -1, which keeps "not known" apart from a real 0.
    const Case cases[] = {
        {"no card", {}, "Sahaya hazır", "Profilini aç · unvan yolculuğuna başla", 1, -1},
        {"no wins", card_with(0, "starter", ladder), "STARTER", "FIRST_WIN · 0 / 1 galibiyet", 1, 0},
        {"seven wins", card_with(7, "rising", ladder), "RISING", "REGULAR · 7 / 15 galibiyet", 15, 7},
        {"a legend", card_with(64, "legend", ladder), "LEGEND", "Kulüp efsanesi · tüm unvanlar açık", 50, 64},
        {"unknown title", card_with(2, "gone", ladder), "Sahaya hazır", "RISING · 2 / 5 galibiyet", 5, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProfileOverviewModel::Goal goal = ProfileOverviewModel::goal(c.card);
        EXPECT_EQ(goal.title, c.title);
        EXPECT_EQ(goal.next_title, c.next);
        EXPECT_EQ(goal.next_required, c.required);
        EXPECT_EQ(goal.wins, c.wins);
    }
}

TEST(ProfileOverviewModelTest, TheRecordJoinsAccountCardAndHistory) {
    // Five entries with ids 0 to 4. The overview is expected to take three from the front, so the
    // journal is read as newest first.
    MatchJournal journal;
    for (int i = 0; i < 5; ++i) {
        journal.entries.append(QVariantMap{{"id", QString::number(i)}, {"source", "training"}, {"red", i}});
    }
    // Empty account and card maps stand for a guest, so the nickname and the disc come from the
    // last two arguments.
    const QVariantMap guest = ProfileOverviewModel::build({}, {}, journal, "Oyuncu", "nova");
    EXPECT_EQ(guest.value("registered"), false);
    EXPECT_EQ(guest.value("nickname"), "Oyuncu");
    EXPECT_EQ(guest.value("avatar"), "nova") << "the equipped disc without a card";
    EXPECT_EQ(guest.value("frame"), "starter");
    EXPECT_EQ(guest.value("wins"), -1);
    EXPECT_EQ(guest.value("matches"), 5);
    const QVariantList recent = guest.value("recent").toList();
    ASSERT_EQ(recent.size(), 3) << "the newest three";
    EXPECT_EQ(recent.at(0).toMap().value("id"), "0");

    // The card carries a frame id that does not exist, to reach the fallback, and an avatar that
    // differs from the equipped "nova", to show which of the two wins.
    QVariantMap card = card_with(3, "first_win", {{"starter", 0}, {"first_win", 1}});
    card.insert("frame", "no_such_frame");
    card.insert("bio", "Merhaba");
    const QVariantMap account{{"username", "Kaleci_1"}, {"experience", QVariantMap{{"level", 2}}}};
    // The same fallback name and disc are passed as for the guest, but now the account's username
    // and the card's avatar take precedence.
    const QVariantMap known = ProfileOverviewModel::build(account, card, journal, "Oyuncu", "nova");
    EXPECT_EQ(known.value("registered"), true);
    EXPECT_EQ(known.value("nickname"), "Kaleci_1");
    EXPECT_EQ(known.value("avatar"), "aurora");
    EXPECT_EQ(known.value("frame"), "starter") << "an unknown frame shows as the first";
    EXPECT_EQ(known.value("bio"), "Merhaba");
    EXPECT_EQ(known.value("wins"), 3);
    EXPECT_EQ(known.value("experience").toMap().value("level"), 2);
}

TEST(AccountActionDialogTest, DeletionWaitsForExactlySil) {
    QWidget parent;
    // The dialog is a child of the local parent widget and is freed with it, so the test never
    // deletes it.
    auto *dialog = new AccountActionDialog("delete", &parent);
    ASSERT_TRUE(dialog->field);
    EXPECT_EQ(dialog->field->objectName(), "AccountDeleteConfirmation");
    EXPECT_EQ(dialog->field->placeholderText(), "SIL");
    EXPECT_EQ(dialog->windowTitle(), u"Sunucu hesabını sil");
    EXPECT_EQ(dialog->confirm_button->text(), u"Hesabımı sil");
    EXPECT_EQ(dialog->cancel_button->text(), u"İptal");
    // The word must match exactly: no trimming, no change of case, and the Turkish dotted İ does
    // not count as I. The accepted entry has to stay last, since the field keeps it and the press
    // below needs an enabled button.
    const std::pair<QString, bool> typed[] = {{"", false},     {"sil", false},  {QStringLiteral("SİL"), false},
                                              {"SIL ", false}, {" SIL", false}, {"SIL", true}};
    for (const auto &[text, enabled] : typed) {
        dialog->field->setText(text);
        EXPECT_EQ(dialog->confirm_button->isEnabled(), enabled) << text.toStdString();
    }
    // Shown first, so that being invisible after the press proves the dialog closed itself.
    dialog->show();
    QSignalSpy confirmed(dialog, &AccountActionDialog::confirmed);
    dialog->confirm_button->click();
    EXPECT_EQ(confirmed.size(), 1);
    EXPECT_FALSE(dialog->isVisible());

    // Unlinking asks for no typed word, so there is no field and the confirm button is enabled
    // from the start.
    auto *unlink = new AccountActionDialog("unlink", &parent);
    EXPECT_FALSE(unlink->field);
    EXPECT_TRUE(unlink->confirm_button->isEnabled());
    EXPECT_EQ(unlink->confirm_button->text(), u"Bağlantıyı kaldır");
}

TEST(ProfileNameDialogTest, CostLineAndButtonsFollowTheEntryAndTheStock) {
    struct Case {
        const char *what;
        QString entry;
        qint64 stock;
        QString cost;
        bool shop;
        bool confirm;
    };
    // Names are compared trimmed and without regard to case, so " kaleci_1 " counts as the current
    // name and costs nothing. A different name costs one card; with none in stock, the shop button
    // takes the place of the confirm button. An empty entry counts as a different name.
    const Case cases[] = {
        {"same name, other case, no card", " kaleci_1 ", 0, "Kart harcanmaz", false, true},
        {"another name, no card", "Forvet_9", 0, "Kartın yok", true, false},
        {"empty at opening, no card", "", 0, "Kartın yok", true, false},
        {"another name, two cards", "Forvet_9", 2, QStringLiteral("−1"), false, true},
        {"same name, two cards", "Kaleci_1", 2, "Kart harcanmaz", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProfileNameDialog::Judgement verdict = ProfileNameDialog::judge("Kaleci_1", c.entry, c.stock);
        EXPECT_EQ(verdict.cost, c.cost);
        EXPECT_EQ(verdict.shop_visible, c.shop);
        EXPECT_EQ(verdict.confirm_visible, c.confirm);
    }
}

TEST(ProfileNameDialogTest, SavingClosesSpendsOrRefusesWithoutACard) {
    using Step = ProfileNameDialog::Step;
    struct Case {
        const char *what;
        QString current;
        QString entry;
        qint64 stock;
        Step step;
        bool spend;
    };
    // Two comparisons are at work: an exact match after trimming closes the dialog, while a match
    // in all but case is sent without spending. The invalid "a b" is sent even with an empty
    // stock, so validity is looked at before the stock. In the refused row, spend is still true:
    // it says that the rename would cost a card, not that one was taken.
    const Case cases[] = {
        {"unchanged closes without a request", "Kaleci_1", " Kaleci_1 ", 0, Step::CLOSE, false},
        {"a first name spends nothing", "", "Yeni_Ad", 0, Step::SEND, false},
        {"a change of case spends nothing", "Kaleci_1", "KALECI_1", 0, Step::SEND, false},
        {"another name with a card spends one", "Kaleci_1", "Forvet_9", 2, Step::SEND, true},
        {"another name without a card is refused", "Kaleci_1", "Forvet_9", 0, Step::NO_CARD, true},
        {"an invalid name goes to the client's own refusal", "Kaleci_1", "a b", 0, Step::SEND, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProfileNameDialog::Save save = ProfileNameDialog::save_step(c.current, c.entry, c.stock);
        EXPECT_EQ(save.step, c.step);
        EXPECT_EQ(save.spend, c.spend);
        EXPECT_EQ(save.name, c.entry.trimmed());
    }

    QWidget parent;
    auto *dialog = new ProfileNameDialog("Kaleci_1", 0, &parent);
    EXPECT_EQ(dialog->windowTitle(), u"İSİM DEĞİŞTİR");
    EXPECT_EQ(dialog->confirm_button()->text(), u"İSMİ DEĞİŞTİR");
    EXPECT_EQ(dialog->field->maxLength(), 20);
    EXPECT_EQ(dialog->findChild<QLabel *>("ReviewStock")->text(), u"×0");
    EXPECT_EQ(dialog->cost->text(), u"Kartın yok") << "judged once at opening, with an empty entry";
    QSignalSpy asked(dialog, &ProfileNameDialog::rename_requested);
    dialog->field->setText("Forvet_9");
    // Called directly, because with this entry and no cards the dialog offers the shop instead of
    // the confirm button. The refusal shows as an error text, and no rename request goes out.
    dialog->submit();
    EXPECT_EQ(dialog->error->text(), u"İsim Değiştirme Kartın yok.");
    EXPECT_TRUE(asked.isEmpty());

    // An empty current name turns the dialog into the form for a first name, with its own title
    // and button text and without the stock label and the shop button.
    auto *first = new ProfileNameDialog("", 0, &parent);
    EXPECT_EQ(first->windowTitle(), u"KULLANICI ADI");
    EXPECT_EQ(first->confirm_button()->text(), u"KAYDET");
    EXPECT_FALSE(first->findChild<QLabel *>("ReviewStock")) << "a first name shows no card line";
    EXPECT_FALSE(first->shop_button);
    QSignalSpy sent(first, &ProfileNameDialog::rename_requested);
    first->field->setText(" Yeni_Ad ");
    // The Return key must lead to the same saving step as the button: the name goes out trimmed,
    // with false for spending a card.
    emit first->field->returnPressed();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(0), "Yeni_Ad");
    EXPECT_EQ(sent.at(0).at(1), false);
}

// Opened over the phone's landscape window, the form is laid out whole: every row and both buttons inside the
// dialog at their own height, the field overlapping none of the texts around it.
TEST(ProfileNameDialogTest, TheOpenFormFitsEveryRowAndBothButtons) {
    struct Case {
        const char *what;
        QString current;
        qint64 stock;
    };
    const Case cases[] = {{"a first name", "", 0}, {"a rename with cards", "Kaleci_1", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget host;
        host.resize(1280, 720);
        // The host must be shown, because the label loop below filters by isVisible(), which is
        // false for any child of an unshown window.
        host.show();
        auto *dialog = new ProfileNameDialog(c.current, c.stock, &host);
        dialog->open_form();
        // Delivers the posted layout requests now, so the geometry measured below is final.
        QCoreApplication::sendPostedEvents();
        const QRect inside = dialog->rect();
        for (QPushButton *button : {dialog->confirm_button(), dialog->cancel_button()}) {
            // A widget's geometry() is relative to its parent, so this comparison relies on the
            // buttons sitting directly in the dialog. The field and the labels are mapped to the
            // dialog first and may be nested deeper.
            EXPECT_TRUE(inside.contains(button->geometry())) << button->text().toStdString();
        }
        const QRect field(dialog->field->mapTo(dialog, QPoint(0, 0)), dialog->field->size());
        EXPECT_GE(field.height(), 46);
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // Hidden or empty labels put no text on the form, so their size and position do not
            // matter.
            if (!label->isVisible() || label->text().isEmpty()) continue;
            const QRect box(label->mapTo(dialog, QPoint(0, 0)), label->size());
            // A label lower than its minimum hint would have its text cut off, even if it lay
            // inside the dialog.
            EXPECT_GE(box.height(), label->minimumSizeHint().height()) << label->text().toStdString();
            EXPECT_TRUE(inside.contains(box)) << label->text().toStdString();
            EXPECT_FALSE(box.intersects(field)) << label->text().toStdString();
        }
        dialog->hide();
    }
}

}  // namespace
}  // namespace kovrat
