// Writes the match sound samples into one folder: make_match_sounds <output folder>.
// Every sample is synthesised here from plain arithmetic and a seeded generator, so the same binary always
// writes the same bytes: 13 cues, three footsteps, the drum loop and the cup ceremony's music as 16-bit mono WAV
// at 48 kHz, and the crowd bed as Ogg Vorbis.

#include "ogg_vorbis/ogg_vorbis_encoder.h"
#include "support/atomic_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int RATE = 48000;
constexpr double PI = 3.14159265358979323846;

using Buffer = std::vector<float>;

// xorshift64*: the same numbers on every platform.
class Rng {
public:
    // The seed must not be zero: a zero state stays zero through every shift, and bipolar() would
    // then return -1 each time.
    explicit Rng(std::uint64_t seed) : state(seed) {}
    double bipolar() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The top 53 bits of the product, divided by 2^52, lie from 0 to just under 2, so the
        // result lies in [-1, 1).
        return static_cast<double>((state * 0x2545F4914F6CDD1Dull) >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    std::uint64_t state;
};

// Silence of the given length, with any part of a sample cut off; make(2.0) holds 96000 zeros.
Buffer make(double seconds) { return Buffer(static_cast<size_t>(seconds * RATE), 0.0f); }

// A one-pole low-pass over the buffer, in place.
void low_pass(Buffer &buffer, double cutoff_hz) {
    // The share of the gap to the input that is closed per sample. A cutoff of 1800 Hz gives 1 -
    // exp(-0.236), about 0.21.
    const double a = 1.0 - std::exp(-2.0 * PI * cutoff_hz / RATE);
    double y = 0.0;
    for (float &sample : buffer) {
        y += a * (sample - y);
        sample = static_cast<float>(y);
    }
}

// Takes a low-passed copy away from the signal, so what remains is what the low-pass would have
// removed. The copy is needed because low_pass overwrites its buffer.
void high_pass(Buffer &buffer, double cutoff_hz) {
    Buffer low = buffer;
    low_pass(low, cutoff_hz);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] -= low[i];
}

void normalise(Buffer &buffer, double peak) {
    float top = 0.0f;
    for (float sample : buffer) top = std::max(top, std::abs(sample));
    if (top <= 0.0f) return;
    const float gain = static_cast<float>(peak) / top;
    for (float &sample : buffer) sample *= gain;
}

// Short fades at both ends so no sample starts or stops with a click.
void fade(Buffer &buffer, double in_seconds, double out_seconds) {
    // Both lengths are capped at the buffer's size, so a fade longer than the clip stays inside
    // it. A length of zero skips its loop and with it the division.
    const size_t in = std::min(buffer.size(), static_cast<size_t>(in_seconds * RATE));
    const size_t out = std::min(buffer.size(), static_cast<size_t>(out_seconds * RATE));
    for (size_t i = 0; i < in; ++i) buffer[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < out; ++i) buffer[buffer.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// A thump: a sine falling from `from_hz` to `to_hz` with an exponential decay, plus a noise click.
void thump(Buffer &out, double start, double from_hz, double to_hz, double decay, double click, double gain, Rng &rng) {
    // The phase is summed step by step because the pitch changes with time; sin(2 * PI * hz * t)
    // with a moving hz would give the wrong pitch.
    double phase = 0.0;
    const size_t first = static_cast<size_t>(start * RATE);
    // Runs to the end of the buffer and adds to what is there, so overlapping hits sum up.
    for (size_t i = first; i < out.size(); ++i) {
        const double t = static_cast<double>(i - first) / RATE;
        // The fall has a time constant of 25 ms. From 190 to 70 Hz, the pitch after 25 ms is 70 +
        // 120 * 0.37, about 114 Hz.
        const double hz = to_hz + (from_hz - to_hz) * std::exp(-t * 40.0);
        phase += 2.0 * PI * hz / RATE;
        const double body = std::sin(phase) * std::exp(-t / decay);
        // One number is drawn per sample even when `click` is zero. Moving a hit or changing the
        // buffer's length therefore changes the noise of everything made later with the same
        // generator.
        const double snap = rng.bipolar() * std::exp(-t * 400.0) * click;
        out[i] += static_cast<float>(gain * (body + snap));
    }
}

// A bell of inharmonic partials: (ratio, level, decay seconds).
void bell(Buffer &out, double start, double base_hz, const std::vector<std::array<double, 3>> &partials, double gain) {
    const size_t first = static_cast<size_t>(start * RATE);
    for (size_t i = first; i < out.size(); ++i) {
        const double t = static_cast<double>(i - first) / RATE;
        double value = 0.0;
        for (const auto &[ratio, level, decay] : partials) {
            // Each partial keeps a fixed pitch, so its phase can come straight from t, unlike in
            // thump.
            value += level * std::sin(2.0 * PI * base_hz * ratio * t) * std::exp(-t / decay);
        }
        // The factor t * 2000 ramps the strike in over half a millisecond.
        out[i] += static_cast<float>(gain * value * std::min(1.0, t * 2000.0));
    }
}

// A pea whistle: a high tone with a fast warble, between `start` and `start + length`.
void whistle_blast(Buffer &out, double start, double length, double hz, Rng &rng) {
    const size_t first = static_cast<size_t>(start * RATE);
    // Unlike a thump, a blast has a set end, cut short if the buffer ends first.
    const size_t last = std::min(out.size(), static_cast<size_t>((start + length) * RATE));
    double phase = 0.0;
    for (size_t i = first; i < last; ++i) {
        const double t = static_cast<double>(i - first) / RATE;
        // The pitch swings by 3.5 percent 28 times a second: 2900 Hz moves between about 2798 and
        // 3002 Hz.
        const double warble = 1.0 + 0.035 * std::sin(2.0 * PI * 28.0 * t);
        phase += 2.0 * PI * hz * warble / RATE;
        // Rises over 20 ms and falls to zero over the last 40 ms of `length`, so neither edge
        // clicks.
        const double envelope = std::min(1.0, t / 0.02) * std::min(1.0, (length - t) / 0.04);
        const double tone = std::sin(phase) + 0.25 * std::sin(2.0 * phase) + 0.04 * rng.bipolar();
        out[i] += static_cast<float>(0.5 * envelope * tone);
    }
}

// A soft sine note with an attack and a release.
void note(Buffer &out, double start, double length, double hz, double gain) {
    const size_t first = static_cast<size_t>(start * RATE);
    // Leaves 0.3 s after the note for its release. With a time constant of 0.08 s the release
    // factor is down to about 2 percent there, so a buffer needs start + length + 0.3 seconds to
    // hold the whole note.
    const size_t last = std::min(out.size(), static_cast<size_t>((start + length + 0.3) * RATE));
    for (size_t i = first; i < last; ++i) {
        const double t = static_cast<double>(i - first) / RATE;
        // Three factors: a 10 ms attack, a release that starts at `length`, and a slow decay that
        // runs through the whole note, so a long note fades while it is held.
        const double envelope = std::min(1.0, t / 0.01) * (t < length ? 1.0 : std::exp(-(t - length) / 0.08)) *
                                std::exp(-t * 1.2);
        const double tone = std::sin(2.0 * PI * hz * t) + 0.3 * std::sin(4.0 * PI * hz * t) +
                            0.12 * std::sin(6.0 * PI * hz * t);
        out[i] += static_cast<float>(gain * envelope * tone);
    }
}

// Note number to frequency in equal temperament: 69 is 440 Hz, 60 is about 261.6 Hz, and 12 notes
// up doubles it.
double midi(double n) { return 440.0 * std::pow(2.0, (n - 69.0) / 12.0); }

// Crowd noise: band-limited noise with slow swells and many faint voices.
Buffer crowd(double seconds, double swell, Rng &rng) {
    Buffer noise = make(seconds);
    for (float &sample : noise) sample = static_cast<float>(rng.bipolar());
    // The two filters leave roughly the band from 300 to 2200 Hz.
    high_pass(noise, 300.0);
    low_pass(noise, 2200.0);
    Buffer voices = make(seconds);
    for (int v = 0; v < 40; ++v) {
        // 0.5 + 0.5 * bipolar() maps a draw to 0..1, so the voices lie between 180 and 440 Hz and
        // last 0.3 to 0.8 s. Each draw has its own statement, which fixes the order of the draws
        // and so the bytes written.
        const double hz = 180.0 + 260.0 * (0.5 + 0.5 * rng.bipolar());
        const double at = (0.5 + 0.5 * rng.bipolar()) * seconds;
        const double length = 0.3 + 0.5 * (0.5 + 0.5 * rng.bipolar());
        const size_t first = static_cast<size_t>(at * RATE);
        // A voice that starts near the end is cut off at the end of the buffer.
        for (size_t i = first; i < voices.size() && i < first + static_cast<size_t>(length * RATE); ++i) {
            const double t = static_cast<double>(i - first) / RATE;
            // The half sine over the voice's length starts and ends it at zero.
            voices[i] += static_cast<float>(0.05 * std::sin(PI * t / length) * std::sin(2.0 * PI * hz * t));
        }
    }
    for (size_t i = 0; i < noise.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        // One full swell per clip, so the level starts and ends at 1. A swell of 0.15 moves it
        // between 0.85 and 1.15, and a swell of 0 keeps it flat.
        const double level = 1.0 + swell * std::sin(2.0 * PI * t / seconds);
        noise[i] = static_cast<float>(level * (noise[i] + voices[i]));
    }
    return noise;
}

using Maker = std::function<Buffer(Rng &)>;

// One sample to write. `name` becomes the file name without its extension, and main also compares
// it to find the clip that must not be faded; `make` gets a generator seeded for this clip alone.
struct Clip {
    const char *name;
    Maker make;
};

Buffer kick(Rng &rng) {
    Buffer b = make(0.35);
    thump(b, 0.0, 190.0, 70.0, 0.07, 0.9, 1.0, rng);
    return b;
}

Buffer touch(Rng &rng) {
    Buffer b = make(0.22);
    thump(b, 0.0, 240.0, 110.0, 0.04, 0.4, 0.8, rng);
    return b;
}

Buffer dribble(Rng &rng) {
    Buffer b = make(0.15);
    thump(b, 0.0, 320.0, 160.0, 0.025, 0.5, 0.6, rng);
    return b;
}

Buffer wall(Rng &rng) {
    Buffer b = make(0.4);
    thump(b, 0.0, 140.0, 60.0, 0.09, 1.2, 1.0, rng);
    // Filtered after the thump, so the noise click is dulled along with the body.
    low_pass(b, 1800.0);
    return b;
}

Buffer post(Rng &rng) {
    Buffer b = make(0.9);
    thump(b, 0.0, 200.0, 90.0, 0.03, 0.8, 0.5, rng);
    // The higher a partial, the quieter it is and the sooner it dies, from 0.35 s for the lowest
    // to 0.07 s for the highest.
    bell(b, 0.0, 620.0, {{1.0, 0.6, 0.35}, {2.76, 0.35, 0.22}, {5.4, 0.2, 0.12}, {8.93, 0.1, 0.07}}, 0.8);
    return b;
}

Buffer goal(Rng &rng) {
    Buffer b = crowd(3.2, 0.0, rng);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        // Rises over 0.25 s, holds until 1.2 s, then decays. At 3.2 s the factor is still about
        // 0.11, which the fade in main brings down to zero.
        b[i] *= static_cast<float>(std::min(1.0, t / 0.25) * std::exp(-std::max(0.0, t - 1.2) / 0.9));
    }
    return b;
}

Buffer whistle(Rng &rng) {
    Buffer b = make(0.7);
    whistle_blast(b, 0.0, 0.6, 2900.0, rng);
    return b;
}

// Two short blasts and a long one, at 0 to 0.3 s, 0.45 to 0.75 s and 0.9 to 1.85 s, all inside the
// 2 s buffer.
Buffer finish(Rng &rng) {
    Buffer b = make(2.0);
    whistle_blast(b, 0.0, 0.3, 2900.0, rng);
    whistle_blast(b, 0.45, 0.3, 2900.0, rng);
    whistle_blast(b, 0.9, 0.95, 2900.0, rng);
    return b;
}

Buffer victory(Rng &) {
    Buffer b = make(1.6);
    const double notes[] = {60, 64, 67, 72};
    // The last note starts at 0.42 s and is held for 0.7 s; with its 0.3 s release it ends at 1.42
    // s, before the buffer does.
    for (int i = 0; i < 4; ++i) note(b, i * 0.14, i == 3 ? 0.7 : 0.12, midi(notes[i]), 0.5);
    return b;
}

Buffer defeat(Rng &) {
    Buffer b = make(1.6);
    const double notes[] = {67, 63, 60, 55};
    for (int i = 0; i < 4; ++i) note(b, i * 0.2, i == 3 ? 0.6 : 0.16, midi(notes[i]), 0.5);
    return b;
}

Buffer draw(Rng &) {
    Buffer b = make(1.2);
    note(b, 0.0, 0.2, midi(65), 0.5);
    note(b, 0.28, 0.5, midi(65), 0.5);
    return b;
}

Buffer found(Rng &) {
    Buffer b = make(1.0);
    note(b, 0.0, 0.1, midi(76), 0.45);
    note(b, 0.12, 0.4, midi(83), 0.45);
    return b;
}

Buffer click(Rng &rng) {
    Buffer b = make(0.06);
    thump(b, 0.0, 1800.0, 900.0, 0.008, 0.3, 0.6, rng);
    return b;
}

// `tone` is the cutoff in Hz of the noise burst. The thump is added after the filter so that its
// body is not dulled, and its click is 0 because the burst already supplies the noise.
Buffer stride(Rng &rng, double tone) {
    Buffer b = make(0.16);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        b[i] = static_cast<float>(rng.bipolar() * std::exp(-t / 0.025));
    }
    low_pass(b, tone);
    thump(b, 0.0, 120.0, 70.0, 0.03, 0.0, 0.3, rng);
    return b;
}

// Two bars of a stadium drum at 100 beats per minute, exactly 4.8 s, so the loop closes on the beat.
Buffer drum_loop(Rng &rng) {
    Buffer b = make(4.8);
    const double beat = 0.6;
    // Hit times in beats. The loop is 8 beats long, and the last hit, at beat 7, has 0.6 s to die
    // away before the loop point.
    const double pattern[] = {0.0, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 5.5, 6.0, 7.0};
    // Beats 0 and 4 open the two bars and are struck harder.
    for (double at : pattern) thump(b, at * beat, 110.0, 55.0, 0.16, 0.35, at == 0.0 || at == 4.0 ? 1.0 : 0.8, rng);
    return b;
}

// The cup's opening music, 12 s: a drum march under a rising fanfare that lands on a held chord for the
// lineup and closes with a roll as the match begins.
Buffer cup_ceremony(Rng &rng) {
    Buffer b = make(12.0);
    const double beat = 0.5;
    // The march's last hit falls at 10.5 s, half a second before the roll starts; every fourth hit
    // is accented.
    for (int i = 0; i < 22; ++i) {
        thump(b, i * beat, 120.0, 58.0, 0.18, 0.3, i % 4 == 0 ? 1.0 : 0.7, rng);
    }
    for (int i = 0; i < 12; ++i) thump(b, 11.0 + i * 0.08, 150.0, 70.0, 0.1, 0.4, 0.5, rng);
    const double melody[] = {60, 64, 67, 72, 71, 67, 64, 67, 69, 72, 74, 76};
    // The melody's last note starts at 5.9 s and is held until 6.32 s, just before the chord at
    // 6.4 s.
    for (int i = 0; i < 12; ++i) note(b, 0.4 + i * 0.5, 0.42, midi(melody[i]), 0.34);
    for (double n : {60.0, 64.0, 67.0, 72.0}) note(b, 6.4, 3.2, midi(n), 0.22);
    // Held until 11.7 s; with the 0.3 s release this chord ends exactly with the 12 s buffer.
    for (double n : {62.0, 67.0, 71.0, 74.0}) note(b, 9.7, 2.0, midi(n), 0.22);
    return b;
}

// The order matters: main seeds the clips by their position and gives the crowd bed the seed after
// the last one. Inserting, removing or moving an entry changes the noise of later clips, and a
// change in the number of entries changes the bed.
std::vector<Clip> clips() {
    return {{"kick", kick},       {"touch", touch},     {"dribble", dribble},
            {"wall", wall},       {"post", post},       {"goal", goal},
            {"whistle", whistle}, {"finish", finish},   {"victory", victory},
            {"defeat", defeat},   {"draw", draw},       {"found", found},
            {"click", click},     {"stride_1", [](Rng &r) { return stride(r, 900.0); }},
            {"stride_2", [](Rng &r) { return stride(r, 1100.0); }},
            {"stride_3", [](Rng &r) { return stride(r, 750.0); }},
            {"crowd-drum-loop", drum_loop}};
}

// Appends the low `count` bytes of the value, lowest first, as WAV requires: 0x1234 with a count
// of 2 becomes 34 12. The header's four-byte fields go through here too.
void put16(std::vector<unsigned char> &bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

void put_text(std::vector<unsigned char> &bytes, std::string_view text) {
    for (char c : text) bytes.push_back(static_cast<unsigned char>(c));
}

// Builds a 44-byte header followed by two bytes per sample.
std::vector<unsigned char> wav(const Buffer &samples) {
    std::vector<unsigned char> bytes;
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    bytes.reserve(44 + data);
    put_text(bytes, "RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 36 rather than 44 plus the data.
    put16(bytes, 36 + data, 4);
    put_text(bytes, "WAVEfmt ");
    put16(bytes, 16, 4);
    put16(bytes, 1, 2);  // PCM
    put16(bytes, 1, 2);  // mono
    put16(bytes, RATE, 4);
    // Bytes per second, then bytes per frame and bits per sample; the three must agree with the
    // mono 16-bit layout written below.
    put16(bytes, RATE * 2, 4);
    put16(bytes, 2, 2);
    put16(bytes, 16, 2);
    put_text(bytes, "data");
    put16(bytes, data, 4);
    for (float sample : samples) {
        // Clamped first, because a value beyond full scale would not fit into 16 bits and would
        // wrap to the opposite sign. Full scale maps to 32767 and -32767.
        const long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
        // The mask drops the sign extension: -1 becomes 0xffff and is written as ff ff.
        put16(bytes, static_cast<std::uint32_t>(static_cast<std::int16_t>(value)) & 0xffff, 2);
    }
    return bytes;
}

}  // namespace

// Returns 2 for wrong arguments and 1 at the first sample that cannot be made or written; files
// written before that stay in the folder.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_match_sounds <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::uint64_t seed = 0x4b4f565241544d53ull;
    for (const Clip &clip : clips()) {
        // A seed per clip keeps the clips independent: drawing more numbers in one does not change
        // the noise of the next.
        Rng rng(seed++);
        Buffer samples = clip.make(rng);
        // The drum loop keeps its ends as they are: fading them would put a dip at every loop point.
        if (std::string(clip.name) != "crowd-drum-loop") fade(samples, 0.002, 0.02);
        // Comes after the fade, so that the peak is measured on the samples as they will be
        // written.
        normalise(samples, 0.9);
        if (!tool_support::write_file_atomically(folder + "/" + clip.name + ".wav", wav(samples))) {
            std::fprintf(stderr, "make_match_sounds: cannot write %s\n", clip.name);
            return 1;
        }
    }
    Rng rng(seed);
    // Both sides draw from one generator in turn, so they carry different noise, and swapping the
    // two lines would swap the channels.
    Buffer left = crowd(8.0, 0.15, rng);
    Buffer right = crowd(8.0, 0.15, rng);
    normalise(left, 0.7);
    normalise(right, 0.7);
    const std::vector<unsigned char> bed = ogg_vorbis::encode({&left, &right}, RATE, 0.1f, 0x4b4f5643);
    if (bed.empty() || !tool_support::write_file_atomically(folder + "/crowd-bed.ogg", bed)) {
        std::fprintf(stderr, "make_match_sounds: cannot write crowd-bed.ogg\n");
        return 1;
    }
    // Made after the bed with a seed of its own, so the other samples keep their bytes.
    Rng ceremony_rng(0x4b4f56435550ull);
    Buffer ceremony = cup_ceremony(ceremony_rng);
    // The 0.4 s fade covers the final roll, whose last hit starts at 11.88 s, close to the end of
    // the buffer.
    fade(ceremony, 0.01, 0.4);
    normalise(ceremony, 0.85);
    if (!tool_support::write_file_atomically(folder + "/cup-ceremony.wav", wav(ceremony))) {
        std::fprintf(stderr, "make_match_sounds: cannot write cup-ceremony.wav\n");
        return 1;
    }
    return 0;
}
