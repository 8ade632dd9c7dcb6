/*
 * Covers the cup ceremony from its pure timing functions up to the full widget with stadium, flag,
 * captions and music. Elapsed time decides everything: it picks the shot, the caption and the
 * fade, and someone who joins late starts partway through. The widget tests use a manual clock and
 * a recording audio backend, so time moves only when a test sets it and the music starts can be
 * read back.
 */
#include "match/ceremony/cup_ceremony.h"

#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "engine/audio/recording_voice_backend.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/scene/viewport3d.h"
#include "match/stadium/stadium.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

QVariantMap member(qint64 team, const QString &name) {
    return {{QStringLiteral("team"), team}, {QStringLiteral("name"), name}, {QStringLiteral("disk_skin"), QStringLiteral("plain")}};
}

// A negative remaining time leaves its key out of the map, while 0 keeps it and means the ceremony
// is over. The full length is fixed at 12000 ms.
QVariantMap room(qint64 remaining_ms, QVariantList members = {}) {
    QVariantMap cup{{QStringLiteral("ceremony_ms"), 12000}};
    if (remaining_ms >= 0) cup.insert(QStringLiteral("ceremony_remaining_ms"), remaining_ms);
    return {{QStringLiteral("id"), QStringLiteral("room-1")},
            {QStringLiteral("cup"), cup},
            {QStringLiteral("size"), 2},
            {QStringLiteral("members"), members}};
}

TEST(CupCeremonyTest, TimelineTable) {
    struct Case {
        double elapsed;
        int shot;
        const char *caption;
        double fade;  // -1: don't care
    };
    // A shot begins exactly on its boundary: 3.0 already belongs to shot 2 and 9.7 to shot 4, both
    // fully black, so the cut is hidden. At 12.0 the last shot is still current and black again.
    const Case cases[] = {
        {0.0, 1, "PAZAR KUPASI", 1.0},   {1.5, 1, "PAZAR KUPASI", 0.0},   {3.0, 2, "KOVRAT BAYRAĞI", 1.0},
        {4.5, 2, "KOVRAT BAYRAĞI", 0.0}, {8.0, 3, "TAKIMLAR SAHADA", 0.0}, {9.7, 4, "MAÇ BAŞLIYOR", 1.0},
        {11.0, 4, "MAÇ BAŞLIYOR", 0.0},  {12.0, 4, "MAÇ BAŞLIYOR", 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elapsed);
        const CupCeremony::Shot shot = CupCeremony::shot_at(c.elapsed, 12.0);
        EXPECT_EQ(shot.index, c.shot);
        EXPECT_EQ(shot.caption, QString::fromUtf8(c.caption));
        EXPECT_NEAR(CupCeremony::fade_alpha(c.elapsed), c.fade, 1e-9);
    }
    // Cameras move linearly over their shot; the last one over 2.3 s.
    EXPECT_TRUE(qFuzzyCompare(CupCeremony::shot_at(1.5, 12).camera, QVector3D(-7.5f, 20.5f, 15)));
    EXPECT_TRUE(qFuzzyCompare(CupCeremony::shot_at(12.0, 12).camera, QVector3D(0, 19, 19)));
    EXPECT_TRUE(qFuzzyCompare(CupCeremony::shot_at(7.0, 12).target, QVector3D(0, 0.4f, 7.8f)));
    // The march goes from 0 at 5.6 seconds to 1 at 9.5, so it ends before the last shot begins at
    // 9.7.
    EXPECT_DOUBLE_EQ(CupCeremony::march(5.6), 0.0);
    EXPECT_DOUBLE_EQ(CupCeremony::march(9.5), 1.0);
    // A late joiner: 4000 of 12000 ms left starts at 8 s, and so does the music.
    EXPECT_EQ(CupCeremony::start_of(50000, 12000, 4000), 42000);
    // More time left than the whole ceremony lasts is clamped, so the start is now and never in
    // the future.
    EXPECT_EQ(CupCeremony::start_of(50000, 12000, 99999), 50000);
    // The units differ: the length is in seconds, the time left in milliseconds, and the result,
    // 12 - 4 = 8, in seconds.
    EXPECT_DOUBLE_EQ(CupCeremony::music_start(12.0, 4000), 8.0);
}

// The page router hands pages around as plain widgets: the ceremony must be found again by Qt's own cast and
// name itself by its class (style sheets and page lookups match on it), not pass for a bare QWidget.
TEST(CupCeremonyTest, IsFoundByItsOwnQtClass) {
    const RemoteMarket market;
    CupCeremony ceremony(market);
    QWidget *page = &ceremony;
    EXPECT_EQ(qobject_cast<CupCeremony *>(page), &ceremony);
    EXPECT_STREQ(page->metaObject()->className(), "kovrat::CupCeremony");
    EXPECT_TRUE(page->inherits("kovrat::CupCeremony"));
    QWidget plain;
    EXPECT_EQ(qobject_cast<CupCeremony *>(&plain), nullptr);
}

TEST(CupCeremonyTest, LineupLanesSlotsAndNameTags) {
    const RemoteMarket market;
    EXPECT_NEAR(CupCeremony::lane(Vec2(24, 16)), 6.24, 1e-6);
    // Both larger fields give 7.5, so the lane stops growing there, while the smaller 24 by 16
    // field stays below that ceiling.
    EXPECT_DOUBLE_EQ(CupCeremony::lane(Vec2(32, 20)), 7.5);
    EXPECT_DOUBLE_EQ(CupCeremony::lane(Vec2(40, 26)), 7.5);
    const QVariantList members{member(0, QStringLiteral("a")), member(2, QStringLiteral("watcher")),
                               member(1, QStringLiteral("b")), member(0, QStringLiteral("c")),
                               member(0, QStringLiteral("d"))};
    const auto lineup = CupCeremony::lineup(market, members, Vec2(32, 20));
    ASSERT_EQ(lineup.size(), 4u);  // the spectator does not march
    // The order of members is kept once the spectator is dropped, so index 3 is the third red
    // player and index 1 the first blue one. Red stands at negative x and blue at positive x. The
    // red start is -(11.52 + 3.5) = -15.02.
    EXPECT_FLOAT_EQ(lineup[3].start.x(), -(0.36f * 32 + 3.5f));
    EXPECT_FLOAT_EQ(lineup[3].lineup.x(), -8.5f);
    EXPECT_FLOAT_EQ(lineup[1].lineup.x(), 3.8f);
    // Up to 11 characters are kept as they are. Twelve become the first ten plus an ellipsis,
    // which is 11 again.
    EXPECT_EQ(CupCeremony::tag_text(QStringLiteral("abcdefghijkl")), QStringLiteral("abcdefghij…"));
    EXPECT_EQ(CupCeremony::tag_text(QStringLiteral("abcdefghijk")), QStringLiteral("abcdefghijk"));
    // Nothing printable remains after cleaning, so the tag falls back to the same word as for a
    // null value.
    EXPECT_EQ(CupCeremony::tag_text(QStringLiteral("  \u202e ")), QStringLiteral("Oyuncu"));
    EXPECT_EQ(CupCeremony::tag_text(QVariant()), QStringLiteral("Oyuncu"));
}

TEST(CupCeremonyTest, ALateJoinerOpensInShotThreeWithTheMusicAtItsEighthSecond) {
    const RemoteMarket market;
    // The clock is not passed to the ceremony, yet its start follows it: 100000 minus the 8000 ms
    // already gone is 92000.
    ManualClock clock(100000);
    RecordingVoiceBackend mixer;
    CupCeremony ceremony(market);
    // Must be set before configure, because configure itself starts the music.
    ceremony.music_backend = &mixer;
    ceremony.resize(640, 360);
    ceremony.configure(room(4000, {member(0, QStringLiteral("Ayşe")), member(1, QStringLiteral("Bora"))}), 0.5);
    EXPECT_EQ(ceremony.room_id, QStringLiteral("room-1"));
    EXPECT_EQ(ceremony.started_at_ms, 92000);
    ASSERT_NE(ceremony.stadium, nullptr);
    EXPECT_EQ(ceremony.stadium->name(), QStringLiteral("CeremonyStadium"));
    EXPECT_TRUE(ceremony.stadium->overview());
    EXPECT_FALSE(ceremony.stadium->is_processing());
    EXPECT_FLOAT_EQ(ceremony.camera->fov, 53.0f);
    EXPECT_EQ(ceremony.caption->text(), QStringLiteral("TAKIMLAR SAHADA"));
    // The flag's shader receives the elapsed ceremony time. A missing parameter turns into -1 and
    // fails the comparison.
    EXPECT_NEAR(ceremony.flag->parameter_as<float>(QStringLiteral("ceremony_time")).value_or(-1), 8.0, 1e-6);
    ASSERT_EQ(ceremony.player_names.size(), 2u);
    EXPECT_TRUE(ceremony.player_names[0]->is_visible());
    const auto starts = mixer.starts();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_DOUBLE_EQ(starts[0].offset_seconds, 8.0);
    // Half volume in linear terms is about -6.02 dB.
    EXPECT_NEAR(starts[0].volume_db, 20.0 * std::log10(0.5), 1e-9);

    // The monotonic clock drives it: it ends at 12 s on the final black frame.
    clock.set(104000);
    // 104000 - 92000 is the full 12 seconds, and false tells the caller that the ceremony is done.
    EXPECT_FALSE(ceremony.update_frame());
    EXPECT_DOUBLE_EQ(ceremony.fade_alpha_shown, 1.0);
}

TEST(CupCeremonyTest, NothingLeftMeansNoMusicAndTheBlackFrame) {
    const RemoteMarket market;
    ManualClock clock(5000);
    RecordingVoiceBackend mixer;
    CupCeremony ceremony(market);
    ceremony.music_backend = &mixer;
    // With 0 ms left, configure alone already leaves the black frame, before any update_frame
    // call.
    ceremony.configure(room(0), 1.0);
    EXPECT_TRUE(mixer.starts().isEmpty());
    EXPECT_DOUBLE_EQ(ceremony.fade_alpha_shown, 1.0);
    EXPECT_FALSE(ceremony.update_frame());
}

}  // namespace
}  // namespace kovrat
