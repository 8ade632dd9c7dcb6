#pragma once

// The small synthesiser behind the menu music: a few instruments that add notes into a stereo buffer, and
// the effects of the mix. Everything is plain arithmetic on doubles with a seeded generator of our own, so
// the same build writes the same samples on every run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace menu_music {

constexpr int RATE = 48000;
constexpr double PI = 3.14159265358979323846;

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;

    explicit Stereo(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t frames() const { return left.size(); }
    void add(std::size_t frame, double l, double r) {
        if (frame < left.size()) {
            left[frame] += static_cast<float>(l);
            right[frame] += static_cast<float>(r);
        }
    }
    void mix_in(const Stereo &other, double gain);
};

// xorshift64*: the same numbers on every platform (std distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    std::uint64_t next();
    double uniform();  // 0..1
    double bipolar();  // -1..1

private:
    std::uint64_t state;
};

double midi_hz(double note);
// Equal-power pan: -1 left .. 1 right.
void pan_gains(double pan, double &left, double &right);

struct Note {
    double start = 0.0;   // seconds
    double length = 0.0;  // seconds the key is held
    double pitch = 60.0;  // MIDI note
    double velocity = 1.0;
};

enum class PadTone { Saw, Soft };
enum class LeadTone { EPiano, Square, Bell };

void pad_note(Stereo &out, const Note &note, PadTone tone, double cutoff_hz);
void bass_note(Stereo &out, const Note &note, double drive);
void lead_note(Stereo &out, const Note &note, LeadTone tone, double pan);
void pluck_note(Stereo &out, const Note &note, double pan, double brightness);

void kick(Stereo &out, double start, double velocity);
void snare(Stereo &out, double start, double velocity, Rng &rng);
void clap(Stereo &out, double start, double velocity, Rng &rng);
void hat(Stereo &out, double start, double velocity, bool open, double pan, Rng &rng);
void shaker(Stereo &out, double start, double velocity, double pan, Rng &rng);

// Ping-pong echo with a darkened feedback path, added onto the buffer.
void echo(Stereo &buffer, double delay_seconds, double feedback, double wet);
// A Schroeder-Moorer hall (eight damped combs and four all-passes per side): the wet signal of `send`.
Stereo reverb(const Stereo &send, double room, double damping);
// Pumping: gain dips after every kick time and recovers.
void duck(Stereo &buffer, const std::vector<double> &kick_times, double depth, double recovery_seconds);
// The master: DC removed, gentle saturation, peak set to `peak`, short fade in and a fade out over the end.
void master(Stereo &buffer, double peak, double fade_out_seconds);

}  // namespace menu_music
