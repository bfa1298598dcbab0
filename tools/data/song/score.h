// The song composer's tools: OPL2 instruments as named register sets, and a score of timed
// register writes that becomes IMF records (register, value, 16-bit delay to the next record).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace data::song {

// One OPL2 operator: the byte of each of its five register groups.
struct Operator {
    uint8_t character;  // 0x20: AM, vibrato, sustaining envelope, key scaling, frequency multiple
    uint8_t level;      // 0x40: key-scale level (bits 6-7), total level (0 loudest, 63 softest)
    uint8_t attack_decay;     // 0x60
    uint8_t sustain_release;  // 0x80: sustain level (0 loudest), release rate
    uint8_t waveform;         // 0xE0: sine, half sine, absolute sine, quarter pulses
};

struct Instrument {
    const char* name;
    Operator modulator;
    Operator carrier;
    uint8_t feedback_connection;  // 0xC0: feedback in bits 1-3, bit 0 additive
};

// The rhythm-mode sounds and their bits in register 0xBD.
enum class Drum : uint8_t { HiHat = 0x01, Cymbal = 0x02, Tom = 0x04, Snare = 0x08, Kick = 0x10 };

struct ImfRecord {
    uint8_t reg;
    uint8_t value;
    uint16_t delay;
};

// F-number and block for a MIDI pitch: the smallest block whose 10-bit F-number reaches it, so
// the pitch keeps the finest step (the chip's frequency is fnum * 49716 / 2^(20 - block)).
struct OplPitch {
    uint16_t fnum;
    uint8_t block;
};
OplPitch opl_pitch(int midi_note);

// Pitch of a note name such as "C4", "F#5" or "Bb3" (C4 = 60).
int midi_note(const std::string& name);

class Score {
public:
    static constexpr int kMelodicChannels = 6;  // 6-8 play the drums in rhythm mode

    // Writes due at `tick`, in the order of the calls; set-up writes come before the notes.
    void write(int tick, uint8_t reg, uint8_t value);
    // Channels 0-8; in rhythm mode channel 6 is the kick's pair of operators.
    void set_instrument(int tick, int channel, const Instrument& instrument);
    // The hi-hat, snare, tom and cymbal are one operator each, of channels 7 and 8.
    void set_drum(int tick, Drum drum, const Operator& sound);
    void set_drum_pitch(int tick, int channel, int midi_note);
    // Softens a channel by `attenuation` steps of 0.75 dB from its instrument's level; the
    // carrier only for FM, both operators when additive.
    void set_attenuation(int tick, int channel, int attenuation);
    // Softens every rhythm sound alike, the kick through its carrier.
    void set_drum_attenuation(int tick, int attenuation);
    // The modulator's level (0 the strongest) of a channel whose carrier alone is heard: how
    // far the modulator bends the carrier's sine, its brightness. The instrument's own level
    // comes back with the next set_instrument.
    void set_brightness(int tick, int channel, int level);
    // A note held from `tick` for `length` ticks; its key-off comes before any key-on at the
    // same tick, so a note can follow straight on.
    void note(int channel, int tick, int length, int midi_note);
    void drum(int tick, Drum drum);

    // Every write sorted by time, as records whose delays add up to `length` ticks; a gap of
    // more than 255 ticks is bridged by a write to register 0, which the chip ignores.
    std::vector<ImfRecord> records(int length) const;
    // The register 0xBD value apart from the drum key bits.
    void set_rhythm_base(uint8_t base) { rhythm_base_ = base; }

private:
    // Within one tick: key-offs first, then settings, then key-ons.
    enum Stage : uint8_t { kSetUp, kKeyOff, kSetting, kKeyOn };
    struct Write {
        int tick;
        Stage stage;
        int sequence;
        uint8_t reg;
        uint8_t value;
    };
    void add(int tick, Stage stage, uint8_t reg, uint8_t value);
    // Skips a write that would store the value the register already holds at that point of
    // every pass (the calls for one channel come in time order).
    void add_if_changed(int tick, Stage stage, uint8_t reg, uint8_t value);
    void write_levels(int tick, int channel);

    std::vector<Write> writes_;
    int shadow_[256] = {};
    bool shadow_known_[256] = {};
    const Instrument* instruments_[kMelodicChannels] = {};
    int attenuation_[kMelodicChannels] = {};
    std::vector<std::pair<uint8_t, uint8_t>> drum_levels_;  // 0x40 register, level as set up
    std::vector<std::pair<int, uint8_t>> drum_hits_;  // tick, 0xBD bits
    uint8_t rhythm_base_ = 0x20;
};

// How the demo's player takes a file: one block read of kPlayerRecords records (65 372 bytes),
// converted into events, and, at the end of every pass, one more event made of the first three
// bytes of record kSeamRecord (byte 49 068, just past the converted events). The 13 events it
// converts past the read are writes of 0 to register 0 with no delay.
constexpr int kPlayerRecords = 16343;
constexpr int kSeamRecord = 12267;

// The song laid out for the player: `song` with one write to register 0 (an address the chip
// ignores) of one tick inserted as record kSeamRecord, its tick taken from the gap after the
// record before it; the pass's last tick is left to the player's own events and this record,
// which then leads into the first record on time. Throws unless `song` holds one record fewer
// than kPlayerRecords, a tick ends after record kSeamRecord - 1, and its last record waits.
std::vector<ImfRecord> player_file(std::vector<ImfRecord> song);

void write_imf(const std::filesystem::path& file, const std::vector<ImfRecord>& records);

}  // namespace data::song
