// The lisa scene on the machine: the ticker's course through the DAC and the endless scroll over
// a map that wraps, as each frame of the runner showed them, the pass after it, and the built
// program's timeline. Its table is checked with the scenes' other tables, its music calls with
// the other runners'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/lisa.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

constexpr uint16_t kLisaRunner = 14;
constexpr int kCalls = 662;  // close limit 600

// The set frame n (from 0) of a pass that starts on `first_set` shows: the switches come at the
// ends of calls 72, 192, 312, 432 and 552 (1-based), so frames 72, 192, ... are the first on the
// other set.
int set_of_frame(int n, int first_set) {
    const int switches = n < 72 ? 0 : 1 + (n - 72) / 120;
    return (first_set + switches) % 2;
}

// The fixture picture: tile t's pixel (x, y) is 210 + (7 t + x + 3 y) mod 40, so that every
// tile column can be told from its neighbours; the map is 24 tiles wide, so the 662 calls wrap
// it three times. Its colours are all different at the DAC's six bits.
constexpr int kMapTiles = 24;
uint8_t tile_pixel(int t, int x, int y) { return uint8_t(210 + (7 * t + x + 3 * y) % 40); }
uint8_t map_pixel(int x, int y) {
    const int mx = x % (16 * kMapTiles);
    return tile_pixel((mx / 16 + 3 * (y / 16)) % 32, mx % 16, y % 16);
}
std::array<uint8_t, 3> sheet_colour(int i) { return {uint8_t(4 * (i % 64)), uint8_t(4 * (i / 64)), 0}; }

class LisaSceneTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture(tile_pixel, sheet_colour).write("maps/8_lisa.bmp");
        map_fixture(kMapTiles, 16, 0).write("maps/8_lisa.tmx");
    }

    void arrive() {
        power_on_to_intro();
        close_window_as_the_intro_does();
    }
};

// Frame n shows column (i - n) mod 42 of row r of its set at DAC entry 42 r + i: the text moves
// towards the higher entries one entry a frame, and the message changes every 120 frames from
// frame 72 on; entries 210-255 keep the sheet's colours.
TEST_F(LisaSceneTest, ShowsTheTickerOneEntryOnEachFrameAndSwitchesMessagesEvery120) {
    std::vector<RunnerCall> calls;
    run([&] {
        arrive();
        calls = run_scene(kSceneLisa, 700);
    });
    ASSERT_EQ(calls.size(), size_t(kCalls));
    // The first frame shows set 0 in column order, entry 1 lit; the second moves it on by one.
    EXPECT_EQ(dac_entry(calls[0].shown().dac, 0), (std::array<uint8_t, 3>{10, 10, 10}));
    EXPECT_EQ(dac_entry(calls[0].shown().dac, 1), (std::array<uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(dac_entry(calls[1].shown().dac, 1), (std::array<uint8_t, 3>{10, 10, 10}));
    EXPECT_EQ(dac_entry(calls[1].shown().dac, 2), (std::array<uint8_t, 3>{63, 63, 63}));
    for (int n = 0; n < kCalls; ++n) {
        const std::array<uint8_t, 768>& dac = calls[size_t(n)].shown().dac;
        const int set = set_of_frame(n, 0);
        for (int r = 0; r < kLisaRows; ++r) {
            for (int i = 0; i < kLisaColumns; ++i) {
                const int column = ((i - n) % kLisaColumns + kLisaColumns) % kLisaColumns;
                const uint8_t grey = lisa_text_ramps[size_t(set * kLisaSetBytes + r * kLisaRowBytes + column)];
                ASSERT_EQ(dac_entry(dac, kLisaColumns * r + i), (std::array<uint8_t, 3>{grey, grey, grey}))
                    << "frame " << n << ", entry " << kLisaColumns * r + i;
            }
        }
        for (int i = 210; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(dac[size_t(3 * i + c)], sheet_colour(i)[size_t(c)] >> 2) << "frame " << n;
        }
    }
    // Within a message the ticker comes round every 42 frames.
    EXPECT_EQ(calls[0].shown().dac, calls[42].shown().dac);
    EXPECT_NE(calls[0].shown().dac, calls[41].shown().dac);
    EXPECT_EQ(calls[72].shown().dac, calls[114].shown().dac);
    // Five switches in a pass: the next pass starts on set 1.
    EXPECT_EQ(lisa_set_offset, kLisaSetBytes);
}

// Frame n shows the view call n - 1 presented, the page scrolled 2 (n - 1) pixels (the CRTC
// takes a start address at the retrace after it is written), over the map continued without a
// seam by the columns the wrap draws, map column 21, 22, ... modulo its width; a few rows of
// every tile row are looked at, wherever the window leaves the screen to the page. The column comes
// in while the frame before is on screen: at a scroll of 14 mod 16 the leftmost two pixels share
// their byte with it and show it for that frame.
TEST_F(LisaSceneTest, ScrollsTwoPixelsAFrameOverTheWrappingMap) {
    std::vector<RunnerCall> calls;
    std::string fault;
    int frames_looked_at = 0;
    want_pictures();
    set_frame_check([&](const SceneFrame& f) {
        if (f.scene_state != kLisaRunner || !fault.empty()) return;
        ++frames_looked_at;
        if (f.scene_timer == 0) return;  // the view the intro left
        const int s = 2 * (f.scene_timer - 1);
        for (int sy : {0, 5, 16, 47, 90, 121, 160, 203, 239}) {
            if (2 * sy + 1 > f.line_compare) continue;
            for (int sx = s % 16 == 14 ? 2 : 0; sx < 320; ++sx) {
                if (!f.shows(sx, sy, map_pixel(s + sx, sy))) {
                    fault = "frame " + std::to_string(f.scene_timer) + " at screen " + std::to_string(sx) + "," +
                            std::to_string(sy) + ": not map pixel " + std::to_string(s + sx);
                    return;
                }
            }
        }
    });
    run([&] {
        arrive();
        calls = run_scene(kSceneLisa, 700);
    });
    ASSERT_EQ(calls.size(), size_t(kCalls));
    EXPECT_EQ(frames_looked_at, kCalls + 1) << "the last call presents twice";
    EXPECT_EQ(fault, "");
    EXPECT_EQ(wrap_column, 1 + 2 * 661 / 16) << "a column at each 16-pixel step";
}

// The loader does not reset the set: a second pass of the demo starts the boards on the
// message the first pass ended on, set 1, lit at 54.
TEST_F(LisaSceneTest, TheSecondPassStartsOnTheOtherMessage) {
    std::vector<RunnerCall> passes[2];
    run([&] {
        arrive();
        for (auto& pass : passes) pass = run_scene(kSceneLisa, 700);
    });
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(passes[pass].size(), size_t(kCalls));
        for (int entry = 0; entry < 210; ++entry) {
            const int r = entry / kLisaColumns, i = entry % kLisaColumns;
            const uint8_t grey = lisa_text_ramps[size_t(pass * kLisaSetBytes + r * kLisaRowBytes + i)];
            ASSERT_EQ(passes[pass][0].shown().dac[size_t(3 * entry)], grey) << "pass " << pass << ", entry " << entry;
        }
    }
    EXPECT_EQ(passes[1][0].shown().dac[3], 54) << "entry 1 lit in set 1's grey";
}

// ---- The built program, started at the lisa scene.

TEST(LisaTimeline, ScrollsFor662CallsThenThePlasmaScenePlays) {
    const std::vector<TraceRecord> trace = read_trace(traced_run(3600, {"6"}));
    const auto calls = runner_calls(trace, kLisaRunner);
    expect_runner_course(calls, kCalls, 600, [](long long c) {
        const long long s = 2 * c;  // scroll_x
        return std::pair{20160 + s / 4, 2 * (s & 3)};
    });
    if (HasFatalFailure()) return;
    // The ticker's DAC repeats every 42 frames within a message.
    EXPECT_EQ(calls.at(100).front().dac, calls.at(142).front().dac);
    EXPECT_NE(calls.at(100).front().dac, calls.at(101).front().dac);
    // The close ends the scene; the plasma loader and runner follow at once.
    const long long lisa_end = calls.at(kCalls - 1).back().frame;
    const long long plasma = first_frame_reaching(trace, 16, lisa_end);
    ASSERT_GT(plasma, lisa_end);
    EXPECT_LE(plasma - lisa_end, 2) << "the plasma loader takes at most one frame";
    EXPECT_GT(runner_calls(trace, 16).size(), 100u) << "the plasma runner plays on";
}

}  // namespace
