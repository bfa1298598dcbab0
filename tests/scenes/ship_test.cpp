// The ship scene on the machine with its generated pictures: the line drawing, the runner call
// by call (the sea, the ship's pictures as its frames showed them, the split line's course, the
// window picture back before the close), and the built program's timeline from its trace (with
// the frames that present nothing). Its music calls are checked with the other runners'.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "scenes/scene_fixture.h"
#include "support/trace_records.h"
#include "scenes/ship.h"
#include "scenes/wave.h"

namespace {

using namespace scenes_test;

// ---- draw_line.

class DrawLineTest : public SceneTest {
protected:
    // The video offsets a line writes, each byte with the colour in all four planes.
    std::set<uint16_t> drawn(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
        std::set<uint16_t> offsets;
        run([&] {
            set_mode_x();
            outpw(kSequencerIndex, 0x0F02);  // all planes, as the blitters leave it
            draw_line(x1, y1, x2, y2, 0x5A);
        });
        for (uint32_t a = 0; a < 65536; ++a) {
            const uint8_t v = machine.vga().plane(0)[a];
            if (v == 0) continue;
            EXPECT_EQ(v, 0x5A) << a;
            for (int k = 1; k < 4; ++k) EXPECT_EQ(machine.vga().plane(k)[a], 0x5A) << "plane " << k << " at " << a;
            offsets.insert(uint16_t(a));
        }
        return offsets;
    }
    static std::set<uint16_t> run_of(uint16_t first, uint16_t last) {
        std::set<uint16_t> offsets;
        for (uint32_t a = first; a <= last; ++a) offsets.insert(uint16_t(a));
        return offsets;
    }
};

TEST_F(DrawLineTest, AFlatLineWritesOneBytePerColumnAndAnOddOneEndsAByteShort) {
    EXPECT_EQ(drawn(0, 100, 16, 100), run_of(8400, 8416));
    EXPECT_EQ(drawn(16, 100, 27, 100), run_of(8416, 8426));
}

// Wave line 6 at some wave positions climbs 12 lines over 11 bytes, steeper than the x-major
// line is made for: it moves one line a byte and ends short of y2, between y1 and y2.
TEST_F(DrawLineTest, ASteepLineMovesOneLineEveryByteAndStopsShortOfItsEnd) {
    std::set<uint16_t> expected;
    for (uint16_t k = 0; k <= 10; ++k) expected.insert(uint16_t(84 * (100 - k) + 16 + k));
    EXPECT_EQ(drawn(16, 100, 27, 88), expected);
}

TEST_F(DrawLineTest, LinesShorterThanTwoBytesWriteTheirFirstByteOnly) {
    EXPECT_EQ(drawn(5, 10, 6, 30), run_of(84 * 10 + 5, 84 * 10 + 5));
    EXPECT_EQ(drawn(5, 10, 5, 10), run_of(84 * 10 + 5, 84 * 10 + 5));
}

// The wave table does ask for such lines: lines 6 to 9 each climb or fall more lines than they
// have bytes at 13 of the 140 wave positions (24 positions in all); the others never do. Every
// line reads the table within its first 186 bytes.
TEST(ShipWaveLines, FourOfThemAreSteeperThanOneLineAByteAtThirteenPositions) {
    for (size_t n = 0; n < kShipWaveLines; ++n) {
        const ShipWaveLine& l = ship_wave_lines[n];
        int steep = 0;
        for (int p = 0; p < 140; ++p) {
            const int dy = std::abs(wave_table[p + l.wave2] + l.base2 - wave_table[p + l.wave1] - l.base1);
            if (dy > l.x2 - l.x1) ++steep;
            ASSERT_LE(p + std::max(l.wave1, l.wave2), 185);
        }
        EXPECT_EQ(steep, n >= 5 && n <= 8 ? 13 : 0) << "line " << n + 1;
    }
}

// ---- The runner, call by call.

// The split line after call c: the window opens, the sea rises by 4 to 204, sinks by 8 to 484
// past the screen, and the close takes it from 472 to 0; window_line itself is 480 from call
// 1000 on until the close.
uint16_t line_compare_after(int c) {
    if (c < 60) return uint16_t(8 * (c + 1));
    if (c == 60) return 480;
    if (c < 130) return uint16_t(480 - 4 * (c - 60));
    if (c <= 950) return 204;
    if (c <= 985) return uint16_t(204 + 8 * (c - 950));
    if (c <= 1000) return 484;
    return uint16_t(std::max(0, 480 - 8 * (c - 1000)));
}

// What one runner call left.
struct ShipCall {
    uint16_t window_line = 0, line_compare = 0;
    uint16_t wave = 0;     // scene_var1 after it
    uint16_t picture = 0;  // the picture its step shows
};

class ShipTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        use_generated({"maps/13_ship.bmp", "maps/13_ship.tmx"});
    }

    // The 96 x 80 block at (byte 27, `line`) against picture p as the tile store holds it, read
    // linearly from slot 29 + 30p.
    bool block_shows(uint16_t line, uint16_t p) {
        const uint16_t source = uint16_t(tile_base + 64 * (29 + 30 * p));
        for (int k = 0; k < 4; ++k) {
            const uint8_t* plane = machine.vga().plane(k);
            for (int r = 0; r < 80; ++r) {
                if (!std::equal(plane + source + 24 * r, plane + source + 24 * r + 24, plane + 84 * (line + r) + 27)) return false;
            }
        }
        return true;
    }

    // The ship while the sea is up (calls 61-950), in the video memory its frame was shown from:
    // picture ship_frame_order[(8 + c / 10) mod 14] at line w(39) + 10 of the wave position the
    // call began with, (c - 61) mod 140.
    void look_at_the_ship(const SceneFrame& f) {
        const int c = f.scene_timer;
        if (f.scene_state != 24 || c <= 60 || c >= 951) return;
        const uint16_t line = uint16_t(wave_table[size_t((c - 61) % 140 + 39)] + 10);
        if (block_shows(line, ship_frame_order[size_t((8 + c / 10) % 14)])) ++ship_frames;
    }

    void play_scene() {
        set_frame_check([this](const SceneFrame& f) { look_at_the_ship(f); });
        run([&] {
            power_on_to_intro();
            window_picture = window_area();
            window_tiles = window_slots();
            close_window_as_the_intro_does();
            // The scenes before leave sprites in slots 9 and 4.
            sprite_load("sprites/loadbar.bmp", 9, 8);
            sprite_load("sprites/loadbar.bmp", 4, 8);
            load_scene(kSceneShip);
            loaded_var3 = scene_var3;
            slots_freed = !sprite_slot(9).frame_code && !sprite_slot(4).frame_code;
            run_runner(1100, [&](const RunnerCall& runner_call) {
                const uint16_t c = runner_call.timer;
                ShipCall& call = calls.emplace_back();
                call.window_line = window_line;
                call.line_compare = line_compare_register();
                call.wave = scene_var1;
                call.picture = ship_frame_order[size_t((8 + c / 10) % 14)];
                if (c == 60) empty_sea = window_area();
                if (c == 59) ship_over_window_tiles = window_slots() != window_tiles;
                if (c == 1000) window_restored = window_area();
                if (c == 1000) window_tiles_restored = window_slots();
            });
        });
    }

    std::vector<uint8_t> window_area() {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 4; ++k) bytes.insert(bytes.end(), machine.vga().plane(k), machine.vga().plane(k) + play_page);
        return bytes;
    }

    // Tile slots 224-255 in all four planes.
    std::vector<uint8_t> window_slots() {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 4; ++k) {
            const uint8_t* first = machine.vga().plane(k) + tile_base + 64 * kWindowFirstSlot;
            bytes.insert(bytes.end(), first, first + 64 * 32);
        }
        return bytes;
    }

    std::vector<ShipCall> calls;
    std::vector<uint8_t> window_picture, empty_sea, window_restored, window_tiles, window_tiles_restored;
    bool ship_over_window_tiles = false;
    uint16_t loaded_var3 = 0;
    bool slots_freed = false;
    int ship_frames = 0;
};

TEST_F(ShipTest, RaisesTheSeaToScanLine204AndLowersItPastTheScreenBeforeTheClose) {
    play_scene();
    ASSERT_EQ(calls.size(), 1062u);
    for (int c = 0; c < 1062; ++c) {
        ASSERT_EQ(calls[size_t(c)].line_compare, line_compare_after(c)) << "call " << c;
    }
    // From call 1000 the variable says no window while the register still has 484.
    EXPECT_EQ(calls[999].window_line, 484);
    EXPECT_EQ(calls[1000].window_line, 480);
    EXPECT_EQ(calls[1000].line_compare, 484);
}

TEST_F(ShipTest, RocksTheShipThroughItsPicturesFromStep8AndShowsEachFromItsSlots) {
    play_scene();
    ASSERT_EQ(calls.size(), 1062u);
    EXPECT_EQ(scene_state, 25);
    EXPECT_TRUE(slots_freed);
    EXPECT_EQ(loaded_var3, 8);
    // Each picture stays 10 frames, from step 8 on: 4, 5, 6, 6, 5, 4, 0, 1, ...
    const std::vector<uint16_t> first = {4, 5, 6, 6, 5, 4, 0, 1, 2, 3, 3, 2, 1, 0, 4};
    for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(calls[10 * k].picture, first[k]) << "step " << k;
    // The ship is first drawn on call 61, upright, and every frame of the sea shows it.
    EXPECT_EQ(calls[61].picture, 0);
    EXPECT_EQ(ship_frames, 951 - 61);
}

// The wave position goes round the 140 of the wave from call 61, so w(46) never reads past the
// table's 186th byte.
TEST_F(ShipTest, KeepsTheWavePositionInsideTheTable) {
    play_scene();
    ASSERT_EQ(calls.size(), 1062u);
    uint16_t highest = 0;
    for (const ShipCall& call : calls) highest = std::max(highest, call.wave);
    EXPECT_EQ(highest, 139) << "the position runs round the 140 of the wave";
    EXPECT_LE(highest + 46, 185);
    EXPECT_EQ(calls[60].wave, 0) << "the position call 61 starts from";
    EXPECT_EQ(calls[61].wave, 1);
    EXPECT_EQ(calls[200].wave, 0);
}

TEST_F(ShipTest, FillsTheWindowAreaWithTheEmptySeaAndPutsTheWindowPictureBack) {
    play_scene();
    ASSERT_FALSE(empty_sea.empty());
    for (int k = 0; k < 4; ++k) {
        for (uint32_t a = 0; a < play_page; ++a) {
            const uint8_t expected = a < 8400 ? kSeaAboveColour : a < 15120 ? kSeaWaterColour : window_picture[k * play_page + a];
            ASSERT_EQ(empty_sea[k * play_page + a], expected) << "plane " << k << ", offset " << a;
        }
    }
    EXPECT_TRUE(window_restored == window_picture);
    // The ship's pictures run into the window's tile slots, which the reload puts back.
    EXPECT_TRUE(ship_over_window_tiles);
    EXPECT_TRUE(window_tiles_restored == window_tiles);
}

// ---- The built program, from its trace.

TEST(ShipProgramTest, PlaysItsTimelineFromTheCommandLineAndHandsOverToState25) {
    const std::vector<TraceRecord> trace = read_trace(traced_run(2800, {"11"}));
    const auto by_call = runner_calls(trace, 24);
    // Calls 60 and 986-1000 show no frame of their own.
    ASSERT_EQ(by_call.size(), 1062u - 16u);
    EXPECT_FALSE(by_call.count(60));
    for (long long c = 986; c <= 1000; ++c) EXPECT_FALSE(by_call.count(c)) << "call " << c;
    // Every frame shows the split line as the calls before it left it; the play page stays at
    // the top.
    long long previous = -1;
    for (const auto& [c, frames] : by_call) {
        EXPECT_EQ(frames.size(), c == 1061 ? 2u : 1u) << "call " << c;
        if (previous >= 0) {
            EXPECT_EQ(frames.front().line_compare, line_compare_after(int(c - 1))) << "call " << c;
            EXPECT_EQ(frames.front().start, play_page) << "call " << c;
        }
        previous = c;
    }
    const long long end = by_call.at(1061).back().frame;
    EXPECT_EQ(end - by_call.at(0).front().frame, 1062 - 16);
    EXPECT_EQ(trace[size_t(end)].line_compare, 0) << "the window closed";
    EXPECT_EQ(first_frame_reaching(trace, 25, end), end + 1);
}

}  // namespace
