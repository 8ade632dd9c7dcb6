/*
 * Exercises the music player against a recording backend that renders audio on demand, so the
 * tests advance time by asking for frames instead of waiting. The fixture writes tones and
 * constant-level files into a temporary data folder, and the tests load them, play them and
 * render. They then compare three views of the result: the player's own position and state, the
 * samples rendered, and the calls the backend recorded. Log output is redirected into a list
 * shared by the fixture, which is how failed loads are checked. Rendering also drives the finished
 * signal, so its count is meaningful only after the frames have been pulled.
 */
#include "audio_test_support.h"

#include "core/base/log.h"
#include "engine/audio/mixer_music_player.h"
#include "engine/audio/recording_voice_backend.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace kovrat {
namespace {

using testing::encode_ogg;
using testing::make_wav;
using testing::peak;
using testing::sounding_frames;
using testing::tone;

constexpr int RATE = AudioMixer::OUTPUT_RATE;

class MusicPlayerTest : public testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // The sink captures the fixture, so TearDown has to replace it before the fixture and its
        // line list are destroyed.
        Log::set_sink([this](const QString &line) { lines.append(line); });
        player = new MixerMusicPlayer(&backend);
    }
    void TearDown() override {
        // The player was given a pointer to the backend, so it is deleted here while that member
        // is still alive.
        delete player;
        Log::set_sink({});
        TempDataDir::TearDown();
    }
    // A stereo 440 Hz Ogg Vorbis tone of `seconds` at 48 kHz, written to the data folder.
    QString ogg_tone(const QString &name, double seconds, double amplitude = 0.5) {
        const int frames = static_cast<int>(std::lround(seconds * RATE));
        write(name, encode_ogg(tone(frames, 2, RATE, 440.0, amplitude), 2, RATE));
        return path(name);
    }
    // A constant-level WAV: every output frame shows the gain exactly.
    QString wav_level(const QString &name, double seconds, float level) {
        // The count is truncated, not rounded as in ogg_tone, so a fractional frame is dropped.
        const std::vector<float> values(static_cast<size_t>(seconds * RATE), level);
        write(name, make_wav(values, 1, RATE, 32, 3));
        return path(name);
    }

    RecordingVoiceBackend backend;
    MixerMusicPlayer *player = nullptr;
    QStringList lines;
};

TEST_F(MusicPlayerTest, ALoadThatFailsKeepsThePreviousStreamPlaying) {
    const QString good = ogg_tone("first.ogg", 2.0);
    ASSERT_TRUE(player->load(good));
    EXPECT_TRUE(player->has_stream());
    EXPECT_FALSE(player->stream().loops());
    player->play();
    backend.render_seconds(0.5);
    // Snapshot of the backend calls so far; a refused load must leave this count unchanged, which
    // shows that it did not touch the playing voice.
    const qsizetype calls_before = backend.calls().size();

    QByteArray cut_ogg;
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        cut_ogg = file.read(60);  // the capture pattern, then nothing decodable
    }
    write("cut.ogg", cut_ogg);
    write("notes.ogg", "bunlar ses değil");
    write("empty.wav", make_wav({}, 1, RATE, 16));
    const struct {
        QString path;
        // An empty reason means the suffix is not checked for that case, while the log line and
        // its path still are.
        QString reason;
    } refused[] = {
        {path("missing.ogg"), "unreadable"},
        {path("cut.ogg"), "bad_vorbis"},
        {path("notes.ogg"), "unknown_format"},
        {path("empty.wav"), ""},
        {path(), "unreadable"},  // a folder
    };
    for (const auto &bad : refused) {
        SCOPED_TRACE(bad.path.toStdString());
        // Cleared on each pass so that the count below covers this load alone.
        lines.clear();
        EXPECT_FALSE(player->load(bad.path));
        EXPECT_TRUE(player->has_stream());
        EXPECT_EQ(player->stream().name(), "first.ogg");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith("KOVRAT music_unloadable path=" + bad.path)) << lines[0].toStdString();
        if (!bad.reason.isEmpty()) {
            EXPECT_TRUE(lines[0].endsWith("reason=" + bad.reason)) << lines[0].toStdString();
        }
    }
    // Nothing was stopped: the first stream plays on from where it was.
    EXPECT_EQ(backend.calls().size(), calls_before);
    const std::vector<float> out = backend.render_seconds(0.5);
    EXPECT_EQ(sounding_frames(out), RATE / 2);
    // Half a second was rendered before the refused loads and half a second after them, so the
    // position reads 1.0 if none of them moved or restarted it.
    EXPECT_NEAR(player->position(), 1.0, 0.01);

    // A good load replaces the stream and stops the old one; play() starts the new one from its start.
    ASSERT_TRUE(player->load(ogg_tone("second.ogg", 1.0)));
    EXPECT_EQ(player->stream().name(), "second.ogg");
    EXPECT_EQ(player->position(), 0.0);
    // Silence here shows both that the old stream has stopped and that a load does not start
    // playback by itself.
    EXPECT_EQ(sounding_frames(backend.render(1000)), 0);
    player->play();
    ASSERT_EQ(backend.starts().size(), 2);
    EXPECT_EQ(backend.starts().last().sample, "second.ogg");
    EXPECT_EQ(backend.starts().last().offset_seconds, 0.0);
}

TEST_F(MusicPlayerTest, FinishedFiresOnceAtTheEndOfTheStream) {
    ASSERT_TRUE(player->load(ogg_tone("short.ogg", 0.5)));
    QSignalSpy finished(player, &MusicStreamPlayer::finished);
    player->play();
    backend.render_seconds(0.45);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_NEAR(player->position(), 0.45, 0.001);
    // Of the 0.5 s tone, 0.45 s has been played, so 0.05 s remains: at 48 kHz that is 2400
    // sounding frames out of the 9600 rendered here.
    const std::vector<float> out = backend.render_seconds(0.2);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_NEAR(sounding_frames(out), RATE * 0.05, 2);  // no loop of its own: silence after the end
    // Rendering well past the end would expose a signal that is emitted again for each block after
    // the stream has run out.
    backend.render_seconds(1.0);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(player->has_stream());

    // Played again, it ends again; stopping is not finishing.
    player->play();
    backend.render_seconds(0.6);
    EXPECT_EQ(finished.count(), 2);
    player->play();
    backend.render_seconds(0.2);
    // Stopped 0.2 s into a 0.5 s stream; the 0.6 s rendered afterwards would reach the end if the
    // voice were still running.
    player->stop();
    EXPECT_EQ(player->position(), 0.0);
    backend.render_seconds(0.6);
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(MusicPlayerTest, PauseKeepsThePositionAndResumesFromIt) {
    ASSERT_TRUE(player->load(ogg_tone("tune.ogg", 2.0)));
    QSignalSpy finished(player, &MusicStreamPlayer::finished);
    player->play();
    backend.render_seconds(0.5);
    player->set_paused(true);
    EXPECT_TRUE(player->paused());
    EXPECT_EQ(sounding_frames(backend.render_seconds(3.0)), 0);  // longer than the track: it never ends paused
    EXPECT_NEAR(player->position(), 0.5, 0.001);
    EXPECT_EQ(finished.count(), 0);
    player->set_paused(false);
    EXPECT_FALSE(player->paused());
    EXPECT_EQ(sounding_frames(backend.render_seconds(0.25)), RATE / 4);
    EXPECT_NEAR(player->position(), 0.75, 0.001);
    // From 0.75 s this runs to 2.25 s, past the 2.0 s end, so the signal that was held off during
    // the pause arrives now.
    backend.render_seconds(1.5);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(backend.starts().size(), 1);  // resumed, never restarted
}

TEST_F(MusicPlayerTest, TheVolumeIsALinearGainAppliedAtOnce) {
    ASSERT_TRUE(player->load(wav_level("level.wav", 1.0, 0.5f)));
    player->set_volume(0.6);
    player->play();
    std::vector<float> out = backend.render(100);
    // The file holds a constant 0.5, so a volume of 0.6 gives 0.3 and the later 0.25 gives 0.125.
    EXPECT_NEAR(out[10], 0.3, 1e-5);
    EXPECT_NEAR(player->volume(), 0.6, 1e-6);
    player->set_volume(0.25);  // while it plays
    out = backend.render(100);
    EXPECT_NEAR(out[10], 0.125, 1e-5);
    EXPECT_NEAR(out[11], 0.125, 1e-5);
    player->set_volume(0.0);
    EXPECT_EQ(peak(backend.render(100)), 0.0);
    player->set_volume(1.0);
    // The very first sample is checked, so a gradual ramp up from the silence before it would
    // fail.
    EXPECT_NEAR(backend.render(100)[0], 0.5, 1e-5);
}

TEST_F(MusicPlayerTest, UnloadDropsTheStreamAndPlayThenDoesNothing) {
    ASSERT_TRUE(player->load(ogg_tone("tune.ogg", 1.0)));
    player->play();
    backend.render_seconds(0.2);
    player->unload();
    EXPECT_FALSE(player->has_stream());
    EXPECT_EQ(player->position(), 0.0);
    player->play();
    // The count is still the one from the first play, so play() without a stream did not reach the
    // backend as a start.
    EXPECT_EQ(backend.starts().size(), 1);
    EXPECT_EQ(sounding_frames(backend.render_seconds(0.2)), 0);
}

}  // namespace
}  // namespace kovrat
