#include "menu/menu_music_controller.h"
#include "engine/audio/vorbis_decoder.h"

#include "support/temp_data_dir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace kovrat {
namespace {

struct Decoded {
    int rate = 0;
    int channels = 0;
    qint64 declared_frames = 0;
    std::vector<float> samples;  // interleaved

    qint64 frames() const { return channels > 0 ? static_cast<qint64>(samples.size()) / channels : 0; }
    double seconds() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
    // Root mean square of every sample in [from, to) seconds.
    double rms(double from, double to) const {
        const qint64 begin = static_cast<qint64>(from * rate) * channels;
        const qint64 end = std::min<qint64>(static_cast<qint64>(to * rate) * channels, samples.size());
        double sum = 0.0;
        for (qint64 i = begin; i < end; ++i) sum += samples[static_cast<size_t>(i)] * samples[static_cast<size_t>(i)];
        return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
    }
};

// The whole track through the engine's decoder, as the mixer would read it.
std::optional<Decoded> decode_resource(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    auto bytes = std::make_shared<const QByteArray>(file.readAll());
    std::unique_ptr<VorbisDecoder> decoder = VorbisDecoder::open(bytes);
    if (!decoder) return std::nullopt;
    Decoded out;
    out.rate = decoder->sample_rate();
    out.channels = decoder->channels();
    out.declared_frames = decoder->frames();
    std::vector<float> block(4096 * static_cast<size_t>(out.channels));
    while (true) {
        const int got = decoder->read(block.data(), 4096);
        if (got <= 0) break;
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + got * out.channels);
    }
    return out;
}

class MenuTracksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tracks = new std::vector<std::optional<Decoded>>;
        for (const QString &path : MenuMusicController::TRACKS) tracks->push_back(decode_resource(path));
    }
    static void TearDownTestSuite() {
        delete tracks;
        tracks = nullptr;
    }
    static std::vector<std::optional<Decoded>> *tracks;
};

std::vector<std::optional<Decoded>> *MenuTracksTest::tracks = nullptr;

TEST_F(MenuTracksTest, EveryTrackIsAPackagedStereoVorbisStreamOfMenuLength) {
    ASSERT_EQ(MenuMusicController::TRACKS.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString &path = MenuMusicController::TRACKS[i];
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFile::exists(path));
        ASSERT_TRUE((*tracks)[i].has_value()) << "not a readable Ogg Vorbis stream";
        const Decoded &track = *(*tracks)[i];
        EXPECT_EQ(track.rate, 48000);  // the mixer's own rate: played without resampling
        EXPECT_EQ(track.channels, 2);
        EXPECT_EQ(track.frames(), track.declared_frames);  // decodes to its end without an error
        EXPECT_GE(track.seconds(), 45.0);
        EXPECT_LE(track.seconds(), 75.0);
    }
}

TEST_F(MenuTracksTest, TracksSoundThroughoutWithoutClippingAndEndQuietly) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(MenuMusicController::TRACKS[i].toStdString());
        ASSERT_TRUE((*tracks)[i].has_value());
        const Decoded &track = *(*tracks)[i];
        // No second-long hole anywhere before the fade out of the last seconds.
        for (double at = 0.25; at + 1.0 < track.seconds() - 3.0; at += 1.0) {
            EXPECT_GT(track.rms(at, at + 1.0), 0.01) << "silent around " << at << " s";
        }
        EXPECT_GT(track.rms(0.0, track.seconds()), 0.08);
        float peak = 0.0f;
        for (float value : track.samples) peak = std::max(peak, std::abs(value));
        EXPECT_LT(peak, 1.0f);
        EXPECT_GT(peak, 0.5f);
        // Ends in silence, so the next track follows without a click.
        EXPECT_LT(track.rms(track.seconds() - 0.05, track.seconds()), 0.002);
        // Both channels carry their own signal (stereo, not a copied mono mix).
        double difference = 0.0;
        for (size_t f = 0; f + 1 < track.samples.size(); f += 2) {
            difference += std::abs(track.samples[f] - track.samples[f + 1]);
        }
        EXPECT_GT(difference / static_cast<double>(track.frames()), 0.005);
    }
}

TEST_F(MenuTracksTest, TheThreeTracksDiffer) {
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            ASSERT_TRUE((*tracks)[a].has_value() && (*tracks)[b].has_value());
            const Decoded &first = *(*tracks)[a];
            const Decoded &second = *(*tracks)[b];
            // Sample by sample over the first 30 s: as unlike as two unrelated signals.
            const size_t count = static_cast<size_t>(30 * 48000 * 2);
            ASSERT_GE(first.samples.size(), count);
            ASSERT_GE(second.samples.size(), count);
            double diff = 0.0, energy = 0.0;
            for (size_t i = 0; i < count; ++i) {
                const double d = first.samples[i] - second.samples[i];
                diff += d * d;
                energy += first.samples[i] * first.samples[i] + second.samples[i] * second.samples[i];
            }
            EXPECT_GT(diff / energy, 0.5) << a + 1 << " and " << b + 1 << " sound alike";
        }
    }
}

// The build may make the tracks again at any time (a clean build, another machine): it must write the very bytes
// that were packaged and tested.
class MenuTrackGeneratorTest : public testing::TempDataDir {};

TEST_F(MenuTrackGeneratorTest, WritesTheSameBytesOnEveryRun) {
    QProcess generator;
    generator.start(QStringLiteral(KOVRAT_MENU_MUSIC_GENERATOR), {QStringLiteral("1"), path("again.ogg")});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    QFile packaged(MenuMusicController::TRACKS[0]);
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    const QByteArray again = read("again.ogg");
    EXPECT_FALSE(again.isEmpty());
    EXPECT_TRUE(again == packaged.readAll());
    EXPECT_FALSE(QFile::exists(path("again.ogg.tmp")));
}

}  // namespace
}  // namespace kovrat
