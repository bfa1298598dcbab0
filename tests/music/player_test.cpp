// The IMF player: the load and its in-place conversion, the tick's timing and wrap, the timer
// hook and its undoing, the stop, and the silent fallbacks for songs it cannot play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "music/music.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "state/state.h"
#include "support/demo_test.h"
#include "support/test_folder.h"

namespace {

constexpr uint8_t kTimerTick = 0x1C;

struct Record {
    uint8_t reg;
    uint8_t value;
    uint16_t delay;
};

std::string write_file(const TestFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<uint8_t> imf_bytes(const std::vector<Record>& records) {
    std::vector<uint8_t> bytes;
    for (const Record& r : records) {
        bytes.insert(bytes.end(), {r.reg, r.value, static_cast<uint8_t>(r.delay), static_cast<uint8_t>(r.delay >> 8)});
    }
    return bytes;
}

// A file as long as the block read, each record naming its index in register and value, with
// the given delay everywhere.
std::vector<uint8_t> full_song(uint16_t delay) {
    std::vector<Record> records;
    for (unsigned k = 0; k < kMusicReadSize / 4; ++k) {
        records.push_back({static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), delay});
    }
    return imf_bytes(records);
}

class PlayerTest : public DemoTest {
protected:
    const TestFolder folder;  // the songs this test writes

    explicit PlayerTest(const pc::MachineConfig& config = {}) : DemoTest(config) {
        adlib_detect();
        music_buffer = far_calloc(kMusicBufferSize, 1);
        log_start = machine.bios().console_log().size();
    }

    uint8_t* buffer() { return far_bytes(music_buffer); }
    std::string console_since_start() { return machine.bios().console_log().substr(log_start); }
    void load(const std::vector<Record>& records, const std::string& name = "song.imf") {
        music_load(write_file(folder, name, imf_bytes(records)).c_str());
    }
    // Runs one tick and tells how many register writes it made: each costs two port cycles.
    int tick_writes() {
        const pc::Nanos before = machine.now();
        music_step();
        return static_cast<int>((machine.now() - before) / (2 * pc::kPortAccessCost));
    }

    size_t log_start = 0;
};

TEST_F(PlayerTest, ShortFileConvertsAndTheRestBecomesRegisterZeroEvents) {
    load({{0x20, 0x01, 1}, {0x40, 0x02, 256}, {0x60, 0x03, 300}, {0xB0, 0x24, 0x1234}});
    const std::vector<uint8_t> expected = {0x20, 0x01, 1, 0x40, 0x02, 0, 0x60, 0x03, 44, 0xB0, 0x24, 0x34};
    EXPECT_EQ(std::vector<uint8_t>(buffer(), buffer() + 12), expected) << "delays keep their low byte";
    for (unsigned offset = 12; offset < kMusicBufferSize; ++offset) {
        ASSERT_EQ(buffer()[offset], 0) << "offset " << offset;
    }
    EXPECT_EQ(music_pos, 0);
    EXPECT_TRUE(music_playable);
}

TEST_F(PlayerTest, FullFileKeepsItsUnconvertedBytesAndTheTailReadsTheBuffer) {
    for (unsigned offset = 0; offset < kMusicBufferSize; ++offset) buffer()[offset] = 0xAA;
    std::vector<uint8_t> file = full_song(7);
    file.resize(file.size() + 400, 0x55);  // beyond the block read: never seen
    music_load(write_file(folder, "full.imf", file).c_str());

    for (unsigned k = 0; k < kMusicReadSize / 4; ++k) {
        ASSERT_EQ(buffer()[3 * k], static_cast<uint8_t>(k)) << "event " << k;
        ASSERT_EQ(buffer()[3 * k + 1], static_cast<uint8_t>(k >> 8)) << "event " << k;
        ASSERT_EQ(buffer()[3 * k + 2], 7) << "event " << k;
    }
    // The 13 records past the read come from what the buffer held there.
    for (unsigned k = kMusicReadSize / 4; k < kMusicEventCount; ++k) {
        ASSERT_EQ(buffer()[3 * k], 0xAA) << "event " << k;
    }
    for (unsigned offset = kMusicWrapOffset; offset < kMusicReadSize; ++offset) {
        ASSERT_EQ(buffer()[offset], file[offset]) << "offset " << offset << " keeps the file's byte";
    }
    for (unsigned offset = kMusicReadSize; offset < kMusicBufferSize; ++offset) {
        ASSERT_EQ(buffer()[offset], 0xAA) << "offset " << offset << " is not read";
    }
}

struct TickState {
    uint16_t pos;
    uint16_t wait;
    int writes;
};

TEST_F(PlayerTest, DelaysSpaceTheEventsAndZeroDelaysShareATick) {
    load({{0x20, 0x01, 1}, {0x40, 0x02, 0}, {0x60, 0x03, 0}, {0x80, 0x04, 2}, {0xA0, 0x05, 1}});
    // Past the last record the zero events of the tail follow in the same tick, up to and
    // including the one at the wrap offset, and the pass starts over with the first record.
    const std::vector<TickState> expected = {
        {3, 0, 1},                        // delay 1: the next event is due next tick
        {12, 1, 3},                       // three events, the last with delay 2
        {12, 0, 0},                       //
        {15, 0, 1},                       //
        {3, 0, kMusicEventCount - 5 + 1 + 1},  // the tail, the event at 0xBFAC, record 0
        {12, 1, 3},
    };
    for (size_t t = 0; t < expected.size(); ++t) {
        const int writes = tick_writes();
        EXPECT_EQ(music_pos, expected[t].pos) << "tick " << t;
        EXPECT_EQ(music_wait, expected[t].wait) << "tick " << t;
        EXPECT_EQ(writes, expected[t].writes) << "tick " << t;
    }
}

TEST_F(PlayerTest, TheEventAtTheWrapOffsetIsTakenAndItsDelayCarriesOver) {
    std::vector<uint8_t> file = full_song(1);
    file[kMusicWrapOffset + 2] = 3;  // the delay byte of the record that lands at 0xBFAC
    // The last converted event is the last unread record: it takes its delay from the buffer.
    buffer()[kMusicReadSize + 12 * 4 + 2] = 1;
    music_load(write_file(folder, "wrap.imf", file).c_str());
    music_pos = kMusicWrapOffset - 3;
    music_step();
    EXPECT_EQ(music_pos, kMusicWrapOffset) << "not past it yet: the test is greater than";
    EXPECT_EQ(music_wait, 0);
    music_step();
    EXPECT_EQ(music_pos, 0);
    EXPECT_EQ(music_wait, 2);
    EXPECT_EQ(tick_writes(), 0);
    EXPECT_EQ(tick_writes(), 0);
    EXPECT_EQ(tick_writes(), 1) << "the first event follows 3 ticks after the last";
    EXPECT_EQ(music_pos, 3);
}

TEST_F(PlayerTest, ARunOfZeroDelaysNeverLeavesTheConvertedEvents) {
    // A full file whose only delay is its first record's: the run through the rest, the
    // unconverted bytes at 0xBFAC included, takes exactly one pass and stops at record 0.
    std::vector<uint8_t> file = full_song(0);
    file[2] = 5;
    music_load(write_file(folder, "zeros.imf", file).c_str());
    ASSERT_TRUE(music_playable);
    EXPECT_EQ(tick_writes(), 1);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(tick_writes(), 0);
    EXPECT_EQ(tick_writes(), kMusicEventCount + 1);
    EXPECT_EQ(music_pos, 3);
    EXPECT_EQ(music_wait, 4);
}

struct SilentCase {
    const char* what;
    std::vector<uint8_t> bytes;  // empty with `missing` for no file at all
    bool missing;
    const char* fault;
};

// Names the case in test listings instead of dumping its bytes (which include a pointer).
void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.what; }

class SilentSongTest : public PlayerTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentSongTest, PlaysNothingAfterOneWarning) {
    const SilentCase& c = GetParam();
    const std::string path = c.missing ? (folder / "no-such-song.imf").string() : write_file(folder, "silent.imf", c.bytes);
    music_load(path.c_str());
    EXPECT_FALSE(music_playable);
    EXPECT_EQ(console_since_start(), path + ": " + c.fault + "; playing without music.\n");
    for (int t = 0; t < 3; ++t) EXPECT_EQ(tick_writes(), 0) << c.what;
    EXPECT_EQ(music_pos, 0);
    EXPECT_EQ(music_wait, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SilentSongTest,
    ::testing::Values(SilentCase{"Missing", {}, true, "cannot be opened"},
                      SilentCase{"Empty", {}, false, "holds no delay between its events"},
                      // 256 keeps a low byte of 0: no delay is left anywhere in the pass.
                      SilentCase{"Delays256", imf_bytes({{0x20, 0x01, 256}, {0x40, 0x02, 512}}), false,
                                 "holds no delay between its events"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PlayerTest, HookSpeedsTheTimerAndUnhookPutsBackTheSavedVector) {
    const InterruptHandler bios_tick = get_vector(kTimerTick);
    ASSERT_EQ(saved_timer_vector, bios_tick);
    music_hook();
    EXPECT_EQ(get_vector(kTimerTick), &music_timer_handler);
    EXPECT_EQ(machine.pit().divisor(), 19886u);
    EXPECT_EQ(machine.pit().mode(), 3);
    EXPECT_TRUE(machine.interrupts_enabled());
    music_unhook();
    EXPECT_EQ(get_vector(kTimerTick), bios_tick);
    EXPECT_EQ(machine.pit().divisor(), 65535u) << "65535, not the BIOS's 65536";
    EXPECT_TRUE(machine.interrupts_enabled());
}

TEST_F(PlayerTest, HookedTwiceUnhookedOnceIsUnhooked) {
    music_hook();
    music_hook();
    EXPECT_EQ(get_vector(kTimerTick), &music_timer_handler);
    music_unhook();
    EXPECT_EQ(get_vector(kTimerTick), saved_timer_vector);
    EXPECT_EQ(machine.pit().divisor(), 65535u);
    music_unhook();
    EXPECT_EQ(get_vector(kTimerTick), saved_timer_vector) << "unhooking again is harmless";
}

TEST_F(PlayerTest, TheInterruptPlaysSixtyTicksASecondAndEndsEachInterrupt) {
    std::vector<Record> song(100, Record{0x00, 0x00, 1});
    load(song);
    music_hook();
    machine.advance(pc::kSecond);
    music_unhook();
    EXPECT_EQ(music_pos, 3 * 60);
    EXPECT_EQ(machine.pic().in_service(), 0);
    const uint16_t stopped_at = music_pos;
    machine.advance(pc::kSecond);
    EXPECT_EQ(music_pos, stopped_at) << "unhooked, the song waits for music_step";
}

TEST_F(PlayerTest, StopUnhooksFreesTheBufferAndRewinds) {
    load({{0x20, 0x01, 5}, {0x40, 0x02, 5}});
    music_hook();
    machine.advance(pc::kSecond / 10);
    ASSERT_EQ(music_pos, 6);
    const uint16_t wait = music_wait;
    music_stop();
    EXPECT_FALSE(music_buffer);
    EXPECT_EQ(music_pos, 0);
    EXPECT_EQ(music_wait, wait) << "the stop leaves the wait as it was";
    EXPECT_EQ(get_vector(kTimerTick), saved_timer_vector);
    EXPECT_EQ(machine.pit().divisor(), 65535u);
    EXPECT_EQ(tick_writes(), 0) << "nothing is played from a freed buffer";
    music_stop();
    EXPECT_FALSE(music_buffer);
}

// Without the card nothing touches the timer or the vector, and the song is never stepped;
// the load still reads the file.
class NoCardPlayerTest : public PlayerTest {
protected:
    NoCardPlayerTest() : PlayerTest(no_card()) {}
    static pc::MachineConfig no_card() {
        pc::MachineConfig config;
        config.adlib = false;
        return config;
    }
};

TEST_F(NoCardPlayerTest, TimerAndSongAreLeftAlone) {
    ASSERT_EQ(music_mode, 0);
    const InterruptHandler bios_tick = get_vector(kTimerTick);
    load({{0x20, 0x01, 1}, {0x40, 0x02, 1}});
    EXPECT_EQ(buffer()[0], 0x20) << "loaded all the same";
    EXPECT_EQ(buffer()[3], 0x40);
    music_hook();
    EXPECT_EQ(get_vector(kTimerTick), bios_tick);
    EXPECT_EQ(machine.pit().divisor(), 65536u);
    music_step();
    EXPECT_EQ(music_pos, 0);
    music_unhook();
    EXPECT_EQ(machine.pit().divisor(), 65536u);
    music_stop();
    EXPECT_EQ(get_vector(kTimerTick), bios_tick);
    EXPECT_EQ(machine.pit().divisor(), 65536u);
    EXPECT_FALSE(music_buffer);
}

}  // namespace
