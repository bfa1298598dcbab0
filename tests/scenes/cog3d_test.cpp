// The turning cog: its two generated tables against the library they index (frame 0 and the
// first two shade sets are checked with the scenes' other tables), the runner on the machine
// with the generated sheet (each frame's rows and shades as it showed them, the latched copies
// and the registers they leave), and the timeline from the trace.
#include <gtest/gtest.h>

#include <set>

#include "scenes/cog3d.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

// ---- The tables.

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

class Cog3dTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        use_generated({"maps/7_cog3d.bmp", "maps/7_cog3d.tmx"});
    }

    // Pixel x of the library row at video offset `row`, as the tile store holds it.
    uint8_t library_pixel(uint16_t row, int x) { return machine.vga().plane(x & 3)[uint16_t(row + x / 4)]; }
};

// The box is the 80 x 132 pixels from screen pixel (112, 44). Frame t of the runner (the frame
// its call t presented) shows there, line by line, the library rows that frame t mod 60 of
// cog3d_rows names, each pixel in the colour its row's index had in the DAC at the hand-over,
// and the DAC's entries 0-79 hold shade set t mod 30. The box is looked at once the window is
// open, from frame 60.
TEST_F(Cog3dTest, EachFrameShowsItsRowsInItsShades) {
    constexpr int kOpen = 60, kFrames = 62;
    std::vector<RunnerCall> calls;
    std::vector<std::vector<uint32_t>> boxes;
    std::string fault;
    want_pictures();
    set_frame_check([&](const SceneFrame& f) {
        const int t = f.scene_timer;
        if (f.scene_state != 12 || t < kOpen || t >= kOpen + kFrames) return;
        std::vector<uint32_t> box;
        for (int y = 0; y < kCogLines; ++y) {
            const uint16_t row = cog3d_rows[size_t(kCogLines * (t % kCogFrames) + y)];
            for (int x = 0; x < 80; ++x) {
                const uint8_t index = library_pixel(row, x);
                box.push_back(f.shown(112 + x, 44 + y));
                if (fault.empty() && !f.shows(112 + x, 44 + y, index)) {
                    fault = "frame " + std::to_string(t) + ", box pixel " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        boxes.push_back(std::move(box));
    });
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = run_scene(kSceneCog3d, kOpen + kFrames);
    });
    ASSERT_EQ(boxes.size(), size_t(kFrames));
    EXPECT_EQ(fault, "");
    EXPECT_TRUE(boxes[0] == boxes[60]) << "frames 61 and 121";
    EXPECT_FALSE(boxes[0] == boxes[30]) << "frames 61 and 91 show the cog a tooth on, its nut (a flat to two teeth) half a flat on";
    EXPECT_FALSE(boxes[0] == boxes[1]);
    EXPECT_TRUE(std::equal(calls[0].shown().dac.begin(), calls[0].shown().dac.begin() + 240, calls[30].shown().dac.begin()))
        << "frames 1 and 31";
    for (int k = 0; k < kOpen + kFrames; ++k) {
        const uint8_t* set = cog3d_shades.data() + kCogShades * (k % kCogShadeSets);
        for (int i = 0; i < kCogShades; ++i) {
            ASSERT_EQ(dac_entry(calls[size_t(k)].shown().dac, i), (std::array<uint8_t, 3>{set[i], set[i], set[i]}))
                << "frame " << k + 1;
        }
    }
}

// Each line of the box is the library row its entry names, moved by the latches, from video
// offset 23884 (play-page line 44, byte 28); nothing of the page outside the box changes, and the
// copy leaves the map mask and the bit mask as it found them.
TEST_F(Cog3dTest, CopiesTheNamedRowsIntoTheBoxAndLeavesTheMasks) {
    constexpr uint16_t kBox = 84 * (240 + 44) + 112 / 4;
    std::vector<uint8_t> page_before, page_after;
    const uint16_t frame = 37;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        load_scene(kSceneCog3d);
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
                ASSERT_EQ(plane[kBox + 84 * y + b], plane[row + b]) << "plane " << k << ", line " << y;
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

TEST(Cog3dTimeline, OpensClosesAfter1000AndHandsOverToState13) {
    expect_still_runner(read_trace(traced_run(2800, {"5"})), 12, 1000);
}

}  // namespace
