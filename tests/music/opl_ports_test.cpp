// The music's register programs as the bus carries them: the card test and its clear, the
// chip reset before a load, the timer tick's writes, and the interval timer's reprogramming
// around the hook, with interrupts off while the rate and the vector change.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "music/music.h"
#include "state/state.h"
#include "support/demo_test.h"
#include "support/test_folder.h"
#include "support/port_log.h"

namespace {

constexpr uint16_t kOplIndex = 0x388;
constexpr uint16_t kOplData = 0x389;
constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitControl = 0x43;
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kTimerTick = 0x1C;

PortProgram opl(PortProgram program, uint8_t reg, uint8_t value) { return program.out(kOplIndex, reg).out(kOplData, value); }

// Registers first..last set to 0, ascending.
PortProgram opl_zeroes(unsigned first, unsigned last) {
    PortProgram program;
    for (unsigned reg = first; reg <= last; ++reg) program = opl(program, static_cast<uint8_t>(reg), 0);
    return program;
}

// The presence test up to its verdict: timers and flags reset, status A, timer 1 started, a
// hundred discarded status reads, status B, timers and flags reset again.
PortProgram presence_test() {
    PortProgram program = opl(opl(PortProgram{}, 0x04, 0x60), 0x04, 0x80);
    program.in(kOplIndex);
    program = opl(opl(program, 0x02, 0xFF), 0x04, 0x21);
    for (int i = 0; i < 100 + 1; ++i) program.in(kOplIndex);
    return opl(opl(program, 0x04, 0x60), 0x04, 0x80);
}

PortProgram timer_program(uint8_t low, uint8_t high) {
    return PortProgram{}.out(kPitControl, 0x36).out(kPitChannel0, low).out(kPitChannel0, high);
}

std::string write_song(const TestFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}


class OplPortsTest : public DemoTest {
protected:
    const TestFolder folder;  // the songs this test writes

    explicit OplPortsTest(const pc::MachineConfig& config = {}) : DemoTest(config) {}

    void allocate_music_buffer() {
        music_buffer = far_calloc(kMusicBufferSize, 1);
        ASSERT_TRUE(music_buffer);
    }

    PortLog log{machine};
};

struct DetectCase {
    const char* name;
    bool card;
    uint16_t mode;
};

class DetectPortsTest : public ::testing::TestWithParam<DetectCase> {};

// The clear runs only on a card that answered, stops at the last waveform register 0xF5 and is
// followed by the waveform enable; a missing card gets the test's writes and nothing more.
TEST_P(DetectPortsTest, PresenceTestThenClearTo0xF5ThenWaveformEnable) {
    pc::MachineConfig config;
    config.adlib = GetParam().card;
    pc::Machine machine(config);
    machine.bios().set_echo(false);
    pc::install_machine(&machine);
    demo_load();
    PortLog log(machine);
    adlib_detect();

    PortProgram expected = presence_test();
    if (GetParam().card) expected = opl(expected.then(opl_zeroes(0x01, 0xF5)), 0x01, 0x20);
    EXPECT_TRUE(expected.matches(log.on({kOplIndex, kOplData})));
    EXPECT_EQ(music_mode, GetParam().mode);
    EXPECT_FALSE(log.touched(kPitChannel0, kPitControl)) << "the test leaves the interval timer alone";
    pc::install_machine(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cards, DetectPortsTest,
                         ::testing::Values(DetectCase{"CardPresent", true, 2}, DetectCase{"NoCard", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OplPortsTest, StatusReadsAreTheOnesTheVerdictIsTakenFrom) {
    adlib_detect();
    const std::vector<BusAccess> reads = [&] {
        std::vector<BusAccess> only;
        for (const BusAccess& access : log.on({kOplIndex})) {
            if (!access.write) only.push_back(access);
        }
        return only;
    }();
    ASSERT_EQ(reads.size(), 102u);
    EXPECT_EQ(reads.front().value & 0xE0, 0x00) << "status A, with the flags just reset";
    EXPECT_EQ(reads.back().value & 0xE0, 0xC0) << "status B, timer 1 run out";
    EXPECT_EQ(music_mode, 2);
}

// opl_reset, alone and as the first thing a load does, whatever the file holds: 255 pairs,
// registers 1 to 255 ascending, register 0 never.
TEST_F(OplPortsTest, ResetWritesZeroToRegisters1To255AndALoadStartsWithIt) {
    const PortProgram reset = opl_zeroes(0x01, 0xFF);
    ASSERT_EQ(reset.size(), 2u * 255);
    opl_reset();
    EXPECT_TRUE(reset.matches(log.accesses));

    allocate_music_buffer();
    log.clear();
    music_load(write_song(folder, "ports.imf", {0x20, 0x01, 0x01, 0x00, 0x40, 0x3F, 0x02, 0x00}).c_str());
    EXPECT_TRUE(reset.matches(log.on({kOplIndex, kOplData}))) << "the load plays no event";

    log.clear();
    music_load("/nonexistent/song.imf");
    EXPECT_TRUE(reset.matches(log.on({kOplIndex, kOplData}))) << "the chip is reset before the file is looked at";
}

// Each event is one register write, index then value; the interrupt's tick ends with the
// non-specific EOI to the interrupt controller after the chip writes.
TEST_F(OplPortsTest, TickWritesItsEventsAndTheHandlerThenEndsTheInterrupt) {
    adlib_detect();
    allocate_music_buffer();
    music_load(write_song(folder, "tick.imf", {0x20, 0x01, 0x00, 0x00, 0x40, 0x3F, 0x02, 0x00, 0xA0, 0x44, 0x01, 0x00}).c_str());
    log.clear();
    music_step();
    EXPECT_TRUE(opl(opl(PortProgram{}, 0x20, 0x01), 0x40, 0x3F).matches(log.on({kOplIndex, kOplData})));

    log.clear();
    music_step();
    EXPECT_TRUE(PortProgram{}.matches(log.on({kOplIndex, kOplData}))) << "the second tick of a delay of 2 plays nothing";

    log.clear();
    music_timer_handler();
    EXPECT_TRUE(opl(PortProgram{}, 0xA0, 0x44).out(kPicCommand, 0x20).matches(log.on({kOplIndex, kOplData, kPicCommand})));
}

// The divisor goes in with interrupts off, so that no tick sees half of it: for the hook the
// vector is already the handler's when the timer is sped up; for the unhook the timer is slowed
// before the saved vector goes back. Interrupts are on again on return.
TEST_F(OplPortsTest, HookAndUnhookProgramTheTimerWithInterruptsOff) {
    adlib_detect();
    log.clear();
    std::vector<InterruptHandler> vector_at_access;
    log.on_access = [&](const BusAccess&) { vector_at_access.push_back(get_vector(kTimerTick)); };

    music_hook();
    EXPECT_TRUE(timer_program(0xAE, 0x4D).matches(log.accesses));
    for (size_t i = 0; i < log.accesses.size(); ++i) {
        EXPECT_FALSE(log.accesses[i].interrupts_enabled) << "hook access " << i;
        EXPECT_EQ(vector_at_access[i], &music_timer_handler) << "hook access " << i;
    }
    EXPECT_TRUE(machine.interrupts_enabled());

    log.clear();
    vector_at_access.clear();
    music_unhook();
    EXPECT_TRUE(timer_program(0xFF, 0xFF).matches(log.accesses));
    for (size_t i = 0; i < log.accesses.size(); ++i) {
        EXPECT_FALSE(log.accesses[i].interrupts_enabled) << "unhook access " << i;
        EXPECT_EQ(vector_at_access[i], &music_timer_handler) << "unhook access " << i;
    }
    EXPECT_EQ(get_vector(kTimerTick), saved_timer_vector);
    EXPECT_TRUE(machine.interrupts_enabled());

    log.clear();
    music_hook();
    music_hook();
    music_unhook();
    EXPECT_TRUE(timer_program(0xAE, 0x4D).then(timer_program(0xAE, 0x4D)).then(timer_program(0xFF, 0xFF))
                    .matches(log.accesses))
        << "a second hook repeats the same writes";
}

class NoCardPortsTest : public OplPortsTest {
protected:
    NoCardPortsTest() : OplPortsTest(no_card()) {}
    static pc::MachineConfig no_card() {
        pc::MachineConfig config;
        config.adlib = false;
        return config;
    }
};

// Without the card the whole life of the song leaves the interval timer and the interrupt
// controller alone: only the chip's floating ports are written, by the load's reset.
TEST_F(NoCardPortsTest, MusicModeZeroNeverTouchesTheTimer) {
    adlib_detect();
    ASSERT_EQ(music_mode, 0);
    allocate_music_buffer();
    log.clear();
    music_hook();
    music_step();
    music_unhook();
    EXPECT_TRUE(PortProgram{}.matches(log.accesses)) << "hook, step and unhook do nothing at all";

    music_load(write_song(folder, "silent.imf", {0x20, 0x01, 0x01, 0x00}).c_str());
    EXPECT_TRUE(opl_zeroes(0x01, 0xFF).matches(log.on({kOplIndex, kOplData}))) << "the load still resets the chip";
    EXPECT_FALSE(log.touched(kPitChannel0, kPitControl));
    log.clear();
    music_hook();
    for (int i = 0; i < 5; ++i) music_step();
    music_stop();
    EXPECT_TRUE(PortProgram{}.matches(log.accesses));
    EXPECT_FALSE(log.touched(kPitChannel0, kPitControl));
}

}  // namespace
