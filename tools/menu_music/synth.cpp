/*
 * Synthesises notes, drum hits and effects sample by sample for a stereo track. Each voice turns
 * its times into frames, shapes an oscillator or noise with filters and an envelope, and hands the
 * frames to Stereo::add on the caller's buffer. The effects then work on whole buffers: echo, duck
 * and master change theirs in place, while reverb returns only the wet signal for the caller to
 * mix in. Noise comes from the caller's Rng, so the order of the drum calls is part of the result.
 * master belongs at the end, since it sets the peak and the closing fade.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace menu_music {
namespace {

// Rounds to the nearest frame. Negative times become frame 0, because a negative number has no
// meaning as an unsigned index.
std::size_t frame_at(double seconds) {
    return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * RATE));
}

// Band-limiting correction of a saw or pulse edge at phase 0 (phase in 0..1, dt the phase step).
double poly_blep(double phase, double dt) {
    // The step after the edge: the correction runs from -1 at phase 0 up to 0 one step later.
    if (phase < dt) {
        const double t = phase / dt;
        return t + t - t * t - 1.0;
    }
    // The step before the edge: the correction climbs from 0 to 1 as the phase nears 1. Outside
    // these two steps it is zero, so the rest of the wave is untouched.
    if (phase > 1.0 - dt) {
        const double t = (phase - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double saw(double phase, double dt) {
    // The plain saw drops from 1 to -1 where the phase wraps. The correction brings both sides to
    // 0 there, so the jump is spread over two steps and aliases less.
    return 2.0 * phase - 1.0 - poly_blep(phase, dt);
}

double pulse(double phase, double dt) {
    double value = phase < 0.5 ? 1.0 : -1.0;
    value += poly_blep(phase, dt);
    // The falling edge sits at phase 0.5. Shifting by half a cycle moves it to 0, where poly_blep
    // expects an edge, and the sign is reversed because this edge goes down.
    double shifted = phase + 0.5;
    if (shifted >= 1.0) shifted -= 1.0;
    value -= poly_blep(shifted, dt);
    return value;
}

// The one-pole low-pass coefficient of a cutoff; the cheap form is close enough below a few kHz.
double lowpass_coefficient(double cutoff_hz) {
    return std::clamp(1.0 - std::exp(-2.0 * PI * cutoff_hz / RATE), 0.0, 1.0);
}

// Uses x in place of 1 - exp(-x), which spares an exponential where the cutoff changes with every
// sample. For x = 0.1 the exact value is 0.095. The clamp to 1 keeps the filter from overshooting
// its input at high cutoffs.
double fast_coefficient(double cutoff_hz) {
    return std::clamp(2.0 * PI * cutoff_hz / RATE, 0.0, 1.0);
}

// Held level with a linear attack and a squared linear release after the key is let go.
double hold_envelope(double t, double length, double attack, double release) {
    // A note shorter than its attack goes on rising while the release already pulls it down, as
    // the two factors multiply.
    double level = t < attack ? t / attack : 1.0;
    if (t > length) {
        // Halfway through the release r is 0.5 and the level 0.25. It reaches zero at length +
        // release, which is why callers render that many seconds.
        const double r = std::max(0.0, 1.0 - (t - length) / release);
        level *= r * r;
    }
    return level;
}

// Keeps a phase in 0..1 as poly_blep needs. The floor also handles a step of more than a whole
// cycle; negative phases are left as they are.
void wrap(double &phase) {
    if (phase >= 1.0) phase -= std::floor(phase);
}

}  // namespace

void Stereo::mix_in(const Stereo &other, double gain) {
    // Stops at the shorter buffer: extra frames of `other` are dropped, and a longer target keeps
    // its tail unchanged.
    const std::size_t count = std::min(frames(), other.frames());
    const float g = static_cast<float>(gain);
    for (std::size_t i = 0; i < count; ++i) {
        left[i] += other.left[i] * g;
        right[i] += other.right[i] * g;
    }
}

// The state must start non-zero, as zero would only ever produce zero.
std::uint64_t Rng::next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545f4914f6cdd1dull;
}

double Rng::uniform() {
    // The top 53 bits times 2^-53, which fills a double's precision and gives values in [0, 1).
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::bipolar() {
    return 2.0 * uniform() - 1.0;
}

double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Constant-power panning: the squares of the two gains sum to 1, so a sound keeps its loudness as
// it moves. Pan -1 gives 1 and 0, the centre gives about 0.71 on both sides, and values outside
// -1..1 are clamped.
void pan_gains(double pan, double &left, double &right) {
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * PI / 4.0;
    left = std::cos(angle);
    right = std::sin(angle);
}

void pad_note(Stereo &out, const Note &note, PadTone tone, double cutoff_hz) {
    const double attack = 0.45;
    const double release = 1.4;
    const std::size_t begin = frame_at(note.start);
    const std::size_t count = frame_at(note.length + release);
    // Offsets in semitones for three voices placed left, centre and right. Their slow beating
    // against one another gives the pad its width.
    const std::array<double, 3> detune{-0.09, 0.0, 0.085};
    const std::array<double, 3> pans{-0.75, 0.0, 0.75};
    const double a = lowpass_coefficient(cutoff_hz);
    for (std::size_t v = 0; v < detune.size(); ++v) {
        const double dt = midi_hz(note.pitch + detune[v]) / RATE;
        // Different starting phases, 0, 0.31 and 0.62, keep the voices from starting in step.
        double phase = 0.31 * static_cast<double>(v);
        double lp1 = 0.0, lp2 = 0.0;
        double gl, gr;
        pan_gains(pans[v], gl, gr);
        const double level = 0.075 * note.velocity;
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / RATE;
            double osc = saw(phase, dt);
            // The sine shares the saw's phase, so it strengthens the fundamental without drifting
            // against it.
            if (tone == PadTone::Soft) osc = 0.35 * osc + 0.8 * std::sin(2.0 * PI * phase);
            phase += dt;
            wrap(phase);
            // Two one-pole filters in a row, for a steeper cut than one gives. Their state belongs
            // to one voice and starts at zero.
            lp1 += a * (osc - lp1);
            lp2 += a * (lp1 - lp2);
            const double s = lp2 * hold_envelope(t, note.length, attack, release) * level;
            out.add(begin + i, s * gl, s * gr);
        }
    }
}

void bass_note(Stereo &out, const Note &note, double drive) {
    const double release = 0.06;
    const std::size_t begin = frame_at(note.start);
    const std::size_t count = frame_at(note.length + release);
    const double dt = midi_hz(note.pitch) / RATE;
    // Dividing by tanh(drive) maps an input of 1 to 1 whatever the drive, so drive changes the
    // tone more than the level. It must not be zero, or the division has no value.
    const double norm = std::tanh(drive);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // Starts at full level and settles to 0.55, so the note has a punch at its front.
        const double body = 0.55 + 0.45 * std::exp(-t / 0.25);
        const double env = hold_envelope(t, note.length, 0.004, release) * body;
        // The second harmonic can read the wrapped phase, because a whole multiple of it lands on
        // the same point after a wrap.
        const double x = std::sin(2.0 * PI * phase) + 0.3 * std::sin(4.0 * PI * phase);
        phase += dt;
        wrap(phase);
        const double s = std::tanh(drive * x) / norm * env * 0.32 * note.velocity;
        out.add(begin + i, s, s);
    }
}

void lead_note(Stereo &out, const Note &note, LeadTone tone, double pan) {
    const double release = tone == LeadTone::Square ? 0.12 : 0.35;
    const std::size_t begin = frame_at(note.start);
    // The bell fades by its own decay and ignores the key's release, so it needs extra time. With
    // at least 2.35 s rendered, its envelope is below about 8 percent at the cut.
    const double ring = tone == LeadTone::Bell ? 2.0 : 0.0;
    const std::size_t count = frame_at(note.length + release + ring);
    const double f = midi_hz(note.pitch);
    double gl, gr;
    pan_gains(pan, gl, gr);
    double carrier = 0.0, modulator = 0.0;
    double lp1 = 0.0, lp2 = 0.0;
    const double a = lowpass_coefficient(2600.0);
    // The overtone at seven times the pitch is left out from about 2571 Hz up, where it would
    // reach 18 kHz.
    const bool tine = f * 7.0 < 18000.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double s = 0.0;
        switch (tone) {
        case LeadTone::EPiano: {
            // The modulation depth falls from 1.82 to 0.22, so the note starts bright and turns
            // mellow.
            const double index = 1.6 * std::exp(-t / 0.22) + 0.22;
            const double env = hold_envelope(t, note.length, 0.003, release) * std::exp(-t / 1.6);
            s = std::sin(2.0 * PI * carrier + index * std::sin(2.0 * PI * modulator)) * env;
            // Seven is a whole number, so the wrapped carrier can be multiplied here without a
            // jump.
            if (tine) s += 0.1 * std::sin(2.0 * PI * 7.0 * carrier) * std::exp(-t / 0.04);
            s *= 0.2;
            carrier += f / RATE;
            modulator += f / RATE;
            break;
        }
        case LeadTone::Bell: {
            const double index = 2.2 * std::exp(-t / 0.5);
            const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.9);
            s = 0.14 * std::sin(2.0 * PI * carrier + index * std::sin(2.0 * PI * modulator)) * env;
            carrier += f / RATE;
            // The modulator needs a phase of its own: 3.5 times the wrapped carrier would jump by
            // half a cycle at every wrap.
            modulator += 3.5 * f / RATE;
            break;
        }
        case LeadTone::Square: {
            // The vibrato waits 0.25 s and then grows over 0.3 s to 0.12 semitones, so short notes
            // stay steady.
            const double vibrato = t > 0.25 ? 0.12 * std::sin(2.0 * PI * 5.2 * t) * std::min(1.0, (t - 0.25) / 0.3)
                                            : 0.0;
            // The step is worked out anew for each sample because the vibrato moves the pitch, and
            // the edge correction must use the same step as the phase.
            const double dt = midi_hz(note.pitch + vibrato) / RATE;
            const double osc = 0.6 * pulse(carrier, dt) + 0.4 * saw(carrier, dt);
            lp1 += a * (osc - lp1);
            lp2 += a * (lp1 - lp2);
            const double env = hold_envelope(t, note.length, 0.01, release) * (0.8 + 0.2 * std::exp(-t / 0.15));
            s = 0.16 * lp2 * env;
            carrier += dt;
            break;
        }
        }
        // Done once for all tones after the switch. Square leaves the modulator at zero, where
        // wrapping does nothing.
        wrap(carrier);
        wrap(modulator);
        s *= note.velocity;
        out.add(begin + i, s * gl, s * gr);
    }
}

void pluck_note(Stereo &out, const Note &note, double pan, double brightness) {
    const double release = 0.08;
    const std::size_t begin = frame_at(note.start);
    // Notes are capped at 0.6 s. The envelope below uses the same cap, and the two must stay
    // equal, or the release would not end with the last frame rendered.
    const std::size_t count = frame_at(std::min(note.length, 0.6) + release);
    const double dt = midi_hz(note.pitch) / RATE;
    double gl, gr;
    pan_gains(pan, gl, gr);
    double phase = 0.0, lp1 = 0.0, lp2 = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The cutoff falls from 250 + 5000 * brightness towards 250 Hz with a time constant of 70
        // ms, which makes the note sound plucked.
        const double a = fast_coefficient(250.0 + brightness * 5000.0 * std::exp(-t / 0.07));
        const double osc = saw(phase, dt);
        phase += dt;
        wrap(phase);
        lp1 += a * (osc - lp1);
        lp2 += a * (lp1 - lp2);
        const double env = hold_envelope(t, std::min(note.length, 0.6), 0.002, release) * std::exp(-t / 0.3);
        const double s = 0.16 * lp2 * env * note.velocity;
        out.add(begin + i, s * gl, s * gr);
    }
}

void kick(Stereo &out, double start, double velocity) {
    const std::size_t begin = frame_at(start);
    const std::size_t count = frame_at(0.45);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // The pitch drops from 162 towards 47 Hz, so the phase has to be summed; the short 1600 Hz
        // click below has a fixed pitch and can use t directly.
        const double f = 47.0 + 115.0 * std::exp(-t / 0.028);
        double s = std::sin(2.0 * PI * phase) * std::exp(-t / 0.2);
        s += 0.25 * std::sin(2.0 * PI * 1600.0 * t) * std::exp(-t / 0.0025);
        phase += f / RATE;
        wrap(phase);
        // The last factor brings the sound to zero over the final 20 ms, so the cut at 0.45 s does
        // not click.
        s = std::tanh(1.6 * s) * 0.55 * velocity * std::min(1.0, (0.45 - t) / 0.02);
        out.add(begin + i, s, s);
    }
}

void snare(Stereo &out, double start, double velocity, Rng &rng) {
    const std::size_t begin = frame_at(start);
    const std::size_t count = frame_at(0.32);
    double lp = 0.0;
    const double a = lowpass_coefficient(1500.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double noise = rng.bipolar();
        lp += a * (noise - lp);
        const double tone_part = 0.4 * std::sin(2.0 * PI * 188.0 * t) * std::exp(-t / 0.045) +
                                 0.15 * std::sin(2.0 * PI * 331.0 * t) * std::exp(-t / 0.03);
        // Noise minus its low-passed copy keeps the part above about 1500 Hz and leaves the low
        // end to the two tones.
        const double noise_part = 0.42 * (noise - lp) * std::exp(-t / 0.09);
        const double s = (tone_part + noise_part) * velocity * std::min(1.0, (0.32 - t) / 0.02);
        out.add(begin + i, s, s);
    }
}

void clap(Stereo &out, double start, double velocity, Rng &rng) {
    const std::size_t begin = frame_at(start);
    const std::size_t count = frame_at(0.3);
    double low = 0.0, high = 0.0;
    const double a_low = lowpass_coefficient(700.0);
    const double a_high = lowpass_coefficient(3200.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double noise = rng.bipolar();
        low += a_low * (noise - low);
        high += a_high * (noise - high);
        // The difference of the two low-passes keeps the band between about 700 and 3200 Hz.
        const double band = high - low;
        double env = 0.0;
        // Three bursts 11 ms apart imitate several hands. Taking the maximum instead of the sum
        // keeps the envelope at 1 or below where they overlap.
        for (double burst : {0.0, 0.011, 0.022}) {
            if (t >= burst) env = std::max(env, std::exp(-(t - burst) / 0.005));
        }
        // A slower tail follows the third burst. It starts at 0.7, so it takes over only once that
        // burst has fallen below it.
        if (t >= 0.022) env = std::max(env, 0.7 * std::exp(-(t - 0.022) / 0.11));
        const double s = 0.75 * band * env * velocity * std::min(1.0, (0.3 - t) / 0.02);
        out.add(begin + i, s * 0.95, s);
    }
}

void hat(Stereo &out, double start, double velocity, bool open, double pan, Rng &rng) {
    // An open hat is longer and decays more slowly. Both lengths exceed three decay times, and the
    // ramp below removes what is left.
    const double length = open ? 0.45 : 0.09;
    const double decay = open ? 0.14 : 0.022;
    const std::size_t begin = frame_at(start);
    const std::size_t count = frame_at(length);
    double gl, gr;
    pan_gains(pan, gl, gr);
    double lp1 = 0.0, lp2 = 0.0;
    const double a = lowpass_coefficient(6500.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double noise = rng.bipolar();
        lp1 += a * (noise - lp1);
        lp2 += a * (lp1 - lp2);
        // Subtracting a low-pass of two stages leaves mainly the noise above about 6500 Hz.
        const double s = 0.16 * (noise - lp2) * std::exp(-t / decay) * velocity *
                         std::min(1.0, (length - t) / 0.01);
        out.add(begin + i, s * gl, s * gr);
    }
}

void shaker(Stereo &out, double start, double velocity, double pan, Rng &rng) {
    const std::size_t begin = frame_at(start);
    const std::size_t count = frame_at(0.11);
    double gl, gr;
    pan_gains(pan, gl, gr);
    double lp = 0.0;
    const double a = lowpass_coefficient(5000.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double noise = rng.bipolar();
        lp += a * (noise - lp);
        // The 12 ms rise makes a soft swish where the hat has a sharp strike. By the end at 0.11 s
        // the decay is down to about 4 percent.
        const double env = std::min(1.0, t / 0.012) * std::exp(-t / 0.035);
        const double s = 0.09 * (noise - lp) * env * velocity;
        out.add(begin + i, s * gl, s * gr);
    }
}

void echo(Stereo &buffer, double delay_seconds, double feedback, double wet) {
    // At least one frame, because with a delay of 0 the loop would read a line entry before
    // writing it.
    const std::size_t delay = std::max<std::size_t>(1, frame_at(delay_seconds));
    const std::size_t count = buffer.frames();
    // The lines are as long as the buffer, so no index has to wrap; repeats that would fall after
    // the end are lost.
    std::vector<float> line_left(count, 0.0f), line_right(count, 0.0f);
    double damp_left = 0.0, damp_right = 0.0;
    const double a = lowpass_coefficient(3500.0);
    for (std::size_t i = 0; i < count; ++i) {
        // Read before the wet signal is added to this frame, so repeats come back only through the
        // feedback.
        const double dry = 0.5 * (buffer.left[i] + buffer.right[i]);
        const double from_left = i >= delay ? line_left[i - delay] : 0.0;
        const double from_right = i >= delay ? line_right[i - delay] : 0.0;
        // Low-passing the delayed signal makes each further repeat duller than the one before.
        damp_left += a * (from_left - damp_left);
        damp_right += a * (from_right - damp_right);
        // The dry signal enters the left line only, and each line feeds the other, so repeats
        // alternate. With a feedback of 0.5, a click returns left after one delay, right after two
        // at half strength and left after three at a quarter, before damping. Feedback must stay
        // below 1 for the repeats to die away.
        line_left[i] = static_cast<float>(dry + feedback * damp_right);
        line_right[i] = static_cast<float>(feedback * damp_left);
        buffer.left[i] += static_cast<float>(wet * from_left);
        buffer.right[i] += static_cast<float>(wet * from_right);
    }
}

namespace {

// A delay line that feeds its output back through a low-pass, giving a train of fading echoes that
// lose their highs. The line needs at least one entry, as process reads it before anything else.
class Comb {
public:
    explicit Comb(std::size_t length) : line(length, 0.0) {}
    double process(double input, double feedback, double damping) {
        const double output = line[index];
        // A damping of 0 passes the output unfiltered; values nearer to 1 take out more of the
        // highs on each round.
        store = output * (1.0 - damping) + store * damping;
        line[index] = input + store * feedback;
        if (++index == line.size()) index = 0;
        return output;
    }

private:
    std::vector<double> line;
    std::size_t index = 0;
    double store = 0.0;
};

// Turns each echo into a dense cluster: the delayed signal circulates at half strength while the
// input passes straight through inverted. Like Comb, it needs a line of at least one entry.
class Allpass {
public:
    explicit Allpass(std::size_t length) : line(length, 0.0) {}
    double process(double input) {
        const double delayed = line[index];
        line[index] = input + delayed * 0.5;
        if (++index == line.size()) index = 0;
        return delayed - input;
    }

private:
    std::vector<double> line;
    std::size_t index = 0;
};

}  // namespace

Stereo reverb(const Stereo &send, double room, double damping) {
    // Tunings in samples at 44.1 kHz, scaled to our rate; the right side is spread by 23 samples.
    const std::array<int, 8> comb_lengths{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const std::array<int, 4> allpass_lengths{556, 441, 341, 225};
    const double scale = static_cast<double>(RATE) / 44100.0;
    // With a RATE of 48000, the first comb becomes 1215 frames on the left and, with the spread,
    // 1240 on the right. The different lengths keep the two sides from sounding alike.
    auto scaled = [scale](int length, int spread) {
        return static_cast<std::size_t>(std::lround((length + spread) * scale));
    };
    std::vector<Comb> combs_left, combs_right;
    std::vector<Allpass> passes_left, passes_right;
    for (int length : comb_lengths) {
        combs_left.emplace_back(scaled(length, 0));
        combs_right.emplace_back(scaled(length, 23));
    }
    for (int length : allpass_lengths) {
        passes_left.emplace_back(scaled(length, 0));
        passes_right.emplace_back(scaled(length, 23));
    }
    // A room of 0 to 1 gives a feedback of 0.7 to 0.98. It must stay below 1, or the tail would
    // grow instead of fading.
    const double feedback = 0.7 + 0.28 * room;
    const std::size_t predelay = frame_at(0.018);
    Stereo wet(send.frames());
    for (std::size_t i = 0; i < send.frames(); ++i) {
        // Both sides are fed the same mono input. It is scaled down because eight combs are summed
        // below, each building up over its own feedback.
        const double input = 0.015 * (send.left[i] + send.right[i]);
        double left = 0.0, right = 0.0;
        for (std::size_t c = 0; c < combs_left.size(); ++c) {
            left += combs_left[c].process(input, feedback, damping);
            right += combs_right[c].process(input, feedback, damping);
        }
        // The combs run side by side and are summed, while the all-passes run one after another,
        // each thickening the echoes of the one before.
        for (std::size_t p = 0; p < passes_left.size(); ++p) {
            left = passes_left[p].process(left);
            right = passes_right[p].process(right);
        }
        wet.add(i + predelay, left, right);
    }
    return wet;
}

void duck(Stereo &buffer, const std::vector<double> &kick_times, double depth, double recovery_seconds) {
    // `next` only moves forward, so kick_times must be in ascending order.
    std::size_t next = 0;
    // A time far in the past, so the dip is zero and the gain 1 until the first kick.
    double last = -1e9;
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        while (next < kick_times.size() && kick_times[next] <= t) last = kick_times[next++];
        const double since = t - last;
        // The level goes down over 5 ms instead of at once, which avoids a click, and then
        // recovers exponentially. With a depth of 0.6 the gain is 0.4 at 5 ms and about 0.78 one
        // recovery time later.
        const double dip = since < 0.005 ? since / 0.005 : std::exp(-(since - 0.005) / recovery_seconds);
        const float gain = static_cast<float>(1.0 - depth * dip);
        buffer.left[i] *= gain;
        buffer.right[i] *= gain;
    }
}

void master(Stereo &buffer, double peak, double fade_out_seconds) {
    const std::size_t count = buffer.frames();
    for (std::vector<float> *channel : {&buffer.left, &buffer.right}) {
        double previous_in = 0.0, previous_out = 0.0;
        for (float &value : *channel) {
            // Removes any constant offset and leaves audible frequencies almost untouched. This
            // comes before the peak search, since an offset would make one side of the wave look
            // louder than it is.
            const double out = value - previous_in + 0.9995 * previous_out;
            previous_in = value;
            previous_out = out;
            value = static_cast<float>(out);
        }
    }
    // One peak for both channels keeps their balance. The tiny starting value avoids a division by
    // zero for a silent buffer.
    double highest = 1e-9;
    for (std::size_t i = 0; i < count; ++i) {
        highest = std::max({highest, std::abs(static_cast<double>(buffer.left[i])),
                            std::abs(static_cast<double>(buffer.right[i]))});
    }
    const double drive = 1.5;
    // tanh(drive * x) / norm maps the loudest sample to exactly 1 and lifts quieter ones, for
    // example 0.5 to about 0.70, so the track gets louder without passing `peak`.
    const double norm = std::tanh(drive);
    const std::size_t fade_in = frame_at(0.02);
    // Capped at the buffer's length, so a fade longer than the track starts at its first frame. A
    // fade of zero frames leaves the end as it is.
    const std::size_t fade_out = std::min(count, frame_at(fade_out_seconds));
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        if (i < fade_in) gain = static_cast<double>(i) / fade_in;
        if (i + fade_out >= count) {
            const double x = static_cast<double>(count - 1 - i) / std::max<std::size_t>(1, fade_out);
            // A half cosine, from nearly 1 where the fade begins to exactly 0 on the last frame.
            gain *= 0.5 - 0.5 * std::cos(PI * x);
        }
        for (std::vector<float> *channel : {&buffer.left, &buffer.right}) {
            const double x = (*channel)[i] / highest;
            (*channel)[i] = static_cast<float>(std::tanh(drive * x) / norm * peak * gain);
        }
    }
}

}  // namespace menu_music
