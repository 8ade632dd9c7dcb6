// The mixer's audio-thread contract: one rendering path for memory and streams (alike at the loop seam), no
// allocation in mix(), and no NaN or infinity ever reaching the device.
#include "audio_test_support.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_sample.h"
#include "engine/audio/vorbis_decoder.h"
#include "engine/audio/wav_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Counts C++ allocations and frees made on the current thread while `counting` is set.
thread_local bool counting = false;
// Thread-local like the flag, so work on other threads cannot disturb a measurement.
thread_local int allocations = 0;

// Scope guard for one measurement. Construction zeroes the counter before raising the flag, so
// set-up work done earlier does not count, and leaving the scope lowers the flag again.
struct CountAllocations {
    CountAllocations() {
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
};

}  // namespace

// Replaces the global operator new for the whole test program, so allocations inside library
// containers are seen too. It takes memory from malloc directly, since using new here would
// recurse.
void *operator new(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    // malloc(0) may return null, which would look like exhaustion; asking for one byte keeps a
    // null result meaning failure only.
    if (void *memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept {
    // Deleting null releases nothing and is not counted. A real free adds to the same counter,
    // because it can stall the audio thread as an allocation can.
    if (counting && memory != nullptr) {
        ++allocations;
    }
    std::free(memory);
}

// Forwards to the unsized form so that a free is counted once and memory from malloc goes back
// through free.
void operator delete(void *memory, std::size_t) noexcept {
    operator delete(memory);
}

namespace kovrat {
namespace {

using testing::encode_ogg;
using testing::make_wav;
using testing::tone;

// Renders interleaved output in blocks, the way a device asks for it. The last block is cut to
// what remains: 90000 frames in chunks of 480 are 187 full blocks and one of 240.
std::vector<float> mix_frames(AudioMixer &mixer, int frames, int chunk = 480) {
    std::vector<float> out(static_cast<size_t>(frames) * AudioMixer::OUTPUT_CHANNELS);
    for (int done = 0; done < frames; done += chunk) {
        mixer.mix(out.data() + static_cast<size_t>(done) * AudioMixer::OUTPUT_CHANNELS, std::min(chunk, frames - done));
    }
    return out;
}

// The whole stream decoded into memory: the same frames the stream voice reads while it plays.
AudioSample decoded(const QByteArray &ogg) {
    // The decoder is used without a null check, so callers must pass bytes that are known to open;
    // the test below loads the same bytes as a stream first.
    std::unique_ptr<VorbisDecoder> decoder = VorbisDecoder::open(std::make_shared<const QByteArray>(ogg));
    PcmData pcm;
    pcm.sample_rate = decoder->sample_rate();
    pcm.channels = decoder->channels();
    pcm.samples.resize(static_cast<size_t>(decoder->frames() * decoder->channels()));
    qint64 done = 0;
    while (done < decoder->frames()) {
        // read() may deliver fewer frames than asked for. `done` counts frames, so it is
        // multiplied by the channel count to index the interleaved buffer.
        const int got = decoder->read(pcm.samples.data() + done * pcm.channels, 4096);
        if (got <= 0) {
            break;
        }
        done += got;
    }
    // Drops the unread tail if decoding stopped early; the caller's length comparison then fails
    // instead of the mixer playing zeros.
    pcm.samples.resize(static_cast<size_t>(done * pcm.channels));
    return AudioSample::from_pcm(std::move(pcm), QStringLiteral("decoded.wav"));
}

TEST(MixerRealtimeTest, StreamAndMemoryRenderAlikeAcrossLoopSeamsAndBlockBoundaries) {
    const int rate = 44100;
    const QByteArray ogg = encode_ogg(tone(30000, 2, rate, 330.0, 0.6), 2, rate);
    Result<AudioSample> stream = AudioSample::from_bytes(ogg, QStringLiteral("bed.ogg"));
    ASSERT_TRUE(stream);
    AudioSample memory = decoded(ogg);
    ASSERT_EQ(memory.length_frames(), stream->length_frames());

    struct Case {
        double pitch;
        qint64 loop_begin;
        qint64 loop_end;
    };
    // At 44.1 kHz a voice advances pitch * 0.91875 source frames per output frame. Over 90000
    // output frames pitch 1.0 covers about 82700, wrapping the 19000-frame loop 4 times, while
    // pitch 0.31 wraps its 1025-frame loop about 25 times. The block boundaries fall at varying
    // places within the loops.
    for (const Case c : {Case{1.0, 1000, 20000}, Case{0.73, 2500, 9000}, Case{1.9, 0, 30000}, Case{0.31, 5, 1030}}) {
        SCOPED_TRACE(c.pitch);
        stream->set_loop(true, c.loop_begin, c.loop_end);
        memory.set_loop(true, c.loop_begin, c.loop_end);
        // Fresh mixers for each case, so no voice or fractional position carries over.
        AudioMixer from_stream, from_memory;
        const int a = from_stream.create_voice();
        const int b = from_memory.create_voice();
        from_stream.start(a, {.sample = *stream, .pitch = c.pitch});
        from_memory.start(b, {.sample = memory, .pitch = c.pitch});
        const std::vector<float> heard = mix_frames(from_stream, 90000);
        const std::vector<float> expected = mix_frames(from_memory, 90000);
        for (size_t i = 0; i < heard.size(); ++i) {
            // Exact equality, not a tolerance: both voices must run the same arithmetic on the
            // same frames, so one wrong neighbour at a seam shows up.
            ASSERT_EQ(heard[i], expected[i]) << "output value " << i;
        }
    }
}

TEST(MixerRealtimeTest, LoopedToneIsSeamlessAtTheLoopPoint) {
    // 100 whole periods of a 480 Hz tone at 48 kHz: the frame after the loop's last is its first.
    PcmData pcm;
    pcm.sample_rate = AudioMixer::OUTPUT_RATE;
    pcm.channels = 1;
    pcm.samples = tone(10000, 1, pcm.sample_rate, 480.0, 0.5);
    AudioSample sample = AudioSample::from_pcm(std::move(pcm), QStringLiteral("hum.wav"));
    // The loop end is exclusive, so 10000 is the frame count and 9999 the last frame played.
    sample.set_loop(true, 0, 10000);
    AudioMixer mixer;
    const int voice = mixer.create_voice();
    // A fractional pitch makes the output interpolate between source frames, also between the last
    // and the first. 60000 output frames cover 46200 source frames and cross the seam four times.
    mixer.start(voice, {.sample = sample, .pitch = 0.77});
    const std::vector<float> out = mix_frames(mixer, 60000);
    // The largest step between neighbouring frames of a smooth tone, measured away from any seam, bounds every
    // step, the ones across the seams included.
    double body_step = 0.0;
    // These 1000 output frames cover about 770 source frames, more than seven periods and far from
    // the seam at 10000. Index 2 * k picks the left channel.
    for (int k = 1; k < 1000; ++k) {
        body_step = std::max(body_step, std::abs(double(out[2 * k]) - out[2 * (k - 1)]));
    }
    for (int k = 1; k < 60000; ++k) {
        ASSERT_LE(std::abs(double(out[2 * k]) - out[2 * (k - 1)]), body_step * 1.001) << "output frame " << k;
    }
}

TEST(MixerRealtimeTest, MixNeitherAllocatesNorFrees) {
    const QByteArray ogg = encode_ogg(tone(12000, 2, 44100, 220.0, 0.4), 2, 44100);
    Result<AudioSample> stream = AudioSample::from_bytes(ogg, QStringLiteral("bed.ogg"));
    ASSERT_TRUE(stream);
    stream->set_loop(true, 100, 9000);
    PcmData pcm;
    pcm.sample_rate = 22050;
    pcm.channels = 1;
    pcm.samples = tone(3000, 1, 22050, 700.0, 0.3);
    const AudioSample kick = AudioSample::from_pcm(std::move(pcm), QStringLiteral("kick.wav"));

    AudioMixer mixer;
    const int bed = mixer.create_voice();
    const int shot = mixer.create_voice();
    const int spare = mixer.create_voice();
    // The output buffer is allocated before counting starts, as the mixer only writes into memory
    // the caller owns.
    std::vector<float> out(1024 * AudioMixer::OUTPUT_CHANNELS);
    mixer.start(bed, {.sample = *stream, .volume_db = -6.0});
    mixer.start(shot, {.sample = kick, .pitch = 1.3});
    mixer.start(spare, {.sample = kick});
    {
        // 40 blocks are 40960 output frames. The 3000-frame kick at 22050 Hz lasts about 6530 of
        // them at pitch 1, so both one-shots end inside the measurement, and the bed wraps its
        // 8900-frame loop four times.
        CountAllocations count;
        for (int i = 0; i < 40; ++i) {  // applies the starts, ends the one-shots, wraps the loop
            mixer.mix(out.data(), 1024);
        }
        EXPECT_EQ(allocations, 0);
    }
    // Commands that replace a sample and a decoder: what they replace goes back to this thread to be freed.
    mixer.start(bed, {.sample = *stream, .offset_seconds = 0.1});
    mixer.stop(spare);
    mixer.release_voice(shot);
    mixer.set_volume_db(bed, -12.0);
    {
        // The commands above were issued outside the measurement, so only the cost of applying
        // them in mix() is counted.
        CountAllocations count;
        for (int i = 0; i < 10; ++i) {
            mixer.mix(out.data(), 1024);
        }
        EXPECT_EQ(allocations, 0);
    }
    // The bed restarted inside its loop, at source frame 4410, and cannot run out.
    EXPECT_TRUE(mixer.is_playing(bed));
    EXPECT_FALSE(mixer.is_playing(spare));
}

TEST(MixerRealtimeTest, HugeOrBrokenSamplesNeverReachTheDeviceAsNaN) {
    const float huge = 3e38f;
    // Neighbours of 3e38 and -3e38 differ by 6e38, which overflows a float to infinity.
    // Interpolating raw values would therefore break even where each value is finite, so decoding
    // has to clamp them.
    const std::vector<float> values = {huge, -huge, huge, std::numeric_limits<float>::infinity(), 0.5f, -huge};
    const Result<PcmData> pcm = WavReader::decode(make_wav(values, 1, 48000, 32, 3));
    ASSERT_TRUE(pcm) << pcm.reason().toStdString();
    for (float value : pcm->samples) {
        EXPECT_TRUE(value >= -1.0f && value <= 1.0f) << value;
    }

    // Interpolating between the clamped frames at a fractional pitch stays finite.
    AudioMixer mixer;
    const int voice = mixer.create_voice();
    // +24 dB multiplies by about 15.8, so clamped frames leave the range again and the output clip
    // must bring them back. Six frames at pitch 0.37 last about 16 output frames; the rest of the
    // 64 checks the silence after the end.
    mixer.start(voice, {.sample = AudioSample::from_pcm(*pcm, QStringLiteral("loud.wav")), .volume_db = 24.0,
                        .pitch = 0.37});
    for (float value : mix_frames(mixer, 64, 64)) {
        EXPECT_TRUE(std::isfinite(value) && value >= -1.0f && value <= 1.0f) << value;
    }

    struct Case {
        float in, out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities clamp to the nearer limit, but NaN has no side and must become silence.
    // Comparisons with NaN are false, so a plain min/max clamp could let it through. Both
    // functions have to give the same results.
    for (const Case c : {Case{0.25f, 0.25f}, Case{1.5f, 1.0f}, Case{-7.0f, -1.0f}, Case{inf, 1.0f}, Case{-inf, -1.0f},
                         Case{nan, 0.0f}}) {
        EXPECT_EQ(AudioMixer::clip_output(c.in), c.out) << c.in;
        EXPECT_EQ(PcmData::clean_sample(c.in), c.out) << c.in;
    }
}

// Voices are numbered from 0 in order of creation, and -1 reports a full mixer. The released slot
// can be taken again with no mix() call in between.
TEST(MixerRealtimeTest, ReleasedSlotsAreTakenAgainAndTheVoiceCountIsBounded) {
    AudioMixer mixer;
    std::vector<int> voices;
    for (int i = 0; i < AudioMixer::MAX_VOICES; ++i) {
        voices.push_back(mixer.create_voice());
        ASSERT_EQ(voices.back(), i);
    }
    EXPECT_EQ(mixer.create_voice(), -1);
    mixer.release_voice(voices[17]);
    EXPECT_EQ(mixer.create_voice(), 17);
}

}  // namespace
}  // namespace kovrat
