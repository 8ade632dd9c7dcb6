/*
 * Drives AudioPlayer against a recording backend and checks the rendered samples, the playback
 * position and the finished signal. In those tests time moves only when render(n) is called, which
 * returns n interleaved stereo frames, so results are exact to the frame and need no clock. Player
 * commands come first, and the next render shows their effect. The WAV tests check the decoder by
 * itself, and the last test runs the mixer under a real AudioOutput in real time, with or without
 * a device.
 */
#include "audio_test_support.h"

#include "core/base/log.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_sample.h"
#include "engine/audio/recording_voice_backend.h"
#include "engine/audio/wav_reader.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace kovrat {
namespace {

using testing::encode_ogg;
using testing::make_wav;
using testing::peak;
using testing::sounding_frames;
using testing::tone;

// Frame counts and positions below are in output frames at this rate: 4800 frames are 0.1 s.
constexpr int RATE = AudioMixer::OUTPUT_RATE;

// A mono 48 kHz sample whose frame i has the value (i + 1) / 65536, so every output frame tells which source
// frame it came from.
AudioSample ramp(int frames, const QString &name = QStringLiteral("ramp.wav")) {
    PcmData pcm;
    pcm.sample_rate = RATE;
    pcm.channels = 1;
    for (int i = 0; i < frames; ++i) {
        // Dividing by a power of two is exact in a float, which lets tests compare with EXPECT_EQ.
        // Starting at 1 keeps frame 0 distinct from silence, and ramps shorter than 65536 frames
        // stay below the clipping level.
        pcm.samples.push_back(static_cast<float>(i + 1) / 65536.0f);
    }
    return AudioSample::from_pcm(std::move(pcm), name);
}

// A flat signal for checks of level and duration, where interpolation between equal frames cannot
// change the value.
AudioSample constant(int frames, float value, int rate = RATE) {
    PcmData pcm;
    pcm.sample_rate = rate;
    pcm.channels = 1;
    pcm.samples.assign(static_cast<size_t>(frames), value);
    return AudioSample::from_pcm(std::move(pcm), QStringLiteral("constant.wav"));
}

class MixerTest : public ::testing::Test {
protected:
    // Declared before the player, which holds a pointer to it: members are destroyed in reverse
    // order, so the player goes first.
    RecordingVoiceBackend backend;
    AudioPlayer player{&backend};
};

TEST(WavReaderTest, ReadsEveryIntegerAndFloatLayout) {
    const std::vector<float> values = {0.0f, 0.5f, -0.5f, 0.25f};
    struct Case {
        int bits;
        int format;
        double tolerance;
    };
    // The tolerances follow the step of each width: 8 bits resolve 1/128, about 0.008, and 16 bits
    // 1/32768, about 0.00003. The float layouts must return the values exactly.
    for (const Case &c : {Case{8, 1, 0.01}, Case{16, 1, 1e-4}, Case{24, 1, 1e-6}, Case{32, 1, 1e-8},
                          Case{32, 3, 0.0}, Case{64, 3, 0.0}, Case{16, 0xfffe, 1e-4}}) {
        const Result<PcmData> pcm = WavReader::decode(make_wav(values, 2, 44100, c.bits, c.format));
        ASSERT_TRUE(pcm) << c.bits << " bits, format " << c.format << ": " << pcm.reason().toStdString();
        EXPECT_EQ(pcm->sample_rate, 44100);
        EXPECT_EQ(pcm->channels, 2);
        // Four interleaved values over two channels make two frames.
        ASSERT_EQ(pcm->frames(), 2);
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_NEAR(pcm->samples[i], values[i], c.tolerance) << c.bits << " bits, value " << i;
        }
    }
}

TEST(WavReaderTest, RejectsWhatItCannotPlayAndSkipsOtherChunks) {
    const QByteArray good = make_wav({0.1f, 0.2f, 0.3f}, 1, 22050, 16);
    const struct {
        QByteArray bytes;
        // Null where only the refusal matters; the loop then skips the comparison of the reason.
        const char *reason;
    } refused[] = {
        {QByteArray("OggS...."), "not_wav"},
        {make_wav({0.1f, 0.2f, 0.3f}, 3, 22050, 16), "unsupported_format"},
        {make_wav({0.1f}, 1, 1000, 16), nullptr},
        {good.left(30), nullptr},  // cut inside the format chunk
    };
    for (const auto &c : refused) {
        const Result<PcmData> pcm = WavReader::decode(c.bytes);
        ASSERT_FALSE(pcm);
        if (c.reason) {
            EXPECT_EQ(pcm.reason(), QString::fromLatin1(c.reason));
        }
    }

    // An odd-sized chunk before the data is padded to an even size.
    QByteArray with_list = good;
    // Offset 12 is just behind the RIFF header, so this becomes the first chunk. It declares 3
    // bytes but takes 4 with its padding; a reader that skipped only 3 would look for the next
    // chunk one byte too early. The explicit length 12 is needed because the literal contains zero
    // bytes.
    with_list.insert(12, QByteArray("LIST\x03\x00\x00\x00" "abc\x00", 12));
    const Result<PcmData> skipped = WavReader::decode(with_list);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->frames(), 3);

    // A data chunk that claims more than is there keeps its complete frames.
    QByteArray cut = good;
    // Three 16-bit mono frames are 6 bytes. With 5 left, two frames are whole and the odd byte is
    // dropped.
    cut.chop(1);
    const Result<PcmData> partial = WavReader::decode(cut);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->frames(), 2);

    const Result<AudioSample> loaded = AudioSample::from_bytes(good, QStringLiteral("touch.wav"));
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->is_stream());
    EXPECT_NEAR(loaded->length_seconds(), 3.0 / 22050, 1e-12);
    const Result<AudioSample> unknown = AudioSample::from_bytes(QByteArray("hello"), QStringLiteral("x"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.reason(), QStringLiteral("unknown_format"));
}

TEST_F(MixerTest, LevelInDecibelsScalesTheAmplitude) {
    // 480 frames outlast the four renders of 10 below, so the changes of level act on one voice
    // that keeps playing.
    player.set_sample(constant(480, 0.8f));
    player.play();
    EXPECT_FLOAT_EQ(backend.render(10)[0], 0.8f);

    player.set_volume_db(-6.0);
    // The factor is 10^(-6/20) = 0.5012, hence the tolerance. The first frame after the command
    // already has the new level.
    EXPECT_NEAR(backend.render(10)[0] / 0.8, 0.5, 0.002);  // -6 dB is half the amplitude
    player.set_volume_linear(0.25);
    EXPECT_NEAR(player.volume_db(), 20.0 * std::log10(0.25), 1e-9);
    // 0.8 * 0.25 = 0.2, read from index 1, the right channel: a mono sample sounds equally on both
    // sides.
    EXPECT_NEAR(backend.render(10)[1], 0.2, 1e-6);
    // Zero has no finite decibel value, yet it must give exact silence rather than a very quiet
    // signal.
    player.set_volume_linear(0.0);
    EXPECT_EQ(backend.render(10)[0], 0.0f);
}

TEST_F(MixerTest, PitchResamplesAndTheSampleRateIsHonoured) {
    player.set_sample(ramp(4800));
    player.set_pitch_scale(2.0);
    player.play();
    std::vector<float> out = backend.render(6000);
    EXPECT_EQ(sounding_frames(out), 2400);  // twice the pitch, half the length
    EXPECT_FLOAT_EQ(out[2], 3.0f / 65536);   // second output frame is source frame 2

    // Half the pitch: twice the length, the frames between interpolated.
    player.set_pitch_scale(0.5);
    // Playing again starts the voice over from frame 0 with the new pitch.
    player.play();
    out = backend.render(200);
    EXPECT_FLOAT_EQ(out[0], 1.0f / 65536);
    EXPECT_FLOAT_EQ(out[2], 1.5f / 65536);
    EXPECT_FLOAT_EQ(out[4], 2.0f / 65536);

    // A 24 kHz sample at pitch 1 lasts its own duration at 48 kHz.
    AudioPlayer slow(&backend);
    slow.set_sample(constant(2400, 0.5f, 24000));
    // Both players share one backend. At half pitch the ramp would sound for 9600 frames and be
    // counted along with the second player's.
    player.stop();
    slow.play();
    EXPECT_EQ(sounding_frames(backend.render(6000)), 4800);
}

TEST_F(MixerTest, LoopWithAnExactEndRepeatsSampleExact) {
    AudioSample looped = ramp(1000);
    looped.set_loop(true, 100, 300);
    player.set_sample(looped);
    player.play();
    const std::vector<float> out = backend.render(1000);
    for (int k = 0; k < 1000; ++k) {
        // The loop covers source frames 100 to 299, as its end is exclusive. Output frame 299
        // plays source 299, 300 plays 100, 499 plays 299 and 500 plays 100 again.
        const int source = k < 300 ? k : 100 + (k - 300) % 200;
        ASSERT_EQ(out[2 * k], static_cast<float>(source + 1) / 65536.0f) << "output frame " << k;
    }
    EXPECT_TRUE(player.is_playing());
    // The reported position is inside the loop, not the total time played: 700 frames past the
    // first loop end leave 100 into the loop, source frame 200.
    EXPECT_NEAR(player.playback_position(), (100 + 700 % 200) / 48000.0, 1e-12);

    // A whole-sample loop of a copy leaves the original one-shot.
    AudioSample drum = ramp(500);
    AudioSample drum_loop = drum;
    // Seconds times rate may land just under 500 in floating point. Rounding restores the whole
    // frame count where truncation could lose the last frame.
    drum_loop.set_loop(true, 0, std::llround(drum.length_seconds() * drum.sample_rate()));
    // Loop settings belong to each AudioSample object, while same_audio() still holds between the
    // copies.
    EXPECT_TRUE(drum_loop.same_audio(drum));
    EXPECT_FALSE(drum.loops());
    player.set_sample(drum_loop);
    player.play();
    const std::vector<float> whole = backend.render(1500);
    EXPECT_EQ(whole[2 * 499], 500.0f / 65536);
    EXPECT_EQ(whole[2 * 500], 1.0f / 65536);
    EXPECT_EQ(whole[2 * 1499], 500.0f / 65536);
}

TEST_F(MixerTest, StartAtAnOffsetAndStop) {
    player.set_sample(ramp(48000));
    player.play(0.5);
    // The position already reflects the offset before anything has been rendered.
    EXPECT_NEAR(player.playback_position(), 0.5, 1e-12);
    std::vector<float> out = backend.render(100);
    // 0.5 s is source frame 24000, whose ramp value is 24001 / 65536.
    EXPECT_EQ(out[0], 24001.0f / 65536);
    EXPECT_NEAR(player.playback_position(), 24100.0 / 48000, 1e-12);

    QSignalSpy finished(&player, &AudioPlayer::finished);
    player.stop();
    EXPECT_FALSE(player.is_playing());
    out = backend.render(100);
    EXPECT_EQ(sounding_frames(out), 0);
    EXPECT_EQ(finished.count(), 0);  // stopping is not finishing

    player.play(2.0);  // beyond the end: nothing plays
    backend.render(10);
    EXPECT_FALSE(player.is_playing());
}

TEST_F(MixerTest, EndOfSampleIsAnnouncedOnceAndPausingKeepsThePosition) {
    QSignalSpy finished(&player, &AudioPlayer::finished);
    player.set_sample(ramp(1000));
    player.play();
    EXPECT_TRUE(player.is_playing());
    backend.render(400);
    player.set_paused(true);
    // A paused voice still counts as playing; only its position stands still.
    EXPECT_TRUE(player.is_playing());
    const std::vector<float> paused = backend.render(300);
    EXPECT_EQ(sounding_frames(paused), 0);
    EXPECT_NEAR(player.playback_position(), 400.0 / 48000, 1e-12);
    player.set_paused(false);
    const std::vector<float> resumed = backend.render(700);
    EXPECT_EQ(resumed[0], 401.0f / 65536);  // continues where it paused
    // 400 of the 1000 frames were played before the pause, so 600 sound and the last 100 of this
    // render are silent.
    EXPECT_EQ(sounding_frames(resumed), 600);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(player.is_playing());
    backend.render(100);
    EXPECT_EQ(finished.count(), 1);

    // A voice restarted before its old end was reported never reports that old end.
    player.play();
    // Stops one frame short of the end, so the restart comes at the last moment before the sample
    // would finish.
    backend.render(999);
    player.play();
    backend.render(10);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(player.is_playing());
}

TEST_F(MixerTest, SuspendedOutputIsSilentAndHoldsEveryVoice) {
    player.set_sample(ramp(1000));
    player.play();
    backend.render(100);
    backend.set_output_paused(true);
    // 2000 frames are twice the sample's length: a voice that kept advancing while the output is
    // paused would have ended here.
    EXPECT_EQ(sounding_frames(backend.render(2000)), 0);
    EXPECT_TRUE(player.is_playing());
    EXPECT_NEAR(player.playback_position(), 100.0 / 48000, 1e-12);
    backend.set_output_paused(false);
    EXPECT_EQ(backend.render(1)[0], 101.0f / 65536);
}

TEST_F(MixerTest, VoicesSumClipAndKeepStereo) {
    PcmData stereo;
    stereo.sample_rate = RATE;
    stereo.channels = 2;
    stereo.samples = {0.25f, -0.5f, 0.25f, -0.5f};
    AudioPlayer second(&backend);
    AudioPlayer third(&backend);
    player.set_sample(AudioSample::from_pcm(stereo, QStringLiteral("stereo.wav")));
    second.set_sample(constant(2, 0.7f));
    third.set_sample(constant(2, 0.7f));
    player.play();
    second.play();
    std::vector<float> out = backend.render(2);
    // The mono voice is added to both channels: 0.25 + 0.7 on the left, -0.5 + 0.7 on the right.
    EXPECT_FLOAT_EQ(out[0], 0.95f);
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    // The first render used up the two-frame samples, so the voices have to be started again.
    player.play();
    second.play();
    third.play();
    out = backend.render(2);
    EXPECT_EQ(out[0], 1.0f);  // 1.65 clipped
    // The channels clip separately, after summing: -0.5 + 0.7 + 0.7 = 0.9 stays as it is although
    // the left side is limited.
    EXPECT_FLOAT_EQ(out[1], 0.9f);
}

TEST_F(MixerTest, RecordingBackendKeepsTheCallsAndTheSound) {
    player.set_sample(ramp(100, QStringLiteral("kick.wav")));
    player.set_volume_db(-3.0);
    player.set_pitch_scale(1.1);
    // Moves the backend's frame count to 10 before the start, which is the value at_frame must
    // record.
    backend.render(10);
    player.play(0.001);
    // No render comes between play and stop, so the start must be logged when it is issued, not
    // when it is mixed.
    player.stop();
    const QList<VoiceCall> starts = backend.starts();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].sample, QStringLiteral("kick.wav"));
    EXPECT_DOUBLE_EQ(starts[0].volume_db, -3.0);
    EXPECT_DOUBLE_EQ(starts[0].pitch, 1.1);
    EXPECT_DOUBLE_EQ(starts[0].offset_seconds, 0.001);
    EXPECT_EQ(starts[0].at_frame, 10);
    EXPECT_EQ(backend.calls().back().type, VoiceCall::Type::Stop);
    EXPECT_TRUE(player.sample().same_audio(player.sample()));
    // This ramp holds the same frame values but was built separately, so equal content alone does
    // not make two samples the same audio.
    EXPECT_FALSE(player.sample().same_audio(ramp(100)));
    // 10 rendered frames of two channels; play and stop add no sound by themselves.
    EXPECT_EQ(backend.captured().size(), 20u);
}

TEST_F(MixerTest, OggVorbisStreamsPlayLoopAndEnd) {
    const int source_rate = 44100;
    const int frames = 22050;
    const QByteArray ogg = encode_ogg(tone(frames, 2, source_rate, 440.0, 0.5), 2, source_rate);
    ASSERT_TRUE(ogg.startsWith("OggS"));
    const Result<AudioSample> sample = AudioSample::from_bytes(ogg, QStringLiteral("crowd-bed.ogg"));
    ASSERT_TRUE(sample);
    EXPECT_TRUE(sample->is_stream());
    EXPECT_EQ(sample->sample_rate(), source_rate);
    EXPECT_EQ(sample->channels(), 2);
    EXPECT_EQ(sample->length_frames(), frames);

    QSignalSpy finished(&player, &AudioPlayer::finished);
    player.set_sample(*sample);
    player.play();
    // Longer than the 24000 output frames the stream lasts, so its end falls inside this render.
    const std::vector<float> out = backend.render(30000);
    EXPECT_NEAR(sounding_frames(out), 24000, 2);  // 0.5 s at 48 kHz
    // Vorbis is lossy, so the decoded peak only comes near the encoded amplitude.
    EXPECT_NEAR(peak(out), 0.5, 0.08);
    EXPECT_EQ(finished.count(), 1);

    // Looping: it plays on past its length, and its position stays inside the stream.
    AudioSample looped = *sample;
    // Without bounds the loop covers the whole stream.
    looped.set_loop(true);
    player.set_sample(looped);
    player.play(0.25);
    backend.render(48000);
    EXPECT_TRUE(player.is_playing());
    EXPECT_EQ(finished.count(), 1);
    // Starting at 0.25 s and playing 1 s gives 1.25 s, which wraps in a 0.5 s stream to 0.25 s.
    EXPECT_NEAR(player.playback_position(), std::fmod(0.25 + 1.0 * source_rate / source_rate, 0.5), 0.002);

    // 60 bytes cannot hold the complete Vorbis headers, so loading fails here rather than later
    // during playback.
    EXPECT_FALSE(AudioSample::from_bytes(ogg.left(60), QStringLiteral("cut.ogg")));
}

TEST(AudioOutputTest, WithoutADeviceTheMixRunsSilentlyAndSaysSoOnce) {
    QStringList lines;
    // The sink refers to the local `lines`, so it must be removed before this test returns.
    Log::set_sink([&](const QString &line) { lines << line; });
    // The mark outlives a single AudioOutput. Clearing it lets this test see the message even if
    // an earlier one in the same process has already logged it.
    AudioOutput::reset_log_mark_for_tests();
    AudioMixer mixer;
    AudioPlayer player(&mixer);
    player.set_sample(constant(2400, 0.1f));  // 50 ms
    QSignalSpy finished(&player, &AudioPlayer::finished);
    {
        // The inner scope ends both outputs while the mixer they point to still exists and before
        // the log sink is removed.
        AudioOutput output(&mixer);
        output.start();
        player.play();
        // Here the sample ends in real time, and wait() runs the event loop until the signal
        // arrives. 3 s is a generous limit for 50 ms of sound.
        EXPECT_TRUE(finished.wait(3000));
        if (QMediaDevices::defaultAudioOutput().isNull()) {
            EXPECT_FALSE(output.is_audible());
            // A second output on the same mixer meets the same missing device; the wait gives it
            // time to log, and the check below expects a single line from both.
            AudioOutput second(&mixer);
            second.start();
            QTest::qWait(50);
        }
    }
    Log::set_sink({});
    // Machines with an audio device skip the log check, so the test passes with or without one.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        EXPECT_EQ(lines, QStringList{QStringLiteral("KOVRAT audio_unavailable reason=no_device")});
    }
}

}  // namespace
}  // namespace kovrat
