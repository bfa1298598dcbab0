// The AdLib card as the demo finds and prepares it: the presence test, its messages and
// the 2-second pause, the captured timer-tick vector, and what the register clears leave on
// the chip, heard through the card's sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "music/music.h"
#include "pc/adlib.h"
#include "support/demo_test.h"

namespace {

constexpr uint8_t kTimerTick = 0x1C;

void stand_in_handler() {}


// Channel `channel` as a bare carrier: the modulator at full attenuation, so what sounds is the
// carrier's waveform itself, held at full level while keyed on.
void key_bare_carrier(int channel, uint8_t waveform) {
    const uint8_t modulator = static_cast<uint8_t>((channel / 3) * 8 + channel % 3);
    const uint8_t carrier = static_cast<uint8_t>(modulator + 3);
    opl_write(static_cast<uint8_t>(0x20 + modulator), 0x21);
    opl_write(static_cast<uint8_t>(0x40 + modulator), 0x3F);
    opl_write(static_cast<uint8_t>(0x60 + modulator), 0xF0);
    opl_write(static_cast<uint8_t>(0x80 + modulator), 0x00);
    opl_write(static_cast<uint8_t>(0x20 + carrier), 0x21);
    opl_write(static_cast<uint8_t>(0x40 + carrier), 0x00);
    opl_write(static_cast<uint8_t>(0x60 + carrier), 0xF0);
    opl_write(static_cast<uint8_t>(0x80 + carrier), 0x00);
    opl_write(static_cast<uint8_t>(0xE0 + carrier), waveform);
    opl_write(static_cast<uint8_t>(0xC0 + channel), 0x00);
    opl_write(static_cast<uint8_t>(0xA0 + channel), 0x44);  // about 440 Hz in block 4
    opl_write(static_cast<uint8_t>(0xB0 + channel), 0x32);
}

void key_off(int channel) { opl_write(static_cast<uint8_t>(0xB0 + channel), 0x00); }

struct Swing {
    int highest;
    int lowest;
};

class OplTest : public DemoTest {
protected:
    // A vector of its own to put back, so that a test can tell it from none. The waveforms'
    // shapes are the chip's own: the card's output stage would take a half sine's DC away, so
    // the tests listen at the chip's DAC.
    OplTest() {
        saved_timer_vector = &stand_in_handler;
        machine.adlib()->set_output_stage(false);
    }

    // The sound of the next 50 ms, after what came before has been taken away.
    Swing listen() {
        std::vector<int16_t> samples;
        machine.take_audio(samples);
        samples.clear();
        machine.advance(pc::kSecond / 20);
        machine.take_audio(samples);
        Swing swing{0, 0};
        for (int16_t s : samples) {
            swing.highest = std::max<int>(swing.highest, s);
            swing.lowest = std::min<int>(swing.lowest, s);
        }
        return swing;
    }

    // A half sine sounds on one side of zero only, but only while waveform selection is on:
    // otherwise the chip plays every operator as a sine.
    static bool one_sided(const Swing& swing) {
        return std::min(swing.highest, -swing.lowest) * 20 < std::max(swing.highest, -swing.lowest);
    }
};

TEST_F(OplTest, CardFoundSetsModeCapturesTheVectorAndWaits) {
    const InterruptHandler before = get_vector(kTimerTick);
    const pc::Nanos start = machine.now();
    adlib_detect();
    EXPECT_EQ(music_mode, 2);
    EXPECT_EQ(saved_timer_vector, before);
    EXPECT_EQ(get_vector(kTimerTick), before) << "detection only reads the vector";
    EXPECT_TRUE(machine.interrupts_enabled());
    EXPECT_EQ(machine.bios().console_log(), "\nAdLib card detected.\n");
    const pc::Nanos spent = machine.now() - start;
    EXPECT_GE(spent, 2 * pc::kSecond);
    EXPECT_LT(spent, 2 * pc::kSecond + pc::kSecond / 100) << "the pause is the 2 s and the port cycles";
}

// A machine without the card: its ports float at 0xFF, which fails the first status test.
class FloatingPortsTest : public DemoTest {
protected:
    FloatingPortsTest() : DemoTest(config()) { saved_timer_vector = &stand_in_handler; }
    static pc::MachineConfig config() {
        pc::MachineConfig c;
        c.adlib = false;
        return c;
    }
};

TEST_F(FloatingPortsTest, NoCardMeansSilenceAndTheVectorLeftAlone) {
    music_mode = 2;  // as a stale value would be: the test must write it
    const pc::Nanos start = machine.now();
    adlib_detect();
    EXPECT_EQ(music_mode, 0);
    EXPECT_EQ(saved_timer_vector, &stand_in_handler) << "not captured without the card";
    EXPECT_EQ(machine.bios().console_log(), "\nAdLib card not detected.\nSound is disabled.\n");
    EXPECT_GE(machine.now() - start, 2 * pc::kSecond);
}

struct StatusCase {
    uint8_t before;
    uint8_t after;
    bool present;
};

class StatusVerdictTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusVerdictTest, OnlyTheTopThreeBitsCount) {
    const StatusCase c = GetParam();
    EXPECT_EQ(adlib_answers(c.before, c.after), c.present)
        << "status A " << int(c.before) << ", status B " << int(c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusVerdictTest,
    ::testing::Values(StatusCase{0x00, 0xC0, true},   // a YM3812 whose timer 1 ran out
                      StatusCase{0x06, 0xC6, true},   // the low bits are not the chip's flags
                      StatusCase{0x00, 0xE0, false},  // timer 2 has fired as well
                      StatusCase{0xFF, 0xC0, false},  // a flag was up before the timer started
                      StatusCase{0x20, 0xC0, false}, StatusCase{0x80, 0xC0, false},
                      StatusCase{0x00, 0x40, false},  // timer 1 without the IRQ bit
                      StatusCase{0x00, 0x00, false},  // the timer never ran out
                      StatusCase{0xFF, 0xFF, false}));

TEST_F(OplTest, DetectionEnablesWaveformsAndResetDisablesThem) {
    adlib_detect();
    key_bare_carrier(0, 1);
    EXPECT_TRUE(one_sided(listen())) << "register 1 bit 5 set after detection";
    key_off(0);

    opl_reset();
    key_bare_carrier(0, 1);
    const Swing after_reset = listen();
    EXPECT_FALSE(one_sided(after_reset)) << "opl_reset writes 0 to register 1 too";
    EXPECT_GT(after_reset.highest, 1000) << "and the carrier is heard";
}

TEST_F(OplTest, DetectionClearsUpToTheLastWaveformRegister) {
    // The last operator (channel 8's carrier, waveform register 0xF5) set to a half sine
    // before the test; after it only the sine is left, although selection is on.
    opl_write(0x01, 0x20);
    key_bare_carrier(8, 1);
    key_off(8);
    adlib_detect();
    const uint8_t carrier = 0x15;
    opl_write(0x20 + carrier, 0x21);
    opl_write(0x40 + carrier, 0x00);
    opl_write(0x60 + carrier, 0xF0);
    opl_write(0x40 + 0x12, 0x3F);
    opl_write(0xA8, 0x44);
    opl_write(0xB8, 0x32);
    const Swing swing = listen();
    EXPECT_FALSE(one_sided(swing));
    EXPECT_GT(swing.highest, 1000);
}

}  // namespace
