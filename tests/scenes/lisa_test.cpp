// The lisa scene: the ticker's table and its course through the DAC call by call, the runner's
// endless scroll over a map that wraps, its music calls, the pass after it, and the built
// program's timeline.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "scenes/lisa.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"
#include "support/port_log.h"

namespace {

using namespace scenes_test;

constexpr uint16_t kLisaLoader = 13, kLisaRunner = 14;
constexpr int kCalls = 662;  // close limit 600

// ---- The table.

TEST(LisaTextRamps, HoldTwoSetsOfFiveRowsEachTwiceOverInTheirOwnLitValue) {
    // Lit cells a row, counted on the two messages as they were drawn.
    const int lit_cells[2][kLisaRows] = {{22, 12, 21, 12, 22}, {25, 16, 21, 15, 19}};
    for (int set = 0; set < 2; ++set) {
        for (int row = 0; row < kLisaRows; ++row) {
            const uint8_t* r = lisa_text_ramps.data() + set * kLisaSetBytes + row * kLisaRowBytes;
            int lit = 0;
            for (int i = 0; i < kLisaColumns; ++i) {
                ASSERT_TRUE(r[i] == kLisaDark || r[i] == kLisaLit[set]) << "set " << set << " row " << row << " column " << i;
                ASSERT_EQ(r[i + kLisaColumns], r[i]) << "the second half repeats the first";
                lit += r[i] == kLisaLit[set];
            }
            EXPECT_EQ(lit, lit_cells[set][row]) << "set " << set << " row " << row;
        }
    }
    EXPECT_EQ(kLisaLit[0], 63);
    EXPECT_EQ(kLisaLit[1], 54);
    EXPECT_EQ(kLisaDark, 10);
}

// ---- The ticker, call by call.

// The set shown by call n (from 0) of a pass that starts on `first_set`: the switches come at
// the ends of calls 72, 192, 312, 432 and 552 (1-based), so calls 72, 192, ... (0-based) are the
// first on the other set.
int set_of_call(int n, int first_set) {
    const int switches = n < 72 ? 0 : 1 + (n - 72) / 120;
    return (first_set + switches) % 2;
}

class LisaTickerTest : public SceneTest {};

TEST_F(LisaTickerTest, RunsTheTextOneEntryAFrameAndSwitchesMessagesEvery120Calls) {
    std::vector<std::array<uint8_t, 768>> dacs;
    run([&] {
        mark_dac();
        cycle_pos = 42;  // as the tile-sheet loader leaves them in the lisa loader's state
        cycle_count = 48;
        lisa_set_offset = 0;
        for (int n = 0; n < kCalls; ++n) {
            cycle_palette_lisa();
            dacs.emplace_back();
            std::copy(machine.vga().dac(), machine.vga().dac() + 768, dacs.back().begin());
        }
    });
    // The first frame shows set 0 in column order, entry 1 lit; the second moves it on by one.
    const uint8_t dark[3] = {10, 10, 10}, lit[3] = {63, 63, 63};
    EXPECT_TRUE(std::equal(dark, dark + 3, dacs[0].begin()));
    EXPECT_TRUE(std::equal(lit, lit + 3, dacs[0].begin() + 3));
    EXPECT_TRUE(std::equal(dark, dark + 3, dacs[0].begin() + 6));
    EXPECT_TRUE(std::equal(dark, dark + 3, dacs[1].begin() + 3));
    EXPECT_TRUE(std::equal(lit, lit + 3, dacs[1].begin() + 6));
    for (int n = 0; n < kCalls; ++n) {
        const int set = set_of_call(n, 0);
        for (int r = 0; r < kLisaRows; ++r) {
            for (int i = 0; i < kLisaColumns; ++i) {
                // Call n shows column (i - n) mod 42 at entry 42 r + i: the text moves towards the
                // higher entries.
                const int column = ((i - n) % kLisaColumns + kLisaColumns) % kLisaColumns;
                const uint8_t grey = lisa_text_ramps[set * kLisaSetBytes + r * kLisaRowBytes + column];
                const int entry = kLisaColumns * r + i;
                ASSERT_TRUE(dacs[n][3 * entry] == grey && dacs[n][3 * entry + 1] == grey && dacs[n][3 * entry + 2] == grey)
                    << "call " << n << ", entry " << entry;
            }
        }
        ASSERT_TRUE(std::all_of(dacs[n].begin() + 630, dacs[n].end(), [](uint8_t v) { return v == kDacMarker; }))
            << "call " << n << ": entries 210-255 untouched";
    }
    // Within a message the ticker repeats every 42 frames.
    EXPECT_EQ(dacs[0], dacs[42]);
    EXPECT_NE(dacs[0], dacs[41]);
    EXPECT_EQ(dacs[72], dacs[114]);
    // Five switches in a pass: the next pass starts on set 1.
    EXPECT_EQ(lisa_set_offset, kLisaSetBytes);
    EXPECT_EQ(cycle_count, uint16_t((48 + kCalls) % 120));
}

// ---- The runner on the machine.

// The fixture picture: tile t's pixel (x, y) is 210 + (7 t + x + 3 y) mod 40, so that every
// tile column can be told from its neighbours; the map is 24 tiles wide, so the 662 calls wrap
// it three times.
constexpr int kMapTiles = 24;
uint8_t tile_pixel(int t, int x, int y) { return uint8_t(210 + (7 * t + x + 3 * y) % 40); }
uint8_t map_pixel(int x, int y) {
    const int mx = x % (16 * kMapTiles);
    return tile_pixel((mx / 16 + 3 * (y / 16)) % 32, mx % 16, y % 16);
}

class LisaSceneTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture(tile_pixel, [](int i) { return std::array<uint8_t, 3>{uint8_t(i), uint8_t(i), uint8_t(i)}; })
            .write("maps/8_lisa.bmp");
        map_fixture(kMapTiles, 16, 0).write("maps/8_lisa.tmx");
    }

    // The view the last present showed, at scroll (s, 0), against the wrapping map, on a few
    // rows of every tile row.
    ::testing::AssertionResult view_shows_map(uint16_t s) {
        for (uint16_t sy : {0, 5, 16, 47, 90, 121, 160, 203, 239}) {
            for (uint16_t sx = 0; sx < 320; ++sx) {
                const uint16_t x = uint16_t(s + sx);
                const uint8_t shown = machine.vga().plane(x & 3)[uint16_t(kRowBytes * (kScreenRows + sy) + (x >> 2))];
                if (shown != map_pixel(x, sy)) {
                    return ::testing::AssertionFailure() << "screen (" << sx << ", " << sy << ") shows " << int(shown)
                                                         << ", the map " << int(map_pixel(x, sy));
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(LisaSceneTest, ScrollsTwoPixelsAFrameOverTheWrappingMapWithOneMusicStepACall) {
    write_counting_song();
    std::vector<uint16_t> scroll_at_call, wrap_after_call;
    std::vector<long> steps, handler_writes;
    std::vector<BusAccess> loader_timer_writes;
    bool hooked_after_loader = true;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        scene_state = kLisaLoader;
        {
            PortLog log(machine);
            load_lisa();
            loader_timer_writes = log.on({0x40});
        }
        hooked_after_loader = machine.vector(kTimerTickInterrupt) == &music_timer_handler;
        EXPECT_EQ(wrap_column, 1);
        EXPECT_EQ(cycle_pos, 42);
        EXPECT_EQ(scene_timer, 0);
        ++scene_state;
        OplWriteCount opl(machine);
        while (scene_state == kLisaRunner && scroll_at_call.size() < 700) {
            const long main_before = opl.main_line, handler_before = opl.handler;
            scroll_at_call.push_back(scroll_x);
            run_lisa();
            steps.push_back(opl.main_line - main_before);
            handler_writes.push_back(opl.handler - handler_before);
            wrap_after_call.push_back(wrap_column);
            // After the call the page holds what its present showed; the close moves the view.
            if (window_line != 0) {
                ASSERT_TRUE(view_shows_map(uint16_t(scroll_x - 2))) << "call " << scroll_at_call.size() - 1;
            }
        }
    });
    // The loader hooks the song at its start and hands it back at its end.
    ASSERT_GE(loader_timer_writes.size(), 4u);
    EXPECT_EQ(loader_timer_writes[0].value, 0xAE);
    EXPECT_EQ(loader_timer_writes[1].value, 0x4D);
    EXPECT_EQ(loader_timer_writes.end()[-2].value, 0xFF);
    EXPECT_EQ(loader_timer_writes.end()[-1].value, 0xFF);
    EXPECT_FALSE(hooked_after_loader);

    ASSERT_EQ(scroll_at_call.size(), size_t(kCalls));
    EXPECT_EQ(scene_state, kLisaRunner + 1);
    for (int c = 0; c < kCalls; ++c) {
        ASSERT_EQ(scroll_at_call[size_t(c)], 2 * c) << "call " << c;
        ASSERT_EQ(steps[size_t(c)], 1) << "call " << c << ": one music step";
        ASSERT_EQ(handler_writes[size_t(c)], 0) << "call " << c << ": the song is off the interrupt";
        // A column comes in at each 16-pixel step, map column 21, 22, ... modulo the width.
        ASSERT_EQ(wrap_after_call[size_t(c)], 1 + 2 * c / 16) << "call " << c;
    }
    EXPECT_EQ(scroll_at_call.back(), 1322) << "the last present of the picture";
}

// The loader does not reset the set: a second pass of the demo starts the boards on the
// message the first pass ended on, set 1, lit at 54.
TEST_F(LisaSceneTest, TheSecondPassStartsOnTheOtherMessage) {
    std::vector<uint8_t> first_frame_of_pass[2];
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        lisa_set_offset = 0;
        for (int pass = 0; pass < 2; ++pass) {
            scene_state = kLisaLoader;
            load_lisa();
            ++scene_state;
            run_lisa();
            first_frame_of_pass[pass].assign(machine.vga().dac(), machine.vga().dac() + 630);
            while (scene_state == kLisaRunner) run_lisa();
        }
    });
    for (int pass = 0; pass < 2; ++pass) {
        for (int entry = 0; entry < 210; ++entry) {
            const int r = entry / kLisaColumns, i = entry % kLisaColumns;
            const uint8_t grey = lisa_text_ramps[pass * kLisaSetBytes + r * kLisaRowBytes + i];
            ASSERT_EQ(first_frame_of_pass[pass][3 * entry], grey) << "pass " << pass << ", entry " << entry;
        }
    }
    EXPECT_EQ(first_frame_of_pass[1][3], 54) << "entry 1 lit in set 1's grey";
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
