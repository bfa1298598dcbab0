// The palette uploads and the three fades, checked on the DAC frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "display/frame_log.h"
#include "pc/vga.h"
#include "support/demo_test.h"

namespace {

class PaletteTest : public DemoTest {
protected:
    PaletteTest() : log(machine) {
        machine.set_picture_wanted(false);
        std::memset(palette, 0, sizeof palette);
        std::memset(fade_palette, 0, sizeof fade_palette);
    }

    const uint8_t* dac() { return machine.vga().dac(); }
    // The DAC as it was handed over with each frame since `first`.
    std::vector<FrameRecord> frames_since(size_t first) {
        return {log.frames.begin() + static_cast<std::ptrdiff_t>(first), log.frames.end()};
    }

    FrameLog log;
};

// Component c of entry e.
constexpr size_t at(size_t entry, size_t component) { return 3 * entry + component; }

TEST_F(PaletteTest, SetPaletteWritesEveryEntryFromZeroAndLeavesTheIndexAtZero) {
    uint8_t colours[768];
    for (size_t c = 0; c < 768; ++c) colours[c] = static_cast<uint8_t>((c * 5 + 1) % 64);
    outp(kDacWriteIndex, 77);  // wherever the index was left
    outp(kDacData, 9);
    set_palette(colours);
    EXPECT_TRUE(std::equal(colours, colours + 768, dac()));
    outp(kDacData, 33);
    outp(kDacData, 34);
    outp(kDacData, 35);
    EXPECT_EQ(dac()[0], 33);
    EXPECT_EQ(dac()[2], 35);
    EXPECT_EQ(dac()[3], colours[3]);
}

TEST_F(PaletteTest, BlankPaletteBlacksTheDacAndLeavesPaletteAlone) {
    for (size_t c = 0; c < 768; ++c) palette[c] = static_cast<uint8_t>(c % 61 + 1);
    set_palette(palette);
    blank_palette();
    EXPECT_TRUE(std::all_of(dac(), dac() + 768, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(palette[767], 767 % 61 + 1);
}

TEST_F(PaletteTest, FadeInRisesFromBlackToTheSmallestEvenValueAboveEachTarget) {
    for (size_t c = 0; c < 768; ++c) palette[c] = static_cast<uint8_t>(c % 64);
    std::memset(fade_palette, 50, sizeof fade_palette);  // whatever an earlier fade left
    const size_t first = log.frames.size();
    fade_in();
    const std::vector<FrameRecord> frames = frames_since(first);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_TRUE(std::all_of(frames[0].dac.begin(), frames[0].dac.end(), [](uint8_t v) { return v == 2; }))
        << "the first step starts from black";

    EXPECT_EQ(dac()[63], 60);
    EXPECT_EQ(dac()[58], 60);
    EXPECT_EQ(dac()[57], 58);
    EXPECT_EQ(dac()[0], 2);
    for (size_t c = 0; c < 768; ++c) {
        const int target = palette[c];
        const int expected = std::min(60, target % 2 ? target + 1 : target + 2);
        ASSERT_EQ(dac()[c], expected) << "component " << c << ", target " << target;
        ASSERT_EQ(fade_palette[c], expected) << "component " << c;
    }
    EXPECT_EQ(palette[63], 63) << "the targets are not touched";
}

TEST_F(PaletteTest, FadeOutAfterFadeInReachesBlackAndTakes31Frames) {
    std::memset(palette, 63, sizeof palette);
    fade_in();
    ASSERT_EQ(dac()[at(200, 1)], 60);
    const size_t first = log.frames.size();
    fade_out();
    const std::vector<FrameRecord> frames = frames_since(first);
    ASSERT_EQ(frames.size(), 31u);
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].dac[at(200, 1)], std::max(0, 60 - 2 * static_cast<int>(k + 1))) << "step " << k + 1;
    }
    EXPECT_TRUE(std::all_of(dac(), dac() + 768, [](uint8_t v) { return v == 0; }));
}

TEST_F(PaletteTest, TextScreenFadesFromTheTextColoursIn20Frames) {
    // Mode 3's sixteen colours, from the text screen's point of view.
    const uint8_t tabled[16][3] = {
        {0, 0, 0},    {0, 0, 43},   {0, 42, 0},   {0, 42, 43},  {43, 0, 0},   {43, 0, 43},
        {43, 21, 0},  {43, 42, 43}, {20, 21, 20}, {20, 21, 63}, {20, 63, 20}, {20, 63, 63},
        {63, 21, 20}, {63, 21, 63}, {63, 63, 20}, {63, 63, 63},
    };
    const size_t first = log.frames.size();
    fade_text_screen();
    const std::vector<FrameRecord> frames = frames_since(first);
    ASSERT_EQ(frames.size(), 20u);
    for (size_t entry = 0; entry < 16; ++entry) {
        for (size_t component = 0; component < 3; ++component) {
            EXPECT_EQ(frames[0].dac[at(entry, component)], std::max(0, tabled[entry][component] - 2))
                << "entry " << entry << " component " << component;
        }
    }
    for (size_t k = 0; k < frames.size(); ++k) {
        const int step = static_cast<int>(k + 1);
        EXPECT_EQ(frames[k].dac[at(15, 0)], 63 - 2 * step);
        EXPECT_EQ(frames[k].dac[at(8, 1)], std::max(0, 21 - 2 * step)) << "21 is 0 from step 11 on";
    }
    EXPECT_EQ(frames[9].dac[at(8, 1)], 1);
    EXPECT_EQ(frames[10].dac[at(8, 1)], 0);
    EXPECT_TRUE(std::all_of(dac(), dac() + 768, [](uint8_t v) { return v == 0; })) << "blanked at the end";
    // The working copy keeps where the fade stopped.
    EXPECT_EQ(fade_palette[at(15, 0)], 23);
    EXPECT_EQ(fade_palette[at(1, 2)], 3);
    EXPECT_EQ(fade_palette[at(8, 1)], 0);
    EXPECT_TRUE(std::all_of(fade_palette + 48, fade_palette + 768, [](uint8_t v) { return v == 0; }));
}

TEST_F(PaletteTest, FadeOutCarriesOnFromWhereTheLastFadeStopped) {
    fade_text_screen();
    const size_t first = log.frames.size();
    fade_out();
    const std::vector<FrameRecord> frames = frames_since(first);
    ASSERT_EQ(frames.size(), 31u);
    // 63 was left at 23: odd values go 21, 19, ..., 1 and then hold at 0.
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].dac[at(15, 0)], std::max(0, 23 - 2 * static_cast<int>(k + 1))) << "step " << k + 1;
    }
    EXPECT_EQ(frames[10].dac[at(15, 0)], 1);
    EXPECT_EQ(frames[11].dac[at(15, 0)], 0);
    EXPECT_TRUE(std::all_of(fade_palette, fade_palette + 768, [](uint8_t v) { return v == 0; }));
}

}  // namespace
