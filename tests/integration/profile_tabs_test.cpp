// The profile page's tabs against the real kovrat-server on loopback: the editor and its saved card, the
// title and frame collections, the rename dialog with and without rename cards, and the local history.
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/profile_portrait.h"
#include "market/profile_screen.h"
#include "menu/main_menu.h"
#include "pages/profile_name_dialog.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "services/server_results.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "shell/screen_print.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"
#include "support/wait_until.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload stands in the global
// namespace beside QString. Inside kovrat it would not be found, and failed comparisons would not
// print as quoted text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace kovrat {
namespace {

// Only the rename test uses this limit; the other waits keep the 9 seconds that until() defaults
// to.
constexpr qint64 SERVER_WAIT_MS = 30000;

bool until(const std::function<bool()> &done, qint64 limit_ms = 9000) {
    return kovrat::testing::wait_until(done, limit_ms);
}

// SetUp leaves each test with a guest account that has accepted the terms, is named Kaleci_1 and
// has its card loaded. The tests rely on that name and on the account starting with no wins and no
// rename cards.
class ProfileTabsTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        controller = kovrat::testing::start_controller(market, loop, folder.filePath("device.key"));
        // The order matters: the page can ask for the account only once the origin is set, and
        // accepting the terms takes the connect token of the road that this first exchange leaves
        // behind.
        controller->set_server_url(server.origin());
        controller->profile_page();
        controller->set_profile_tab(QStringLiteral("sync"));
        ASSERT_TRUE(until([&] { return idle() && !controller->own_card().isEmpty(); })) << status().toStdString();
        ASSERT_TRUE(kovrat::testing::accept_terms(server.origin(), controller->existing_road()->connect_token()));
        // A true result only says that nothing is pending any more, so the username is compared
        // separately to prove that the server took the name.
        ASSERT_TRUE(rename("Kaleci_1"));
        ASSERT_EQ(controller->current_profile().value("username"), "Kaleci_1") << status().toStdString();
    }
    // True as well when no request was ever sent. It therefore never proves success, and the waits
    // that need proof add a condition on the data or on the page.
    bool idle() const { return !controller->server_profile()->busy && !controller->player_cards()->busy; }
    QString status() const { return controller->pages().status() ? controller->pages().status()->text() : QString(); }
    // Searches the current page by both type and object name, and gives null when there is no page
    // or no match. Pages are rebuilt after some answers, so look a node up again after a wait
    // instead of keeping its pointer.
    template <typename T = QPushButton> T *node(const QString &name) const {
        return controller->pages().page() ? controller->pages().page()->findChild<T *>(name) : nullptr;
    }
    // The dialog is a child of the page. One that is closed but not yet deleted may still be found
    // here, which is why tests flush deferred deletions before expecting null.
    ProfileNameDialog *dialog() const { return node<ProfileNameDialog>("ProfileNameDialog"); }
    // Types `name` in the rename dialog and confirms; true once the server answered.
    bool rename(const QString &name) {
        // ASSERT_ macros need a void function, so a dialog that did not open is reported through
        // the result instead.
        controller->open_profile_name_dialog();
        if (!dialog()) return false;
        dialog()->field->setText(name);
        dialog()->confirm_button()->click();
        return until([&] { return idle(); });
    }
    // Changes the account's row as the server's other parts would (wins earned, cards bought).
    void set_column(const QString &column, qint64 value) {
        // Writes straight into the running server's SQLite file over a connection with its own
        // name, leaving Qt's default connection alone. The controller does not learn of the change
        // until it fetches again: refetch_card() for wins, the sync tab for rename cards.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "profile_tabs");
        db.setDatabaseName(server.database_file());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // A column name cannot be a bound parameter, hence the text substitution. exec() also
        // succeeds when no row has the id, so a wrong account shows up only in the checks that
        // follow.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE accounts SET %1 = %2 WHERE id = '%3'")
                               .arg(column)
                               .arg(value)
                               .arg(controller->current_profile().value("account_id").toString())));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("profile_tabs");
    }
    // Asks for the card through the service, not through a page. Callers open their tab again
    // afterwards, so their checks do not depend on whether the answer redraws it.
    void refetch_card() {
        controller->player_cards()->send(server.origin(), controller->account_identity(), {{"get", ""}});
        ASSERT_TRUE(until([&] { return idle(); }));
    }

    kovrat::testing::ServerProcess server;
    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    // Declared last so that it is destroyed first, while the loop, the market, the key folder and
    // the server still exist.
    std::unique_ptr<MainController> controller;
};

// The editor's tree, its unsaved edits (kept while on the tab, dropped when leaving it) and its save.
TEST_F(ProfileTabsTest, TheEditorEditsTheCardAndSavesIt) {
    controller->set_profile_tab("edit");
    ASSERT_TRUE(node<ProfilePortrait>("ProfileEditEmblem"));
    EXPECT_EQ(node<QLabel>("ProfileFramePreview")->text(), u"Çelik çerçeve");
    EXPECT_EQ(node("AccountUsername")->text(), u"Kaleci_1");
    EXPECT_EQ(node("AccountUsername")->toolTip(), u"Kullanıcı adını düzenle");
    QWidget *avatars = node<QWidget>("ProfileAvatars");
    ASSERT_TRUE(avatars);
    EXPECT_EQ(avatars->findChildren<QPushButton *>().size(), 17) << "nine portraits and eight classic discs";
    auto *titles = node<QComboBox>("ProfileTitle");
    ASSERT_TRUE(titles);
    ASSERT_EQ(titles->count(), 6);
    // QComboBox has no query for whether a single entry is enabled, so the test reads the flag
    // from the standard item model behind it.
    auto *model = qobject_cast<QStandardItemModel *>(titles->model());
    EXPECT_TRUE(model->item(0)->isEnabled());
    EXPECT_FALSE(model->item(1)->isEnabled()) << "a locked title cannot be chosen";
    EXPECT_EQ(titles->itemText(1), u"Meydan Okuyan · 1 galibiyet");
    EXPECT_EQ(titles->currentIndex(), 0) << "the card's title";

    // Nothing is sent by this click: the preview and the highlighted button change from the
    // unsaved edits alone.
    node("ProfileAvatar_aurora")->click();
    EXPECT_EQ(node<ProfilePortrait>("ProfileEditEmblem")->disk_skin, "aurora");
    EXPECT_EQ(node("ProfileAvatar_aurora")->property("primary"), true);
    node<QLineEdit>("ProfileBio")->setText("Kaleci, sol ayak");
    EXPECT_EQ(controller->profile_edits().value("bio"), "Kaleci, sol ayak");
    // Leaving the tab drops the edits: coming back shows the card as saved.
    controller->set_profile_tab("titles");
    controller->set_profile_tab("edit");
    EXPECT_TRUE(node<QLineEdit>("ProfileBio")->text().isEmpty());
    EXPECT_NE(node<ProfilePortrait>("ProfileEditEmblem")->disk_skin, "aurora");

    node("ProfileAvatar_aurora")->click();
    node<QLineEdit>("ProfileBio")->setText("Kaleci, sol ayak");
    node("SavePlayerCard")->click();
    // Read before any events are processed, so this is the message the click itself sets, not one
    // from the server's answer.
    EXPECT_EQ(status(), u"Profilin kaydediliyor…");
    // The move to the overview tab is part of the condition because being idle would also be true
    // after a refused save.
    ASSERT_TRUE(until([&] { return idle() && controller->current_profile_tab() == u"overview"; })) << status().toStdString();
    EXPECT_EQ(controller->own_card().value("bio"), "Kaleci, sol ayak");
    EXPECT_EQ(controller->own_card().value("avatar"), "aurora");
    EXPECT_EQ(node<QLabel>("ProfileBioDisplay")->text(), u"Kaleci, sol ayak");
    EXPECT_TRUE(controller->profile_edits().isEmpty());

    // Without a card the avatars cannot be pressed and there is nothing to save.
    controller->player_cards()->own.clear();
    controller->set_profile_tab("edit");
    // These checks must come before the next wait. The page has already asked for the card, and
    // the answer would bring the fields back.
    EXPECT_FALSE(node("ProfileAvatar_aurora")->isEnabled());
    EXPECT_FALSE(node<QLineEdit>("ProfileBio"));
    EXPECT_FALSE(node<QComboBox>("ProfileTitle"));
    EXPECT_FALSE(node("SavePlayerCard"));
    EXPECT_TRUE(node("CancelProfileEdit"));
    ASSERT_TRUE(until([&] { return idle() && !controller->own_card().isEmpty(); })) << "the page asked for the card again";
}

// Titles and frames: locked until the verified wins reach them, then chosen and equipped.
TEST_F(ProfileTabsTest, TitlesAndFramesUnlockWithWinsAndAreEquipped) {
    controller->set_profile_tab("titles");
    ASSERT_TRUE(node<QWidget>("ProfileTitleCollection"));
    EXPECT_EQ(node("EquipProfileTitle_rookie")->text(), u"AKTİF");
    EXPECT_FALSE(node("EquipProfileTitle_rookie")->isEnabled());
    EXPECT_EQ(node("EquipProfileTitle_challenger")->text(), u"KİLİTLİ");
    EXPECT_FALSE(node("EquipProfileTitle_challenger")->isEnabled());

    // Twelve wins fall between the thresholds: enough for the title that asks for 1, too few for
    // the one that asks for 50, which the overview later shows as 12 / 50.
    set_column("wins", 12);
    refetch_card();
    controller->set_profile_tab("titles");
    EXPECT_EQ(node("EquipProfileTitle_challenger")->text(), u"AKTİF ET");
    // click() does nothing on a disabled button, so if this title were still locked the wait below
    // would run out.
    node("EquipProfileTitle_striker")->click();
    // The button is looked up anew on each pass and tested for null, since the page may be
    // replaced while the answer is handled.
    ASSERT_TRUE(until([&] { return idle() && node("EquipProfileTitle_striker") && node("EquipProfileTitle_striker")->text() == u"AKTİF"; }));
    EXPECT_EQ(controller->own_card().value("title"), "striker");

    controller->set_profile_tab("frames");
    ASSERT_TRUE(node<QWidget>("ProfileFrameCollection"));
    ASSERT_TRUE(node<ProfilePortrait>("FramePreview_starter"));
    EXPECT_EQ(node("EquipProfileFrame_starter")->text(), u"TAKILI");
    EXPECT_EQ(node("EquipProfileFrame_rising")->text(), u"TAK");
    EXPECT_EQ(node("EquipProfileFrame_regular")->text(), u"KİLİTLİ");
    EXPECT_FALSE(node("EquipProfileFrame_regular")->isEnabled());
    node("EquipProfileFrame_rising")->click();
    EXPECT_EQ(status(), u"Çerçeve kaydediliyor…");
    ASSERT_TRUE(until([&] { return idle() && node("EquipProfileFrame_rising") && node("EquipProfileFrame_rising")->text() == u"TAKILI"; }))
        << status().toStdString();
    controller->set_profile_tab("overview");
    EXPECT_EQ(node<QLabel>("ProfileFrameDisplay")->text(), u"Zümrüt çerçeve");
    EXPECT_EQ(node<QLabel>("ProfileVerifiedWins")->text(), u"12");
    EXPECT_EQ(node<QLabel>("ProfileNextTitle")->text(), u"Kıdemli · 12 / 50 galibiyet");
}

// Renaming an existing name spends a card; without one the dialog refuses; a taken name stays on the dialog.
TEST_F(ProfileTabsTest, RenamingSpendsACardAndRefusalsStayOnTheDialog) {
    controller->open_profile_name_dialog();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->findChild<QLabel *>("ReviewStock")->text(), u"×0");
    dialog()->field->setText("Forvet_9");
    // isVisibleTo() tells whether the button would show if the dialog did, so the result does not
    // depend on the window being on screen.
    EXPECT_TRUE(dialog()->shop_button->isVisibleTo(dialog()));
    EXPECT_FALSE(dialog()->confirm_button()->isVisibleTo(dialog()));
    // With no cards the confirm button is hidden, so the Enter key's signal is the way left to
    // submit. The refusal is decided locally, from the stock of 0.
    emit dialog()->field->returnPressed();
    EXPECT_EQ(dialog()->error->text(), u"İsim Değiştirme Kartın yok.");
    EXPECT_FALSE(controller->server_profile()->busy) << "nothing was sent";
    // The same name unchanged closes the dialog without a request.
    dialog()->field->setText("Kaleci_1");
    // The QPointer turns null once the dialog is really deleted, which happens only when the
    // deferred deletion is delivered below.
    QPointer<ProfileNameDialog> open = dialog();
    dialog()->confirm_button()->click();
    EXPECT_FALSE(controller->server_profile()->busy);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(open);

    // Every wait below is a request to the server, given a loaded machine's time.
    set_column("rename_cards", 2);
    controller->set_profile_tab("sync");
    // The profile held so far still says 0 cards, so the wait asks for the new value as well as
    // for idle.
    ASSERT_TRUE(until([&] { return idle() && controller->current_profile().value("rename_cards") == 2; },
                      SERVER_WAIT_MS));
    controller->set_profile_tab("edit");
    EXPECT_EQ(node<QLabel>("ProfileRenameCards")->text(), u"İsim Değiştirme Kartı · 2");

    // A name another account holds is refused on the dialog's own line.
    {
        // A second controller with its own device key gets an account of its own on the same
        // server. It goes at the end of the block, but the server keeps the name taken.
        MainController other(market, &loop);
        other.set_quit_handler([] {});
        QTemporaryDir other_folder;
        other.set_device_key_file(other_folder.filePath("device.key"));
        other.start_up({QStringLiteral("kovrat")});
        other.set_server_url(server.origin());
        other.fetch_server_profile();
        ASSERT_TRUE(until([&] { return !other.server_profile()->busy && !other.current_profile().isEmpty(); },
                          SERVER_WAIT_MS));
        ASSERT_TRUE(kovrat::testing::accept_terms(server.origin(), other.existing_road()->connect_token()));
        other.server_profile()->rename(server.origin(), other.account_identity(), "Kanat_7");
        ASSERT_TRUE(until([&] { return !other.server_profile()->busy; }, SERVER_WAIT_MS));
        ASSERT_EQ(other.current_profile().value("username"), "Kanat_7");
    }
    controller->open_profile_name_dialog();
    // Differs from the taken Kanat_7 only in case, so the refusal also shows that names are
    // compared without regard to case.
    dialog()->field->setText("kanat_7");
    EXPECT_EQ(dialog()->cost->text(), u"−1");
    dialog()->confirm_button()->click();
    ASSERT_TRUE(until([&] { return idle(); }, SERVER_WAIT_MS));
    ASSERT_TRUE(dialog()) << "the dialog stays open";
    EXPECT_EQ(dialog()->error->text(), u"Bu kullanıcı adı kullanımda.");

    dialog()->field->setText("Forvet_9");
    dialog()->confirm_button()->click();
    ASSERT_TRUE(until([&] { return idle() && controller->current_profile().value("username") == "Forvet_9"; },
                      SERVER_WAIT_MS));
    // The stock was 2 and two names were submitted, so 1 left means the refused attempt cost
    // nothing.
    EXPECT_EQ(controller->current_profile().value("rename_cards"), 1);
    EXPECT_EQ(controller->preferences().nickname, "Forvet_9");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog()) << "the rebuilt page closed the dialog";
    EXPECT_EQ(status(), u"Hesap bilgilerin güncellendi.");
}

// Without online records the history tab lists this device's matches, newest first.
TEST_F(ProfileTabsTest, TheHistoryTabFallsBackToTheLocalMatches) {
    controller->set_profile_tab("history");
    ASSERT_TRUE(until([&] { return !controller->server_results()->busy; }));
    EXPECT_EQ(node<QLabel>("ProfileLocalHistory")->text(), u"Bu cihazda tamamlanan maçlar · son 0 kayıt");
    for (int i = 0; i < 2; ++i) {
        // The entries score 2–1 and then 3–1, so the red goals tell which one is listed first.
        controller->add_history_for_test(QVariantMap{{"id", QString::number(i)}, {"size", 2}, {"team", 0},
                                            {"red", 2 + i}, {"blue", 1}, {"source", "training"}});
    }
    controller->set_profile_tab("history");
    ASSERT_TRUE(until([&] { return !controller->server_results()->busy; }));
    EXPECT_EQ(node<QLabel>("ProfileLocalHistory")->text(), u"Bu cihazda tamamlanan maçlar · son 2 kayıt");
    const QList<QWidget *> rows = controller->pages().page()->findChildren<QWidget *>("ProfileMatchRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0)->findChild<QLabel *>("MatchRowScore")->text(), u"3  –  1") << "newest first";
}

// The home page's profile and account entries, and where the back key leads from the account pages.
TEST_F(ProfileTabsTest, TheHomePageLeadsToTheProfileAndTheAccountPages) {
    controller->menu();
    auto *home = controller->pages().page_as<MainMenu>();
    ASSERT_TRUE(home);
    emit home->profile_requested();
    EXPECT_EQ(controller->screen(), Screen::PROFILE);
    EXPECT_EQ(controller->current_profile_tab(), "overview");
    controller->menu();
    // The menu was opened again, so its page is fetched afresh instead of using the earlier
    // pointer.
    emit controller->pages().page_as<MainMenu>()->access_requested();
    EXPECT_EQ(controller->screen(), Screen::ACCESS) << "a guest account is protected on the access page";
    EXPECT_EQ(controller->current_access_operation(), "link");
    controller->handle_back(false);
    EXPECT_EQ(controller->screen(), Screen::MENU);

    controller->server_results_page();
    // False stands for the back key; a request to close the window passes true.
    controller->handle_back(false);
    EXPECT_EQ(controller->screen(), Screen::PROFILE) << "the match history returns to the profile";
    controller->handle_back(false);
    EXPECT_EQ(controller->screen(), Screen::MENU);

    // The profile's friends link takes the home page's road to the friends page.
    controller->profile_page();
    controller->set_profile_tab(QStringLiteral("friends"));
    // The friends page is reached over the connection and not at once, hence a wait where the
    // other pages are checked directly.
    EXPECT_TRUE(until([&] { return controller->screen() == Screen::FRIENDS; })) << status().toStdString();
}

}  // namespace
}  // namespace kovrat
