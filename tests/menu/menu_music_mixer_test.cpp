/*
 * Runs the menu music controller with the real mixer player on a backend that records voice starts
 * and renders samples on request. The test moves playback on with render_seconds(), so it can look
 * just before and just after a track's end without waiting in real time. It goes through the three
 * tracks, wraps to the first, then pauses for a match, resumes and shuts down.
 */
#include "core/base/log.h"
#include "engine/audio/mixer_music_player.h"
#include "engine/audio/recording_voice_backend.h"
#include "menu/menu_music_controller.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kovrat {
namespace {

// The loudest sample of a rendered stretch.
double peak(const std::vector<float> &out) {
    double loudest = 0.0;
    for (float value : out) loudest = std::max(loudest, std::abs(double(value)));
    return loudest;
}

// The controller with the real player: each packaged track plays to its end, then the next one starts.
class MenuMusicOnTheMixerTest : public testing::TempDataDir {
protected:
    void TearDown() override {
        Log::set_sink({});
        TempDataDir::TearDown();
    }
};

TEST_F(MenuMusicOnTheMixerTest, TracksRotateOnFinishedAndWrapAround) {
    Log::set_sink([](const QString &) {});
    // Declared before the controller so that it is destroyed after it; the player was built on its
    // address.
    RecordingVoiceBackend backend;
    auto *player = new MixerMusicPlayer(&backend);
    MenuMusicController music(player);
    music.start(path("settings.cfg"));  // no settings yet: the default volume
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(backend.starts().size(), 1);
    EXPECT_EQ(backend.starts()[0].sample, "menu_theme_1.ogg");
    EXPECT_NEAR(player->volume(), MenuMusicController::DEFAULT_VOLUME, 1e-6);

    const QStringList expected{"menu_theme_1.ogg", "menu_theme_2.ogg", "menu_theme_3.ogg", "menu_theme_1.ogg"};
    for (int track = 0; track < 3; ++track) {
        // Read again on each pass, because the player holds another stream after every change of
        // track.
        const double length = player->stream().length_seconds();
        ASSERT_GT(length, 45.0);
        // Stops 1.0 s short of the end. The next 0.5 s must still sound, and another 0.6 s lead
        // 0.1 s past the end, where the following track must have started.
        backend.render_seconds(length - 1.0);
        ASSERT_EQ(backend.starts().size(), track + 1) << "moved on before the end";
        EXPECT_GT(peak(backend.render_seconds(0.5)), 0.0);
        backend.render_seconds(0.6);
        ASSERT_EQ(backend.starts().size(), track + 2);
        EXPECT_EQ(backend.starts().last().sample, expected[track + 1]);
        EXPECT_EQ(backend.starts().last().offset_seconds, 0.0);
        EXPECT_EQ(music.track_index, (track + 1) % 3);
    }

    // A match pauses the track where it is; its end resumes it there.
    backend.render_seconds(2.0);
    music.set_match_active(true);
    const double held = player->position();
    EXPECT_NEAR(held, 2.0, 0.05);
    EXPECT_EQ(peak(backend.render_seconds(1.0)), 0.0);
    music.set_match_active(false);
    // The second rendered during the pause must not count: only this half second is added to held.
    backend.render_seconds(0.5);
    EXPECT_NEAR(player->position(), held + 0.5, 0.01);

    music.shutdown();
    EXPECT_FALSE(player->has_stream());
    EXPECT_EQ(peak(backend.render_seconds(0.5)), 0.0);
}

}  // namespace
}  // namespace kovrat
