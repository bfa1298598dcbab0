// The AdLib card: the chip's timers and status byte on virtual time, the detection a program
// runs, and the sound the OPL cores render from the register writes at their times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "pc/adlib.h"
#include "support/machine_test.h"

namespace {

using pc::kMicrosecond;
using pc::Nanos;

void opl_write(uint8_t index, uint8_t value) {
    outp(0x388, index);
    outp(0x389, value);
}

int64_t samples_due(Nanos t) { return t * pc::kOplSampleRate / pc::kSecond; }

struct Detection {
    uint8_t status_a;
    uint8_t status_b;
};

// The presence test as a program runs it: timers reset, a status read, timer 1 at 0xFF
// started, 100 status reads as the only wait, a status read.
Detection detect() {
    opl_write(0x04, 0x60);
    opl_write(0x04, 0x80);
    const uint8_t a = inp(0x388);
    opl_write(0x02, 0xFF);
    opl_write(0x04, 0x21);
    for (int i = 0; i < 100; ++i) inp(0x388);
    const uint8_t b = inp(0x388);
    opl_write(0x04, 0x60);
    opl_write(0x04, 0x80);
    return {a, b};
}

class AdLibTest : public MachineTest {
protected:
    // The status flags (bits 7-5) at time t, read without the read's own bus cycle, so that a
    // boundary can be looked at from both sides.
    uint8_t flags_at(Nanos t) {
        machine.advance(t - machine.now());
        return machine.adlib()->read_port(0x388) & 0xE0;
    }
};

TEST_F(AdLibTest, DetectionSeesNoFlagsThenTimer1) {
    const Detection seen = detect();
    EXPECT_EQ(seen.status_a & 0xE0, 0x00);
    EXPECT_EQ(seen.status_b & 0xE0, 0xC0);
    EXPECT_EQ(inp(0x388) & 0xE0, 0x00) << "the closing reset clears the flags";
}

class NoCardTest : public MachineTest {
protected:
    NoCardTest() : MachineTest(pc::MachineConfig{.adlib = false}) {}
};

TEST_F(NoCardTest, DetectionFailsOnFloatingPorts) {
    EXPECT_EQ(machine.adlib(), nullptr);
    const Detection seen = detect();
    EXPECT_EQ(seen.status_a, 0xFF);
    EXPECT_EQ(seen.status_b, 0xFF);
    std::vector<int16_t> sound;
    machine.advance(pc::kSecond / 10);
    machine.take_audio(sound);
    EXPECT_EQ(static_cast<int64_t>(sound.size()), samples_due(machine.now()));
    EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](int16_t s) { return s == 0; }));
}

// ---- Timers ------------------------------------------------------------------------------

struct TimerCase {
    const char* name;
    uint8_t preset_register;
    uint8_t preset;
    uint8_t control;  // register 4: masks and start bits
    Nanos overflow;   // after the start write; 0 = never shows
    uint8_t flags;    // status bits 7-5 once it has
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class AdLibTimerTest : public AdLibTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(AdLibTimerTest, FlagRisesAtTheOverflowAndNotBefore) {
    const TimerCase& c = GetParam();
    opl_write(c.preset_register, c.preset);
    outp(0x388, 0x04);
    const Nanos start = machine.now();  // the data write takes effect as it is made
    outp(0x389, c.control);
    if (c.overflow == 0) {
        EXPECT_EQ(flags_at(start + 100'000 * kMicrosecond), 0x00);
        return;
    }
    EXPECT_EQ(flags_at(start + c.overflow - 1), 0x00);
    EXPECT_EQ(flags_at(start + c.overflow), c.flags);
    EXPECT_EQ(flags_at(start + 50 * c.overflow), c.flags) << "the flag stays until reset";
}

INSTANTIATE_TEST_SUITE_P(
    Units, AdLibTimerTest,
    ::testing::Values(TimerCase{"Timer1Counts80us", 0x02, 0xFF, 0x21, 80 * kMicrosecond, 0xC0},
                      TimerCase{"Timer1FromZero", 0x02, 0x00, 0x01, 256 * 80 * kMicrosecond, 0xC0},
                      TimerCase{"Timer2Counts320us", 0x03, 0xFE, 0x42, 2 * 320 * kMicrosecond, 0xA0},
                      TimerCase{"Timer1Masked", 0x02, 0xFF, 0x41, 0, 0},
                      TimerCase{"Timer2Masked", 0x03, 0xFF, 0x22, 0, 0},
                      TimerCase{"NotStarted", 0x02, 0xFF, 0x00, 0, 0}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(AdLibTest, BothTimersRaiseBothFlags) {
    opl_write(0x02, 0xFF);
    opl_write(0x03, 0xFF);
    opl_write(0x04, 0x03);
    machine.advance(400 * kMicrosecond);
    EXPECT_EQ(inp(0x388) & 0xE0, 0xE0);
}

TEST_F(AdLibTest, ResetClearsTheFlagsOfARunningTimerWhichRaisesItsFlagAgain) {
    opl_write(0x02, 0xF6);  // 10 ticks: 800 us
    opl_write(0x04, 0x01);
    machine.advance(1000 * kMicrosecond);
    ASSERT_EQ(inp(0x388) & 0xE0, 0xC0);
    outp(0x388, 0x04);
    const Nanos reset = machine.now();
    outp(0x389, 0x80);
    EXPECT_EQ(inp(0x388) & 0xE0, 0x00);
    // The counter was not restarted: it overflows again 1600 us after its start.
    const Nanos second_overflow = reset - 1000 * kMicrosecond - 3 * kMicrosecond + 1600 * kMicrosecond;
    EXPECT_EQ(flags_at(second_overflow - 1), 0x00);
    EXPECT_EQ(flags_at(second_overflow), 0xC0);
}

TEST_F(AdLibTest, AnOverflowWhileMaskedLeavesNoFlagAfterUnmasking) {
    opl_write(0x02, 0xFF);
    opl_write(0x04, 0x41);  // running, masked
    machine.advance(1000 * kMicrosecond);
    opl_write(0x04, 0x01);  // unmasked, still running
    EXPECT_EQ(inp(0x388) & 0xE0, 0x00);
    machine.advance(80 * kMicrosecond);
    EXPECT_EQ(inp(0x388) & 0xE0, 0xC0);
}

TEST_F(AdLibTest, DataPortReadsFloat) { EXPECT_EQ(inp(0x389), 0xFF); }

// ---- Sound -------------------------------------------------------------------------------

// A plain organ-like tone on channel 0 (operators 0 and 3), about 440 Hz, then key-on.
void program_note() {
    const uint8_t setup[][2] = {{0x01, 0x20}, {0x20, 0x01}, {0x40, 0x10}, {0x60, 0xF0}, {0x80, 0x77},
                                {0x23, 0x01}, {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x77}, {0xA0, 0x41}};
    for (const auto& write : setup) opl_write(write[0], write[1]);
}
void key_on() { opl_write(0xB0, 0x32); }

class OplCoreTest : public MachineTest, public ::testing::WithParamInterface<pc::OplCore> {
protected:
    OplCoreTest() : MachineTest(pc::MachineConfig{.opl_core = GetParam()}) {}
    pc::AdLib& card() { return *machine.adlib(); }
};

TEST_P(OplCoreTest, SilentUntilKeyOnThenSounds) {
    program_note();
    machine.advance(20'000 * kMicrosecond);
    outp(0x388, 0xB0);
    const Nanos key_on_time = machine.now();
    outp(0x389, 0x32);
    machine.advance(100'000 * kMicrosecond);

    // One render after all the writes: each write must still land at its own time.
    std::vector<int16_t> sound;
    card().render_until(machine.now(), sound);
    ASSERT_EQ(static_cast<int64_t>(sound.size()), samples_due(machine.now()));
    const int64_t first_heard = samples_due(key_on_time);
    EXPECT_TRUE(std::all_of(sound.begin(), sound.begin() + first_heard, [](int16_t s) { return s == 0; }))
        << "silence before key-on";
    const auto loud = std::find_if(sound.begin(), sound.end(), [](int16_t s) { return std::abs(s) > 100; });
    ASSERT_NE(loud, sound.end()) << "the note sounds";
    EXPECT_LT(loud - sound.begin(), first_heard + pc::kOplSampleRate / 100) << "within 10 ms of key-on";
    const int peak = std::abs(*std::max_element(sound.begin() + first_heard, sound.end(),
                                                [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(peak, 1000);
}

TEST_P(OplCoreTest, SoundDoesNotDependOnHowItIsTakenInPieces) {
    // The same writes at the same times, rendered in one piece and in uneven pieces.
    auto play = [&](pc::Machine& on, const std::vector<Nanos>& cuts) {
        pc::install_machine(&on);
        std::vector<int16_t> sound;
        size_t cut = 0;
        program_note();
        for (int step = 0; step < 40; ++step) {
            if (step == 5) key_on();
            if (step == 30) opl_write(0xB0, 0x12);  // key-off
            on.advance(1234 * kMicrosecond);
            while (cut < cuts.size() && cuts[cut] <= on.now()) on.adlib()->render_until(cuts[cut++], sound);
        }
        on.adlib()->render_until(on.now(), sound);
        pc::install_machine(&machine);
        return sound;
    };
    pc::Machine whole_machine(pc::MachineConfig{.opl_core = GetParam()});
    pc::Machine pieces_machine(pc::MachineConfig{.opl_core = GetParam()});
    pc::Machine again_machine(pc::MachineConfig{.opl_core = GetParam()});
    const std::vector<int16_t> whole = play(whole_machine, {});
    std::vector<Nanos> cuts;
    for (Nanos t = 1; t < 49'000 * kMicrosecond; t = t * 3 + 7777) cuts.push_back(t);
    const std::vector<int16_t> pieces = play(pieces_machine, cuts);
    const std::vector<int16_t> again = play(again_machine, {});
    ASSERT_EQ(whole.size(), static_cast<size_t>(samples_due(whole_machine.now())));
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](int16_t s) { return s != 0; }));
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(again, whole) << "deterministic";
}

TEST_P(OplCoreTest, WaveformsAreHeardOnlyWhileSelectionIsEnabled) {
    // Register 0x01 before and after the carrier's waveform register (0xE3) is written.
    auto play = [&](uint8_t before, uint8_t waveform, uint8_t after) {
        pc::Machine on(pc::MachineConfig{.opl_core = GetParam()});
        pc::install_machine(&on);
        program_note();
        opl_write(0x01, before);
        opl_write(0xE3, waveform);
        opl_write(0x01, after);
        // Past the register writes, which the Nuked core spaces out, before the note starts.
        on.advance(10'000 * kMicrosecond);
        key_on();
        on.advance(50'000 * kMicrosecond);
        std::vector<int16_t> sound;
        on.adlib()->render_until(on.now(), sound);
        pc::install_machine(&machine);
        return sound;
    };
    constexpr uint8_t kSine = 0x00, kHalfSine = 0x01, kOff = 0x00, kOn = 0x20;
    EXPECT_EQ(play(kOff, kHalfSine, kOff), play(kOff, kSine, kOff)) << "a sine while selection is off";
    EXPECT_NE(play(kOn, kHalfSine, kOn), play(kOn, kSine, kOn)) << "the half sine once it is on";
    EXPECT_EQ(play(kOn, kHalfSine, kOff), play(kOn, kSine, kOff)) << "turning selection off brings the sine back";
    EXPECT_EQ(play(kOff, kHalfSine, kOn), play(kOn, kHalfSine, kOn)) << "the register kept what was written";
}

INSTANTIATE_TEST_SUITE_P(Cores, OplCoreTest,
                         ::testing::Values(pc::OplCore::Nuked, pc::OplCore::Mame, pc::OplCore::Woody),
                         [](const ::testing::TestParamInfo<pc::OplCore>& info) {
                             switch (info.param) {
                             case pc::OplCore::Nuked: return std::string("Nuked");
                             case pc::OplCore::Mame: return std::string("Mame");
                             case pc::OplCore::Woody: return std::string("Woody");
                             }
                             return std::string("Unknown");
                         });

TEST_F(AdLibTest, SampleCountFollowsVirtualTime) {
    struct Step {
        Nanos until;
        int64_t total;  // floor(until * 49716 / 1 s)
    };
    const Step steps[] = {{0, 0},         {20'114, 0},           {20'115, 1},     {1'000'000, 49},
                          {999'999, 49},  {pc::kSecond, 49716},  {3 * pc::kSecond + 1, 149148}};
    std::vector<int16_t> sound;
    for (const Step& step : steps) {
        machine.adlib()->render_until(step.until, sound);
        EXPECT_EQ(static_cast<int64_t>(sound.size()), step.total) << "at " << step.until << " ns";
        EXPECT_EQ(machine.adlib()->samples_rendered(), step.total);
    }
}

TEST_F(AdLibTest, MachineHandsTheCardsSoundToTheHost) {
    program_note();
    key_on();
    machine.advance(pc::kSecond / 5);
    std::vector<int16_t> first;
    machine.take_audio(first);
    std::vector<int16_t> second;
    machine.advance(pc::kSecond / 5);
    machine.take_audio(second);
    EXPECT_EQ(first.size() + second.size(), static_cast<size_t>(samples_due(machine.now())));
    EXPECT_TRUE(std::any_of(second.begin(), second.end(), [](int16_t s) { return s != 0; }));
}

}  // namespace
