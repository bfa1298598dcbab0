// The generated song, read as the player reads it and heard through the machine's card: it
// fills what the player reads, its seam is harmless and on time, no tick writes more than a
// card takes, it sets the chip up before it plays, ends every note within its pass, and every
// voice of it is heard, unclipped, with no drop where the loop joins and no phrase heavy below
// the bass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../../tools/data/song/score.h"
#include "../../tools/data/song/song.h"
#include "music/music.h"
#include "state/state.h"
#include "pc/adlib.h"
#include "support/demo_test.h"
#include "support/port_log.h"
#include "support/test_folder.h"

namespace {

struct Record {
    uint8_t reg;
    uint8_t value;
    uint16_t delay;
};

const std::string kSongPath = std::string(ZOBRAVINE_DATA_DIR) + "/music/atwist.imf";

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<Record> read_song() {
    const std::vector<uint8_t> bytes = read_bytes(kSongPath);
    std::vector<Record> records;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        records.push_back({bytes[at], bytes[at + 1], static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8)});
    }
    return records;
}

// Operator slots of a channel in the 0x20-0xF5 groups.
int modulator_slot(int channel) { return (channel / 3) * 8 + channel % 3; }

// The registers a voice must have set before it sounds: five per operator, and the channel's
// feedback and connection (not for the rhythm operators of channels 7 and 8).
std::vector<int> voice_registers(const std::vector<int>& slots, int channel) {
    std::vector<int> registers;
    for (int slot : slots) {
        for (int group : {0x20, 0x40, 0x60, 0x80, 0xE0}) registers.push_back(group + slot);
    }
    if (channel >= 0) registers.push_back(0xC0 + channel);
    return registers;
}

constexpr uint8_t kDrumBits = 0x1F;
constexpr uint16_t kOplDataPort = 0x389;
constexpr uint8_t kRhythmMode = 0x20;

constexpr long kSongTicks = long{data::kSongBars} * data::kSongTicksPerBar;

TEST(SongFileTest, FillsWhatThePlayerReadsAndLastsItsBars) {
    // The generator lays the file out for the player's read and its seam.
    static_assert(data::song::kPlayerRecords * 4 == kMusicReadSize);
    static_assert(data::song::kSeamRecord * 4 == kMusicWrapOffset);
    const std::vector<uint8_t> bytes = read_bytes(kSongPath);
    // Every record the player reads is the song's: the events it converts are all music but
    // the few past the read, and no run of leftover zeros plays at once at the end of a pass.
    ASSERT_EQ(bytes.size(), size_t{kMusicReadSize}) << kSongPath;
    const std::vector<Record> song = read_song();
    long ticks = 0;
    for (size_t i = 0; i < song.size(); ++i) {
        ASSERT_LT(song[i].delay, 256) << "record " << i << ": the player keeps only the low byte";
        ticks += song[i].delay;
    }
    // The event after the converted ones is the record at the wrap offset's bytes: a write to
    // register 0, which the chip does not have, waiting before the first record comes again.
    const Record& seam = song[kMusicWrapOffset / 4];
    EXPECT_EQ(seam.reg, 0x00);
    EXPECT_GE(seam.delay & 0xFF, 1) << "the tick would go on into the bytes after it";
    EXPECT_EQ(ticks + (seam.delay & 0xFF), kSongTicks);
    // 60 ticks a second: about a loop of the demo, so that it does not repeat within one.
    EXPECT_GE(kSongTicks, 270 * 60);
    EXPECT_LE(kSongTicks, 330 * 60);
}

TEST(SongFileTest, SetsTheChipUpBeforeEveryVoiceSounds) {
    const std::vector<Record> song = read_song();
    ASSERT_GE(song.size(), 2u);
    EXPECT_EQ(song[0].reg, 0x01);
    EXPECT_EQ(song[0].value, 0x20) << "waveform selection first: the player cleared it";
    EXPECT_EQ(song[1].reg, 0xBD);
    EXPECT_TRUE(song[1].value & kRhythmMode);
    EXPECT_EQ(song[1].value & kDrumBits, 0);

    std::array<bool, 256> written{};
    std::array<uint8_t, 256> value{};
    const auto all_written = [&](const std::vector<int>& registers) {
        return std::all_of(registers.begin(), registers.end(), [&](int r) { return written[static_cast<size_t>(r)]; });
    };
    // The rhythm sounds: hi-hat, cymbal, tom, snare (one operator each), kick (channel 6).
    const std::vector<int> drum_registers[5] = {
        voice_registers({0x11}, -1), voice_registers({0x15}, -1), voice_registers({0x12}, -1),
        voice_registers({0x14}, -1), voice_registers({0x10, 0x13}, 6)};
    std::array<bool, 6> channel_played{};
    uint8_t drums_played = 0;
    for (size_t i = 0; i < song.size(); ++i) {
        const Record& r = song[i];
        if (r.reg >= 0xE0 && r.reg <= 0xF5 && r.value != 0) {
            ASSERT_EQ(value[0x01] & 0x20, 0x20) << "record " << i << " selects a waveform the chip would ignore";
        }
        if (r.reg >= 0xB0 && r.reg <= 0xB5 && (r.value & 0x20)) {
            const int channel = r.reg - 0xB0;
            ASSERT_TRUE(all_written(voice_registers({modulator_slot(channel), modulator_slot(channel) + 3}, channel)))
                << "record " << i << " keys channel " << channel << " on before its instrument";
            ASSERT_TRUE(written[0xA0 + static_cast<size_t>(channel)]) << "record " << i << ": no F-number yet";
            channel_played[static_cast<size_t>(channel)] = true;
        }
        if (r.reg >= 0xB6 && r.reg <= 0xB8) {
            ASSERT_EQ(r.value & 0x20, 0) << "record " << i << ": channels 6-8 belong to the drums";
        }
        if (r.reg == 0xBD) {
            ASSERT_TRUE(r.value & kRhythmMode) << "record " << i;
            for (int drum = 0; drum < 5; ++drum) {
                if (r.value & (1 << drum)) {
                    ASSERT_TRUE(all_written(drum_registers[drum])) << "record " << i << " hits drum " << drum << " unset";
                    drums_played |= static_cast<uint8_t>(1 << drum);
                }
            }
        }
        written[r.reg] = true;
        value[r.reg] = r.value;
    }
    for (int channel = 0; channel < 6; ++channel) EXPECT_TRUE(channel_played[static_cast<size_t>(channel)]) << channel;
    EXPECT_EQ(drums_played, kDrumBits) << "every rhythm sound is used";
    // The pass ends with every key up, as the first pass began.
    for (int channel = 0; channel < 9; ++channel) EXPECT_EQ(value[0xB0 + static_cast<size_t>(channel)] & 0x20, 0) << channel;
    EXPECT_EQ(value[0xBD] & kDrumBits, 0);
}

// ---- Heard through the machine.

template <typename Sample>
double rms_dbfs(const Sample* samples, size_t count) {
    double energy = 0;
    for (size_t i = 0; i < count; ++i) energy += double(samples[i]) * samples[i];
    return 10 * std::log10(energy / double(count) / (32768.0 * 32768.0) + 1e-15);
}

// What lies below the bass's lowest notes: the sound through a fourth-order Butterworth low
// pass at 80 Hz (two biquads), the kick's body and any offset the card's output carries.
std::vector<double> below_80_hz(const std::vector<int16_t>& sound) {
    std::vector<double> low(sound.begin(), sound.end());
    const double w = 2 * 3.14159265358979 * 80.0 / pc::kOplSampleRate;
    for (double q : {0.5412, 1.3066}) {
        const double alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        const double b0 = (1 - std::cos(w)) / 2 / a0, b1 = 2 * b0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& x : low) {
            const double y = b0 * (x + x2) + b1 * x1 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            x = y;
        }
    }
    return low;
}

constexpr double kBarSeconds = data::kSongTicksPerBar / 60.0;
constexpr double kLowBandBelowTheWhole = 8.0;  // dB

class SongSoundTest : public DemoTest {
protected:
    explicit SongSoundTest(pc::OplCore core = pc::OplCore::Nuked) : DemoTest(config(core)) {
        machine.set_picture_wanted(false);
        adlib_detect();
        music_buffer = far_calloc(kMusicBufferSize, 1);
    }
    ~SongSoundTest() override { music_stop(); }
    static pc::MachineConfig config(pc::OplCore core) {
        pc::MachineConfig c;
        c.opl_core = core;
        return c;
    }

    // The song as the demo plays it: loaded, then stepped by the 60 Hz interrupt.
    std::vector<int16_t> play(const std::string& path, double seconds) {
        music_load(path.c_str());
        std::vector<int16_t> samples;
        machine.take_audio(samples);
        samples.clear();
        music_hook();
        machine.advance(static_cast<pc::Nanos>(seconds * pc::kSecond));
        music_unhook();
        machine.take_audio(samples);
        return samples;
    }
    static size_t at(double seconds) { return static_cast<size_t>(seconds * pc::kOplSampleRate); }
};

// A YM3812 takes a register write 3.3 us after its index and 23 us after its value; the
// player waits for neither. The busiest tick must leave a card three quarters of its 1/60 s.
constexpr int kWritesACardTakesInATick = 16667 / 4 / 27;

TEST_F(SongSoundTest, EveryTickFitsACardAndThePassComesRoundOnTime) {
    music_load(kSongPath.c_str());
    ASSERT_TRUE(music_playable);
    PortLog log(machine);
    long tick = 0;
    int writes = 0;
    std::vector<long> first_event_ticks;  // the ticks in which the player writes event 0
    log.on_access = [&](const BusAccess& access) {
        if (access.port != kOplDataPort) return;
        ++writes;
        if (music_pos == 0) first_event_ticks.push_back(tick);  // the event being written
    };
    int busiest = 0;
    long busiest_tick = 0;
    for (; tick <= 2 * kSongTicks; ++tick) {
        writes = 0;
        music_tick();
        if (writes > busiest) {
            busiest = writes;
            busiest_tick = tick;
        }
    }
    EXPECT_LE(busiest, kWritesACardTakesInATick) << "tick " << busiest_tick;
    EXPECT_EQ(first_event_ticks, (std::vector<long>{0, kSongTicks, 2 * kSongTicks}))
        << "each pass lasts the song's bars, the seam included";
}

TEST_F(SongSoundTest, HeardThroughoutUnclippedAndSeamlessAtTheLoop) {
    const double song_seconds = data::kSongBars * kBarSeconds;
    const std::vector<int16_t> sound = play(kSongPath, song_seconds + 4 * kBarSeconds);
    ASSERT_GE(sound.size(), at(song_seconds + 4 * kBarSeconds) - 1000);
    int peak = 0;
    for (int16_t s : sound) peak = std::max(peak, std::abs(int{s}));
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(peak, 8192) << "and not timid";
    // Every two bars carry sound, from the first to the first of the second pass.
    for (double start = 0; start + 2 * kBarSeconds <= song_seconds + 4 * kBarSeconds; start += 2 * kBarSeconds) {
        EXPECT_GT(rms_dbfs(&sound[at(start)], at(2 * kBarSeconds)), -36.0) << "bars from " << start << " s";
    }
    // Across the join, the level moves by no more than it does between two phrases.
    const double before = rms_dbfs(&sound[at(song_seconds - 2 * kBarSeconds)], at(2 * kBarSeconds));
    const double after = rms_dbfs(&sound[at(song_seconds)], at(2 * kBarSeconds));
    EXPECT_LT(std::abs(before - after), 4.0) << before << " dB, then " << after << " dB";
    // The second pass begins as the first did: the set-up replays the same chip state.
    const double first = rms_dbfs(&sound[0], at(4 * kBarSeconds));
    const double again = rms_dbfs(&sound[at(song_seconds)], at(4 * kBarSeconds));
    EXPECT_NEAR(first, again, 1.0);
    // No phrase of eight bars is heavy below the bass.
    const std::vector<double> low = below_80_hz(sound);
    for (double start = 0; start + 8 * kBarSeconds <= song_seconds; start += 8 * kBarSeconds) {
        const double whole = rms_dbfs(&sound[at(start)], at(8 * kBarSeconds));
        const double under = rms_dbfs(&low[at(start)], at(8 * kBarSeconds));
        EXPECT_LT(under - whole, -kLowBandBelowTheWhole) << "the 8 bars from bar " << start / kBarSeconds;
    }
}

// The mean of `count` samples from `first`.
double mean_of(const std::vector<int16_t>& samples, size_t first, size_t count) {
    double sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += samples[i];
    return sum / static_cast<double>(count);
}

class SongDcTest : public SongSoundTest, public ::testing::WithParamInterface<pc::OplCore> {
protected:
    SongDcTest() : SongSoundTest(GetParam()) {}
};

TEST_P(SongDcTest, TheCardsJackCarriesNoDcWhereTheChipsMixDoes) {
    // The chip's own mix over a pass, and the same through the card's stage (which is what the
    // jack gives: see CardJackTest).
    machine.adlib()->set_output_stage(false);
    const std::vector<int16_t> chip = play(kSongPath, data::kSongBars * kBarSeconds);
    std::vector<int16_t> jack = chip;
    pc::OutputStage().pass(jack.data(), jack.size());
    struct Figures {
        double mean, lowest_second = 1e9, highest_second = -1e9, first_50ms;
    };
    auto figures = [&](const std::vector<int16_t>& sound) {
        Figures f{mean_of(sound, 0, sound.size()), 1e9, -1e9, mean_of(sound, 0, at(0.05))};
        for (size_t start = 0; start + at(1) <= sound.size(); start += at(1)) {
            f.lowest_second = std::min(f.lowest_second, mean_of(sound, start, at(1)));
            f.highest_second = std::max(f.highest_second, mean_of(sound, start, at(1)));
        }
        return f;
    };
    const Figures c = figures(chip), j = figures(jack);
    std::printf("a pass, chip: mean %+.1f, one-second means %+.0f to %+.0f, first 50 ms %+.0f; "
                "jack: mean %+.2f, one-second means %+.1f to %+.1f, first 50 ms %+.0f\n",
                c.mean, c.lowest_second, c.highest_second, c.first_50ms, j.mean, j.lowest_second, j.highest_second,
                j.first_50ms);
    EXPECT_NEAR(j.mean, 0.0, 3.0);
    // What is left is the stage's slow return after each change of the mix's DC: under 1% of
    // full scale in any second, where the chip's own mix wanders by 6%.
    EXPECT_LT(std::max(-j.lowest_second, j.highest_second), 330.0);
    EXPECT_GT(std::max(-c.lowest_second, c.highest_second), 300.0) << "the chip's mix carries DC: the reason for the stage";
}

INSTANTIATE_TEST_SUITE_P(Cores, SongDcTest, ::testing::Values(pc::OplCore::Nuked, pc::OplCore::Mame, pc::OplCore::Woody),
                         [](const ::testing::TestParamInfo<pc::OplCore>& info) {
                             return std::string(info.param == pc::OplCore::Nuked  ? "Nuked"
                                                : info.param == pc::OplCore::Mame ? "Mame"
                                                                                  : "Woody");
                         });

// One voice at a time: the song with every other voice's key-ons taken out.
struct Voice {
    const char* name;
    int channel;       // 0-5, or -1 for a drum
    uint8_t drum_bit;  // in register 0xBD
};

class SongVoiceTest : public SongSoundTest, public ::testing::WithParamInterface<Voice> {
protected:
    const TestFolder folder;  // the songs this test writes

    SongVoiceTest() : SongSoundTest(pc::OplCore::Woody) {}

    std::string solo_song(const std::vector<int>& channels, uint8_t drum_bits, const std::string& name) const {
        std::vector<uint8_t> bytes = read_bytes(kSongPath);
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            const uint8_t reg = bytes[at];
            if (reg >= 0xB0 && reg <= 0xB5 && std::find(channels.begin(), channels.end(), reg - 0xB0) == channels.end()) {
                bytes[at + 1] &= static_cast<uint8_t>(~0x20);
            }
            if (reg == 0xBD) bytes[at + 1] &= static_cast<uint8_t>(~(kDrumBits & ~drum_bits));
        }
        const std::string path = folder / (name + ".imf");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST_P(SongVoiceTest, EveryVoiceIsHeardInTheMix) {
    const Voice voice = GetParam();
    const double seconds = data::kSongBars * kBarSeconds;
    const std::vector<int16_t> mix = play(kSongPath, seconds);
    const std::vector<int> channels = voice.channel < 0 ? std::vector<int>{}
                                      : voice.channel == 3 ? std::vector<int>{3, 4, 5}
                                                           : std::vector<int>{voice.channel};
    const std::vector<int16_t> solo = play(solo_song(channels, voice.drum_bit, voice.name), seconds);
    const double mix_level = rms_dbfs(mix.data(), mix.size());
    const double solo_level = rms_dbfs(solo.data(), solo.size());
    EXPECT_GT(solo_level, mix_level - 18.0) << voice.name << " is lost in the mix";
    EXPECT_LT(solo_level, mix_level - 1.0) << voice.name << " drowns the others";
}

INSTANTIATE_TEST_SUITE_P(Voices, SongVoiceTest,
                         ::testing::Values(Voice{"Bass", 0, 0}, Voice{"Lead", 1, 0}, Voice{"Arpeggio", 2, 0},
                                           Voice{"Chords", 3, 0}, Voice{"Kick", -1, 0x10}, Voice{"Snare", -1, 0x08},
                                           Voice{"HiHat", -1, 0x01}, Voice{"Cymbal", -1, 0x02}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
