/*
 * Drives a real controller through its settings, touch-layout, updates and quick-match pages and
 * compares three places that must agree: the settings file on disk, the controller's preferences
 * and the values a page shows. Pages work in display units and the file in its own, so music is 60
 * on a page and 0.6 in the file. Page buttons are pressed by name or replaced by emitting the
 * page's signal, with settle() before the next check where the change needs it. Damaged files
 * written before start() exercise start-up, and those written after it exercise a save.
 */
#include "controller_fixture.h"

#include "core/base/config_document.h"
#include "core/records/profile_store.h"
#include "match/hud/touch_preview.h"
#include "menu/main_menu.h"
#include "menu/settings_screen.h"
#include "pages/updates_page.h"
#include "shell/settings_flow.h"
#include "menu/settings_values.h"
#include "core/base/build_identity.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace kovrat {
namespace {

using testing::ControllerTest;

// Adds readers of settings.cfg to the controller fixture, so a test can tell what reached the disk
// from what the controller holds in memory.
class SettingsPagesTest : public ControllerTest {
protected:
    // Loads the file afresh on each call, so a check made after a save sees that save and no
    // earlier copy.
    ConfigDocument stored() const {
        ConfigDocument cfg;
        ProfileStore::load_cfg(cfg, path("settings.cfg"));
        return cfg;
    }
    // Gives the value in file units: music at full volume is 1.0 here, not 100.
    QVariant stored(const char *key) const { return stored().value("settings", key); }
};

// Values go in as a page would send them and are checked in the file, then in the live
// preferences, since a save has to update both.
TEST_F(SettingsPagesTest, ASaveClampsConvertsStoresAndReadsBack) {
    start();
    QVariantMap values = controller->settings_values();
    EXPECT_DOUBLE_EQ(values.value("sensitivity").toDouble(), 4.0);  // display units
    EXPECT_DOUBLE_EQ(values.value("music").toDouble(), 60.0);
    // Too high on purpose. The display value is the stored one times 1000, so the default 0.004
    // shows as 4, and 20 would be 0.020 but is held at the upper limit of 0.012.
    values.insert("sensitivity", 20);
    // 150 would be 1.5 in the file and is cut to 1.0, while the rear_opacity of 10 below is raised
    // to its floor of 0.25.
    values.insert("music", 150);
    values.insert("rear_opacity", 10);
    values.insert("bot_level", 3);
    values.insert("camera_view", "field");
    // The server address is not the page's to change: the save goes through, but the file gets the
    // build's default address instead of this one.
    values.insert("server_url", "https://elsewhere.example");
    ASSERT_TRUE(controller->apply_settings(values));
    EXPECT_DOUBLE_EQ(stored("sensitivity").toDouble(), 0.012);
    EXPECT_DOUBLE_EQ(stored("music").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(stored("rear_opacity").toDouble(), 0.25);
    EXPECT_EQ(stored("server_url").toString(), BuildIdentity::DEFAULT_SERVER_URL);
    EXPECT_EQ(stored("practice_tuning_revision").toLongLong(), 1);
    // stick_scale was not edited above, yet it is expected in the file: a save writes the keys
    // beyond those that changed.
    EXPECT_TRUE(stored().has_value("settings", "stick_scale"));
    EXPECT_EQ(stored("name").toString(), controller->preferences().nickname);
    EXPECT_DOUBLE_EQ(controller->preferences().sensitivity, 0.012);
    EXPECT_EQ(controller->bot_difficulty(), 3);
    EXPECT_EQ(controller->preferences().camera_view, "field");
}

// Edits left with "KAYDETMEDEN ÇIK" after a visit of the touch-layout or updates page are gone: the next visit
// from home shows the saved value and leaves without asking about changes.
TEST_F(SettingsPagesTest, DiscardedEditsStayDiscardedAfterASubPage) {
    // The saved value is read before any edit. It is 60 in display units on fresh settings, so the
    // edit to 10 below is a real change.
    start();
    const double saved = controller->settings_values().value("music").toDouble();
    struct Case {
        const char *via;
        std::function<void(SettingsScreen *, const QVariantMap &)> open;
        std::function<void()> back;
    };
    // Each row pairs a way out of the settings page with its way back. The signals carry the
    // edited values as their argument, which is how the edits get past the sub-page.
    const Case cases[] = {
        {"touch layout", [](SettingsScreen *page, const QVariantMap &v) { emit page->controls_requested(v); },
         [this] { click("TouchBack"); }},
        {"updates", [](SettingsScreen *page, const QVariantMap &v) { emit page->updates_requested(v); },
         [this] { controller->leave_updates(); settle(); }},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.via);
        controller->settings_page();
        settle();
        auto *page = controller->findChild<SettingsScreen *>();
        ASSERT_NE(page, nullptr);
        // This is a copy, so changing it leaves the page's own draft alone. The 10 can reach the
        // later page only through the signal that row.open emits.
        QVariantMap edited = page->draft;
        edited.insert("music", 10.0);
        row.open(page, edited);
        settle();
        row.back();
        // The page is looked up again after every change of page, because the earlier pointer may
        // belong to a page that has been replaced.
        page = controller->findChild<SettingsScreen *>();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(controller->screen(), Screen::SETTINGS);
        EXPECT_DOUBLE_EQ(page->draft.value("music").toDouble(), 10.0);  // the edit survives the sub-page
        // With an edit pending, going back does not leave at once but offers the UnsavedLeave
        // button, and only its click leads to the menu.
        page->request_back();
        auto *leave = page->findChild<QPushButton *>(QStringLiteral("UnsavedLeave"));
        ASSERT_NE(leave, nullptr);
        leave->click();
        settle();
        ASSERT_EQ(controller->screen(), Screen::MENU);

        // The second visit is the point of the test: the 10 that was handed to the sub-page must
        // not be used again once it has been discarded.
        controller->settings_page();
        settle();
        page = controller->findChild<SettingsScreen *>();
        ASSERT_NE(page, nullptr);
        EXPECT_DOUBLE_EQ(page->draft.value("music").toDouble(), saved) << "the discarded value came back";
        page->request_back();  // nothing changed: no question
        settle();
        EXPECT_EQ(controller->screen(), Screen::MENU);
    }
}

// At start-up a damaged history and settings whose file and backup are both unreadable are kept under dated
// names, the player is told once on the home page, and new ones begin: the next match is recorded and the next
// save is stored.
TEST_F(SettingsPagesTest, DamagedHistoryAndSettingsAreKeptAsideAtStartUpAndNewOnesBegin) {
    // The files have to be there before start(), since the check for damage is part of start-up.
    // Both settings texts lack the bracket that closes the section name, which makes them
    // unreadable.
    write("match-history.json", "{broken");
    write("settings.cfg", "[settings\nbot_level=2");
    write("settings.cfg.bak", "[broken");
    start();
    const QStringList kept = QDir(path()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 3) << kept.join(u' ').toStdString();
    // Returns the first kept name that matches the pattern, or an empty string when there is none,
    // so a wrong name fails the checks below instead of reading past the list.
    const auto named = [&kept](const char *pattern) {
        return kept.filter(QRegularExpression(QString::fromLatin1(pattern))).value(0);
    };
    // The stamp of eight and six digits stands before the extension, so the kept file keeps its
    // type. The backup keeps both of its endings, .cfg.bak.
    const QString history = named("^match-history\\.damaged-\\d{8}-\\d{6}\\.json$");
    const QString settings = named("^settings\\.damaged-\\d{8}-\\d{6}\\.cfg$");
    const QString backup = named("^settings\\.damaged-\\d{8}-\\d{6}\\.cfg\\.bak$");
    // The contents must be the very bytes written above: the damaged files are renamed, not
    // repaired or emptied.
    EXPECT_EQ(read(history), "{broken");
    EXPECT_EQ(read(settings), "[settings\nbot_level=2");
    EXPECT_EQ(read(backup), "[broken");
    const QString notice = controller->pages().status()->text();
    EXPECT_TRUE(notice.contains(history)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(settings)) << notice.toStdString();

    QVariantMap values = controller->settings_values();
    values.insert("bot_level", 3);
    ASSERT_TRUE(controller->apply_settings(values));
    EXPECT_EQ(stored("bot_level").toLongLong(), 3);
    controller->start_training();
    settle();
    // Marking the simulation as finished stands in for playing to the end, so that stop_game()
    // leaves one entry in the journal and a new history file on disk.
    controller->simulation_for_test()->finished = true;
    controller->stop_game();
    EXPECT_EQ(controller->match_journal().entries.size(), 1);
    EXPECT_TRUE(QFile::exists(path("match-history.json")));
    // Told once: home again shows no notice.
    controller->menu();
    settle();
    EXPECT_FALSE(controller->pages().status()->text().contains(history));
}

// Start-up reads a hand-edited file by the settings record's own repair table: what the settings screen is
// given is exactly the record made from the file, whatever odd values it holds.
TEST_F(SettingsPagesTest, StartUpAndTheSettingsScreenRepairAFileAlike) {
    ConfigDocument cfg;
    // The mix covers wrong types (a word for a number, a number for a boolean), fractions where a
    // whole number belongs and values out of range, such as a sensitivity of 0.02 where a save
    // allows at most 0.012.
    const QVariantMap odd{{"auto_render", "yes"}, {"bot_level", 2.5},         {"fps", 45},
                          {"sensitivity", 0.02},  {"music", "loud"},          {"overview_angle", 90},
                          {"render_scale", 0.3},  {"camera_view", "top"},      {"notify_rooms", "no"},
                          {"sfx", 1.7},           {"rear_opacity", -1},        {"follow_speed", "fast"},
                          {"practice_tuning_revision", 1}, {"practice_glide", 99}, {"reduce_motion", 1}};
    for (auto it = odd.cbegin(); it != odd.cend(); ++it) {
        cfg.set_value("settings", it.key(), it.value());
    }
    // Saved through the store so that the file itself is well formed. Only its values are odd, and
    // start-up therefore repairs them rather than setting the file aside.
    ASSERT_EQ(ProfileStore::save(cfg, path("settings.cfg")), ConfigDocument::Error::OK);
    start();
    // The expected record is made straight from the map in memory, while the shown one has been
    // through the file and the controller. Both are in display units.
    const QVariantMap expected = SettingsValues::from_stored(odd);
    const QVariantMap shown = controller->settings_values();
    // Goes through every key of the record and not just the odd ones, so keys missing from the
    // file must get the same defaults on both sides.
    for (const QString &key : SettingsValues::KEYS) {
        SCOPED_TRACE(key.toStdString());
        // One side being a double is enough for the numeric comparison: unit conversion can leave
        // a tiny rounding difference, which an exact comparison of the variants would report as a
        // failure.
        if (expected.value(key).typeId() == QMetaType::Double || shown.value(key).typeId() == QMetaType::Double) {
            EXPECT_NEAR(shown.value(key).toDouble(), expected.value(key).toDouble(), 1e-9);
        } else {
            EXPECT_EQ(shown.value(key), expected.value(key));
        }
    }
    EXPECT_FALSE(controller->preferences().auto_render);  // only the boolean true switches it on
    EXPECT_EQ(controller->bot_difficulty(), 1);           // not a whole number: the default
}

// The damage comes after start(), so the set-aside done at start-up no longer applies. A save must
// then fail rather than replace a file it could not read.
TEST_F(SettingsPagesTest, SavesRefuseAFileThatCannotBeReadAndLeaveItAsItIs) {
    start();
    write("settings.cfg", "[settings\nbot_level=2");
    write("settings.cfg.bak", "[broken");
    const QByteArray before = read("settings.cfg");
    // The values are unchanged, and the save is still refused because the existing file cannot be
    // read. The display name below takes another route to the same file and must be refused too.
    EXPECT_FALSE(controller->apply_settings(controller->settings_values()));
    EXPECT_EQ(controller->pages().status()->text(), "Ayarlar kaydedilemedi. Yeniden deneyin.");
    EXPECT_FALSE(controller->accept_display_name(QStringLiteral("Deniz")));
    EXPECT_EQ(read("settings.cfg"), before);
}

// Follows one match through pause, save and resume, using the simulation's tick and sequence
// counters to show that no time passes while the settings are open.
TEST_F(SettingsPagesTest, InMatchSettingsPauseTheOfflineMatchAndResumeWithTheNewBotLevel) {
    start();
    controller->start_bot_match(controller->match_team_size(), 0);
    settle();
    controller->match_tick(GameConfig::DT);
    emit controller->match_hud()->settings_requested();
    settle();
    EXPECT_EQ(controller->screen(), Screen::SETTINGS);
    EXPECT_TRUE(controller->practice_is_paused());
    EXPECT_FALSE(hud()->is_active);
    // Both counters are noted after the pause has begun, so the five ticks that follow have to
    // leave them exactly as they are.
    const qint64 ticks = controller->simulation()->tick;
    const qint64 sequence = controller->simulation_sequence();
    for (int i = 0; i < 5; ++i) {
        controller->match_tick(GameConfig::DT);
    }
    EXPECT_EQ(controller->simulation()->tick, ticks);
    EXPECT_EQ(controller->simulation_sequence(), sequence);
    QVariantMap values = controller->settings_values();
    values.insert("bot_level", 2);
    auto *page = controller->findChild<SettingsScreen *>();
    ASSERT_NE(page, nullptr);
    // Emitting the signal stands for the page's save button. Because the settings were opened from
    // a match, saving leads back to the game and not to the menu.
    emit page->save_requested(values);
    settle();
    EXPECT_EQ(controller->screen(), Screen::GAME);
    EXPECT_FALSE(controller->practice_is_paused());
    EXPECT_TRUE(hud()->is_active);
    // The new level must reach the bots already playing, not just those of the next match. Their
    // last_decision is expected at -1000 before the match ticks again.
    for (const auto &[id, bot] : controller->training_bots()) {
        EXPECT_EQ(bot.difficulty, 2);
        EXPECT_EQ(bot.last_decision, -1000);
    }
    controller->match_tick(GameConfig::DT);
    // Exactly one tick more than before the pause: the five refused ticks are not made up for
    // afterwards.
    EXPECT_EQ(controller->simulation()->tick, ticks + 1);
    // The back key inside the match's settings returns to the match (nothing changed, so nothing is asked).
    emit controller->match_hud()->settings_requested();
    settle();
    ASSERT_EQ(controller->screen(), Screen::SETTINGS);
    controller->handle_back(false);
    settle();
    EXPECT_EQ(controller->screen(), Screen::GAME);
    EXPECT_FALSE(controller->settings().in_match());
}

TEST_F(SettingsPagesTest, TouchLayoutSaveWritesMissingKeysInFileUnitsAndBackDiscards) {
    start();
    controller->touch_settings_page();
    settle();
    auto *side = controller->findChild<QComboBox *>(QStringLiteral("JoystickSide"));
    ASSERT_NE(side, nullptr);
    // Index 1 is the right-hand side, stored as stick_right = true. Going back must leave the key
    // out of the file and the preference false.
    side->setCurrentIndex(1);
    click("TouchBack");
    EXPECT_EQ(controller->screen(), Screen::SETTINGS);
    EXPECT_FALSE(stored().has_value("settings", "stick_right"));
    EXPECT_FALSE(controller->preferences().stick_right);

    controller->touch_settings_page();
    settle();
    // The page is opened anew, so both controls are set again: the side chosen on the first visit
    // was dropped with it.
    auto *stick = controller->findChild<QSlider *>(QStringLiteral("stick_scale"));
    ASSERT_NE(stick, nullptr);
    stick->setValue(11);  // 0.7 + 11 x 0.05
    controller->findChild<QComboBox *>(QStringLiteral("JoystickSide"))->setCurrentIndex(1);
    click("SaveTouchLayout");
    EXPECT_EQ(controller->screen(), Screen::SETTINGS);
    EXPECT_DOUBLE_EQ(stored("stick_scale").toDouble(), 1.25);
    EXPECT_EQ(stored("stick_right"), QVariant(true));
    EXPECT_DOUBLE_EQ(stored("music").toDouble(), 0.6);  // a missing key, in the file's units
    EXPECT_DOUBLE_EQ(stored("sensitivity").toDouble(), 0.004);
    EXPECT_DOUBLE_EQ(controller->preferences().stick_scale, 1.25);

    controller->touch_settings_page();
    settle();
    // The defaults count once they are saved. For stick_scale that is 1.0, six slider steps of
    // 0.05 above 0.7.
    click("DefaultTouchLayout");
    click("SaveTouchLayout");
    EXPECT_EQ(stored("stick_right"), QVariant(false));
    EXPECT_DOUBLE_EQ(stored("stick_scale").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(stored("touch_horizontal").toDouble(), 0.0);
}

// Opens the updates page from home and then from settings, leaving once by its button and once by
// the back key. Each time the way back has to match the way in.
TEST_F(SettingsPagesTest, TheUpdatesPageReturnsWhereItWasOpenedFrom) {
    start();
    auto *home = controller->findChild<MainMenu *>();
    ASSERT_NE(home, nullptr);
    emit home->updates_requested();
    settle();
    ASSERT_EQ(controller->screen(), Screen::UPDATES);
    const UpdatesPage *updates = controller->pages().page_as<UpdatesPage>();
    ASSERT_NE(updates, nullptr);
    EXPECT_FALSE(updates->note().isEmpty());
    EXPECT_FALSE(updates->download_offered());  // nothing offered: no download
    click("LeaveUpdates");
    EXPECT_EQ(controller->screen(), Screen::MENU);

    // From the settings page it goes back there, with the edits not yet saved.
    controller->settings_page();
    settle();
    auto *page = controller->findChild<SettingsScreen *>();
    ASSERT_NE(page, nullptr);
    // Starts from the stored values, where bot_level is 1, and changes only that key to 3.
    QVariantMap edited = controller->settings_values();
    edited.insert("bot_level", 3);
    emit page->updates_requested(edited);
    settle();
    ASSERT_EQ(controller->screen(), Screen::UPDATES);
    controller->handle_back(false);
    settle();
    ASSERT_EQ(controller->screen(), Screen::SETTINGS);
    // The draft must hold the edited 3 while the baseline stays at 1. If the baseline took over
    // the edit, the page would see no unsaved change and could leave without asking.
    page = controller->findChild<SettingsScreen *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->draft.value("bot_level").toLongLong(), 3);
    EXPECT_EQ(page->baseline.value("bot_level").toLongLong(), 1);  // still compared against what is stored
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

// The quick match's team size is kept in the settings; a save that fails says so and the size stays. Without
// a server the page is the one that waits for the connection, which shows the status too.
TEST_F(SettingsPagesTest, QuickTeamSizeSaveFailureIsReported) {
    start();
    controller->set_server_url(QStringLiteral("http://127.0.0.1:9"));
    controller->quick_match_page();
    EXPECT_EQ(controller->screen(), Screen::QUICK_UNAVAILABLE);
    // Broken after start-up, as in the refused saves above, so that choose_quick_size() meets a
    // file it cannot read.
    write("settings.cfg", "[settings\nbot_level=2");
    write("settings.cfg.bak", "[broken");
    EXPECT_FALSE(controller->choose_quick_size(2));
    EXPECT_EQ(controller->pages().status()->text(), "Ayarlar kaydedilemedi. Yeniden deneyin.");
    // The size in use and the preference must both still be 1: neither may move to 2 ahead of a
    // save that then fails.
    EXPECT_EQ(controller->match_team_size(), 1);
    EXPECT_EQ(controller->preferences().quick_team_size, 1);
    // With both broken files gone there is nothing left to protect, and the same call now succeeds
    // and creates a new file.
    QFile::remove(path("settings.cfg"));
    QFile::remove(path("settings.cfg.bak"));
    EXPECT_TRUE(controller->choose_quick_size(2));
    EXPECT_EQ(controller->match_team_size(), 2);
    ConfigDocument cfg;
    ASSERT_EQ(cfg.load(path("settings.cfg")), ConfigDocument::Error::OK);
    EXPECT_EQ(cfg.value("settings", "quick_team_size").toLongLong(), 2);
    // The same size again is nothing new to keep: the file is not written.
    QFile::remove(path("settings.cfg"));
    // The file was removed just before, so any write would bring it back. Its absence shows that a
    // repeated size returns true without saving.
    EXPECT_TRUE(controller->choose_quick_size(2));
    EXPECT_FALSE(QFile::exists(path("settings.cfg")));
    EXPECT_FALSE(controller->choose_quick_size(4)) << "only 1v1 to 3v3";
    EXPECT_EQ(controller->preferences().quick_team_size, 2);
}

}  // namespace
}  // namespace kovrat
