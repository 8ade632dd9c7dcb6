/*
 * Checks the buffering of a live mono stream and how the mixer sums several of them into stereo. A
 * stream stays silent until START_SAMPLES are waiting, plays until it is empty, then waits for a
 * full start buffer again. Constant sample values serve as markers: the value heard tells which
 * write it came from.
 */
#include "engine/audio/audio_mixer.h"
#include "engine/audio/live_pcm_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovrat {
namespace {

std::vector<float> constant(int count, float value) { return std::vector<float>(size_t(count), value); }

// The left channel of `frames` mixed frames of the stream alone.
std::vector<float> left_of(LivePcmStream &stream, int frames) {
    // Two floats per frame, left then right, so frame f has its left sample at f * 2.
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    stream.mix_into(out.data(), frames);
    std::vector<float> left;
    for (int f = 0; f < frames; ++f) left.push_back(out[size_t(f) * 2]);
    return left;
}

TEST(LivePcmStreamTest, StartsAfterTheStartBufferAndWaitsAgainWhenDry) {
    LivePcmStream stream;
    stream.open();
    const std::vector<float> half = constant(LivePcmStream::START_SAMPLES / 2, 0.25f);
    stream.write(half.data(), int(half.size()));
    EXPECT_EQ(left_of(stream, 480), constant(480, 0.0f)) << "not enough buffered yet";
    stream.write(half.data(), int(half.size()));
    // Asks for 10 frames more than were written. That all START_SAMPLES are heard also shows that
    // the silent read above used none up.
    const std::vector<float> played = left_of(stream, LivePcmStream::START_SAMPLES + 10);
    EXPECT_EQ(played[0], 0.25f);
    EXPECT_EQ(played[LivePcmStream::START_SAMPLES - 1], 0.25f);
    EXPECT_EQ(played[LivePcmStream::START_SAMPLES], 0.0f) << "ran dry";
    stream.write(half.data(), int(half.size()));
    EXPECT_EQ(left_of(stream, 10)[0], 0.0f) << "after running dry it waits for a new start";
}

TEST(LivePcmStreamTest, DelayCannotGrowAndClosedStreamsAreSilent) {
    LivePcmStream stream;
    stream.open();
    // Filled to the limit with 0.1, so the next write goes over it. Reading then skips the old
    // samples and starts at 0.5.
    const std::vector<float> old_samples = constant(LivePcmStream::MAX_BUFFERED_SAMPLES, 0.1f);
    const std::vector<float> fresh = constant(LivePcmStream::START_SAMPLES, 0.5f);
    stream.write(old_samples.data(), int(old_samples.size()));
    stream.write(fresh.data(), int(fresh.size()));
    EXPECT_EQ(left_of(stream, 1)[0], 0.5f) << "skips to the newest start buffer";
    EXPECT_LE(stream.buffered(), LivePcmStream::START_SAMPLES);
    const std::vector<float> loud = constant(LivePcmStream::CAPACITY + 1, 0.9f);
    stream.write(loud.data(), int(loud.size()));
    EXPECT_LE(stream.buffered(), LivePcmStream::CAPACITY) << "a write that does not fit is dropped";
    stream.close();
    stream.write(fresh.data(), int(fresh.size()));
    EXPECT_EQ(left_of(stream, 4), constant(4, 0.0f));
}

TEST(LivePcmStreamTest, TheMixerAddsLiveStreamsToBothChannels) {
    AudioMixer mixer;
    const int a = mixer.open_live_stream();
    const int b = mixer.open_live_stream();
    ASSERT_GE(a, 0);
    ASSERT_NE(a, b);
    const std::vector<float> voice_a = constant(LivePcmStream::START_SAMPLES, 0.25f);
    const std::vector<float> voice_b = constant(LivePcmStream::START_SAMPLES, 2.0f);  // clamped to 1
    mixer.write_live_stream(a, voice_a.data(), int(voice_a.size()));
    mixer.write_live_stream(b, voice_b.data(), int(voice_b.size()));
    std::vector<float> out(16, 0.0f);
    // 8 frames fill the 16 floats.
    mixer.mix(out.data(), 8);
    EXPECT_FLOAT_EQ(out[0], 1.0f) << "0.25 + 1, clipped";
    mixer.close_live_stream(b);
    // out still holds 1.0 from the first mix, so reading 0.25 also shows that mix overwrites its
    // buffer.
    mixer.write_live_stream(a, voice_a.data(), int(voice_a.size()));
    mixer.mix(out.data(), 8);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    // As many requests as there are streams use up all that are left, however many were open
    // before.
    for (int i = 0; i < AudioMixer::MAX_LIVE_STREAMS; ++i) mixer.open_live_stream();
    EXPECT_EQ(mixer.open_live_stream(), -1) << "every stream taken";
}

}  // namespace
}  // namespace kovrat
