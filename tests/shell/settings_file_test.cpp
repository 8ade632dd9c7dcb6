/*
 * Checks how stored settings turn into ShellPreferences, and how the settings file survives
 * damage, server migration and a first run. Most tests write raw values with store(), which
 * bypasses the repair, and then look at read_back(), which loads the file and passes it through
 * SettingsFile::read. The damage tests overwrite the main file or its ".bak" directly and go
 * through SettingsFile::update to see what a writer does.
 */
#include "core/base/config_document.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "core/records/profile_store.h"
#include "shell/settings_file.h"
#include "support/temp_data_dir.h"
#include "core/base/build_identity.h"
#include "core/view/view_settings.h"

#include <QFile>
#include <functional>

namespace kovrat {
namespace {

using testing::TempDataDir;

class SettingsFileTest : public TempDataDir {
protected:
    RemoteMarket market;
    // Built from the market, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    const CosmeticCatalog catalog{market};

    QString file() const { return path(QString::fromLatin1(SettingsFile::FILE_NAME)); }
    // Merges one key into what the file already holds, so several calls build up one document. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void store(const QString &section, const QString &key, const QVariant &value) const {
        ConfigDocument cfg;
        ProfileStore::load_cfg(cfg, file());
        ASSERT_TRUE(cfg.set_value(section, key, value));
        ASSERT_EQ(cfg.save(file()), ConfigDocument::Error::OK);
    }
    // Gives the values after repair, never the raw ones, and reads the file again on each call.
    ShellPreferences read_back() const {
        ConfigDocument cfg;
        SettingsFile(file()).load(cfg);
        return SettingsFile::read(catalog, cfg);
    }
};

// One stored value and what the controller holds after reading it.
struct ReadCase {
    const char *key;
    QVariant stored;
    std::function<QVariant(const ShellPreferences &)> field;
    // Its type also picks the comparison: a double is compared with a rounding tolerance, anything
    // else with QVariant's own equality, which lets an int here match a qint64 field.
    QVariant expected;
};

TEST_F(SettingsFileTest, EveryKeyHasItsDefaultAndIsRepairedOnRead) {
    // An empty document has no keys at all, so this reading is made of defaults alone and needs no
    // file.
    const ShellPreferences defaults = SettingsFile::read(catalog, ConfigDocument());
    EXPECT_EQ(defaults.nickname, "Oyuncu");
    EXPECT_DOUBLE_EQ(defaults.sensitivity, 0.004);
    EXPECT_EQ(defaults.fps_limit, 60);
    EXPECT_TRUE(defaults.auto_render);
    EXPECT_EQ(defaults.bot_level, 1);
    EXPECT_DOUBLE_EQ(defaults.sfx, 0.65);
    EXPECT_DOUBLE_EQ(defaults.music, 0.6);
    EXPECT_DOUBLE_EQ(defaults.crowd, 0.55);
    EXPECT_EQ(defaults.camera_view, "fps");
    EXPECT_DOUBLE_EQ(defaults.overview_angle, ViewSettings::default_overview_angle());
    EXPECT_EQ(defaults.last_played_mode, "quick");
    EXPECT_EQ(defaults.disk_skin, "plain");
    EXPECT_EQ(defaults.practice_tuning, SettingsFile::default_practice_tuning());
    ASSERT_EQ(defaults.cosmetic_styles.size(), 7);
    // The styles are a list of pairs, not a map, so their order is part of what is checked.
    EXPECT_EQ(defaults.cosmetic_styles[0], std::make_pair(QStringLiteral("arena"), QStringLiteral("classic")));
    EXPECT_EQ(defaults.cosmetic_styles[2], std::make_pair(QStringLiteral("badge"), QStringLiteral("starter")));

    // These helpers turn a member pointer into a getter that returns a QVariant, so fields of
    // different types fit in one table. The returned lambda copies the pointer and may outlive the
    // call.
    auto real = [](double ShellPreferences::*member) {
        return [member](const ShellPreferences &p) { return QVariant(p.*member); };
    };
    auto whole = [](qint64 ShellPreferences::*member) {
        return [member](const ShellPreferences &p) { return QVariant(p.*member); };
    };
    auto flag = [](bool ShellPreferences::*member) {
        return [member](const ShellPreferences &p) { return QVariant(p.*member); };
    };
    auto text = [](QString ShellPreferences::*member) {
        return [member](const ShellPreferences &p) { return QVariant(p.*member); };
    };
    auto practice = [](const char *key) {
        return [key](const ShellPreferences &p) { return p.practice_tuning.value(key); };
    };
    // Numbers out of range go to the nearest bound: a sensitivity of 0.5 becomes 0.012. Values of
    // the wrong type give the default, so "fast" becomes 0.004, and whole-number settings also
    // refuse fractions: 45.5 fps becomes 60. Flags differ: a text in auto_render reads as false
    // although the default is true. An unsupported team size of 4 gives 1 and isn't clamped. Names
    // are trimmed and a tab inside becomes a space; one of 1 or 25 characters falls back to
    // "Oyuncu".
    const ReadCase cases[] = {
        {"sensitivity", 0.5, real(&ShellPreferences::sensitivity), 0.012},
        {"sensitivity", 0.0, real(&ShellPreferences::sensitivity), 0.001},
        {"sensitivity", "fast", real(&ShellPreferences::sensitivity), 0.004},
        {"fps", 144, whole(&ShellPreferences::fps_limit), 120},
        {"fps", 45, whole(&ShellPreferences::fps_limit), 45},
        {"fps", 45.5, whole(&ShellPreferences::fps_limit), 60},
        {"fps", 0, whole(&ShellPreferences::fps_limit), 30},
        {"fps", "max", whole(&ShellPreferences::fps_limit), 60},
        {"fps", 90, whole(&ShellPreferences::fps_limit), 90},
        {"render_scale", 0.3, real(&ShellPreferences::render_scale), 0.6},
        {"render_scale", "x", real(&ShellPreferences::render_scale), 1.0},
        {"auto_render", "yes", flag(&ShellPreferences::auto_render), false},
        {"auto_render", false, flag(&ShellPreferences::auto_render), false},
        {"bot_level", 7, whole(&ShellPreferences::bot_level), 3},
        {"bot_level", -2, whole(&ShellPreferences::bot_level), 0},
        {"bot_level", "Zor", whole(&ShellPreferences::bot_level), 1},
        {"bot_level", 2.5, whole(&ShellPreferences::bot_level), 1},
        {"sfx", 4.0, real(&ShellPreferences::sfx), 1.0},
        {"sfx", -1, real(&ShellPreferences::sfx), 0.0},
        {"sfx", true, real(&ShellPreferences::sfx), 0.65},
        {"music", 1.5, real(&ShellPreferences::music), 1.0},
        {"crowd", "loud", real(&ShellPreferences::crowd), 0.55},
        {"rear_opacity", 0.1, real(&ShellPreferences::rear_opacity), 0.25},
        {"rear_opacity", "half", real(&ShellPreferences::rear_opacity), 1.0},
        {"follow_speed", 30, real(&ShellPreferences::follow_speed), 10.0},
        {"camera_view", "top", text(&ShellPreferences::camera_view), "fps"},
        {"camera_view", "field", text(&ShellPreferences::camera_view), "field"},
        {"overview_angle", 90, real(&ShellPreferences::overview_angle), 80.0},
        {"last_played_mode", "event", text(&ShellPreferences::last_played_mode), "quick"},
        {"last_played_mode", "turbo", text(&ShellPreferences::last_played_mode), "turbo"},
        {"quick_team_size", 4, whole(&ShellPreferences::quick_team_size), 1},
        {"disk_skin", "no-such-skin", text(&ShellPreferences::disk_skin), "plain"},
        {"stick_scale", 2.0, real(&ShellPreferences::stick_scale), 1.3},
        {"touch_vertical", 500, real(&ShellPreferences::touch_vertical), 80.0},
        {"stick_right", "true", flag(&ShellPreferences::stick_right), false},
        {"name", "  Ay\tşe  ", text(&ShellPreferences::nickname), "Ay şe"},
        {"name", "A", text(&ShellPreferences::nickname), "Oyuncu"},
        {"name", QString(25, QLatin1Char('x')), text(&ShellPreferences::nickname), "Oyuncu"},
        {"name", 42, text(&ShellPreferences::nickname), "Oyuncu"},
    };
    for (const ReadCase &row : cases) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.stored.toString().toStdString());
        // Several rows share a key and store() merges into an existing file, so the last row's
        // file has to go first.
        QFile::remove(file());
        store(QStringLiteral("settings"), row.key, row.stored);
        const QVariant got = row.field(read_back());
        if (row.expected.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(got.toDouble(), row.expected.toDouble());
        } else {
            EXPECT_EQ(got, row.expected);
        }
    }

    // The practice values count only from the first settings save on (revision 1), then clamped.
    QFile::remove(file());
    store("settings", "practice_speed", 1.4);
    // The file holds 1.4, but without the revision mark the default of 1.0 is read.
    EXPECT_DOUBLE_EQ(practice("practice_speed")(read_back()).toDouble(), 1.0);
    store("settings", "practice_tuning_revision", 1);
    store("settings", "practice_glide", 20.0);
    // The 1.4 stored before the mark counts from now on, because store() kept it; the glide of 20
    // is cut to 8.
    EXPECT_DOUBLE_EQ(practice("practice_speed")(read_back()).toDouble(), 1.4);
    EXPECT_DOUBLE_EQ(practice("practice_glide")(read_back()).toDouble(), 8.0);
    // The legacy angle stands in for a missing overview angle.
    QFile::remove(file());
    store("settings", "practice_angle", 50);
    // 50 is below the upper bound of 80 seen in the table, so it comes through unchanged.
    EXPECT_DOUBLE_EQ(read_back().overview_angle, 50.0);
}

TEST_F(SettingsFileTest, VoiceLevelsAreBoundedAndRepaired) {
    QVariantMap levels;
    for (int i = 0; i < 200; ++i) {
        // The number is padded to three digits, so the map's key order is also the numeric order:
        // without it "actor10" would come before "actor2". Entry 0 is a level above the range, and
        // the rest aren't numbers.
        levels.insert(QStringLiteral("actor%1").arg(i, 3, 10, QLatin1Char('0')), i == 0 ? QVariant(3.0) : QVariant("x"));
    }
    store("settings", "voice_levels", levels);
    const ShellPreferences prefs = read_back();
    EXPECT_EQ(prefs.voice_levels.size(), SettingsFile::MAX_VOICE_LEVELS);
    EXPECT_DOUBLE_EQ(prefs.voice_levels.value("actor000").toDouble(), 1.0);
    // A missing key would read as 0.0, so 1.0 shows both that the entry was kept within the limit
    // and that its text was repaired.
    EXPECT_DOUBLE_EQ(prefs.voice_levels.value("actor001").toDouble(), 1.0);
}

TEST_F(SettingsFileTest, DamagedMainFileFallsBackToTheBackup) {
    store("settings", "bot_level", 2);
    // A save keeps the previous content as the backup; then the main file is damaged.
    ASSERT_TRUE(SettingsFile(file()).update([](ConfigDocument &cfg) { cfg.set_value("settings", "sfx", 0.3); }));
    write(QString::fromLatin1(SettingsFile::FILE_NAME), "[settings\nbroken");
    const ShellPreferences prefs = read_back();
    // The default level is 1, so a 2 can only have come from the backup.
    EXPECT_EQ(prefs.bot_level, 2);
    // A writer works from the backup's content, so the other keys survive its save.
    ASSERT_TRUE(SettingsFile(file()).update([](ConfigDocument &cfg) { cfg.set_value("settings", "music", 0.2); }));
    const ShellPreferences after = read_back();
    // Had the update started from an empty document, this would be back at the default of 1.
    EXPECT_EQ(after.bot_level, 2);
    EXPECT_DOUBLE_EQ(after.music, 0.2);
}

TEST_F(SettingsFileTest, BothFilesDamagedRefusesEveryWriteAndKeepsTheBytes) {
    write(QString::fromLatin1(SettingsFile::FILE_NAME), "[settings\nname=\"Kaan\"");
    write(QString::fromLatin1(SettingsFile::FILE_NAME) + ".bak", "not a config");
    // Both files are read before any write is tried, so the comparison at the end covers the
    // refused update and the refused migration together.
    const QByteArray main_before = read(QString::fromLatin1(SettingsFile::FILE_NAME));
    const QByteArray backup_before = read(QString::fromLatin1(SettingsFile::FILE_NAME) + ".bak");
    const SettingsFile settings(file());
    bool changed = false;
    EXPECT_FALSE(settings.update([&](ConfigDocument &cfg) {
        changed = true;
        cfg.set_value("settings", "name", "Yeni");
    }));
    // A refused update never calls the change function, so a caller can't count on side effects
    // inside it.
    EXPECT_FALSE(changed);
    // Starts as true so that the check below passes only if the call itself sets it to false. The
    // return value and this flag are separate: the migration applies here, yet it couldn't be
    // saved.
    bool persisted = true;
    EXPECT_TRUE(settings.migrate_endpoint(ConfigDocument(), &persisted));
    EXPECT_FALSE(persisted);
    EXPECT_EQ(read(QString::fromLatin1(SettingsFile::FILE_NAME)), main_before);
    EXPECT_EQ(read(QString::fromLatin1(SettingsFile::FILE_NAME) + ".bak"), backup_before);
}

TEST_F(SettingsFileTest, EndpointMigrationRunsOnlyWhenTheFileNamesAnotherServer) {
    const SettingsFile settings(file());
    bool persisted = false;
    ConfigDocument empty;
    EXPECT_TRUE(settings.migrate_endpoint(empty, &persisted));  // a first run creates the file
    EXPECT_TRUE(persisted);
    ConfigDocument cfg;
    ASSERT_TRUE(settings.load(cfg));
    EXPECT_EQ(cfg.value("settings", "official_endpoint_revision"), QVariant(qint64(3)));
    EXPECT_FALSE(settings.migrate_endpoint(cfg, &persisted));
    // The default address in capitals with a trailing "/" is still the default address.
    cfg.set_value("settings", "server_url", BuildIdentity::DEFAULT_SERVER_URL.toUpper() + "/");
    EXPECT_FALSE(settings.migrate_endpoint(cfg, &persisted));
    cfg.set_value("settings", "server_url", QStringLiteral("https://elsewhere.example"));
    // Only the document in memory was changed, so the decision rests on the one passed in and not
    // on the file.
    EXPECT_TRUE(settings.migrate_endpoint(cfg, &persisted));
}

TEST_F(SettingsFileTest, WelcomeIsNeededOnlyWithoutACompletedMarkAndAChosenName) {
    // An invalid QVariant stands for a file without the key. The default name counts as not chosen
    // even with spaces around it, and so does "Misafir".
    const std::pair<QVariant, bool> names[] = {
        {QVariant(), true}, {"", true}, {" Oyuncu ", true}, {"Misafir", true}, {"Deniz", false}};
    for (const auto &[name, needed] : names) {
        ConfigDocument cfg;
        if (name.isValid()) {
            cfg.set_value("settings", "name", name);
        }
        EXPECT_EQ(SettingsFile::needs_welcome(cfg), needed) << name.toString().toStdString();
        cfg.set_value("onboarding", "completed", true);
        // The completed mark is enough by itself: it ends the need for a welcome even in the rows
        // that have no chosen name.
        EXPECT_FALSE(SettingsFile::needs_welcome(cfg));
    }
}

}  // namespace
}  // namespace kovrat
