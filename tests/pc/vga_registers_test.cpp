// The VGA as the CPU sees it: video memory through the sequencer and graphics controller
// (planes, latches, masks, chain-4, odd/even), and the register files behind the ports (the
// attribute flip-flop, the DAC cycle, the CRTC protection, the BIOS register sets).
#include <gtest/gtest.h>

#include <array>

#include "pc/vga.h"
#include "support/machine_test.h"

namespace {

class VgaTest : public MachineTest {
protected:
    pc::Vga& vga() { return machine.vga(); }

    // Unchained 256 colours as the demo programs them over the BIOS's mode 0x13.
    void unchain() {
        bios_set_video_mode(0x13);
        outp(0x3C4, 0x04);
        outp(0x3C5, 0x06);
        outpw(0x3C4, 0xFF02);
    }
    void set_sequencer(uint8_t index, uint8_t value) { outpw(0x3C4, static_cast<uint16_t>(value << 8 | index)); }
    void set_graphics(uint8_t index, uint8_t value) { outpw(0x3CE, static_cast<uint16_t>(value << 8 | index)); }
    void set_planes(uint16_t offset, std::array<uint8_t, 4> bytes) {
        for (int k = 0; k < 4; ++k) vga().plane(k)[offset] = bytes[k];
    }
    std::array<uint8_t, 4> planes_at(uint16_t offset) {
        std::array<uint8_t, 4> bytes{};
        for (int k = 0; k < 4; ++k) bytes[k] = vga().plane(k)[offset];
        return bytes;
    }
};

using Planes = std::array<uint8_t, 4>;

// ---- Video memory -----------------------------------------------------------------------

TEST_F(VgaTest, LatchedCopyMovesAllFourPlanesOfAByte) {
    unchain();
    set_planes(0xBFF0, {0x11, 0x22, 0x33, 0x44});
    set_planes(0x4EC0, {0xAA, 0xBB, 0xCC, 0xDD});
    set_sequencer(0x02, 0x0F);
    set_graphics(0x08, 0x00);
    video_read(0xBFF0);
    video_write(0x4EC0, 0x99);  // the CPU byte does not matter: the latches are stored
    EXPECT_EQ(planes_at(0x4EC0), (Planes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(planes_at(0xBFF0), (Planes{0x11, 0x22, 0x33, 0x44})) << "the source is only read";

    // Bit mask 0xFF again: the CPU byte goes to every enabled plane.
    outp(0x3CF, 0xFF);
    video_write(0x4EC0, 0x5A);
    EXPECT_EQ(planes_at(0x4EC0), (Planes{0x5A, 0x5A, 0x5A, 0x5A}));
}

TEST_F(VgaTest, LatchedCopyWrapsAtTheSixteenBitOffset) {
    unchain();
    set_planes(0xFFFF, {1, 2, 3, 4});
    set_graphics(0x08, 0x00);
    video_read(static_cast<uint16_t>(0xFFFF));
    video_write(static_cast<uint16_t>(0xFFFF + 2), 0);  // wraps to offset 1
    EXPECT_EQ(planes_at(0x0001), (Planes{1, 2, 3, 4}));
}

struct MaskCase {
    uint8_t map_mask;
    uint8_t bit_mask;
    Planes expected;  // latches {0x0F, 0x0F, 0x0F, 0x0F}, old memory {0x00, ...}, CPU byte 0xF0
};

class VgaMaskTest : public VgaTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(VgaMaskTest, MapMaskPicksPlanesAndBitMaskPicksLatchOrCpuBits) {
    const MaskCase& c = GetParam();
    unchain();
    set_planes(0x0100, {0x0F, 0x0F, 0x0F, 0x0F});
    set_planes(0x0200, {0x00, 0x00, 0x00, 0x00});
    video_read(0x0100);
    set_sequencer(0x02, c.map_mask);
    set_graphics(0x08, c.bit_mask);
    video_write(0x0200, 0xF0);
    EXPECT_EQ(planes_at(0x0200), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, VgaMaskTest,
    ::testing::Values(MaskCase{0x0F, 0xFF, {0xF0, 0xF0, 0xF0, 0xF0}},   // all planes, CPU byte
                      MaskCase{0x0F, 0x00, {0x0F, 0x0F, 0x0F, 0x0F}},   // all planes, latches
                      MaskCase{0x04, 0xFF, {0x00, 0x00, 0xF0, 0x00}},   // 1 << plane
                      MaskCase{0x0A, 0x00, {0x00, 0x0F, 0x00, 0x0F}},   // a sprite mask, latched
                      MaskCase{0x00, 0xFF, {0x00, 0x00, 0x00, 0x00}},   // no plane enabled
                      MaskCase{0xF3, 0xFF, {0xF0, 0xF0, 0x00, 0x00}},   // only bits 0-3 count
                      MaskCase{0x0F, 0xC3, {0xCC, 0xCC, 0xCC, 0xCC}})); // bit by bit

struct WriteModeCase {
    const char* name;
    uint8_t mode;        // graphics 0x05
    uint8_t set_reset;   // graphics 0x00
    uint8_t enable;      // graphics 0x01
    uint8_t rotate;      // graphics 0x03: rotate count and function
    uint8_t bit_mask;    // graphics 0x08
    uint8_t cpu;         // the byte written; latches hold {0x0F, 0x33, 0x55, 0xFF}
    Planes expected;
};

class VgaWriteModeTest : public VgaTest, public ::testing::WithParamInterface<WriteModeCase> {};

TEST_P(VgaWriteModeTest, WriteModesCombineTheCpuByteSetResetAndLatches) {
    const WriteModeCase& c = GetParam();
    unchain();
    set_planes(0x0300, {0x0F, 0x33, 0x55, 0xFF});
    video_read(0x0300);
    set_graphics(0x05, static_cast<uint8_t>(0x40 | c.mode));
    set_graphics(0x00, c.set_reset);
    set_graphics(0x01, c.enable);
    set_graphics(0x03, c.rotate);
    set_graphics(0x08, c.bit_mask);
    video_write(0x0400, c.cpu);
    EXPECT_EQ(planes_at(0x0400), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, VgaWriteModeTest,
    ::testing::Values(
        // Set/reset replaces the CPU byte in the enabled planes (0 and 3 here: all ones / zeros).
        WriteModeCase{"SetReset", 0, 0x05, 0x09, 0x00, 0xFF, 0xA5, {0xFF, 0xA5, 0xA5, 0x00}},
        // Rotate right by 4, then XOR with the latches.
        WriteModeCase{"RotateXor", 0, 0, 0, 0x1C, 0xFF, 0x12, {0x2E, 0x12, 0x74, 0xDE}},
        WriteModeCase{"And", 0, 0, 0, 0x08, 0xFF, 0xF0, {0x00, 0x30, 0x50, 0xF0}},
        // Write mode 1 stores the latches whatever the byte and the bit mask.
        WriteModeCase{"Mode1", 1, 0, 0, 0x00, 0x0F, 0x77, {0x0F, 0x33, 0x55, 0xFF}},
        // Write mode 2: bit k of the byte fills plane k, through the bit mask.
        WriteModeCase{"Mode2", 2, 0, 0, 0x00, 0xF0, 0x06, {0x0F, 0xF3, 0xF5, 0x0F}},
        // Write mode 3: the set/reset colour through the rotated byte ANDed with the bit mask.
        WriteModeCase{"Mode3", 3, 0x0C, 0, 0x00, 0x3C, 0xF0, {0x0F, 0x03, 0x75, 0xFF}}),
    [](const auto& info) { return info.param.name; });

TEST_F(VgaTest, ReadMode1ReportsWhereThePlanesMatchTheCompareColour) {
    unchain();
    set_planes(0x0500, {0xF0, 0xCC, 0x00, 0xFF});
    set_graphics(0x05, 0x48);
    set_graphics(0x02, 0x0B);  // colour 1011: planes 0, 1 and 3 set, plane 2 clear
    set_graphics(0x07, 0x0F);
    EXPECT_EQ(video_read(0x0500), 0xC0);
    set_graphics(0x07, 0x08);  // only plane 3 is compared
    EXPECT_EQ(video_read(0x0500), 0xFF);
}

TEST_F(VgaTest, ReadMapSelectNamesThePlaneAReadReturns) {
    unchain();
    set_planes(0x1234, {0xA0, 0xB1, 0xC2, 0xD3});
    for (uint8_t k = 0; k < 4; ++k) {
        set_graphics(0x04, k);
        EXPECT_EQ(video_read(0x1234), planes_at(0x1234)[k]) << "plane " << int(k);
    }
}

TEST_F(VgaTest, EveryReadLoadsTheLatchesWhateverThePlaneRead) {
    unchain();
    set_planes(0x0010, {1, 2, 3, 4});
    set_planes(0x0020, {5, 6, 7, 8});
    set_graphics(0x04, 2);
    video_read(0x0010);
    video_read(0x0020);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(vga().latch(k), 5 + k);
}

TEST_F(VgaTest, ChainFourSpreadsConsecutiveBytesOverThePlanes) {
    bios_set_video_mode(0x13);
    for (uint16_t offset = 0; offset < 8; ++offset) video_write(offset, static_cast<uint8_t>(0x40 + offset));
    EXPECT_EQ(planes_at(0), (Planes{0x40, 0x41, 0x42, 0x43}));
    EXPECT_EQ(planes_at(4), (Planes{0x44, 0x45, 0x46, 0x47}));
    EXPECT_EQ(video_read(6), 0x46) << "a chained read takes its plane from the address too";
}

TEST_F(VgaTest, OddEvenSendsEvenBytesToPlaneZeroAndOddToPlaneOne) {
    bios_set_video_mode(0x13);
    // Text-style addressing, with the memory map at A0000 so that the CPU reaches it.
    set_sequencer(0x04, 0x02);
    set_graphics(0x05, 0x10);
    set_graphics(0x06, 0x02);
    video_write(0x0040, 'Z');
    video_write(0x0041, 0x1E);
    EXPECT_EQ(vga().plane(0)[0x40], 'Z');
    EXPECT_EQ(vga().plane(1)[0x40], 0x1E);
    EXPECT_EQ(vga().plane(0)[0x41], 0);
    EXPECT_EQ(video_read(0x0041), 0x1E);
    // Read map select 2 or 3: planes 2 and 3 in the same way.
    vga().plane(2)[0x40] = 0x2C;
    vga().plane(3)[0x40] = 0x3C;
    set_graphics(0x04, 0x02);
    EXPECT_EQ(video_read(0x0040), 0x2C);
    EXPECT_EQ(video_read(0x0041), 0x3C);
}

TEST_F(VgaTest, TextModeDoesNotAnswerAtA000) {
    ASSERT_TRUE(vga().text_mode());  // power-on: mode 0x03, memory at B8000
    const uint8_t before = vga().plane(0)[0x100];
    video_write(0x0100, 0x77);
    EXPECT_EQ(vga().plane(0)[0x100], before);
    EXPECT_EQ(video_read(0x0100), 0xFF);
}

// ---- Attribute controller --------------------------------------------------------------

TEST_F(VgaTest, AttributeFlipFlopAlternatesAndInputStatusResetsIt) {
    unchain();
    inp(0x3DA);
    outp(0x3C0, 0x30);
    EXPECT_EQ(inp(0x3C0), 0x30) << "the index byte reads back, bit 5 included";
    EXPECT_EQ(inp(0x3C1), 0x41) << "mode control as mode 0x13 sets it";
    outp(0x3C0, 0x61);
    EXPECT_EQ(vga().attribute(0x10), 0x61);
    outp(0x3C0, 0x33);  // the flip-flop is back on the index
    EXPECT_EQ(inp(0x3C0), 0x33);
    EXPECT_EQ(vga().attribute(0x10), 0x61);

    // Index written, then 0x3DA read: the next byte is an index again, not data.
    inp(0x3DA);
    outp(0x3C0, 0x33);
    inp(0x3DA);
    outp(0x3C0, 0x30);
    EXPECT_EQ(inp(0x3C0), 0x30);
    EXPECT_EQ(vga().attribute(0x13), 0x00);
}

TEST_F(VgaTest, PanningWrittenAsThePresentSequenceDoesIt) {
    // Save the index, select 0x13 with a 16-bit write (its high byte goes to 0x3C1, which
    // ignores it), write the value, restore the index with another 16-bit write.
    unchain();
    inp(0x3DA);
    outp(0x3C0, 0x31);
    inp(0x3DA);  // the retrace wait's reads leave the flip-flop on the index
    const uint8_t saved = inp(0x3C0);
    outpw(0x3C0, 0x0033);
    outp(0x3C0, 0x04);
    outpw(0x3C0, saved);
    EXPECT_EQ(vga().attribute(0x13), 0x04);
    EXPECT_EQ(vga().attribute(0x11), 0x00);
    EXPECT_EQ(inp(0x3C0), 0x31);
    outp(0x3C0, 0x2A);  // the flip-flop was left on data: this lands in index 0x11
    EXPECT_EQ(vga().attribute(0x11), 0x2A);
}

// ---- DAC ---------------------------------------------------------------------------------

TEST_F(VgaTest, DacIndexAdvancesEveryThirdWriteAndWrapsTo0) {
    outp(0x3C8, 254);
    const uint8_t values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i) {
        outp(0x3C9, values[i]);
        EXPECT_EQ(inp(0x3C8), static_cast<uint8_t>(254 + (i + 1) / 3)) << "after write " << i + 1;
    }
    const uint8_t* dac = vga().dac();
    EXPECT_EQ(dac[3 * 254 + 0], 1);
    EXPECT_EQ(dac[3 * 254 + 2], 3);
    EXPECT_EQ(dac[3 * 255 + 1], 5);
    EXPECT_EQ(dac[0], 7);
    EXPECT_EQ(dac[1], 8);
    EXPECT_EQ(dac[2], 9);
}

TEST_F(VgaTest, DacTakesAnEntryOnlyWithItsThirdComponentAndKeepsSixBits) {
    outp(0x3C8, 10);
    outp(0x3C9, 0xFF);
    outp(0x3C9, 0x40);
    EXPECT_EQ(vga().dac()[30], 0) << "two components are not an entry yet";
    outp(0x3C9, 0x3F);
    EXPECT_EQ(vga().dac()[30], 0x3F);
    EXPECT_EQ(vga().dac()[31], 0x00);
    EXPECT_EQ(vga().dac()[32], 0x3F);
    // A new write index starts a new cycle.
    outp(0x3C9, 5);
    outp(0x3C8, 12);
    outp(0x3C9, 1);
    outp(0x3C9, 2);
    outp(0x3C9, 3);
    EXPECT_EQ(vga().dac()[36], 1);
    EXPECT_EQ(vga().dac()[33], 0) << "entry 11 never got three components";
}

TEST_F(VgaTest, A768ByteUploadRewritesEveryEntryAndLeavesTheIndexAt0) {
    outp(0x3C8, 0);
    for (int c = 0; c < 768; ++c) outp(0x3C9, static_cast<uint8_t>((c * 7) & 63));
    EXPECT_EQ(inp(0x3C8), 0);
    for (int c = 0; c < 768; ++c) ASSERT_EQ(vga().dac()[c], (c * 7) & 63) << c;
}

TEST_F(VgaTest, DacReadIndexReadsBackEntriesInTheSameCycle) {
    outp(0x3C8, 255);
    for (uint8_t v : {11, 22, 33, 44, 55, 60}) outp(0x3C9, v);
    outp(0x3C7, 255);
    EXPECT_EQ(inp(0x3C7), 0x03) << "DAC state: reading";
    uint8_t got[6];
    for (uint8_t& v : got) v = inp(0x3C9);
    EXPECT_EQ(got[0], 11);
    EXPECT_EQ(got[2], 33);
    EXPECT_EQ(got[3], 44) << "entry 255 wraps to entry 0";
    EXPECT_EQ(got[5], 60);
}

// ---- CRTC and the other register files ------------------------------------------------------

TEST_F(VgaTest, CrtcProtectionGuardsTheHorizontalAndVerticalTimingButNotLineCompareBit8) {
    unchain();  // mode 0x13: CRTC 0x11 = 0x8E, protected
    outpw(0x3D4, 0x0D06);
    EXPECT_EQ(vga().crtc(0x06), 0xBF) << "vertical total is protected";
    outpw(0x3D4, 0x0007);
    EXPECT_EQ(vga().crtc(0x07), 0x0F) << "overflow 0x1F: only bit 4 followed the write";
    outpw(0x3D4, 0x3E07);
    EXPECT_EQ(vga().crtc(0x07), 0x1F);
    outpw(0x3D4, 0x2C11);
    outpw(0x3D4, 0x0D06);
    EXPECT_EQ(vga().crtc(0x06), 0x0D);
    outpw(0x3D4, 0x3E07);
    EXPECT_EQ(vga().crtc(0x07), 0x3E);
}

struct ReadBack {
    uint16_t index_port;
    uint8_t index;
    uint8_t value;
};

class VgaReadBackTest : public VgaTest, public ::testing::WithParamInterface<ReadBack> {};

TEST_P(VgaReadBackTest, RegistersReadBackTheValueWritten) {
    const ReadBack& r = GetParam();
    unchain();
    outp(r.index_port, r.index);
    outp(static_cast<uint16_t>(r.index_port + 1), r.value);
    outp(r.index_port, 0);  // another index in between
    outp(r.index_port, r.index);
    EXPECT_EQ(inp(r.index_port), r.index);
    EXPECT_EQ(inp(static_cast<uint16_t>(r.index_port + 1)), r.value);
}

INSTANTIATE_TEST_SUITE_P(Registers, VgaReadBackTest,
                         ::testing::Values(ReadBack{0x3C4, 0x03, 0x2D}, ReadBack{0x3CE, 0x07, 0x0A},
                                           ReadBack{0x3CE, 0x03, 0x18}, ReadBack{0x3D4, 0x0A, 0x20},
                                           ReadBack{0x3D4, 0x18, 0x90}, ReadBack{0x3D4, 0x14, 0x00}));

TEST_F(VgaTest, MiscellaneousOutputAndFeatureControlReadBackAtTheirReadPorts) {
    outp(0x3C2, 0xE3);
    EXPECT_EQ(inp(0x3CC), 0xE3);
    outp(0x3DA, 0x01);
    EXPECT_EQ(inp(0x3CA), 0x01);
    outp(0x3C6, 0x7F);
    EXPECT_EQ(inp(0x3C6), 0x7F);
}

TEST_F(VgaTest, BiosModeSetLoadsTheWholeRegisterSet) {
    // Scribble over registers, then let INT 10h put mode 0x13 back whole.
    outpw(0x3D4, 0x2C11);
    for (uint8_t i = 0; i < 0x19; ++i) outpw(0x3D4, static_cast<uint16_t>(0x5500 | i));
    for (uint8_t i = 0; i < 9; ++i) outpw(0x3CE, static_cast<uint16_t>(0x5500 | i));
    bios_set_video_mode(0x13);
    EXPECT_FALSE(vga().text_mode());
    EXPECT_EQ(vga().misc_output(), 0x63);
    EXPECT_EQ(vga().sequencer(0x04), 0x0E) << "chain-4";
    EXPECT_EQ(vga().crtc(0x09), 0x41) << "two scan lines a row, line compare bit 9";
    EXPECT_EQ(vga().crtc(0x13), 0x28);
    EXPECT_EQ(vga().crtc(0x14), 0x40) << "doubleword addressing";
    EXPECT_EQ(vga().crtc(0x18), 0xFF);
    EXPECT_EQ(vga().graphics(0x05), 0x40);
    EXPECT_EQ(vga().graphics(0x08), 0xFF);
    EXPECT_EQ(vga().attribute(0x10), 0x41);
    EXPECT_EQ(inp(0x3C0) & 0x20, 0x20) << "the display is on after a mode set";

    bios_set_video_mode(0x03);
    EXPECT_TRUE(vga().text_mode());
    EXPECT_EQ(vga().misc_output(), 0x67);
    EXPECT_EQ(vga().crtc(0x0A), 0x0D);
    EXPECT_EQ(vga().crtc(0x0B), 0x0E);
    EXPECT_EQ(vga().attribute(0x06), 0x14);
    EXPECT_EQ(vga().plane(0)[2 * 1999], ' ');
    EXPECT_EQ(vga().plane(1)[2 * 1999], 0x07);
}

TEST_F(VgaTest, ModeSetClearsVideoMemoryAndSetsTheBiosColours) {
    bios_set_video_mode(0x13);
    for (int k = 0; k < 4; ++k) vga().plane(k)[0x8000] = 0x5A;
    bios_set_video_mode(0x13);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(vga().plane(k)[0x8000], 0);
    const uint8_t* dac = vga().dac();
    EXPECT_EQ(dac[3 * 15 + 0], 63) << "entry 15 is white";
    EXPECT_EQ(dac[3 * 15 + 2], 63);
    EXPECT_EQ(dac[3 * 1 + 2], 42) << "entry 1 is blue";
    EXPECT_EQ(dac[3 * 1 + 0], 0);
}

// The default table of mode 0x13 as a program reads it back through the DAC's read port: text
// colours, greys, the nine rings of 24 hues (three brightnesses in three saturations, each from
// blue round to blue), blacks. Among them the levels that an even ramp rounded half up puts one
// step high: 31; 49 and 58; 17 and 24; 11, 12 and 13 in the darkest palest ring.
TEST_F(VgaTest, ModeSetLoadsTheDefaultColourTable) {
    outp(0x3C8, 0);
    for (int c = 0; c < 768; ++c) outp(0x3C9, 0x2A);  // anything the mode set must replace
    bios_set_video_mode(0x13);
    std::array<uint8_t, 768> read_back{};
    outp(0x3C7, 0);
    for (uint8_t& v : read_back) v = inp(0x3C9);

    using Rgb = std::array<uint8_t, 3>;
    struct Entry {
        int index;
        Rgb rgb;
    };
    const Entry entries[] = {
        {6, {42, 21, 0}},    {8, {21, 21, 21}},   {17, {5, 5, 5}},     {28, {45, 45, 45}},
        {31, {63, 63, 63}},
        {33, {16, 0, 63}},   {34, {31, 0, 63}},   {44, {63, 63, 0}},   {54, {0, 31, 63}},
        {56, {31, 31, 63}},  {57, {39, 31, 63}},  {67, {63, 55, 31}},  {79, {31, 39, 63}},
        {80, {45, 45, 63}},  {81, {49, 45, 63}},  {82, {54, 45, 63}},  {103, {45, 49, 63}},
        {105, {7, 0, 28}},   {116, {28, 28, 0}},  {127, {0, 7, 28}},
        {129, {17, 14, 28}}, {130, {21, 14, 28}}, {131, {24, 14, 28}},
        {153, {22, 20, 28}}, {164, {28, 28, 20}}, {175, {20, 22, 28}},
        {177, {4, 0, 16}},   {190, {8, 16, 0}},   {199, {0, 4, 16}},
        {201, {10, 8, 16}},  {212, {16, 16, 8}},  {223, {8, 10, 16}},
        {224, {11, 11, 16}}, {225, {12, 11, 16}}, {227, {15, 11, 16}}, {247, {11, 12, 16}},
        {248, {0, 0, 0}},    {255, {0, 0, 0}},
    };
    for (const Entry& e : entries) {
        const size_t at = 3 * static_cast<size_t>(e.index);
        EXPECT_EQ((Rgb{read_back[at], read_back[at + 1], read_back[at + 2]}), e.rgb)
            << "entry " << e.index;
    }
}

}  // namespace
