/*
 * Checks how settings move between the display values a player sees and the form kept in the
 * settings file, and how bad input is repaired on the way. to_stored() scales down, from_stored()
 * scales up and repairs, and repaired() corrects display values without changing their scale. The
 * key_cases() table feeds both the order test and the test of each key's default, repair and
 * stored form. The last test sends a whole record through a real file to show that the two
 * directions undo each other.
 */
#include "menu/settings_values.h"

#include "core/base/config_document.h"
#include "core/sim/game_config.h"
#include "support/temp_data_dir.h"
#include "core/base/build_identity.h"
#include "core/view/view_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kovrat {
namespace {

// This is text where a number is expected, not a floating-point NaN; the practice_speed row tests
// a real NaN.
const QString NOT_A_NUMBER = QStringLiteral("çok");

// One row per key: the default shown, a value outside the key's range (or of the wrong type) with what it becomes,
// and a valid display value with its stored form.
struct KeyCase {
    const char *key;
    QVariant shown_default;
    QVariant bad;
    QVariant bad_repaired;
    QVariant valid;
    QVariant valid_stored;
};

// Row order matters, because it is compared with SettingsValues::KEYS: a new key needs a row at
// the same position. Whole numbers are written as qint64 because the stored type is checked as
// well as the value. Percentages are stored as fractions (40.0 becomes 0.4) and sensitivity as
// thousandths (6.5 becomes 0.0065).
const QList<KeyCase> &key_cases() {
    static const QList<KeyCase> cases{
        {"sensitivity", 4.0, 20.0, 12.0, 6.5, 0.0065},
        {"fps", qint64(60), 240, qint64(120), 90, qint64(90)},
        {"render_scale", 1.0, 0.3, 0.6, 0.85, 0.85},
        {"auto_render", true, QStringLiteral("yes"), true, false, false},
        {"bot_level", qint64(1), 7, qint64(3), 2, qint64(2)},
        {"sfx", 65.0, -5.0, 0.0, 40.0, 0.4},
        {"music", 60.0, 150.0, 100.0, 25.0, 0.25},
        {"crowd", 55.0, NOT_A_NUMBER, 55.0, 80.0, 0.8},
        {"follow_ball", false, 1, false, true, true},
        {"follow_speed", 4.0, 0.2, 1.0, 7.5, 7.5},
        {"rear_enabled", true, QStringLiteral("false"), true, false, false},
        {"rear_opacity", 100.0, 10.0, 25.0, 45.0, 0.45},
        {"ball_arrow", false, 0.0, false, true, true},
        {"connection_mode", QStringLiteral("server"), QStringLiteral("p2p"), QStringLiteral("server"),
         QStringLiteral("server"), QStringLiteral("server")},
        {"server_url", BuildIdentity::DEFAULT_SERVER_URL, QStringLiteral("https://evil.example"),
         BuildIdentity::DEFAULT_SERVER_URL, BuildIdentity::DEFAULT_SERVER_URL, BuildIdentity::DEFAULT_SERVER_URL},
        {"camera_view", QStringLiteral("fps"), QStringLiteral("top"), QStringLiteral("fps"), QStringLiteral("field"),
         QStringLiteral("field")},
        {"overview_angle", ViewSettings::default_overview_angle(), 90.0, 80.0, 50.0, 50.0},
        {"practice_acceleration", 1.5, 3.0, 2.0, 0.75, 0.75},
        {"practice_turn", 2.0, 0.1, 0.5, 1.25, 1.25},
        {"practice_glide", 2.8, 9.0, 8.0, 4.5, 4.5},
        {"practice_speed", 1.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 1.4, 1.4},
        {"notify_popups", true, QStringLiteral("no"), true, false, false},
        {"notify_friends", true, 0, true, false, false},
        {"notify_rooms", true, QVariant(), true, false, false},
        {"notify_parties", true, 2.0, true, false, false},
        {"notify_in_match", false, QStringLiteral("true"), false, true, true},
        {"reduce_motion", false, 1, false, true, true},
        {"share_match_diagnostics", false, QStringLiteral("true"), false, true, true},
    };
    return cases;
}

TEST(SettingsValuesTest, TheRecordHasTheTwentyEightKeysInOrder) {
    QStringList expected;
    for (const KeyCase &c : key_cases()) expected.append(QString::fromUtf8(c.key));
    EXPECT_EQ(SettingsValues::KEYS, expected);
    QStringList table_order;
    for (const SettingsValues::Key &row : SettingsValues::table()) table_order.append(row.key);
    // KEYS, the table and the rows above must agree on content and order, so adding, removing or
    // moving a key in just one of them fails here.
    EXPECT_EQ(table_order, SettingsValues::KEYS);
    for (const QString &key : SettingsValues::KEYS) {
        ASSERT_NE(SettingsValues::find(key), nullptr) << key.toStdString();
        EXPECT_TRUE(SettingsValues::CATEGORIES.contains(SettingsValues::find(key)->category)) << key.toStdString();
    }
    EXPECT_EQ(SettingsValues::find(QStringLiteral("name")), nullptr);
}

TEST(SettingsValuesTest, EveryKeyHasItsDefaultRepairAndStoredForm) {
    const QVariantMap defaults = SettingsValues::defaults();
    for (const KeyCase &c : key_cases()) {
        const QString key = QString::fromUtf8(c.key);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.value(key), c.shown_default);
        // A number out of range goes to the nearest limit, such as 20.0 to 12.0 for sensitivity,
        // while a value of the wrong type gives the default. Toggles accept only a real bool: 1,
        // 0.0 and "true" are all replaced by the default.
        EXPECT_EQ(SettingsValues::repaired(key, c.bad), c.bad_repaired);
        const QVariant stored = SettingsValues::to_stored(key, c.valid);
        // The type is compared separately because QVariant treats equal numbers of different types
        // as equal, so an int 90 would otherwise pass for a qint64 90. Doubles then get a small
        // tolerance, since scaling can change the last bits.
        EXPECT_EQ(stored.typeId(), c.valid_stored.typeId());
        if (c.valid_stored.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.valid_stored.toDouble());
        } else {
            EXPECT_EQ(stored, c.valid_stored);
        }
        // What is stored reads back as the display value that was saved.
        EXPECT_EQ(SettingsValues::from_stored(key, stored), SettingsValues::repaired(key, c.valid));
    }
}

TEST(SettingsValuesTest, SavingClampsToTheStoredRanges) {
    struct Case {
        const char *key;
        QVariant shown;
        double stored;
    };
    // Clamping happens in display units before scaling: sensitivity 20.0 becomes 12.0 and is
    // stored as 0.012. Text in place of a number stores the default, so music gives 0.6 from its
    // default of 60.
    const QList<Case> cases{
        {"sensitivity", 20.0, 0.012}, {"sensitivity", 0.0, 0.001},  {"music", 150.0, 1.0},
        {"music", NOT_A_NUMBER, 0.6}, {"rear_opacity", 10.0, 0.25}, {"crowd", NOT_A_NUMBER, 0.55},
        {"sfx", 250.0, 1.0},          {"render_scale", 1.5, 1.0},   {"overview_angle", NOT_A_NUMBER, -1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A negative expectation is a marker for the default overview angle, which is read from
        // ViewSettings so that the number is not repeated here. It works because no other case
        // expects a negative result.
        const double expected = c.stored < 0 ? ViewSettings::default_overview_angle() : c.stored;
        EXPECT_DOUBLE_EQ(SettingsValues::to_stored(QString::fromUtf8(c.key), c.shown).toDouble(), expected);
    }
    // A fractional or non-numeric choice index is no index at all.
    EXPECT_EQ(SettingsValues::to_stored(QStringLiteral("bot_level"), 2.5), QVariant(qint64(1)));
    EXPECT_EQ(SettingsValues::to_stored(QStringLiteral("fps"), true), QVariant(qint64(60)));
}

TEST(SettingsValuesTest, TheRecordDropsKeysItDoesNotKnow) {
    QVariantMap values = SettingsValues::defaults();
    values.insert(QStringLiteral("name"), QStringLiteral("Başka"));
    values.insert(QStringLiteral("official_endpoint_revision"), 0);
    EXPECT_FALSE(SettingsValues::to_stored(values).contains(QStringLiteral("name")));
    EXPECT_FALSE(SettingsValues::repaired(values).contains(QStringLiteral("official_endpoint_revision")));
    // The overload for a single key has no record to leave the key out of, so it reports an
    // unknown key with an invalid QVariant.
    EXPECT_FALSE(SettingsValues::to_stored(QStringLiteral("name"), QStringLiteral("x")).isValid());

    // Repairing a record also completes it: one entry goes in and every key comes out, the absent
    // ones at their defaults.
    QVariantMap partial{{QStringLiteral("music"), 10.0}};
    const QVariantMap repaired = SettingsValues::repaired(partial);
    EXPECT_EQ(repaired.size(), SettingsValues::KEYS.size());
    EXPECT_EQ(repaired.value(QStringLiteral("music")), 10.0);
    EXPECT_EQ(repaired.value(QStringLiteral("crowd")), 55.0);
}

TEST(SettingsValuesTest, StartUpReadingRepairsTheStoredSection) {
    // These values are in stored units, so sensitivity 0.02 reads as 20 and is then clamped to
    // 12.0. practice_angle is an older name for overview_angle and is used here because the
    // section lacks the newer key.
    const QVariantMap section{
        {QStringLiteral("bot_level"), 7},
        {QStringLiteral("render_scale"), 0.3},
        {QStringLiteral("camera_view"), QStringLiteral("top")},
        {QStringLiteral("auto_render"), QStringLiteral("yes")},
        {QStringLiteral("practice_angle"), 50.0},
        {QStringLiteral("practice_speed"), 1.4},
        {QStringLiteral("sensitivity"), 0.02},
        {QStringLiteral("connection_mode"), QStringLiteral("p2p")},
        {QStringLiteral("server_url"), QStringLiteral("https://old.example")},
        {QStringLiteral("share_match_diagnostics"), 1},
    };
    const QVariantMap values = SettingsValues::from_stored(section);
    EXPECT_EQ(values.value(QStringLiteral("bot_level")), QVariant(qint64(3)));
    EXPECT_EQ(values.value(QStringLiteral("render_scale")), 0.6);
    EXPECT_EQ(values.value(QStringLiteral("camera_view")), QStringLiteral("fps"));
    // Reading a stored toggle is stricter than repaired(): the text "yes" gives false here, while
    // repaired() returns this key's default, true.
    EXPECT_EQ(values.value(QStringLiteral("auto_render")), false);
    EXPECT_EQ(values.value(QStringLiteral("overview_angle")), 50.0);
    // Without a tuning revision the stored practice values are not taken.
    EXPECT_EQ(values.value(QStringLiteral("practice_speed")), 1.0);
    // The sensitivity is clamped like every number: what is in force is what the screen shows.
    EXPECT_EQ(values.value(QStringLiteral("sensitivity")), 12.0);
    EXPECT_EQ(values.value(QStringLiteral("connection_mode")), QStringLiteral("server"));
    EXPECT_EQ(values.value(QStringLiteral("server_url")), BuildIdentity::DEFAULT_SERVER_URL);
    EXPECT_EQ(values.value(QStringLiteral("share_match_diagnostics")), false);
    // Keys the section lacks keep their defaults.
    EXPECT_EQ(values.value(QStringLiteral("music")), 60.0);
    EXPECT_EQ(values.value(QStringLiteral("rear_enabled")), true);

    // Adding a revision makes the same practice_speed of 1.4 count. The section now also holds
    // both angle keys, and the result of 80.0 is the newer key's 90.0 after clamping, not the
    // older key's 50.0.
    QVariantMap tuned = section;
    tuned.insert(QStringLiteral("practice_tuning_revision"), 1);
    tuned.insert(QStringLiteral("overview_angle"), 90.0);
    const QVariantMap later = SettingsValues::from_stored(tuned);
    EXPECT_EQ(later.value(QStringLiteral("practice_speed")), 1.4);
    EXPECT_EQ(later.value(QStringLiteral("overview_angle")), 80.0);  // the real key wins over the legacy one
}

TEST(SettingsValuesTest, PracticeSettingFallsBackOutsideTheFourKeys) {
    // The third argument is the fallback, returned for a value that is not a number and for a key
    // outside the four, even a known one such as music. A number out of range is clamped instead,
    // so 12.0 gives 8.0 and not 3.0.
    EXPECT_DOUBLE_EQ(SettingsValues::practice_setting(QStringLiteral("practice_glide"), 12.0, 3.0), 8.0);
    EXPECT_DOUBLE_EQ(SettingsValues::practice_setting(QStringLiteral("practice_glide"), NOT_A_NUMBER, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(SettingsValues::practice_setting(QStringLiteral("practice_angle"), 50.0, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(SettingsValues::practice_setting(QStringLiteral("music"), 50.0, 3.0), 3.0);
}

class SettingsValuesFileTest : public testing::TempDataDir {};

// The stored form goes through a real settings file and comes back as the record that was saved: whole numbers
// stay whole, reals stay real and nothing drifts in the percent scaling.
TEST_F(SettingsValuesFileTest, ASavedRecordReadsBackFromTheFile) {
    // The changed values cover each kind of conversion: percentages, the sensitivity scale, a
    // whole number and an unscaled real. 7.3 and 6.1 have no exact binary form, so they would show
    // rounding drift.
    QVariantMap values = SettingsValues::defaults();
    values.insert(QStringLiteral("music"), 37.0);
    values.insert(QStringLiteral("crowd"), 55.0);
    values.insert(QStringLiteral("sensitivity"), 7.3);
    values.insert(QStringLiteral("fps"), 120);
    values.insert(QStringLiteral("rear_opacity"), 65.0);
    values.insert(QStringLiteral("practice_glide"), 6.1);

    ConfigDocument cfg;
    const QVariantMap stored = SettingsValues::to_stored(values);
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        ASSERT_TRUE(cfg.set_value(QStringLiteral("settings"), it.key(), it.value())) << it.key().toStdString();
    }
    // Without the revision, from_stored() ignores the practice values, and practice_glide would
    // read back as its default 2.8 instead of 6.1.
    cfg.set_value(QStringLiteral("settings"), QStringLiteral("practice_tuning_revision"),
                  SettingsValues::PRACTICE_TUNING_REVISION);
    const QString file = path(QStringLiteral("settings.cfg"));
    ASSERT_EQ(cfg.save(file), ConfigDocument::Error::OK);

    // Loading into a second document makes the values come from the file and not from what the
    // first one still holds in memory.
    ConfigDocument loaded;
    ASSERT_EQ(loaded.load(file), ConfigDocument::Error::OK);
    QVariantMap section;
    for (const QString &key : loaded.keys(QStringLiteral("settings"))) {
        section.insert(key, loaded.value(QStringLiteral("settings"), key));
    }
    // The expectation goes through repaired() because that gives whole numbers their final type:
    // fps was put in as an int. The revision entry is in the section too, but it is not a settings
    // key and must not appear in the record.
    EXPECT_EQ(SettingsValues::from_stored(section), SettingsValues::repaired(values));
}

}  // namespace
}  // namespace kovrat
