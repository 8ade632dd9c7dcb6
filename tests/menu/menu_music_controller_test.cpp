/*
 * Drives MenuMusicController through a fake player and checks the volume, the delayed start,
 * pausing, track rotation, failed loads and shutdown. The fixture's tests store a settings file in
 * a temporary directory, call start() with it and turn the Qt event loop so that the scheduled
 * play happens. From then on end_track() emits finished(), the controller reacts inside that
 * signal, and the test reads what the fake recorded. Log lines are collected through a sink that
 * lives as long as one test.
 */
#include "core/base/config_document.h"
#include "core/base/log.h"
#include "menu/menu_music_controller.h"
#include "core/records/profile_store.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>

#include <limits>

using kovrat::ConfigDocument;
using kovrat::MenuMusicController;
using kovrat::MusicStreamPlayer;

namespace {

// A stream player that plays nothing: it records what it is asked and lets the test move the position and
// end a track.
class FakePlayer : public MusicStreamPlayer {
public:
    QStringList loaded;     // every successful load, in order
    QStringList played;     // the stream of every play()
    QString stream;
    bool is_paused = false;
    bool playing = false;
    // Negative until set_volume() runs, so an untouched gain can't be mistaken for one clamped to
    // 0.
    double gain = -1.0;
    double cursor = 0.0;
    QStringList broken;     // paths that fail to load

    // A broken path returns before stream changes, so the track loaded earlier stays and a
    // following play() records it again.
    bool load(const QString &path) override {
        if (broken.contains(path)) return false;
        stream = path;
        loaded.append(path);
        return true;
    }
    bool has_stream() const override { return !stream.isEmpty(); }
    void unload() override { stream.clear(); }
    // Rewinds the cursor, so a restart in place of a resume shows both as a lost position and as
    // an extra entry in played.
    void play() override {
        played.append(stream);
        playing = true;
        cursor = 0.0;
    }
    void stop() override { playing = false; }
    void set_paused(bool value) override { is_paused = value; }
    bool paused() const override { return is_paused; }
    void set_volume(double linear) override { gain = linear; }
    double position() const override { return cursor; }

    // playing is cleared before the signal, because the controller may call play() inside
    // finished() and set it again.
    void end_track() {
        playing = false;
        emit finished();
    }
};

// One turn is not enough: the start test shows that nothing has played after the first.
void turn_event_loop() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class MenuMusicTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        kovrat::Log::set_sink([this](const QString &line) { lines.append(line); });
        fake = new FakePlayer;
        music = std::make_unique<MenuMusicController>(fake);
    }
    void TearDown() override {
        music.reset();
        // The sink captures this and appends to lines, so it has to go before the fixture does.
        // The controller is destroyed first, while the sink can still take its output.
        kovrat::Log::set_sink({});
        TempDataDir::TearDown();
    }
    // An invalid QVariant leaves the key out of the saved file. The save has to come first, since
    // start() reads the volume from that file.
    void start_with_volume(const QVariant &stored) {
        ConfigDocument cfg;
        if (stored.isValid()) cfg.set_value("settings", "music", stored);
        kovrat::ProfileStore::save(cfg, path("settings.cfg"));
        music->start(path("settings.cfg"));
    }

    QStringList lines;
    FakePlayer *fake = nullptr;
    std::unique_ptr<MenuMusicController> music;
};

TEST(MenuMusicRules, ValidVolume) {
    // Only numbers count: the text "0.5", true and an unset value fall back to 0.6, as do infinity
    // and NaN. Finite numbers are clamped to 0..1, so 1.7 gives 1.0 and -0.2 gives 0.0.
    const std::pair<QVariant, double> cases[] = {
        {QVariant("0.5"), 0.6}, {QVariant(std::numeric_limits<double>::infinity()), 0.6},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), 0.6}, {QVariant(true), 0.6}, {QVariant(), 0.6},
        {QVariant(1.7), 1.0}, {QVariant(-0.2), 0.0}, {QVariant(0.35), 0.35}, {QVariant(qint64(1)), 1.0},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_DOUBLE_EQ(MenuMusicController::valid_volume(value), expected) << value.toString().toStdString();
    }
}

TEST_F(MenuMusicTest, StartReadsTheVolumeAndPlaysTwoTurnsLater) {
    EXPECT_EQ(music->objectName(), "MenuMusic");
    EXPECT_EQ(fake->objectName(), "PersistentMenuTrack");
    start_with_volume(0.25);
    EXPECT_DOUBLE_EQ(music->volume, 0.25);
    EXPECT_DOUBLE_EQ(fake->gain, 0.25);
    // The track is loaded within start() itself; only play() waits for the event loop.
    EXPECT_EQ(fake->loaded, QStringList{MenuMusicController::TRACK_PATH});
    EXPECT_TRUE(fake->played.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake->played.isEmpty());  // scheduled for the turn after
    turn_event_loop();
    EXPECT_EQ(fake->played, QStringList{MenuMusicController::TRACK_PATH});
    EXPECT_FALSE(fake->is_paused);
#ifndef NDEBUG
    // Expected only in builds without NDEBUG.
    EXPECT_TRUE(lines.contains("KOVRAT_MENU_MUSIC ready tracks=3 gain=0.25"));
    EXPECT_TRUE(lines.contains("KOVRAT_MENU_MUSIC started gain=0.25"));
#endif
}

TEST_F(MenuMusicTest, StoredVolumeOfTheWrongKindGivesTheDefault) {
    start_with_volume("loud");
    EXPECT_DOUBLE_EQ(music->volume, 0.6);
    music->set_volume(1.7);
    EXPECT_DOUBLE_EQ(fake->gain, 1.0);
}

TEST_F(MenuMusicTest, MatchPausesAndKeepsThePosition) {
    start_with_volume(0.6);
    turn_event_loop();
    // play() would reset this to 0, so finding 42.5 after the match proves a resume.
    fake->cursor = 42.5;
    music->set_match_active(true);
    EXPECT_TRUE(fake->is_paused);
    EXPECT_DOUBLE_EQ(fake->cursor, 42.5);
#ifndef NDEBUG
    EXPECT_TRUE(lines.contains("KOVRAT_MENU_MUSIC paused=true match=true focused=true cursor=42.50"));
#endif
    // Background and back during the match: still paused until the match ends.
    music->set_focused(false);
    music->set_focused(true);
    EXPECT_TRUE(fake->is_paused);
    music->set_match_active(false);
    EXPECT_FALSE(fake->is_paused);
    EXPECT_DOUBLE_EQ(fake->cursor, 42.5);
    EXPECT_EQ(fake->played.size(), 1);  // resumed, not restarted
    // Either condition is enough to pause: no match is running now, only the focus is gone.
    music->set_focused(false);
    EXPECT_TRUE(fake->is_paused);
}

TEST_F(MenuMusicTest, TracksRotateInOrderAndWrapAround) {
    start_with_volume(0.6);
    turn_event_loop();
    // Starting from track 0, three ends lead to 1, 2 and back to 0, which makes four plays in all.
    for (int i = 0; i < 3; ++i) fake->end_track();
    EXPECT_EQ(fake->played, (QStringList{MenuMusicController::TRACKS[0], MenuMusicController::TRACKS[1],
                                         MenuMusicController::TRACKS[2], MenuMusicController::TRACKS[0]}));
    EXPECT_EQ(music->track_index, 0);
}

TEST_F(MenuMusicTest, ATrackThatFailsToLoadLeavesThePreviousOnePlaying) {
    fake->broken = {MenuMusicController::TRACKS[1]};
    start_with_volume(0.6);
    turn_event_loop();
    // Track 1 fails to load, so the player repeats track 0, but the index has moved on: the next
    // end leads to track 2, not to another try at track 1.
    fake->end_track();
    EXPECT_EQ(fake->played, (QStringList{MenuMusicController::TRACKS[0], MenuMusicController::TRACKS[0]}));
    fake->end_track();
    EXPECT_EQ(fake->played.last(), MenuMusicController::TRACKS[2]);
}

TEST_F(MenuMusicTest, AfterShutdownNothingPlays) {
    start_with_volume(0.6);
    turn_event_loop();
    music->shutdown();
    EXPECT_FALSE(fake->playing);
    EXPECT_FALSE(fake->has_stream());
    music->set_match_active(false);
    EXPECT_FALSE(music->match_active);
    // The fake still emits finished(), and the controller must not answer it with a load or a
    // play.
    fake->end_track();
    EXPECT_EQ(fake->played.size(), 1);
    EXPECT_FALSE(fake->playing);
}

TEST_F(MenuMusicTest, ShutdownBeforeTheScheduledStartPlaysNothing) {
    start_with_volume(0.6);
    // No turn has run yet, so the start is still pending here and must do nothing when its turn
    // comes.
    music->shutdown();
    turn_event_loop();
    EXPECT_TRUE(fake->played.isEmpty());
}

TEST_F(MenuMusicTest, ThePlayerLeavingSilencesTheController) {
    start_with_volume(0.6);
    delete fake;
    // Losing the player leaves the controller in the state of an active match, in which music is
    // paused. The calls below have no player to reach and must simply return.
    EXPECT_TRUE(music->match_active);
    turn_event_loop();  // the scheduled start finds no player
    music->set_match_active(false);
    music->set_volume(0.1);
}

}  // namespace
