/*
 * Collects timed OPL2 register writes from composer-level calls and flattens them into IMF
 * records. The setters and note() append to one list of writes, each tagged with a stage that
 * settles its place within a tick, while drum hits wait in a list of their own. A shadow of the
 * register values, updated in call order, lets repeated settings be dropped. records() merges both
 * lists, sorts them and turns tick differences into delays; player_file() then fits that result to
 * the player's layout and write_imf() stores it. An instrument must be set on a melodic channel
 * before its notes, attenuation or brightness.
 */
#include "song/score.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace data::song {
namespace {

constexpr double kOplClockHz = 49716.0;  // the chip's sample rate: 14.318 MHz / 288

// Operator slots of channel c in the 0x20-0xF5 groups: modulator, carrier three on.
uint8_t modulator_slot(int channel) { return static_cast<uint8_t>((channel / 3) * 8 + channel % 3); }
// Channel 4 gives modulator 1 * 8 + 1 = 9 and carrier 12; the slots are not contiguous across
// groups of three channels.
uint8_t carrier_slot(int channel) { return static_cast<uint8_t>(modulator_slot(channel) + 3); }

void write_operator(Score& score, int tick, uint8_t slot, const Operator& op) {
    score.write(tick, static_cast<uint8_t>(0x20 + slot), op.character);
    score.write(tick, static_cast<uint8_t>(0x40 + slot), op.level);
    score.write(tick, static_cast<uint8_t>(0x60 + slot), op.attack_decay);
    score.write(tick, static_cast<uint8_t>(0x80 + slot), op.sustain_release);
    score.write(tick, static_cast<uint8_t>(0xE0 + slot), op.waveform);
}

// Hi-hat and snare are the modulator and carrier slots of channel 7, tom and cymbal those of
// channel 8.
uint8_t drum_slot(Drum drum) {
    switch (drum) {
    case Drum::HiHat: return 0x11;
    case Drum::Snare: return 0x14;
    case Drum::Tom: return 0x12;
    case Drum::Cymbal: return 0x15;
    case Drum::Kick: break;
    }
    throw std::logic_error("the kick is an instrument of channel 6");
}

// Adds to the low six bits only and keeps the key-scale bits. The clamp stops a carry into them:
// 0x4A softened by 60 gives 10 + 60, held at 63, so 0x7F.
uint8_t attenuated(uint8_t level, int attenuation) {
    const int total = std::clamp((level & 0x3F) + attenuation, 0, 0x3F);
    return static_cast<uint8_t>((level & 0xC0) | total);
}

}  // namespace

// Note 69 (440 Hz) needs 1160 in block 3, too big for ten bits, and 580 in block 4, which is
// returned. Note 114 is the highest that fits block 7.
OplPitch opl_pitch(int midi_note) {
    const double hz = 440.0 * std::pow(2.0, (midi_note - 69) / 12.0);
    for (int block = 0; block < 8; ++block) {
        const long fnum = std::lround(hz * std::pow(2.0, 20 - block) / kOplClockHz);
        if (fnum <= 1023) return {static_cast<uint16_t>(fnum), static_cast<uint8_t>(block)};
    }
    throw std::out_of_range("note " + std::to_string(midi_note) + " is above the chip's range");
}

int midi_note(const std::string& name) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument("bad note " + name);
    // The accidental may leave the octave: "Cb4" is 60 - 1 = 59.
    int pitch = kSemitone[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') { ++pitch; ++at; }
    else if (name[at] == 'b') { --pitch; ++at; }
    // Exactly one octave digit must remain. The length test comes first, so "C#" is rejected
    // before its missing digit is read.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') throw std::invalid_argument("bad note " + name);
    return 12 * (name[at] - '0' + 1) + pitch;
}

// The sequence number is the write's position in the list, which keeps call order among writes of
// equal tick and stage.
void Score::add(int tick, Stage stage, uint8_t reg, uint8_t value) {
    if (tick < 0) throw std::logic_error("a write before the song's start");
    writes_.push_back({tick, stage, static_cast<int>(writes_.size()), reg, value});
    shadow_[reg] = value;
    shadow_known_[reg] = true;
}

void Score::add_if_changed(int tick, Stage stage, uint8_t reg, uint8_t value) {
    // The known flag forces the first write to each register out, even a 0 that matches the
    // shadow's initial value. The comparison follows call order, not ticks, so calls that touch
    // one register must come in time order.
    if (shadow_known_[reg] && shadow_[reg] == value) return;
    add(tick, stage, reg, value);
}

void Score::write(int tick, uint8_t reg, uint8_t value) { add(tick, kSetUp, reg, value); }

void Score::set_instrument(int tick, int channel, const Instrument& instrument) {
    write_operator(*this, tick, modulator_slot(channel), instrument.modulator);
    write_operator(*this, tick, carrier_slot(channel), instrument.carrier);
    write(tick, static_cast<uint8_t>(0xC0 + channel), instrument.feedback_connection);
    if (channel < kMelodicChannels) {
        // Only the pointer is kept, so the instrument must outlive its use by later calls on this
        // channel.
        instruments_[channel] = &instrument;
        attenuation_[channel] = 0;
    } else {
        drum_levels_.emplace_back(static_cast<uint8_t>(0x40 + carrier_slot(channel)), instrument.carrier.level);
    }
}

void Score::set_drum(int tick, Drum drum, const Operator& sound) {
    write_operator(*this, tick, drum_slot(drum), sound);
    drum_levels_.emplace_back(static_cast<uint8_t>(0x40 + drum_slot(drum)), sound.level);
}

void Score::set_drum_attenuation(int tick, int attenuation) {
    // Starts from the level as set up, so calls do not accumulate and 0 restores the original.
    // Only sounds set up before this call are reached.
    for (const auto& [reg, level] : drum_levels_) add_if_changed(tick, kSetting, reg, attenuated(level, attenuation));
}

void Score::set_brightness(int tick, int channel, int level) {
    const Instrument* instrument = channel < kMelodicChannels ? instruments_[channel] : nullptr;
    // With bit 0 set the modulator is heard directly, so its level would change loudness instead
    // of tone.
    if (instrument == nullptr || (instrument->feedback_connection & 1)) {
        throw std::logic_error("brightness belongs to an FM channel with an instrument");
    }
    // The base passed on has its total level cleared, which makes `level` absolute: a modulator
    // byte of 0x8F with level 20 becomes 0x94.
    add_if_changed(tick, kSetting, static_cast<uint8_t>(0x40 + modulator_slot(channel)),
                   attenuated(static_cast<uint8_t>(instrument->modulator.level & 0xC0), level));
}

// The key-on bit 0x20 stays clear, since drums are struck through 0xBD. As a setting, the pitch
// lands before a hit on the same tick.
void Score::set_drum_pitch(int tick, int channel, int midi_note) {
    const OplPitch pitch = opl_pitch(midi_note);
    add_if_changed(tick, kSetting, static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(pitch.fnum));
    add_if_changed(tick, kSetting, static_cast<uint8_t>(0xB0 + channel),
                   static_cast<uint8_t>(pitch.block << 2 | pitch.fnum >> 8));
}

// Needs an instrument on the channel. An FM modulator is left alone, so softening a channel does
// not disturb its brightness.
void Score::write_levels(int tick, int channel) {
    const Instrument& instrument = *instruments_[channel];
    add_if_changed(tick, kSetting, static_cast<uint8_t>(0x40 + carrier_slot(channel)),
                   attenuated(instrument.carrier.level, attenuation_[channel]));
    if (instrument.feedback_connection & 1) {
        add_if_changed(tick, kSetting, static_cast<uint8_t>(0x40 + modulator_slot(channel)),
                       attenuated(instrument.modulator.level, attenuation_[channel]));
    }
}

void Score::set_attenuation(int tick, int channel, int attenuation) {
    if (instruments_[channel] == nullptr) throw std::logic_error("attenuation before an instrument");
    attenuation_[channel] = attenuation;
    write_levels(tick, channel);
}

void Score::note(int channel, int tick, int length, int midi_note) {
    if (channel < 0 || channel >= kMelodicChannels || instruments_[channel] == nullptr) {
        throw std::logic_error("a note on a channel without an instrument");
    }
    if (length < 1) throw std::logic_error("a note without length");
    const OplPitch pitch = opl_pitch(midi_note);
    // Note 69 has F-number 580 (0x244) in block 4: 0x44 goes to the low register, 0x12 here, and
    // 0x32 with the key-on bit.
    const uint8_t frequency_high = static_cast<uint8_t>(pitch.block << 2 | pitch.fnum >> 8);
    add_if_changed(tick, kSetting, static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(pitch.fnum));
    // Key-on and key-off bypass the shadow test, so a repeated pitch is still struck anew.
    add(tick, kKeyOn, static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(0x20 | frequency_high));
    // The key-off keeps block and F-number, so the release sounds at the note's pitch.
    add(tick + length, kKeyOff, static_cast<uint8_t>(0xB0 + channel), frequency_high);
}

// Hits are only stored, because those sharing a tick must be combined into one 0xBD value, which
// records() does.
void Score::drum(int tick, Drum drum) { drum_hits_.emplace_back(tick, static_cast<uint8_t>(drum)); }

std::vector<ImfRecord> Score::records(int length) const {
    std::vector<Write> all = writes_;
    // A rhythm sound starts on a 0-to-1 change of its bit in 0xBD; the bits go back to 0 three
    // ticks later (or at the next hit), so every hit is a fresh key-on.
    std::vector<std::pair<int, uint8_t>> hits = drum_hits_;
    std::sort(hits.begin(), hits.end());
    for (size_t i = 0; i < hits.size();) {
        const int tick = hits[i].first;
        uint8_t bits = 0;
        for (; i < hits.size() && hits[i].first == tick; ++i) bits |= hits[i].second;
        // With base 0x20, a kick at tick 10 and a hi-hat at 12 give 0x30 at 10, 0x20 and then 0x21
        // at 12, and 0x20 at 15. The stages put the release ahead of the new hit.
        const int release = i < hits.size() ? std::min(tick + 3, hits[i].first) : tick + 3;
        const int sequence = static_cast<int>(all.size());
        all.push_back({tick, kKeyOn, sequence, 0xBD, static_cast<uint8_t>(rhythm_base_ | bits)});
        all.push_back({release, kKeyOff, sequence + 1, 0xBD, rhythm_base_});
    }
    std::stable_sort(all.begin(), all.end(), [](const Write& a, const Write& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.stage != b.stage) return a.stage < b.stage;
        return a.sequence < b.sequence;
    });
    // A record can only wait after its write, so a silence before the first one could not be
    // expressed.
    if (all.empty() || all.front().tick != 0) throw std::logic_error("the song must start with a write at tick 0");
    if (all.back().tick >= length) throw std::logic_error("a write after the song's end");

    std::vector<ImfRecord> records;
    for (size_t i = 0; i < all.size(); ++i) {
        records.push_back({all[i].reg, all[i].value, 0});
        const int next = i + 1 < all.size() ? all[i + 1].tick : length;
        int gap = next - all[i].tick;
        // A gap of 600 becomes 255 on the real write, then 255 and 90 on two fillers. A positive
        // gap always leaves 1 to 255 for the last record.
        while (gap > 255) {
            records.back().delay = 255;
            records.push_back({0x00, 0x00, 0});
            gap -= 255;
        }
        records.back().delay = static_cast<uint16_t>(gap);
    }
    return records;
}

std::vector<ImfRecord> player_file(std::vector<ImfRecord> song) {
    if (static_cast<int>(song.size()) != kPlayerRecords - 1) {
        throw std::logic_error("the song holds " + std::to_string(song.size()) + " records; the player reads " +
                               std::to_string(kPlayerRecords) + ", the seam's included");
    }
    ImfRecord& before = song[kSeamRecord - 1];
    if (before.delay == 0) throw std::logic_error("record " + std::to_string(kSeamRecord - 1) + " does not end a tick");
    if (song.back().delay == 0) throw std::logic_error("the song's last record does not wait");
    // The inserted record's one tick replaces the one taken here, so later writes keep their time.
    // Both decrements precede the insert, which may invalidate `before`.
    --before.delay;
    --song.back().delay;
    song.insert(song.begin() + kSeamRecord, ImfRecord{0x00, 0x00, 1});
    return song;
}

void write_imf(const std::filesystem::path& file, const std::vector<ImfRecord>& records) {
    std::ofstream out(file, std::ios::binary);
    for (const ImfRecord& r : records) {
        // Bytes are laid out low delay byte first, whatever the host's order: a delay of 300 is
        // stored as 0x2C, 0x01.
        const char bytes[4] = {static_cast<char>(r.reg), static_cast<char>(r.value),
                               static_cast<char>(r.delay & 0xFF), static_cast<char>(r.delay >> 8)};
        out.write(bytes, 4);
    }
    // A failed open leaves the stream in a failed state that the writes do not clear, so it is
    // reported here too.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace data::song
