/*
 * Pins down values and small rules that other code relies on: physics constants, server addresses,
 * vector and angle arithmetic, the limits of view settings, endpoint migration, and the names and
 * colours of the gameplays. Most tests are tables or single calls with the expected result beside
 * them and share no state. The constants are held to their formulas bit for bit, since a
 * difference in the last digit would already be another value.
 */
#include "core/base/build_identity.h"
#include "core/base/config_document.h"
#include "core/catalog/match_palette.h"
#include "core/records/match_labels.h"
#include "core/sim/game_config.h"
#include "core/sim/match_math.h"
#include "core/sim/vec2.h"
#include "core/view/view_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using kovrat::BuildIdentity;
using kovrat::GameConfig;
using kovrat::MatchLabels;
using kovrat::MatchPalette;
using kovrat::MatchMath;
using kovrat::Vec2;
using kovrat::ViewSettings;

namespace {

// Evaluated at run time through volatile operands, so that the compiler's constant folding cannot stand in for
// the double arithmetic the formulas define.
double runtime(double value) {
    // The read of a volatile has to happen at run time, so what is computed from the result cannot
    // be folded either.
    volatile double v = value;
    return v;
}

// Stricter than ==: it also tells 0.0 from -0.0, and it finds equal NaNs equal.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(MatchConstantsTest, DerivedConstantsMatchTheirFormulasBitForBit) {
    const double radius = runtime(0.65);
    const double damping = runtime(0.96);
    const double rate = runtime(60.0);
    const double multiplier = runtime(1.5);
    // With 0.65 / 15 = 0.04333, the speed is 0.1 * 0.96 / 0.04 * 0.04333 * 60, about 6.24, and the
    // ball radius about 0.4333. Each operation rounds, so regrouping the factors can change the
    // last bits and fail the comparison.
    const double duv = radius / 15.0;
    const double player_speed = 0.1 * damping / (1.0 - damping) * duv * rate;
    const double ball_radius = 10.0 * duv;
    struct Case {
        const char *name;
        double constant;
        double formula;
    };
    // Each formula has at least one operand that came through runtime(), directly or by way of
    // duv, player_speed or ball_radius. As an example, KICK_RANGE is 0.65 + 0.4333 + 0.12, about
    // 1.2033.
    const Case cases[] = {
        {"DT", GameConfig::DT, 1.0 / rate},
        {"DUV_UNIT", GameConfig::DUV_UNIT, duv},
        {"BALL_RADIUS", GameConfig::BALL_RADIUS, ball_radius},
        {"WALL_BOUNCE", GameConfig::WALL_BOUNCE, runtime(0.5) * 1.0},
        {"PLAYER_SPEED", GameConfig::PLAYER_SPEED, player_speed},
        {"ACCELERATION", GameConfig::ACCELERATION, 0.1 * duv * rate * rate * multiplier},
        {"KICK_ACCELERATION", GameConfig::KICK_ACCELERATION, 0.07 * duv * rate * rate * multiplier},
        {"STOP_DECELERATION", GameConfig::STOP_DECELERATION, player_speed * player_speed / (2.0 * runtime(2.8))},
        {"KICK_RANGE", GameConfig::KICK_RANGE, radius + ball_radius + runtime(0.12)},
        {"KICK_SPEED", GameConfig::KICK_SPEED, 5.0 * duv * rate},
        {"COOLDOWN", GameConfig::COOLDOWN, 2.0 * (1.0 / rate)},
        {"SNIPER_SIDE_GOAL_WIDTH", GameConfig::SNIPER_SIDE_GOAL_WIDTH,
         2.0 * ball_radius + 10.0 * duv + 2.0 * runtime(0.12)},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(same_bits(c.constant, c.formula)) << c.name << ": " << c.constant << " vs " << c.formula;
    }
    // The formula, not the rounded value a reader sees.
    EXPECT_EQ(GameConfig::PLAYER_SPEED, 6.239999999999996);
    // Guards against tidying the constant to the literal 6.24, which is a different double.
    EXPECT_NE(GameConfig::PLAYER_SPEED, 6.24);
    EXPECT_EQ(GameConfig::DT * GameConfig::TICK_RATE, 1.0);
    EXPECT_EQ(GameConfig::SPLIT_FIRST_WAVE, 600);
    EXPECT_EQ(GameConfig::SPLIT_WAVE, 840);
    EXPECT_EQ(GameConfig::SPLIT_PICKUP_LIFE, 540);
    EXPECT_EQ(GameConfig::SPLIT_FREEZE_IMMUNITY, 180);
}

TEST(MatchConstantsTest, ServerAddressesAreNormalisedOrigins) {
    for (const QString &url :
         {BuildIdentity::DEFAULT_SERVER_URL, BuildIdentity::HOME_SERVER_URL, BuildIdentity::RELEASE_SERVER_URL}) {
        EXPECT_FALSE(url.isEmpty());
        EXPECT_EQ(url, url.toLower());
        // Paths that begin with a slash are appended directly, as the two checks below show, so a
        // trailing slash here would double it.
        EXPECT_FALSE(url.endsWith(QLatin1Char('/')));
    }
    EXPECT_EQ(BuildIdentity::UPDATE_METADATA_URL, BuildIdentity::RELEASE_SERVER_URL + QStringLiteral("/release.json"));
    EXPECT_EQ(BuildIdentity::UPDATE_DOWNLOAD_URL, BuildIdentity::RELEASE_SERVER_URL + QStringLiteral("/download/kovrat.apk"));
}

TEST(MatchConstantsTest, VectorRules) {
    // A zero vector has no direction and stays zero instead of being divided by its length. For
    // (3, 4) the length is 5, which gives (0.6, 0.8).
    EXPECT_EQ(Vec2().normalized(), Vec2());
    EXPECT_EQ(Vec2(3, 4).normalized(), Vec2(0.6f, 0.8f));
    EXPECT_EQ(Vec2(3, 4).limit_length(1.0), Vec2(0.6f, 0.8f));
    // A vector of length 0.5 is under the limit and must come back unchanged, not stretched to
    // length 1.
    EXPECT_EQ(Vec2(0.3f, 0.4f).limit_length(1.0), Vec2(0.3f, 0.4f));
    // The step of 2 is longer than the distance of 1, so the move ends on the target without
    // overshooting.
    EXPECT_EQ(Vec2(0, 0).move_toward(Vec2(1, 0), 2.0), Vec2(1, 0));
    // Even a step of 0 arrives when the gap is this small: the target itself is returned.
    EXPECT_EQ(Vec2(0, 0).move_toward(Vec2(0.000005f, 0), 0.0), Vec2(0.000005f, 0));
    EXPECT_EQ(Vec2(0, 0).move_toward(Vec2(10, 0), 2.0), Vec2(2, 0));
    // A real that scales a vector is rounded to 32 bits first.
    EXPECT_EQ(Vec2(1, 1) * 0.1, Vec2(0.1f, 0.1f));
    EXPECT_EQ(MatchMath::sign(0.0), 0.0);
    EXPECT_EQ(MatchMath::sign(-3.0), -1.0);
    // The range includes -PI and excludes PI, so both ends come out as -PI. One turn is taken off
    // 4.0, giving about -2.283, and one added to -7.0, giving about -0.717.
    EXPECT_EQ(MatchMath::wrap_angle(MatchMath::PI), -MatchMath::PI);
    EXPECT_EQ(MatchMath::wrap_angle(-MatchMath::PI), -MatchMath::PI);
    EXPECT_TRUE(MatchMath::is_equal_approx(MatchMath::wrap_angle(4.0), 4.0 - MatchMath::TAU));
    EXPECT_TRUE(MatchMath::is_equal_approx(MatchMath::wrap_angle(-7.0), -7.0 + MatchMath::TAU));
    // The tolerance grows with the values: a difference of 0.009 passes at 1000, while 0.00002
    // fails at 1. The zero check has a fixed bound, and 0.00001 itself is already outside it.
    EXPECT_TRUE(MatchMath::is_equal_approx(1000.0, 1000.009));
    EXPECT_FALSE(MatchMath::is_equal_approx(1.0, 1.00002));
    EXPECT_TRUE(MatchMath::is_zero_approx(0.000009));
    EXPECT_FALSE(MatchMath::is_zero_approx(0.00001));
}

TEST(MatchConstantsTest, SettingsValidators) {
    EXPECT_EQ(ViewSettings::valid_camera_view(QStringLiteral("field")), QStringLiteral("field"));
    EXPECT_EQ(ViewSettings::valid_camera_view(QStringLiteral("fps")), QStringLiteral("fps"));
    // A value of the wrong type gives the default, not an error.
    EXPECT_EQ(ViewSettings::valid_camera_view(3), QStringLiteral("fps"));
    EXPECT_NEAR(ViewSettings::valid_overview_angle(QStringLiteral("x")), 67.17, 0.01);
    EXPECT_EQ(ViewSettings::default_overview_angle(), std::atan2(19.0, 8.0) * 180.0 / MatchMath::PI);
    // Numbers out of range go to the nearest end, here 35 and 80, while a text such as "x" gives
    // the default angle.
    EXPECT_EQ(ViewSettings::valid_overview_angle(10), 35.0);
    EXPECT_EQ(ViewSettings::valid_overview_angle(90.5), 80.0);
    EXPECT_EQ(ViewSettings::valid_render_scale(0.2), 0.6);
    // NaN and a bool count as no number and give 1.0, whereas 0.2 is a number and is raised to the
    // minimum of 0.6.
    EXPECT_EQ(ViewSettings::valid_render_scale(std::nan("")), 1.0);
    EXPECT_EQ(ViewSettings::valid_render_scale(true), 1.0);
    // Text is not parsed even when it looks like a number: "7" gives the default of 4, not 7.
    EXPECT_EQ(ViewSettings::valid_follow_speed(QStringLiteral("7")), 4.0);
    EXPECT_EQ(ViewSettings::valid_follow_speed(12), 10.0);
}

TEST(MatchConstantsTest, EndpointMigration) {
    // Capitals, a trailing slash and a space: the address must still be recognised as the default
    // one.
    const QString shouted = BuildIdentity::DEFAULT_SERVER_URL.toUpper() + QStringLiteral("/ ");
    struct Case {
        QVariantMap settings;
        bool migrate;
    };
    // No migration needs both the default address and revision 3. A missing connection mode is
    // accepted, another mode is not; a missing or lower revision migrates, and so do empty
    // settings.
    const Case cases[] = {
        {{{"server_url", shouted}, {"connection_mode", "server"}, {"official_endpoint_revision", 3}}, false},
        {{{"server_url", BuildIdentity::DEFAULT_SERVER_URL}, {"official_endpoint_revision", 3}}, false},
        {{{"server_url", "https://old.example"}, {"official_endpoint_revision", 3}}, true},
        {{{"server_url", BuildIdentity::DEFAULT_SERVER_URL}, {"connection_mode", "peer"}, {"official_endpoint_revision", 3}},
         true},
        {{{"server_url", BuildIdentity::DEFAULT_SERVER_URL}, {"official_endpoint_revision", 2}}, true},
        {{{"server_url", BuildIdentity::DEFAULT_SERVER_URL}}, true},
        {{}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BuildIdentity::needs_endpoint_migration(c.settings), c.migrate) << c.settings.value("server_url").toString().toStdString();
    }
    // The settings file itself: only its "settings" section counts.
    struct FileCase {
        QString text;
        bool migrate;
    };
    // Trimming removes only the space; the capitals and the slash stay, so the file cases test the
    // normalising too.
    const QString address = QStringLiteral("\"%1\"").arg(shouted.trimmed());
    const FileCase files[] = {
        {QStringLiteral("[settings]\nserver_url=%1\nofficial_endpoint_revision=3\n").arg(address), false},
        {QStringLiteral("[settings]\nserver_url=%1\nofficial_endpoint_revision=3\nconnection_mode=\"peer\"\n")
             .arg(address),
         true},
        {QStringLiteral("[other]\nserver_url=%1\nofficial_endpoint_revision=3\n").arg(address), true},
    };
    for (const FileCase &c : files) {
        kovrat::ConfigDocument file;
        ASSERT_TRUE(file.parse(c.text)) << c.text.toStdString();
        EXPECT_EQ(BuildIdentity::needs_endpoint_migration(file), c.migrate) << c.text.toStdString();
        // The defaults do not depend on the file, whether or not it needs migration.
        EXPECT_EQ(BuildIdentity::online_defaults(file), BuildIdentity::online_defaults());
    }
    const QVariantMap defaults = BuildIdentity::online_defaults();
    EXPECT_EQ(defaults.value("mode"), QStringLiteral("server"));
    EXPECT_EQ(defaults.value("address"), BuildIdentity::DEFAULT_SERVER_URL);
}

TEST(MatchConstantsTest, NamesAndColours) {
    // The number is the size of one side: 2 gives "2v2", but in the arena, where everyone plays
    // alone, it gives the total of 4.
    EXPECT_EQ(MatchLabels::room_format(QStringLiteral("classic"), 2), QStringLiteral("2v2"));
    EXPECT_EQ(MatchLabels::room_format(QStringLiteral("arena"), 2), QStringLiteral("4 OYUNCU · HERKES TEK"));
    QStringList labels;
    // The labels are collected in the order of GAMEPLAY_MODES, so a mode added, removed or moved
    // there needs the same change in this list.
    for (const QString &mode : GameConfig::GAMEPLAY_MODES) labels.append(MatchLabels::gameplay_label(mode));
    EXPECT_EQ(labels, (QStringList{"KLASİK", "SNIPER DÜELLOSU", "TURBO", "BUZ ARENASI", "DODGEBALL", "SPACEBOUNCE",
                                   "PENALTI DÜELLOSU", "ÇOK KALELİ ARENA", "FUTSAL", "POWER", "SPLIT"}));
    // An unknown gameplay takes the label of classic but has an empty description.
    EXPECT_EQ(MatchLabels::gameplay_label(QStringLiteral("rugby")), QStringLiteral("KLASİK"));
    EXPECT_EQ(MatchLabels::gameplay_description(QStringLiteral("rugby")), QString());
    EXPECT_EQ(MatchLabels::gameplay_description(QStringLiteral("classic")), QStringLiteral("Standart disk futbolu."));
    // Indexes outside the palette, negative ones included, must still give a colour.
    EXPECT_EQ(MatchPalette::arena_player_color(-4), QColor(QStringLiteral("#f45f65")));
    EXPECT_EQ(MatchPalette::arena_player_color(9), QColor(QStringLiteral("#bb88ed")));
    const QList<QColor> base{QColor(QStringLiteral("#000000")), QColor(QStringLiteral("#ffffff")),
                             QColor(QStringLiteral("#123456"))};
    // Futsal replaces the first two colours whatever the base holds and leaves the third alone.
    const QList<QColor> futsal = MatchPalette::gameplay_palette(base, QStringLiteral("futsal"));
    EXPECT_EQ(futsal.at(0), QColor(QStringLiteral("#76503a")));
    EXPECT_EQ(futsal.at(1), QColor(QStringLiteral("#815b40")));
    EXPECT_EQ(futsal.at(2), base.at(2));
    const QList<QColor> power = MatchPalette::gameplay_palette(base, QStringLiteral("power"));
    // Power mixes half and half with the base: black goes to 36 / 255 * 0.5, about 0.0706, and the
    // blue of white to about 0.6647. The tolerance is needed because QColor stores its components
    // as 16-bit integers.
    EXPECT_NEAR(power.at(0).redF(), 0x24 / 255.0 * 0.5, 1e-4);
    EXPECT_NEAR(power.at(1).blueF(), 1.0 + (0x54 / 255.0 - 1.0) * 0.5, 1e-4);
    EXPECT_EQ(MatchPalette::gameplay_palette(base, QStringLiteral("classic")), base);
}

}  // namespace
