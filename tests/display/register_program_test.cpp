// The display's register programs as the bus carries them: the mode X set-up after the BIOS
// mode set, the start address, retrace wait and panning of a present, and the split line's
// read-modify-writes, which must change only the bits they own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "pc/vga.h"
#include "support/demo_test.h"
#include "support/port_log.h"
#include "window/window.h"

namespace {

constexpr uint16_t kAttributeData = kAttributeReadPort;

class RegisterProgramTest : public DemoTest {
protected:
    RegisterProgramTest() { machine.set_picture_wanted(false); }

    // The display's ports only: the BIOS timer tick's EOI may fall anywhere while time passes.
    std::vector<BusAccess> vga_accesses() const {
        return log.on({kAttributePort, kAttributeData, kSequencerIndex, kSequencerData, kGraphicsIndex, kGraphicsData,
                       kCrtcIndex, kCrtcData, kInputStatus});
    }

    // CRTC 0x07 lies under the write protection of CRTC 0x11 bit 7, lifted for the preset.
    void preset_crtc(uint8_t index, uint8_t value) {
        const uint8_t protection = machine.vga().crtc(0x11);
        outpw(kCrtcIndex, static_cast<uint16_t>((protection & 0x7F) << 8 | 0x11));
        outpw(kCrtcIndex, static_cast<uint16_t>(value << 8 | index));
        outpw(kCrtcIndex, static_cast<uint16_t>(protection << 8 | 0x11));
        ASSERT_EQ(machine.vga().crtc(index), value);
    }

    void preset_attribute(uint8_t index, uint8_t value) {
        inp(kInputStatus);
        outp(kAttributePort, static_cast<uint8_t>(0x20 | index));
        outp(kAttributePort, value);
        ASSERT_EQ(machine.vga().attribute(index), value);
    }

    PortLog log{machine};
};

// After the BIOS has loaded mode 0x13 (which the BIOS does without the bus), the fourteen
// registers in their order, each as index then value.
TEST_F(RegisterProgramTest, ModeXIsFourteenIndexedWritesAfterTheBiosModeSet) {
    bios_set_video_mode(0x03);
    bool first_seen = false;
    bool chained_256_at_first = false;
    log.on_access = [&](const BusAccess&) {
        if (first_seen) return;
        first_seen = true;
        chained_256_at_first = !machine.vga().text_mode() && (machine.vga().sequencer(0x04) & 0x08) != 0;
    };
    set_mode_x();

    const PortProgram expected = PortProgram{}
                                     .out(kSequencerIndex, 0x04).out(kSequencerData, 0x06)  // two byte OUTs
                                     .word(kSequencerIndex, 0xFF02)
                                     .out(kCrtcIndex, 0x14).out(kCrtcData, 0x00)  // two byte OUTs
                                     .out(kCrtcIndex, 0x17).out(kCrtcData, 0xE3)  // two byte OUTs
                                     .word(kCrtcIndex, 0x2C11)
                                     .word(kCrtcIndex, 0x0D06)
                                     .word(kCrtcIndex, 0x3E07)
                                     .word(kCrtcIndex, 0xEA10)
                                     .word(kCrtcIndex, 0xAC11)
                                     .word(kCrtcIndex, 0xDF12)
                                     .word(kCrtcIndex, 0xE715)
                                     .word(kCrtcIndex, 0x0616)
                                     .word(kCrtcIndex, 0x2A13)
                                     .word(kCrtcIndex, 0x8E11);
    ASSERT_EQ(expected.size(), 2u * 14);
    EXPECT_TRUE(expected.matches(log.accesses));
    EXPECT_TRUE(chained_256_at_first) << "mode 0x13 (chain-4 on) is in place before the first OUT";
    EXPECT_EQ(machine.vga().crtc(0x09), 0x41) << "the maximum scan line is left as mode 0x13 set it";
}

struct PresentCase {
    const char* name;
    uint16_t x;
    int16_t y;
    uint16_t start;
    uint8_t pan;
    bool inside_retrace;  // called while a retrace is under way
};

class PresentProgramTest : public RegisterProgramTest, public ::testing::WithParamInterface<PresentCase> {};

// Start address low then high as words to 0x3D4; input status read until bit 3 is clear, then
// until it is set; the attribute index read from 0x3C0; index 0x13 with the display-on bit as a
// word; the panning; the saved index back as a word. Interrupts stay on throughout.
TEST_P(PresentProgramTest, StartAddressThenRetraceWaitThenPanningAndTheIndexBack) {
    const PresentCase& c = GetParam();
    set_mode_x();
    // Index 0x11 with the display-on bit selected, as another routine might have left it.
    inp(kInputStatus);
    outp(kAttributePort, 0x31);
    if (c.inside_retrace) wait_retrace();
    scroll_x = c.x;
    scroll_y = c.y;
    log.clear();
    present_frame();

    const std::vector<BusAccess> seen = vga_accesses();
    ASSERT_GE(seen.size(), 4u);
    const PortProgram start = PortProgram{}
                                  .word(kCrtcIndex, static_cast<uint16_t>((c.start & 0xFF) << 8 | 0x0D))
                                  .word(kCrtcIndex, static_cast<uint16_t>((c.start & 0xFF00) | 0x0C));
    EXPECT_TRUE(start.matches({seen.begin(), seen.begin() + 4}));

    size_t i = 4;
    auto status_read = [&](bool retrace) {
        return i < seen.size() && seen[i].port == kInputStatus && !seen[i].write &&
               ((seen[i].value & kVerticalRetrace) != 0) == retrace;
    };
    size_t still_in_retrace = 0, in_display = 0;
    while (status_read(true)) ++i, ++still_in_retrace;
    while (status_read(false)) ++i, ++in_display;
    ASSERT_TRUE(status_read(true)) << "the wait ends on the first read with bit 3 set";
    ++i;
    EXPECT_GE(in_display, 1u);
    EXPECT_EQ(still_in_retrace > 0, c.inside_retrace) << "a retrace under way is let run out first";

    const PortProgram panning = PortProgram{}
                                    .in(kAttributePort, 0x31)
                                    .word(kAttributePort, 0x0033)
                                    .out(kAttributePort, c.pan)
                                    .word(kAttributePort, 0x0031);
    EXPECT_TRUE(panning.matches({seen.begin() + static_cast<std::ptrdiff_t>(i), seen.end()}));
    for (const BusAccess& access : log.accesses) EXPECT_TRUE(access.interrupts_enabled);
    EXPECT_EQ(pan_value, c.pan);
}

INSTANTIATE_TEST_SUITE_P(
    ScrollPositions, PresentProgramTest,
    ::testing::Values(PresentCase{"Origin", 0, 0, 20160, 0, false},
                      PresentCase{"OnePixelPastAByte", 5, 0, 20161, 2, false},
                      PresentCase{"RightEdge", 319, 0, 20239, 6, false},
                      PresentCase{"WindowArea", 0, -240, 0, 0, false},
                      PresentCase{"Row480", 0, 240, 40320, 0, false},
                      PresentCase{"InsideARetrace", 5, 0, 20161, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    uint16_t rows;
    uint8_t overflow;      // CRTC 0x07 before the call
    uint8_t max_scan;      // CRTC 0x09
    uint8_t mode_control;  // attribute 0x10
};

class SplitLineProgramTest : public RegisterProgramTest, public ::testing::WithParamInterface<SplitCase> {};

// Line compare = 2 x rows: bits 0-7 to CRTC 0x18, bit 8 into CRTC 0x07 bit 4 and bit 9 into
// CRTC 0x09 bit 6, each read back and written with its other bits as they were; then the
// attribute mode control read and written back with bit 5 set. All with interrupts off.
TEST_P(SplitLineProgramTest, ReadModifyWritesOnlyTheLineCompareBitsAndPanningMode) {
    const SplitCase& c = GetParam();
    set_mode_x();
    preset_crtc(0x07, c.overflow);
    preset_crtc(0x09, c.max_scan);
    preset_attribute(0x10, c.mode_control);
    log.clear();
    set_split_line(c.rows);

    const uint16_t v = static_cast<uint16_t>(2 * c.rows);
    const PortProgram expected =
        PortProgram{}
            .indexed(kCrtcIndex, 0x18, static_cast<uint8_t>(v))
            .out(kCrtcIndex, 0x07).in(kCrtcData, c.overflow)
            .out(kCrtcData, static_cast<uint8_t>((c.overflow & ~0x10) | ((v >> 8) & 1) << 4))
            .out(kCrtcIndex, 0x09).in(kCrtcData, c.max_scan)
            .out(kCrtcData, static_cast<uint8_t>((c.max_scan & ~0x40) | ((v >> 9) & 1) << 6))
            .in(kInputStatus)
            .out(kAttributePort, 0x30).in(kAttributeData, c.mode_control)
            .out(kAttributePort, static_cast<uint8_t>(c.mode_control | 0x20));
    EXPECT_TRUE(expected.matches(log.accesses));
    for (size_t i = 0; i < log.accesses.size(); ++i) {
        EXPECT_FALSE(log.accesses[i].interrupts_enabled) << "access " << i;
    }
    EXPECT_TRUE(machine.interrupts_enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLineProgramTest,
    ::testing::Values(SplitCase{"ZeroOverAllOnes", 0, 0xFF, 0xFF, 0xDF},
                      SplitCase{"Bit8OverAllZeroes", 128, 0x00, 0x00, 0x00},
                      SplitCase{"Line480", 240, 0xEF, 0xBF, 0x41},
                      SplitCase{"Bit9Alone", 256, 0x10, 0x01, 0x20},
                      SplitCase{"Bits8And9", 384, 0x2E, 0x07, 0x41}),
    [](const auto& info) { return std::string(info.param.name); });

struct WindowLineCase {
    const char* name;
    uint16_t line;
    uint8_t overflow;
};

class WindowLineProgramTest : public RegisterProgramTest, public ::testing::WithParamInterface<WindowLineCase> {};

// window_line's bits 0-7 and bit 8 only: CRTC 0x09 (bit 9) and the attribute controller are not
// touched, and interrupts are left on.
TEST_P(WindowLineProgramTest, AppliesBitsZeroToEightAndLeavesTheRestAlone) {
    const WindowLineCase& c = GetParam();
    set_mode_x();
    preset_crtc(0x07, c.overflow);
    window_line = c.line;
    log.clear();
    apply_window_line();

    const PortProgram expected = PortProgram{}
                                     .indexed(kCrtcIndex, 0x18, static_cast<uint8_t>(c.line))
                                     .out(kCrtcIndex, 0x07).in(kCrtcData, c.overflow)
                                     .out(kCrtcData, static_cast<uint8_t>((c.overflow & ~0x10) | ((c.line >> 8) & 1) << 4));
    EXPECT_TRUE(expected.matches(log.accesses));
    for (const BusAccess& access : log.accesses) EXPECT_TRUE(access.interrupts_enabled);
}

INSTANTIATE_TEST_SUITE_P(Lines, WindowLineProgramTest,
                         ::testing::Values(WindowLineCase{"Closed", 0, 0xFF}, WindowLineCase{"Low", 8, 0xEF},
                                           WindowLineCase{"Half", 240, 0x10}, WindowLineCase{"Bit8", 256, 0x00},
                                           WindowLineCase{"NoWindow", 480, 0x3E}),
                         [](const auto& info) { return std::string(info.param.name); });

// The open step is the same write with interrupts off, once the line has moved; at 480 it
// writes nothing.
TEST_F(RegisterProgramTest, OpenStepAppliesTheNextLineWithInterruptsOff) {
    set_mode_x();
    window_line = 472;
    const uint8_t overflow = 0x2E;  // mode X's overflow with line compare bit 8 clear
    preset_crtc(0x07, overflow);
    log.clear();
    window_open_step();
    EXPECT_EQ(window_line, 480);
    const PortProgram expected = PortProgram{}
                                     .indexed(kCrtcIndex, 0x18, 0xE0)
                                     .out(kCrtcIndex, 0x07).in(kCrtcData, overflow)
                                     .out(kCrtcData, static_cast<uint8_t>(overflow | 0x10));
    EXPECT_TRUE(expected.matches(log.accesses));
    for (const BusAccess& access : log.accesses) EXPECT_FALSE(access.interrupts_enabled);
    EXPECT_TRUE(machine.interrupts_enabled());

    log.clear();
    window_open_step();
    EXPECT_TRUE(PortProgram{}.matches(log.accesses)) << "an open window takes no more steps";
}

}  // namespace
