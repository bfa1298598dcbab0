// The turning cog: its two generated tables against what is given and against the library
// they index, the runner on the machine with the generated sheet (the 60-frame and 30-set
// loops, the latched copies and the registers they leave, the music calls), and the timeline
// from the trace.
#include <gtest/gtest.h>

#include <set>

#include "scenes/cog3d.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

// ---- The tables.

TEST(Cog3dTables, Frame0AndShadeSets0And1AreTheGivenOnes) {
    const std::array<int, kCogLines> frame0{
        240, 240, 241, 242, 64,  49,  50,  50,  51,  52,  52,  53,  54,  54,  55,  40,  41,  41,  42,  43,
        43,  44,  45,  45,  30,  31,  31,  144, 161, 162, 163, 164, 181, 183, 184, 185, 202, 203, 204, 205,
        222, 223, 288, 289, 290, 290, 291, 292, 292, 293, 294, 294, 295, 296, 296, 297, 298, 298, 299, 300,
        300, 285, 286, 286, 287, 0,   0,   1,   1,   1,   2,   2,   3,   3,   4,   4,   20,  21,  21,  22,
        22,  22,  23,  23,  24,  24,  25,  25,  25,  26,  26,  27,  27,  27,  28,  28,  29,  29,  30,  30,
        30,  31,  31,  318, 319, 239, 239, 238, 237, 236, 236, 219, 218, 217, 217, 216, 215, 214, 214, 197,
        196, 196, 195, 194, 193, 193, 192, 64,  67,  87,  90,  110};
    for (int y = 0; y < kCogLines; ++y) EXPECT_EQ(cog3d_rows[y], 0xC7F0 + 20 * frame0[size_t(y)]) << "line " << y;
    const std::array<uint8_t, kCogShades> set0{
        23, 22, 22, 22, 22, 22, 33, 33, 29, 29, 32, 32, 32, 32, 29, 29, 33, 23, 22, 22, 22, 21, 17, 15, 13, 9, 9,
        9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  16, 22, 33, 33, 33, 29, 29, 29, 32, 32, 32, 32, 32, 32, 29,
        29, 29, 33, 9,  9,  9,  9,  9,  9,  9,  13, 15, 15, 17, 19, 21, 22, 22, 22, 22, 23, 33, 29, 32, 32, 29};
    const std::array<uint8_t, kCogShades> set1{
        23, 22, 22, 22, 22, 33, 33, 29, 29, 32, 32, 32, 32, 29, 29, 33, 23, 22, 22, 22, 21, 17, 15, 13, 9, 9, 9,
        9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  17, 33, 33, 33, 29, 29, 29, 32, 32, 32, 32, 32, 32, 29, 29, 29,
        33, 33, 9,  9,  9,  9,  9,  9,  9,  9,  13, 15, 17, 19, 21, 22, 22, 22, 22, 23, 33, 29, 32, 32, 29, 33};
    EXPECT_TRUE(std::equal(set0.begin(), set0.end(), cog3d_shades.begin()));
    EXPECT_TRUE(std::equal(set1.begin(), set1.end(), cog3d_shades.data() + kCogShades));
}

TEST(Cog3dTables, EveryOffsetStartsARowOfTheLibraryWhichTheFramesUseFromFirstToLast) {
    std::set<int> rows;
    for (uint16_t offset : cog3d_rows) {
        ASSERT_GE(offset, kCogLibraryStart);
        ASSERT_LE(offset + kCogLineBytes, kCogLibraryEnd);
        ASSERT_EQ((offset - kCogLibraryStart) % kCogLineBytes, 0) << std::hex << offset;
        rows.insert((offset - kCogLibraryStart) / kCogLineBytes);
    }
    EXPECT_EQ(*rows.begin(), 0) << "the first row at 0xC7F0";
    EXPECT_EQ(kCogLibraryStart + kCogLineBytes * (*rows.rbegin() + 1), 0xE370) << "the last row ends at 0xE370";
    EXPECT_GE(rows.size(), 300u) << "a library mostly wasted";
}

// Each set is the one before moved along: most entries take the level one (or, in the fast run,
// two) entries further on; levels stay between 9 and 33. The cycle joins set 29 to set 0 the same
// way.
TEST(Cog3dTables, ShadeSetsMoveOnAnEntryASetAndJoinUp) {
    for (uint8_t level : cog3d_shades) {
        ASSERT_GE(level, 9);
        ASSERT_LE(level, 33);
    }
    for (int s = 0; s < kCogShadeSets; ++s) {
        const uint8_t* from = cog3d_shades.data() + kCogShades * s;
        const uint8_t* to = cog3d_shades.data() + kCogShades * ((s + 1) % kCogShadeSets);
        int moved = 0;
        for (int i = 0; i + 2 < kCogShades; ++i) moved += to[i] == from[i + 1] || to[i] == from[i + 2];
        EXPECT_GE(moved, 60) << "set " << s << " to the next";  // of 78
        EXPECT_FALSE(std::equal(from, from + kCogShades, to)) << "set " << s << " stands still";
    }
}

// Entry 0, entries 57-63 and entry 64 hold 23, 9 and 13 in every set: the cog's parts that stand
// still and its backdrop are drawn in them, so that they look the same through the whole cycle.
// The slow runs, entries 1-24 and 65-79, slide exactly one entry a set, round the cycle too.
TEST(Cog3dTables, StillEntriesKeepTheirLevelsAndSlowRunsSlideExactly) {
    for (int s = 0; s < kCogShadeSets; ++s) {
        const uint8_t* set = cog3d_shades.data() + kCogShades * s;
        const uint8_t* next = cog3d_shades.data() + kCogShades * ((s + 1) % kCogShadeSets);
        EXPECT_EQ(set[0], 23) << "set " << s;
        for (int e = 57; e <= 63; ++e) EXPECT_EQ(set[e], 9) << "set " << s << ", entry " << e;
        EXPECT_EQ(set[64], 13) << "set " << s;
        for (const auto& [first, last] : {std::pair{1, 24}, std::pair{65, 79}}) {
            for (int e = first; e < last; ++e) EXPECT_EQ(next[e], set[e + 1]) << "set " << s << ", entry " << e;
        }
    }
}

// ---- The runner on the machine.

struct BoxPixels {
    std::vector<uint8_t> pixels;
    bool operator==(const BoxPixels&) const = default;
};

class Cog3dTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        use_generated({"maps/7_cog3d.bmp", "maps/7_cog3d.tmx"});
    }

    BoxPixels box() {
        BoxPixels b;
        for (uint16_t y = 44; y < 176; ++y) {
            for (uint16_t x = 112; x < 192; ++x) b.pixels.push_back(page_pixel(x, y));
        }
        return b;
    }
};

TEST_F(Cog3dTest, LoopsItsGeometryIn60FramesAndItsShadesIn30) {
    std::vector<RunnerCall> calls;
    std::vector<BoxPixels> boxes;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = run_scene_calls(machine, frames, &load_cog3d, &run_cog3d, 11, 62,
                                [&](const RunnerCall&) { boxes.push_back(box()); });
    });
    ASSERT_EQ(boxes.size(), 62u);
    EXPECT_TRUE(boxes[0] == boxes[60]) << "frames 1 and 61";
    EXPECT_FALSE(boxes[0] == boxes[30]) << "frames 1 and 31 show the cog a tooth on, its nut (a flat to two teeth) half a flat on";
    EXPECT_FALSE(boxes[0] == boxes[1]);
    EXPECT_TRUE(std::equal(calls[0].dac.begin(), calls[0].dac.begin() + 240, calls[30].dac.begin())) << "frames 1 and 31";
    for (int k = 0; k < 62; ++k) {
        const uint8_t* set = cog3d_shades.data() + kCogShades * (k % kCogShadeSets);
        for (int i = 0; i < kCogShades; ++i) {
            ASSERT_EQ(dac_entry(calls[size_t(k)].dac, i), (std::array<uint8_t, 3>{set[i], set[i], set[i]})) << "frame " << k + 1;
        }
    }
    // Every pixel of the box is a shade index: the library holds the cog and its backdrop only.
    for (uint8_t v : boxes[0].pixels) ASSERT_LT(v, kCogShades);
}

// Each line of the box is the library row its entry names, moved by the latches; nothing of the
// page outside the box changes, and the copy leaves the map mask and bit mask as it found them.
TEST_F(Cog3dTest, CopiesTheNamedRowsIntoTheBoxAndLeavesTheMasks) {
    std::vector<uint8_t> page_before, page_after;
    const uint16_t frame = 37;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        scene_state = 11;
        load_cog3d();
        for (int k = 0; k < 4; ++k) page_before.insert(page_before.end(), machine.vga().plane(k) + play_page, machine.vga().plane(k) + 0xB4E8);
        draw_cog3d_frame(kCogFrameBytes * frame);
        for (int k = 0; k < 4; ++k) page_after.insert(page_after.end(), machine.vga().plane(k) + play_page, machine.vga().plane(k) + 0xB4E8);
    });
    EXPECT_EQ(machine.vga().sequencer(2) & 0x0F, 0x0F);
    EXPECT_EQ(machine.vga().graphics(8), 0xFF);
    for (int k = 0; k < 4; ++k) {
        const uint8_t* plane = machine.vga().plane(k);
        for (uint16_t y = 0; y < kCogLines; ++y) {
            const uint16_t row = cog3d_rows[kCogLines * frame + y];
            for (uint16_t b = 0; b < kCogLineBytes; ++b) {
                ASSERT_EQ(plane[kCogDestination + 84 * y + b], plane[row + b]) << "plane " << k << ", line " << y;
            }
        }
    }
    const size_t page_bytes = 0xB4E8 - play_page;
    for (size_t i = 0; i < page_after.size(); ++i) {
        const size_t offset = i % page_bytes, line = offset / 84, byte = offset % 84;
        const bool in_box = line >= 44 && line < 176 && byte >= 28 && byte < 48;
        if (!in_box) {
            ASSERT_EQ(page_after[i], page_before[i]) << "offset " << offset;
        }
    }
}

TEST_F(Cog3dTest, StepsTheSongOnceACallFor1062CallsAndHandsOverToState13) {
    write_counting_song();
    std::vector<RunnerCall> calls;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = run_scene_calls(machine, frames, &load_cog3d, &run_cog3d, 11, 1100);
    });
    ASSERT_EQ(calls.size(), 1062u);
    EXPECT_EQ(scene_state, 13);
    for (const RunnerCall& call : calls) {
        EXPECT_FALSE(call.hooked) << "call " << call.timer;
        EXPECT_EQ(call.music_ticks, 1) << "call " << call.timer;
    }
    EXPECT_EQ(scene_var1, (1062 % 60) * kCogFrameBytes);
}

TEST(Cog3dTimeline, OpensClosesAfter1000AndHandsOverToState13) {
    expect_still_runner(read_trace(traced_run(2800, {"5"})), 12, 1000);
}

}  // namespace
