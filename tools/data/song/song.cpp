// The demo's song, in G major at 128.6 beats a minute (a sixteenth of 7 ticks at 60 Hz), about
// a loop of the demo long so that nothing comes twice within one: intro, A, B, A, the minor
// theme in E minor, bridge, B, A, a breakdown, the minor theme again, a rise, A and B a tone up
// in A, a coda, and a turnaround in G: 164 bars that end on the dominant and lead straight back
// into the intro's tonic. Channel 0 is the bass, 1 the lead, 2 the arpeggio (and the
// breakdown's call), 3-5 the chords; 6-8 play the drums in rhythm mode.
#include "song/song.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "song/score.h"

namespace data {
namespace {

using song::Drum;
using song::Instrument;
using song::Operator;
using song::Score;

// ---- The instruments. Operator bytes: 0x20 (AM 0x80, vibrato 0x40, sustain 0x20, key
// scaling 0x10, multiple), 0x40 (level), 0x60 (attack, decay), 0x80 (sustain, release), 0xE0.

// Feedback 5 on a modulator that decays towards its sustain: a bright pluck settling into a
// round, held tone.
constexpr Instrument kFmBass = {"fm bass", {0x21, 0x17, 0xF5, 0x86, 0x00}, {0x21, 0x03, 0xF2, 0x37, 0x00}, 0x0A};
// A half-sine carrier under a fed-back modulator: a reedy lead with the chip's vibrato.
constexpr Instrument kReedLead = {"reed lead", {0x61, 0x1C, 0xF3, 0x24, 0x00}, {0x61, 0x00, 0xF1, 0x16, 0x01}, 0x0C};
// A light modulator of absolute sines over a carrier an octave up, and a slow decay: a glassy,
// singing lead for the B sections and the bridge, sounding an octave above its notes. The
// carrier stays a sine: a half or absolute sine carrier is never negative, and the offset it
// adds follows every note as a thump below the bass.
constexpr Instrument kGlassLead = {"glass lead", {0x62, 0x26, 0xF4, 0x55, 0x02}, {0x62, 0x04, 0xD2, 0x25, 0x00}, 0x04};
// A fed-back modulator of quarter pulses over a sine: a buzzy, brassy lead for the minor theme.
constexpr Instrument kPulseLead = {"pulse lead", {0x21, 0x1C, 0xF2, 0x34, 0x03}, {0x21, 0x02, 0xF3, 0x26, 0x00}, 0x08};
// A non-sustaining carrier struck by a third-harmonic half-sine modulator: a marimba-like pluck.
constexpr Instrument kPluck = {"pluck", {0x03, 0x22, 0xF7, 0x47, 0x01}, {0x01, 0x01, 0xF6, 0x36, 0x00}, 0x06};
// Additive fundamental and octave, the octave with tremolo, slow attacks: a soft organ pad.
constexpr Instrument kPad = {"warm pad", {0x61, 0x0E, 0x73, 0x14, 0x00}, {0xA2, 0x16, 0x63, 0x14, 0x00}, 0x03};
// The kick: a half-frequency pair, the modulator's burst falling away for the thump.
constexpr Instrument kKick = {"kick", {0x00, 0x0B, 0xF8, 0x6C, 0x00}, {0x00, 0x02, 0xF6, 0x4C, 0x00}, 0x08};
constexpr Operator kSnare = {0x00, 0x00, 0xF8, 0x58, 0x00};
constexpr Operator kHiHat = {0x01, 0x04, 0xFA, 0x7A, 0x00};
constexpr Operator kTom = {0x02, 0x02, 0xF6, 0x57, 0x00};
constexpr Operator kCymbal = {0x01, 0x04, 0xF3, 0x34, 0x00};

constexpr int kBass = 0, kLead = 1, kArp = 2, kPadFirst = 3;
constexpr int kTicksPerSixteenth = 7;
constexpr int kTicksPerBar = 16 * kTicksPerSixteenth;
// Register 0xBD: rhythm mode, with the shallow tremolo and vibrato depths.
constexpr uint8_t kRhythmBase = 0x20;

// ---- Chords, one or two a bar ("C-D": C for the first half, D for the second).
struct Chord {
    int root;                // pitch class, C = 0
    std::vector<int> tones;  // pitch classes, root first
};

Chord parse_chord(const std::string& name, int transpose) {
    const int root = song::midi_note(name.substr(0, name[1] == '#' || name[1] == 'b' ? 2 : 1) + "4") % 12;
    const std::string quality = name.substr(name[1] == '#' || name[1] == 'b' ? 2 : 1);
    std::vector<int> intervals;
    if (quality.empty()) intervals = {0, 4, 7};
    else if (quality == "m") intervals = {0, 3, 7};
    else if (quality == "7") intervals = {0, 4, 7, 10};
    else if (quality == "m7") intervals = {0, 3, 7, 10};
    else if (quality == "sus4") intervals = {0, 5, 7};
    else throw std::invalid_argument("unknown chord " + name);
    const int key_root = (root + transpose + 12) % 12;
    Chord chord{key_root, {}};
    for (int interval : intervals) chord.tones.push_back((key_root + interval) % 12);
    return chord;
}

// A chord per half bar for a whole section, `transpose` semitones up.
std::vector<Chord> parse_changes(const std::string& changes, int transpose = 0) {
    std::vector<Chord> halves;
    std::istringstream in(changes);
    std::string bar;
    while (in >> bar) {
        const size_t dash = bar.find('-');
        const std::string first = bar.substr(0, dash);
        const std::string second = dash == std::string::npos ? first : bar.substr(dash + 1);
        halves.push_back(parse_chord(first, transpose));
        halves.push_back(parse_chord(second, transpose));
    }
    return halves;
}

// ---- Melodies: "D5:3 B4:1 r:4 ...", note or rest and its length in sixteenths.
struct Step {
    int pitch;  // -1 for a rest
    int sixteenths;
};

std::vector<Step> parse_melody(const std::string& text) {
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == "|") continue;
        const size_t colon = token.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("melody step without a length: " + token);
        const std::string name = token.substr(0, colon);
        steps.push_back({name == "r" ? -1 : song::midi_note(name), std::stoi(token.substr(colon + 1))});
    }
    return steps;
}

// The lead and the other tuned lines leave `gap` ticks of each note unsounded, so that
// repeated notes are heard as two.
int play(Score& score, int channel, int tick, const std::vector<Step>& steps, int transpose = 0, int gap = 1) {
    for (const Step& step : steps) {
        const int length = step.sixteenths * kTicksPerSixteenth;
        if (step.pitch >= 0) score.note(channel, tick, length - gap, step.pitch + transpose);
        tick += length;
    }
    return tick;
}

// ---- The accompaniment, generated from the changes.

// Bass line steps: "1:2 8:2 5:2 ..." (root, third, fifth, flat seventh, octave; "-" rests)
// over the chord of the moment, the root between E2 and D#3.
void play_bass(Score& score, int tick, const std::vector<Chord>& halves, const std::string& pattern, int bars) {
    const std::vector<std::string> tokens = [&] {
        std::vector<std::string> list;
        std::istringstream in(pattern);
        std::string token;
        while (in >> token) list.push_back(token);
        return list;
    }();
    for (int bar = 0; bar < bars; ++bar) {
        int at = 0;
        for (const std::string& token : tokens) {
            const size_t colon = token.find(':');
            const std::string degree = token.substr(0, colon);
            const int sixteenths = std::stoi(token.substr(colon + 1));
            const Chord& chord = halves[static_cast<size_t>(2 * bar + (at >= 8 ? 1 : 0))];
            const int root = 40 + (chord.root - 4 + 12) % 12;
            int pitch = -1;
            if (degree == "1") pitch = root;
            else if (degree == "8") pitch = root + 12;
            else if (degree == "5") pitch = root + 7;
            else if (degree == "3") pitch = root + (chord.tones[1] - chord.root + 12) % 12;
            else if (degree == "7") pitch = root + 10;
            const int start = tick + bar * kTicksPerBar + at * kTicksPerSixteenth;
            if (pitch >= 0) score.note(kBass, start, sixteenths * kTicksPerSixteenth - 1, pitch);
            at += sixteenths;
        }
        if (at != 16) throw std::logic_error("a bass bar of " + std::to_string(at) + " sixteenths");
    }
}

// Three chord voices inside the octave from G3, so each change moves by the nearest steps.
void play_pads(Score& score, int tick, const std::vector<Chord>& halves, int sixteenths_per_hit) {
    const int hits = static_cast<int>(halves.size()) * 8 / sixteenths_per_hit;
    for (int hit = 0; hit < hits; ++hit) {
        const int at = hit * sixteenths_per_hit;
        const Chord& chord = halves[static_cast<size_t>(at / 8)];
        std::vector<int> tones = chord.tones;
        if (tones.size() > 3) tones.erase(tones.begin() + 2);  // a seventh chord drops its fifth
        for (size_t voice = 0; voice < 3; ++voice) {
            const int pitch = 55 + (tones[voice] - 7 + 12) % 12;
            score.note(kPadFirst + static_cast<int>(voice), tick + at * kTicksPerSixteenth,
                       sixteenths_per_hit * kTicksPerSixteenth - 2, pitch);
        }
    }
}

// The arpeggio climbs the chord from D4 and back: steps of `sixteenths`, `span` tones up.
void play_arpeggio(Score& score, int tick, const std::vector<Chord>& halves, int sixteenths, int span) {
    const int steps = static_cast<int>(halves.size()) * 8 / sixteenths;
    const int period = 2 * span;
    for (int step = 0; step < steps; ++step) {
        const int at = step * sixteenths;
        const Chord& chord = halves[static_cast<size_t>(at / 8)];
        const int phase = step % period;
        const int index = phase <= span ? phase : period - phase;
        std::vector<int> ladder;
        for (int octave = 0; static_cast<int>(ladder.size()) <= span; ++octave) {
            std::vector<int> tones;
            for (int tone : chord.tones) tones.push_back(62 + (tone - 2 + 12) % 12 + 12 * octave);
            std::sort(tones.begin(), tones.end());
            ladder.insert(ladder.end(), tones.begin(), tones.end());
        }
        score.note(kArp, tick + at * kTicksPerSixteenth, sixteenths * kTicksPerSixteenth - 1,
                   ladder[static_cast<size_t>(index)]);
    }
}

// ---- Drums: one bar of sixteenths per line; 'x' a hit, for the toms 'h', 'm', 'l'.
struct Beat {
    const char* kick;
    const char* snare;
    const char* hat;
    const char* cymbal;
    const char* toms;
};

constexpr Beat kIntroBeat = {"x...............", "................", "..x...x...x...x.", "................", "................"};
constexpr Beat kFloorBeat = {"x...x...x...x...", "................", "..x...x...x...x.", "................", "................"};
constexpr Beat kMainBeat = {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", "................", "................"};
constexpr Beat kPushBeat = {"x.......x.x...x.", "....x.......x...", "x.x.x.x.x.x.x.x.", "................", "................"};
constexpr Beat kFillBeat = {"x.......x.......", "....x........x.x", "x.x.x.x.........", "................", "........h.m.l.l."};
constexpr Beat kHalfBeat = {"x.........x.....", "........x.......", "x.x.x.x.x.x.x.x.", "................", "................"};
constexpr Beat kHalfFillBeat = {"x.........x.....", "........x...x.xx", "x.x.x.x.x.......", "................", "............h.ml"};
constexpr Beat kQuietBeat = {"................", "................", "x...x...x...x...", "................", "................"};
constexpr Beat kRiseBeat = {"x.......x.......", "x.x.x.x.x.x.x.x.", "x.x.x.x.x.x.x.x.", "................", "................"};
constexpr Beat kRollBeat = {"x...x...x...x...", "xxxxxxxxxxxxxxxx", "................", "................", "................"};
// The minor theme's four on the floor, the hat on the off-beats and then running; the
// breakdown's broken kick.
constexpr Beat kDiscoBeat = {"x...x...x...x...", "....x.......x...", "..x...x...x...x.", "................", "................"};
constexpr Beat kDiscoFillBeat = {"x...x...x...x...", "....x.......x.xx", "..x...x...x.....", "................", "..........h.m.l."};
constexpr Beat kBusyBeat = {"x...x...x...x...", "....x.......x...", "xxx.xxx.xxx.xxx.", "................", "................"};
constexpr Beat kBreakBeat = {"x..x..x...x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", "................", "................"};
constexpr Beat kBreakFillBeat = {"x..x..x...x.....", "....x.......xxxx", "x.x.x.x.x.x.....", "................", "..........h.m.l."};
constexpr Beat kFadeBeat = {"................", "................", "..x...x...x...x.", "................", "................"};

void play_beat(Score& score, int tick, const Beat& beat, bool crash = false) {
    for (int s = 0; s < 16; ++s) {
        const int at = tick + s * kTicksPerSixteenth;
        if (beat.kick[s] == 'x') score.drum(at, Drum::Kick);
        if (beat.snare[s] == 'x') score.drum(at, Drum::Snare);
        if (beat.hat[s] == 'x') score.drum(at, Drum::HiHat);
        if (beat.cymbal[s] == 'x' || (crash && s == 0)) score.drum(at, Drum::Cymbal);
        const char tom = beat.toms[s];
        if (tom != '.') {
            score.set_drum_pitch(at, 8, tom == 'h' ? song::midi_note("D4") : tom == 'm' ? song::midi_note("A3") : song::midi_note("E3"));
            score.drum(at, Drum::Tom);
        }
    }
}

// A phrase of drums: `bars` bars of `beat`, the last replaced by `last`, a crash on the first.
void play_drums(Score& score, int tick, int bars, const Beat& beat, const Beat& last, bool crash) {
    for (int bar = 0; bar < bars; ++bar) {
        play_beat(score, tick + bar * kTicksPerBar, bar == bars - 1 ? last : beat, crash && bar == 0);
    }
}

// ---- The tunes.
const char* const kTuneA[] = {
    "D5:3 B4:1 D5:2 G5:2 F#5:2 E5:2 D5:4", "A4:2 B4:2 C5:2 D5:2 A4:4 r:2 F#4:2",
    "G4:2 B4:2 E5:3 D5:1 B4:2 E5:2 G5:4", "G5:2 E5:2 C5:2 E5:2 D5:6 r:2",
    "D5:3 B4:1 D5:2 G5:2 A5:2 G5:2 F#5:2 G5:2", "A5:4 F#5:2 D5:2 E5:2 F#5:2 A5:4",
    "G5:2 E5:2 C5:2 G5:2 E5:3 D5:1 C5:2 E5:2", "D5:6 E5:2 F#5:4 r:4",
};
// The second half of A: first the opening again, then the answer that climbs.
const char* const kTuneAOpening[] = {kTuneA[0], kTuneA[1], kTuneA[2], kTuneA[3]};
const char* const kTuneAAnswer[] = {
    "G5:2 F#5:2 G5:2 B5:2 A5:4 G5:4", "F#5:2 E5:2 F#5:2 A5:2 D5:8",
    "E5:2 G5:2 B5:3 A5:1 G5:2 E5:2 B4:4", "C5:2 E5:2 G5:2 C6:2 B5:6 r:2",
};
const char* const kTuneACadence[] = {
    "B5:4 A5:2 G5:2 D5:4 B4:4", "A4:2 D5:2 F#5:2 A5:2 G5:2 F#5:2 E5:2 D5:2",
    "E5:3 D5:1 C5:2 E5:2 D5:2 C5:2 B4:2 A4:2", "G4:8 r:8",
};
// A's cadence for the coda, a tone up in A, ends on a pickup through E, the note that A and
// the turnaround's C share.
const char* const kTuneCoda[] = {kTuneACadence[0], kTuneACadence[1], kTuneACadence[2], "G4:8 r:4 B4:2 D5:2"};
const char* const kTuneB[] = {
    "E5:6 D5:2 C5:4 G4:4", "F#5:6 E5:2 D5:4 A4:4", "D5:4 F#5:4 B5:6 A5:2", "G5:12 r:4",
    "A5:4 G5:2 E5:2 C5:4 E5:4", "F#5:4 D5:2 B4:2 D5:4 F#5:4",
};
const char* const kTuneBFirstEnding[] = {"G5:4 E5:4 C5:2 D5:2 E5:4", "F#5:8 A5:4 r:4"};
const char* const kTuneBSecondEnding[] = {"G5:3 A5:1 G5:2 E5:2 G5:2 A5:2 B5:4", "A5:8 F#5:4 r:4"};
// The minor theme: a riff of repeated notes pushed across the beat, then the same changes
// answered with long notes before the riff comes back.
const char* const kTuneC[] = {
    "E5:2 r:1 E5:1 G5:2 E5:2 B5:3 A5:1 G5:2 F#5:2", "E5:2 r:1 E5:1 G5:2 E5:2 C6:4 B5:2 G5:2",
    "F#5:2 r:1 F#5:1 A5:2 F#5:2 D6:3 C6:1 B5:2 A5:2", "B5:6 A5:2 F#5:4 D5:4",
    "E5:2 r:1 E5:1 G5:2 E5:2 B5:3 A5:1 G5:2 F#5:2", "G5:2 r:1 G5:1 C6:2 G5:2 E6:4 D6:2 C6:2",
    "C6:3 B5:1 A5:2 C6:2 B5:3 A5:1 F#5:2 D#5:2", "E5:8 r:4 B4:4",
    "G5:6 F#5:2 E5:4 B4:4", "C5:2 E5:2 G5:2 C6:6 B5:2 A5:2", "A5:6 G5:2 F#5:4 D5:4",
    "D5:2 F#5:2 B5:2 D6:6 B5:2 A5:2",
    "E5:2 r:1 E5:1 G5:2 E5:2 B5:3 A5:1 G5:2 F#5:2", "G5:2 r:1 G5:1 C6:2 G5:2 E6:4 D6:2 C6:2",
    "C6:3 B5:1 A5:2 C6:2 B5:3 A5:1 F#5:2 D#5:2", "E5:12 r:4",
};
// The breakdown's call on the pluck: a broken chord with a gap in it, the same shape on
// every chord.
const char* const kTuneBreakdown[] = {
    "E4:2 G4:1 B4:1 r:2 E5:2 r:2 D5:1 B4:1 G4:2 A4:2", "E4:2 G4:1 C5:1 r:2 E5:2 r:2 D5:1 C5:1 G4:2 E4:2",
    "F#4:2 A4:1 D5:1 r:2 F#5:2 r:2 E5:1 D5:1 A4:2 F#4:2", "F#4:2 B4:1 D5:1 r:2 F#5:2 r:2 D5:1 B4:1 F#4:2 D4:2",
    "E4:2 G4:1 B4:1 r:2 E5:2 r:2 D5:1 B4:1 G4:2 A4:2", "E4:2 G4:1 C5:1 r:2 E5:2 r:2 D5:1 C5:1 G4:2 E4:2",
    "E4:2 A4:1 C5:1 r:2 E5:2 r:2 D#5:1 B4:1 F#4:2 D#4:2", "E4:2 G4:1 B4:1 r:2 E5:4 r:6",
};
const char* const kTuneBridge[] = {
    "B4:16", "C5:8 E5:8", "D5:16", "F#5:8 A5:8", "G5:16", "A5:16", "F#5:8 A5:8", "D6:8 r:8",
};
// From E minor up to the dominant of A: the lead climbs by long notes to the leading tone.
const char* const kTuneRise[] = {"E5:8 G5:8", "F#5:8 A5:8", "G#5:8 B5:8", "D6:4 C#6:4 B5:4 G#5:4"};
const char* const kTuneTurnaround[] = {
    "E5:2 G5:2 C6:4 B5:4 G5:4", "A5:8 F#5:8", "E5:2 G5:2 C6:4 D6:4 B5:4", "A5:6 F#5:2 D5:4 r:4",
};

template <size_t N>
std::string join(const char* const (&bars)[N]) {
    std::string text;
    for (const char* bar : bars) text += std::string(bar) + " | ";
    return text;
}

constexpr const char* kChangesIntro = "G Em C D G Em C D";
constexpr const char* kChangesA = "G D Em C G D C D G D Em C G D C G";
constexpr const char* kChangesB = "C D Bm Em Am Bm C D";
constexpr const char* kChangesC = "Em C D Bm Em C Am-B7 Em Em C D Bm Em C Am-B7 Em";
constexpr const char* kChangesBreakdown = "Em C D Bm Em C Am-B7 Em";
constexpr const char* kChangesBridge = "Em C G D Eb F Dsus4 D";
constexpr const char* kChangesRise = "C D E E7";
constexpr const char* kChangesCoda = "G D C G";  // A's last four bars
constexpr const char* kChangesTurnaround = "C D C D";

constexpr const char* kBassDrive = "1:2 1:2 8:2 1:2 1:2 8:2 5:2 8:2";
constexpr const char* kBassWalk = "1:2 8:2 1:2 8:2 5:2 8:2 3:2 5:2";
constexpr const char* kBassSway = "1:3 1:3 5:2 8:4 5:2 1:2";
constexpr const char* kBassHold = "1:16";
constexpr const char* kBassPulse = "1:4 1:4 1:4 5:4";
constexpr const char* kBassOctaves = "1:2 8:2 1:2 8:2 1:2 8:2 1:2 8:2";
constexpr const char* kBassRiff = "1:3 1:1 8:2 1:2 5:2 8:2 5:2 3:2";

// The last A and B sections, and the coda after them, sound a whole tone up, in A: the lift
// that keeps the last minute from sounding like the first.
constexpr int kLift = 2;

// Two places take a number of steps that the player's file asks for (see write_song): the
// glass lead opening up over the bridge's first half, from a pure sine (modulator level 63)
// to its own brightness, and the lead fading out over the last two bars.
constexpr int kBridgeOpening = 63 - kGlassLead.modulator.level;
constexpr int kLastFade = 32;

class Song {
public:
    Song(int opening_steps, int fade_steps) {
        if (opening_steps < 1 || opening_steps > kBridgeOpening || fade_steps < 1 || fade_steps > kLastFade) {
            throw std::logic_error("the song's steps are out of their range");
        }
        // The player has cleared every register: waveform selection, rhythm mode and all
        // instruments are set again at the start of each pass.
        score_.write(0, 0x01, 0x20);
        score_.write(0, 0xBD, kRhythmBase);
        score_.set_rhythm_base(kRhythmBase);
        score_.set_instrument(0, kBass, kFmBass);
        score_.set_instrument(0, kLead, kReedLead);
        score_.set_instrument(0, kArp, kPluck);
        for (int voice = 0; voice < 3; ++voice) score_.set_instrument(0, kPadFirst + voice, kPad);
        score_.set_instrument(0, 6, kKick);
        score_.set_drum(0, Drum::Snare, kSnare);
        score_.set_drum(0, Drum::HiHat, kHiHat);
        score_.set_drum(0, Drum::Tom, kTom);
        score_.set_drum(0, Drum::Cymbal, kCymbal);
        score_.set_drum_pitch(0, 6, song::midi_note("G2"));
        score_.set_drum_pitch(0, 7, song::midi_note("C4"));
        score_.set_drum_pitch(0, 8, song::midi_note("A3"));

        intro();
        section_a(false, 4, 2);
        section_b(true);
        section_a(true, 3, 2);
        section_c(false);
        bridge(opening_steps);
        section_b(false);
        section_a(true, 2, 0, 12);
        breakdown();
        section_c(true);
        rise();
        section_a(true, 3, 0, 0, kLift);
        section_b(false, kLift);
        coda();
        turnaround(fade_steps);
    }

    std::vector<song::ImfRecord> records() const { return score_.records(tick_); }
    int length() const { return tick_; }

private:
    int bar_tick(int bar) const { return tick_ + bar * kTicksPerBar; }
    void set_levels(int tick, int bass, int lead, int arp, int pad, int drums) {
        score_.set_drum_attenuation(tick, drums);
        score_.set_attenuation(tick, kBass, bass);
        score_.set_attenuation(tick, kLead, lead);
        score_.set_attenuation(tick, kArp, arp);
        for (int voice = 0; voice < 3; ++voice) score_.set_attenuation(tick, kPadFirst + voice, pad);
    }
    // The bass line of a section phrase by phrase: four bars each, `pattern` for each phrase.
    void play_bass_phrases(const std::vector<Chord>& changes, const std::vector<const char*>& patterns) {
        for (size_t phrase = 0; phrase < patterns.size(); ++phrase) {
            const std::vector<Chord> part(changes.begin() + 8 * static_cast<long>(phrase),
                                          changes.begin() + 8 * static_cast<long>(phrase) + 8);
            play_bass(score_, bar_tick(4 * static_cast<int>(phrase)), part, patterns[phrase], 4);
        }
    }

    // Chords, the arpeggio and a soft pulse of bass over a kick and hats, as the turnaround left
    // them; then the driving bass and a four-to-the-floor kick; the last bar's fill leads into A.
    void intro() {
        const std::vector<Chord> changes = parse_changes(kChangesIntro);
        set_levels(tick_, 0, 0, 4, 6, 3);
        play_pads(score_, tick_, changes, 16);
        play_arpeggio(score_, tick_, changes, 2, 4);
        play_drums(score_, tick_, 4, kIntroBeat, kIntroBeat, false);
        score_.set_attenuation(tick_, kBass, 4);
        play_bass_phrases(changes, {kBassPulse});
        score_.set_attenuation(bar_tick(4), kBass, 0);
        const std::vector<Chord> second(changes.begin() + 8, changes.end());
        play_bass(score_, bar_tick(4), second, kBassDrive, 4);
        play_drums(score_, bar_tick(4), 4, kFloorBeat, kFillBeat, false);
        tick_ = bar_tick(8);
    }

    // The tune on the reed lead. The repeats answer the opening with the climbing phrase and
    // add the sixteenth arpeggio at `arp_attenuation`; the answer may rise `answer_lift`
    // semitones above the rest, the whole section `transpose`.
    void section_a(bool answered, int arp_attenuation, int drums, int answer_lift = 0, int transpose = 0) {
        const std::vector<Chord> changes = parse_changes(kChangesA, transpose);
        score_.set_instrument(tick_, kLead, kReedLead);
        set_levels(tick_, 0, 0, arp_attenuation, 6, drums);
        play(score_, kLead, tick_, parse_melody(join(kTuneA)), transpose);
        play(score_, kLead, bar_tick(8), parse_melody(answered ? join(kTuneAAnswer) : join(kTuneAOpening)),
             transpose + answer_lift);
        play(score_, kLead, bar_tick(12), parse_melody(join(kTuneACadence)), transpose);
        play_pads(score_, tick_, changes, 8);
        if (answered) play_arpeggio(score_, tick_, changes, 1, 5);
        play_bass_phrases(changes, {kBassDrive, kBassWalk, kBassDrive, kBassWalk});
        play_drums(score_, tick_, 8, kMainBeat, kFillBeat, true);
        play_drums(score_, bar_tick(8), 8, kPushBeat, kFillBeat, true);
        tick_ = bar_tick(16);
    }

    // The glass lead over a half-time beat and a swaying bass; the first time through it is
    // sixteen bars with two endings, later only the second half. The bass stays back here:
    // the half-time beat leaves it alone under the long notes.
    void section_b(bool whole, int transpose = 0) {
        const std::vector<Chord> changes = parse_changes(kChangesB, transpose);
        const int passes = whole ? 2 : 1;
        score_.set_instrument(tick_, kLead, kGlassLead);
        set_levels(tick_, 5, 3, 6, 7, 5);
        for (int pass = 0; pass < passes; ++pass) {
            const bool last = pass == passes - 1;
            const std::string tune = join(kTuneB) + (last ? join(kTuneBSecondEnding) : join(kTuneBFirstEnding));
            play(score_, kLead, tick_, parse_melody(tune), transpose);
            play_pads(score_, tick_, changes, 16);
            play_arpeggio(score_, tick_, changes, 1, 4);
            play_bass(score_, tick_, changes, kBassSway, 8);
            play_drums(score_, tick_, 8, kHalfBeat, kHalfFillBeat, pass == 0);
            tick_ = bar_tick(8);
        }
    }

    // The relative minor: the pulse lead's riff over octave bass and four on the floor. The
    // second time the chords pulse from the start, the hats run in sixteenths and the arpeggio
    // climbs higher.
    void section_c(bool again) {
        const std::vector<Chord> changes = parse_changes(kChangesC);
        score_.set_instrument(tick_, kLead, kPulseLead);
        set_levels(tick_, 2, 1, again ? 5 : 7, 9, 2);
        play(score_, kLead, tick_, parse_melody(join(kTuneC)), 0, 2);
        // The chords hold half bars under the riff the first time, then pulse on every beat.
        const std::vector<Chord> first(changes.begin(), changes.begin() + 16);
        const std::vector<Chord> second(changes.begin() + 16, changes.end());
        play_pads(score_, tick_, first, again ? 4 : 8);
        play_pads(score_, bar_tick(8), second, 4);
        play_arpeggio(score_, tick_, changes, 2, again ? 5 : 3);
        play_bass_phrases(changes, {kBassOctaves, kBassOctaves, kBassOctaves, kBassRiff});
        const Beat& beat = again ? kBusyBeat : kDiscoBeat;
        play_drums(score_, tick_, 8, beat, kDiscoFillBeat, true);
        play_drums(score_, bar_tick(8), 8, beat, kDiscoFillBeat, again);
        tick_ = bar_tick(16);
    }

    // The breakdown: bass, drums and the pluck's call alone; the chords come back for the
    // second half, and the fill leads into the minor theme's return.
    void breakdown() {
        const std::vector<Chord> changes = parse_changes(kChangesBreakdown);
        set_levels(tick_, 1, 0, 0, 6, 3);
        play(score_, kArp, tick_, parse_melody(join(kTuneBreakdown)));
        play_bass_phrases(changes, {kBassRiff, kBassRiff});
        const std::vector<Chord> second(changes.begin() + 8, changes.end());
        play_pads(score_, bar_tick(4), second, 16);
        play_drums(score_, tick_, 4, kBreakBeat, kBreakBeat, true);
        play_drums(score_, bar_tick(4), 4, kBreakBeat, kBreakFillBeat, false);
        for (int voice = 0; voice < 3; ++voice) score_.set_attenuation(bar_tick(4), kPadFirst + voice, 6);
        tick_ = bar_tick(8);
    }

    // The bridge: long chords and notes over quiet hats, the glass lead opening up from a
    // pure sine in `opening_steps`; then a rise through Eb and F to the dominant, the pads
    // swelling and the snare rolling into the last B.
    void bridge(int opening_steps) {
        const std::vector<Chord> changes = parse_changes(kChangesBridge);
        score_.set_instrument(tick_, kLead, kGlassLead);
        set_levels(tick_, 4, 4, 10, 3, 4);
        score_.set_brightness(tick_, kLead, kGlassLead.modulator.level + kBridgeOpening);
        for (int step = 1; step <= opening_steps; ++step) {
            const int level = kGlassLead.modulator.level + kBridgeOpening - (kBridgeOpening * step + opening_steps / 2) / opening_steps;
            score_.set_brightness(tick_ + 4 * kTicksPerBar * step / (opening_steps + 1), kLead, level);
        }
        play(score_, kLead, tick_, parse_melody(join(kTuneBridge)), 0, 2);
        play_pads(score_, tick_, changes, 16);
        play_bass_phrases(changes, {kBassHold, kBassPulse});
        const std::vector<Chord> second(changes.begin() + 8, changes.end());
        play_arpeggio(score_, bar_tick(4), second, 2, 4);
        play_drums(score_, tick_, 4, kQuietBeat, kQuietBeat, false);
        play_drums(score_, bar_tick(4), 2, kRiseBeat, kRiseBeat, false);
        play_drums(score_, bar_tick(6), 2, kRiseBeat, kRollBeat, false);
        for (int beat = 0; beat < 16; ++beat) {
            const int tick = bar_tick(4) + beat * 4 * kTicksPerSixteenth;
            score_.set_attenuation(tick, kLead, 4 - beat / 4);
            score_.set_drum_attenuation(tick, 4 - beat / 4);
            for (int voice = 0; voice < 3; ++voice) score_.set_attenuation(tick, kPadFirst + voice, 3 - beat / 5);
        }
        tick_ = bar_tick(8);
    }

    // Four bars that turn the minor theme's E minor into E major, the dominant of A: the reed
    // lead climbs, the snare rolls, and the last A comes a tone higher.
    void rise() {
        const std::vector<Chord> changes = parse_changes(kChangesRise);
        score_.set_instrument(tick_, kLead, kReedLead);
        set_levels(tick_, 2, 2, 6, 6, 3);
        play(score_, kLead, tick_, parse_melody(join(kTuneRise)), 0, 2);
        play_pads(score_, tick_, changes, 8);
        play_arpeggio(score_, tick_, changes, 1, 5);
        play_bass(score_, tick_, changes, kBassPulse, 4);
        play_drums(score_, tick_, 2, kRiseBeat, kRiseBeat, true);
        play_drums(score_, bar_tick(2), 2, kRiseBeat, kRollBeat, false);
        for (int beat = 0; beat < 16; ++beat) {
            const int tick = tick_ + beat * 4 * kTicksPerSixteenth;
            score_.set_attenuation(tick, kLead, 2 - beat / 6);
            score_.set_drum_attenuation(tick, 3 - beat / 4);
        }
        tick_ = bar_tick(4);
    }

    // A's cadence in the key of A, the arpeggio slowing to eighths and the chords settling on
    // its tonic.
    void coda() {
        const std::vector<Chord> changes = parse_changes(kChangesCoda, kLift);
        score_.set_instrument(tick_, kLead, kReedLead);
        set_levels(tick_, 0, 0, 3, 6, 2);
        play(score_, kLead, tick_, parse_melody(join(kTuneCoda)), kLift);
        play_pads(score_, tick_, changes, 8);
        play_arpeggio(score_, tick_, changes, 2, 5);
        play_bass(score_, tick_, changes, kBassWalk, 4);
        play_drums(score_, tick_, 4, kMainBeat, kFillBeat, true);
        tick_ = bar_tick(4);
    }

    // C D C D on the reed lead, back in G; the drums and the lead thin out in the last two
    // bars, the lead fading in `fade_steps`, so the intro's texture follows without a drop,
    // and the dominant leads into its tonic.
    void turnaround(int fade_steps) {
        const std::vector<Chord> changes = parse_changes(kChangesTurnaround);
        set_levels(tick_, 0, 0, 4, 8, 2);
        play(score_, kLead, tick_, parse_melody(join(kTuneTurnaround)));
        play_pads(score_, tick_, changes, 16);
        play_arpeggio(score_, tick_, changes, 2, 4);
        play_bass(score_, tick_, changes, kBassDrive, 2);
        const std::vector<Chord> last(changes.begin() + 4, changes.end());
        play_bass(score_, bar_tick(2), last, kBassPulse, 2);
        play_drums(score_, tick_, 2, kMainBeat, kMainBeat, true);
        play_drums(score_, bar_tick(2), 2, kFadeBeat, kFadeBeat, false);
        for (int beat = 0; beat < 8; ++beat) score_.set_attenuation(bar_tick(2) + beat * 4 * kTicksPerSixteenth, kBass, beat / 2);
        for (int step = 1; step <= fade_steps; ++step) {
            score_.set_attenuation(bar_tick(2) + 2 * kTicksPerBar * (step - 1) / fade_steps, kLead,
                                   (kLastFade * step + fade_steps / 2) / fade_steps);
        }
        tick_ = bar_tick(4);
    }

    Score score_;
    int tick_ = 0;
};

}  // namespace

// The player reads a fixed number of records and takes its seam event from a fixed one of
// them (score.h): the bridge's opening takes the most steps, up to one a level, that end a
// tick right before that record, and the last fade the steps that make up the file's count.
void write_song(const std::filesystem::path& file) {
    for (int opening = kBridgeOpening; opening >= 1; --opening) {
        const std::vector<song::ImfRecord> draft = Song(opening, 1).records();
        if (draft.size() < song::kSeamRecord || draft[song::kSeamRecord - 1].delay == 0) continue;
        const int fade = song::kPlayerRecords - static_cast<int>(draft.size());
        if (fade < 1 || fade > kLastFade) {
            throw std::logic_error("the song holds " + std::to_string(draft.size()) + " records; the last fade makes up " +
                                   "the file's count from " + std::to_string(song::kPlayerRecords - kLastFade) +
                                   " to " + std::to_string(song::kPlayerRecords - 1));
        }
        const Song song(opening, fade);
        if (song.length() != kSongBars * kSongTicksPerBar) throw std::logic_error("the song's length is not its bars");
        song::write_imf(file, song::player_file(song.records()));
        return;
    }
    throw std::logic_error("no opening of the bridge ends a tick before the seam's record");
}

}  // namespace data
