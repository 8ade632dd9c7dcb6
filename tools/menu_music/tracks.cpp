/*
 * Keeps three songs as data and renders the chosen one into a stereo buffer. A song builder fills
 * a Song with step patterns and Sections; render walks the sections bar by bar, turns chords,
 * patterns and melody text into timed notes and adds them to one buffer per instrument group.
 * Echo, ducking, reverb, mixing and mastering then run in that order on the finished buffers. One
 * generator, seeded by the song, is shared across the whole walk, so the order of the drum calls
 * is part of the result. Malformed melody text or an unknown track number ends the process.
 */
#include "tracks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace menu_music {
namespace {

using Scale = std::array<int, 7>;
// Semitones above the key note for degrees 1 to 7. Values stay below 12 because degree_note adds
// the octaves itself.
constexpr Scale MAJOR{0, 2, 4, 5, 7, 9, 11};
constexpr Scale MINOR{0, 2, 3, 5, 7, 8, 10};

// What plays in a section.
enum Part : unsigned {
    PAD = 1u << 0,
    BASS = 1u << 1,
    ARP = 1u << 2,
    KICK = 1u << 3,
    SNARE = 1u << 4,  // the back beat: snare or clap, whichever the song has
    HATS = 1u << 5,
    EXTRA = 1u << 6,  // the song's extra percussion layer
    FILL = 1u << 7,   // a snare run at the end of the section's last bar
};

// A section with bars needs at least one chord, since the bar number is taken modulo the list
// size. A melody must fill exactly bars * 8 steps; null leaves the lead silent.
struct Section {
    int bars = 0;
    std::vector<int> chords;        // scale degree of each bar's chord, repeated when shorter than the section
    const char *melody = nullptr;   // eighth-note steps over the whole section (see parse_melody)
    unsigned parts = 0;
};

// A null pattern silences its instrument even where the section's part bit is set. Sixteen-step
// patterns are indexed directly by step, so each needs sixteen characters and no spaces. The bass
// pattern is read up to its terminator and may contain spaces.
struct Song {
    double bpm = 120.0;
    int key = 48;           // MIDI note of degree 1 for the chords
    int melody_key = 60;    // MIDI note of degree 1 for the melody
    Scale scale = MAJOR;
    bool sevenths = false;
    // At 84 beats a minute an eighth lasts 0.357 s, so 0.12 makes steps 1, 3, 5 and 7 about 43 ms
    // late while even steps stay on the grid.
    double swing8 = 0.0;    // how late the off eighths come, as a fraction of an eighth
    double swing16 = 0.0;   // the same for the off sixteenths
    PadTone pad = PadTone::Saw;
    double pad_cutoff = 1800.0;
    LeadTone lead = LeadTone::EPiano;
    double lead_pan = 0.0;
    double lead_gain = 1.0;
    // Sixteen steps a bar: 'x' a hit, 'o' a soft one, anything else silence.
    const char *kick = nullptr;
    const char *snare = nullptr;
    const char *clap = nullptr;
    const char *hats = nullptr;
    const char *open_hats = nullptr;  // extra layer
    const char *shaker = nullptr;     // extra layer
    // Eight steps a bar: R root, F fifth, O octave, '-' hold, '.' rest.
    const char *bass = nullptr;
    // Sixteen steps a bar: a digit picks a chord tone from the lowest up, '.' rest.
    const char *arp = nullptr;
    double arp_brightness = 0.5;
    // Echo delay in beats, so it follows the tempo: 0.75 at 120 beats a minute is 0.375 s, or
    // three sixteenths.
    double echo_beats = 0.75;
    // Applied in full to the pads and at 0.6 of this value to the bass.
    double duck_depth = 0.3;
    std::uint64_t seed = 1;
    std::vector<Section> sections;
};

// Being noreturn, it lets callers end a branch here without producing a value.
[[noreturn]] void fail(const std::string &why) {
    std::fprintf(stderr, "make_menu_music: %s\n", why.c_str());
    std::exit(2);
}

// Rounds down where plain integer division rounds toward zero: -1 / 7 is 0, but this gives -((1 +
// 6) / 7) = -1. Needs b > 0.
int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// MIDI note of a scale degree (1-based; 8 is the octave) above `key`.
int degree_note(int key, const Scale &scale, int degree) {
    // Rounding down keeps the table index in 0..6 for degrees below 1 too. For "6," the degree is
    // 6 - 7 = -1, so index is -2, octave is -1 and the entry is scale[5]; in major that gives key
    // + 9 - 12 = key - 3.
    const int index = degree - 1;
    const int octave = floor_div(index, 7);
    return key + scale[static_cast<std::size_t>(index - 7 * octave)] + 12 * octave;
}

// The chord on `degree`, each tone folded into the octave starting at `low`, lowest first.
std::vector<int> chord_tones(const Song &song, int degree, int low) {
    std::vector<int> tones;
    const int count = song.sevenths ? 4 : 3;
    // Stacks every other scale degree. With key 50 in major and low 53, degree 1 gives 50, 54, 57;
    // folding lifts 50 to 62 and the sorted chord is 54, 57, 62. Neighbouring chords therefore
    // stay in one register instead of jumping with their roots.
    for (int k = 0; k < count; ++k) {
        int note = degree_note(song.key, song.scale, degree + 2 * k);
        while (note < low) note += 12;
        while (note >= low + 12) note -= 12;
        tones.push_back(note);
    }
    // Folding can put the root above the other tones, and arpeggio digits count from the lowest,
    // so the order has to be restored.
    std::sort(tones.begin(), tones.end());
    return tones;
}

// Folds the root alone into low..low + 11. With key 50 in major, degree 5 is 57, which becomes 45
// for low 36.
int chord_root(const Song &song, int degree, int low) {
    int note = degree_note(song.key, song.scale, degree);
    while (note < low) note += 12;
    while (note >= low + 12) note -= 12;
    return note;
}

// Position and length are in eighths, counted from the start of the section; pitch is a MIDI note.
struct StepNote {
    int step = 0;
    int steps = 1;
    int pitch = 0;
};

// A melody line: space-separated tokens, one per eighth; a scale degree 1..7 with "'" per octave up and ","
// per octave down, "-" holds the note before, "." rests, "|" (bar lines) is skipped.
std::vector<StepNote> parse_melody(const Song &song, const char *text, int expected_steps) {
    std::vector<StepNote> notes;
    int step = 0;
    // False at the start and after a rest. A "-" then still uses up a step but lengthens nothing,
    // which also keeps notes.back() from being called on an empty list.
    bool holding = false;
    std::string token;
    auto take = [&](const std::string &word) {
        // Empty words come from doubled or trailing spaces. They and the bar lines return before
        // the step count, so spacing doesn't shift the timing.
        if (word.empty() || word == "|") return;
        if (word == "-") {
            if (holding) ++notes.back().steps;
        } else if (word == ".") {
            holding = false;
        } else {
            if (word[0] < '1' || word[0] > '7') fail("bad melody token " + word);
            int degree = word[0] - '0';
            for (std::size_t i = 1; i < word.size(); ++i) {
                // Marks add up: "1'" is degree 8, and two quotes would make it 15.
                if (word[i] == '\'') degree += 7;
                else if (word[i] == ',') degree -= 7;
                else fail("bad melody token " + word);
            }
            notes.push_back({step, 1, degree_note(song.melody_key, song.scale, degree)});
            holding = true;
        }
        ++step;
    };
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c == ' ') {
            take(token);
            token.clear();
        } else {
            token += *c;
        }
    }
    // The last token has no space after it to trigger the call in the loop.
    take(token);
    // A dropped or extra token would shift the notes after it against the chords, so the count
    // must match exactly.
    if (step != expected_steps) {
        fail("melody of " + std::to_string(step) + " steps where the section has " + std::to_string(expected_steps));
    }
    return notes;
}

// Zero means no hit; callers test for it before calling an instrument.
double velocity_of(char mark) {
    return mark == 'x' ? 1.0 : mark == 'o' ? 0.55 : 0.0;
}

// Averages over both channels together. The floor of 1 on the divisor makes an empty buffer give 0
// instead of dividing by zero.
double rms(const Stereo &buffer) {
    double sum = 0.0;
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        sum += buffer.left[i] * buffer.left[i] + buffer.right[i] * buffer.right[i];
    }
    return std::sqrt(sum / std::max<std::size_t>(1, 2 * buffer.frames()));
}

// Renders each part dry first, because the later stages need complete buffers: duck needs the full
// list of kick times, and the reverb level is measured over the whole song.
Stereo render(const Song &song) {
    const double beat = 60.0 / song.bpm;
    const double bar = 4.0 * beat;
    const double eighth = beat / 2.0;
    const double sixteenth = beat / 4.0;
    // Only odd steps are delayed. Bars have an even number of steps, so a step counted from the
    // section start has the same parity as within its bar.
    auto at8 = [&](int step) { return (step + (step % 2 == 1 ? song.swing8 : 0.0)) * eighth; };
    auto at16 = [&](int step) { return (step + (step % 2 == 1 ? song.swing16 : 0.0)) * sixteenth; };

    int total_bars = 0;
    for (const Section &section : song.sections) total_bars += section.bars;
    const double tail = 3.5;
    // The tail leaves room after the last bar for held notes and effects. Thirty bars at 120 beats
    // a minute take 60 s, giving 63.5 s or 3,048,000 frames.
    const std::size_t frames = static_cast<std::size_t>(std::llround((total_bars * bar + tail) * RATE));

    Stereo pads(frames), bass(frames), drums(frames), lead(frames), arps(frames);
    Rng rng(song.seed);
    std::vector<double> kicks;
    // Lowest notes of three one-octave registers. For key 50 the pads fold into 53..64, the bass
    // into 36..47 and the arpeggio chord into 62..73.
    const int pad_low = song.key + 3;
    const int bass_low = song.key - 14;
    const int arp_low = song.key + 12;

    int first_bar = 0;
    for (std::size_t s = 0; s < song.sections.size(); ++s) {
        const Section &section = song.sections[s];
        const bool last_section = s + 1 == song.sections.size();
        auto chord_of = [&](int b) { return section.chords[static_cast<std::size_t>(b) % section.chords.size()]; };

        if (section.parts & PAD) {
            for (int b = 0; b < section.bars;) {
                // Equal neighbouring chords become one long pad, so it isn't struck again at the
                // bar line. Two bars of chord 1 at 120 beats a minute make a single 4 s note.
                int run = 1;
                while (b + run < section.bars && chord_of(b + run) == chord_of(b)) ++run;
                double length = run * bar;
                // Lets the closing chord ring half a second into the tail.
                if (last_section && b + run == section.bars) length += 0.5;
                for (int tone : chord_tones(song, chord_of(b), pad_low)) {
                    pad_note(pads, {(first_bar + b) * bar, length, static_cast<double>(tone), 1.0}, song.pad,
                             song.pad_cutoff);
                }
                b += run;
            }
        }

        for (int b = 0; b < section.bars; ++b) {
            const double start = (first_bar + b) * bar;
            const int chord = chord_of(b);
            const bool fill_bar = (section.parts & FILL) && b + 1 == section.bars;

            if ((section.parts & BASS) && song.bass) {
                const int root = chord_root(song, chord, bass_low);
                int step = 0;
                // A note of -1 means nothing is pending. A bass note is written only once its
                // length is known, at the next note, a rest or the end of the bar, so it can't be
                // held across a bar line.
                int note = -1, note_step = 0, length = 0;
                auto flush = [&] {
                    if (note >= 0) {
                        bass_note(bass, {start + at8(note_step), length * eighth * 0.92, static_cast<double>(note),
                                         note_step % 2 == 0 ? 1.0 : 0.85},
                                  1.4);
                    }
                    note = -1;
                };
                // "R-.R.RF-" gives roots at step 0 for two eighths and at steps 3 and 5 for one,
                // then a fifth at step 6 for two. Spaces don't count as steps.
                for (const char *c = song.bass; *c != '\0' && step < 8; ++c) {
                    if (*c == ' ') continue;
                    if (*c == '-') {
                        ++length;
                    } else if (*c == '.') {
                        flush();
                    } else {
                        flush();
                        // F adds a fifth, 7 semitones, and O an octave; any other letter plays the
                        // root.
                        note = root + (*c == 'F' ? 7 : *c == 'O' ? 12 : 0);
                        note_step = step;
                        length = 1;
                    }
                    ++step;
                }
                flush();
            }

            // The noise instruments and the random hit levels share rng, so adding, removing or
            // reordering a call that draws from it changes the later hits as well.
            for (int step = 0; step < 16; ++step) {
                const double t = start + at16(step);
                if ((section.parts & KICK) && song.kick) {
                    const double v = velocity_of(song.kick[step]);
                    if (v > 0.0) {
                        kick(drums, t, v);
                        kicks.push_back(t);
                    }
                }
                if (section.parts & SNARE) {
                    // The fill takes over the last four sixteenths, so the written back beat is
                    // muted there; a hit at step 12 would otherwise sound twice.
                    const bool run = fill_bar && step >= 12;
                    if (song.snare && !run) {
                        const double v = velocity_of(song.snare[step]);
                        if (v > 0.0) snare(drums, t, v, rng);
                    }
                    if (song.clap && !run) {
                        const double v = velocity_of(song.clap[step]);
                        if (v > 0.0) clap(drums, t, v, rng);
                    }
                }
                // Rises through 0.45, 0.60, 0.75 and 0.90. It depends on the FILL bit alone and
                // uses the snare even in a song whose back beat is a clap.
                if (fill_bar && step >= 12) snare(drums, t, 0.45 + 0.15 * (step - 12), rng);
                if ((section.parts & HATS) && song.hats) {
                    const double v = velocity_of(song.hats[step]);
                    // Varies each level slightly: a soft hit of 0.55 lands between 0.495 and 0.55.
                    if (v > 0.0) hat(drums, t, v * (0.9 + 0.1 * rng.uniform()), false, 0.25, rng);
                }
                if (section.parts & EXTRA) {
                    if (song.open_hats) {
                        const double v = velocity_of(song.open_hats[step]);
                        if (v > 0.0) hat(drums, t, v, true, -0.2, rng);
                    }
                    if (song.shaker) {
                        const double v = velocity_of(song.shaker[step]);
                        if (v > 0.0) shaker(drums, t, v * (0.85 + 0.15 * rng.uniform()), -0.45, rng);
                    }
                }
                if ((section.parts & ARP) && song.arp && song.arp[step] >= '0' && song.arp[step] <= '9') {
                    std::vector<int> tones = chord_tones(song, chord, arp_low);
                    // Repeats the two lowest tones an octave up, so a triad offers five notes and
                    // a seventh chord six. For 62, 66, 69 the digits 0 to 4 pick 62, 66, 69, 74,
                    // 78, and 5 wraps round to 62.
                    tones.push_back(tones[0] + 12);
                    tones.push_back(tones[1] + 12);
                    const int pick = (song.arp[step] - '0') % static_cast<int>(tones.size());
                    // Two steps on the left, then two on the right, within each beat.
                    const double pan = step % 4 < 2 ? -0.35 : 0.35;
                    pluck_note(arps, {t, sixteenth * 1.8, static_cast<double>(tones[static_cast<std::size_t>(pick)]),
                                      step % 4 == 0 ? 1.0 : 0.8},
                               pan, song.arp_brightness);
                }
            }
        }

        if (section.melody) {
            for (const StepNote &n : parse_melody(song, section.melody, section.bars * 8)) {
                const double t = first_bar * bar + at8(n.step);
                double length = n.steps * eighth * 0.95;
                // As with the pads, a note held to the very end of the song rings on into the
                // tail.
                if (last_section && n.step + n.steps == section.bars * 8) length += 0.5;
                lead_note(lead, {t, length, static_cast<double>(n.pitch), n.step % 8 == 0 ? 1.0 : 0.86}, song.lead,
                          song.lead_pan);
            }
        }
        // Advance only after the pads, bars and melody are done, as all of them take their start
        // time from first_bar.
        first_bar += section.bars;
    }

    // Echo and ducking come before the reverb send, so the hall also receives the repeats and the
    // dips.
    echo(lead, song.echo_beats * beat, 0.3, 0.25);
    echo(arps, song.echo_beats * beat, 0.35, 0.3);
    duck(pads, kicks, song.duck_depth, 0.16);
    duck(bass, kicks, song.duck_depth * 0.6, 0.12);

    // The bass is left out of the send and reaches the mix dry; drums go in at a low level.
    Stereo send(frames);
    send.mix_in(pads, 0.8);
    send.mix_in(lead, 0.7);
    send.mix_in(arps, 0.6);
    send.mix_in(drums, 0.1);
    Stereo wet = reverb(send, 0.8, 0.3);
    // Sets the hall to 45% of the send's RMS whatever gain the reverb itself has. With a send of
    // 0.10 and a wet signal of 0.25 the gain is 0.18, which brings the hall to 0.045. The floor
    // avoids dividing by zero on silence.
    const double wet_gain = 0.45 * rms(send) / std::max(1e-9, rms(wet));

    Stereo mix(frames);
    mix.mix_in(pads, 1.0);
    mix.mix_in(bass, 0.8);
    mix.mix_in(drums, 0.6);
    mix.mix_in(lead, song.lead_gain);
    mix.mix_in(arps, 1.3);
    mix.mix_in(wet, wet_gain);
    // Setting this variable, to any value, prints the part levels before mastering. The factors
    // repeat the mix gains above, so change both together.
    if (std::getenv("MENU_MUSIC_LEVELS")) {
        std::fprintf(stderr, "levels pad=%.3f bass=%.3f drums=%.3f lead=%.3f arp=%.3f wet=%.3f\n", rms(pads),
                     rms(bass) * 0.8, rms(drums) * 0.6, rms(lead) * song.lead_gain, rms(arps) * 1.3, rms(wet) * wet_gain);
    }
    // The 3 s fade fits inside the 3.5 s tail, leaving the half second that the closing notes may
    // be extended by.
    master(mix, 0.89, 3.0);
    return mix;
}

// Bright and moving: D major at 120 beats a minute, electric piano over saw pads.
Song stadium_morning() {
    Song song;
    song.bpm = 120.0;
    song.key = 50;          // D3
    song.melody_key = 62;   // D4
    song.scale = MAJOR;
    song.pad = PadTone::Saw;
    song.pad_cutoff = 1700.0;
    song.lead = LeadTone::EPiano;
    song.lead_pan = 0.1;
    song.lead_gain = 1.4;
    song.kick = "x.....x.x.......";
    song.snare = "....x.......x...";
    song.hats = "x.o.x.o.x.o.x.o.";
    song.open_hats = "..............x.";
    song.shaker = "..o...o...o...o.";
    song.bass = "R-.R.RF-";
    song.arp = "0.1.2.3.2.1.2.3.";
    song.arp_brightness = 0.55;
    song.echo_beats = 0.75;
    song.duck_depth = 0.25;
    song.seed = 0x6b6f7672617431ull;
    // Used by two sections, so both must keep eight bars.
    const char *verse =
        "3 - 5 - 1' - 7 6 | 5 - - - 2 3 4 - | 3 - 6, - 1 - 2 3 | 2 - 1 - 6, - - - | "
        "3 - 5 - 1' - 7 6 | 5 - - - 7 - 1' 2' | 2' - 1' - 7 - 6 - | 7 - - 6 5 - - -";
    const char *chorus =
        "1' - - 7 6 - 4 - | 5 - 6 7 1' - 7 - | 7 - 6 5 3 - - - | 4 3 2 3 6, - - - | "
        "1' - - 7 6 - 4 - | 5 - 6 7 2' - 1' - | 1' - - - 3' - 2' - | 1' - - - - - . .";
    song.sections = {
        {4, {1, 5, 6, 4}, nullptr, PAD | ARP},
        {8, {1, 5, 6, 4, 1, 5, 4, 5}, verse, PAD | BASS | KICK | SNARE | HATS | FILL},
        {8, {4, 5, 3, 6, 4, 5, 1, 1}, chorus, PAD | BASS | ARP | KICK | SNARE | HATS | EXTRA | FILL},
        {8, {1, 5, 6, 4, 1, 5, 4, 5}, verse, PAD | BASS | ARP | KICK | SNARE | HATS | EXTRA},
        {2, {1}, "1' - - - - - - - | - - - - - - . .", PAD},
    };
    return song;
}

// Slow and warm: A minor seventh chords at 84 beats a minute, swung drums, soft pads.
Song evening_lounge() {
    Song song;
    song.bpm = 84.0;
    song.key = 45;          // A2
    song.melody_key = 57;   // A3
    song.scale = MINOR;
    // With sevenths, chord 1 is 45, 48, 52, 55; folded from 48 it becomes 48, 52, 55, 57.
    song.sevenths = true;
    song.swing8 = 0.12;
    song.swing16 = 0.24;
    song.pad = PadTone::Soft;
    song.pad_cutoff = 1100.0;
    song.lead = LeadTone::EPiano;
    song.lead_pan = -0.12;
    song.lead_gain = 1.6;
    // Step 7 is an off sixteenth, so swing moves it from 1.250 s to 1.293 s into the bar; steps 0
    // and 10 stay put.
    song.kick = "x......x..x.....";
    song.snare = "....x.......x...";
    song.hats = "x.o.x.o.x.o.x.oo";
    song.shaker = "o.o.o.o.o.o.o.o.";
    song.bass = "R--R..F-";
    song.arp = "0...2...1...3...";
    song.arp_brightness = 0.25;
    song.echo_beats = 0.75;
    song.duck_depth = 0.15;
    song.seed = 0x6b6f7672617432ull;
    const char *verse =
        "5 - - 3 5 - 7 - | 6 - 4 - 1' - 7 6 | 7 - - - 5 - 4 - | 3 - - - - . 5 7 | "
        "1' - 7 - 6 - 3 - | 4 - 6 - 1' - - - | 7 - 5 - 2 - 7, - | 1 - - - - - . .";
    const char *chorus =
        "3' - 2' 1' 7 - 1' - | 2' - - 7 5 - 7 - | 1' - 7 - 5 - 3 - | 5 - - - - - . . | "
        "3' - 2' 1' 7 - 1' - | 2' - - 7 4' - 2' - | 1' - 7 - 5 - 7 - | 1' - - - - - . .";
    song.sections = {
        {2, {1, 4}, nullptr, PAD | HATS},
        {8, {1, 4, 7, 3, 6, 4, 5, 1}, verse, PAD | BASS | KICK | SNARE | HATS},
        {8, {6, 7, 3, 1, 6, 7, 5, 1}, chorus, PAD | BASS | ARP | KICK | SNARE | HATS | EXTRA | FILL},
        {2, {1}, "1' - - - - - - - | - - - - - - . .", PAD | ARP},
    };
    return song;
}

// Fast and pumping: F major at 128 beats a minute, four on the floor, arpeggios and a square lead.
Song floodlights() {
    Song song;
    song.bpm = 128.0;
    song.key = 53;          // F3
    // Same note as the chord key, where the other songs place the melody an octave higher. The
    // line climbs to 6', which is note 74.
    song.melody_key = 53;
    song.scale = MAJOR;
    song.pad = PadTone::Saw;
    song.pad_cutoff = 2300.0;
    song.lead = LeadTone::Square;
    song.lead_pan = 0.0;
    song.lead_gain = 2.6;
    song.kick = "x...x...x...x...";
    song.clap = "....x.......x...";
    song.hats = "o.o.o.o.o.o.o.o.";
    song.open_hats = "..x...x...x...x.";
    // Plays only on the off eighths, between the kicks, so each note gets the lighter 0.85
    // velocity.
    song.bass = ".R.R.R.O";
    song.arp = "0121312101213121";
    song.arp_brightness = 0.8;
    song.echo_beats = 0.75;
    song.duck_depth = 0.45;
    song.seed = 0x6b6f7672617433ull;
    const char *verse =
        "1' - 5 - 1' 2' 3' - | 2' - 1' - 6 - - - | 2' - 4' - 3' 2' 1' - | 7 - 5 - 7 - 2' - | "
        "1' - 5 - 1' 2' 3' - | 4' - 3' - 1' - 6 - | 5 - 6 - 7 - 2' - | 7 - - - - - . .";
    const char *chorus =
        "4' - - 3' 4' - 5' - | 3' - - - 1' - - - | 2' - 3' - 2' - 7 - | 1' - - - 6 - - - | "
        "4' - - 3' 4' - 5' - | 6' - 5' - 3' - 1' - | 2' - - 7 5 - 7 - | 2' - - - - - . .";
    // Thirty-two bars of 1.875 s make 60 s before the tail. Sections without KICK add no kick
    // times, so the pads there get no dips of their own.
    song.sections = {
        {4, {1, 6, 2, 5}, nullptr, PAD | ARP | HATS},
        {8, {1, 6, 2, 5, 1, 6, 2, 5}, verse, PAD | BASS | ARP | KICK | SNARE | HATS | FILL},
        {8, {4, 1, 5, 6, 4, 1, 5, 5}, chorus, PAD | BASS | ARP | KICK | SNARE | HATS | EXTRA | FILL},
        {2, {4, 5}, nullptr, PAD | ARP},
        {8, {1, 6, 2, 5, 1, 6, 2, 5}, verse, PAD | BASS | ARP | KICK | SNARE | HATS | EXTRA},
        {2, {1}, "1' - - - - - - - | - - - - - - . .", PAD},
    };
    return song;
}

}  // namespace

// Tracks count from 1. Any other number ends the process through fail, so no return is needed
// after the switch.
Stereo render_track(int number) {
    switch (number) {
    case 1:
        return render(stadium_morning());
    case 2:
        return render(evening_lounge());
    case 3:
        return render(floodlights());
    default:
        fail("no track " + std::to_string(number));
    }
}

}  // namespace menu_music
