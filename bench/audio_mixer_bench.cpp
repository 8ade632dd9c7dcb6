#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_player.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

kovrat::AudioSample noise_sample(int rate, int channels, double seconds, unsigned seed) {
    kovrat::PcmData pcm;
    pcm.sample_rate = rate;
    pcm.channels = channels;
    const int frames = static_cast<int>(seconds * rate);
    pcm.samples.resize(static_cast<size_t>(frames * channels));
    for (float &value : pcm.samples) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return kovrat::AudioSample::from_pcm(std::move(pcm), QStringLiteral("bench.wav"));
}

// One 10 ms buffer (480 frames at 48 kHz) with the match's full voice count: 6 effect and 2 announcement
// voices, footsteps and the two crowd loops, all resampled (44.1 kHz sources at odd pitch scales) and looping
// so none runs out.
void BM_MixerTenMillisecondsElevenVoices(benchmark::State &state) {
    kovrat::AudioMixer mixer;
    std::vector<std::unique_ptr<kovrat::AudioPlayer>> players;
    for (int i = 0; i < 11; ++i) {
        kovrat::AudioSample sample = noise_sample(44100, i % 2 == 0 ? 2 : 1, 2.0, 17u + i);
        sample.set_loop(true);
        auto player = std::make_unique<kovrat::AudioPlayer>(&mixer);
        player->set_sample(sample);
        player->set_pitch_scale(0.91 + 0.019 * i);
        player->set_volume_db(-6.0 - i);
        player->play(0.1 * i);
        players.push_back(std::move(player));
    }
    std::vector<float> out(480 * kovrat::AudioMixer::OUTPUT_CHANNELS);
    for (auto _ : state) {
        mixer.mix(out.data(), 480);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = 11;
    state.counters["x_realtime"] = benchmark::Counter(0.010, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MixerTenMillisecondsElevenVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
