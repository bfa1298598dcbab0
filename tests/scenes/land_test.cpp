// The land scene on the machine with its generated pictures, call by call: the road drawn into
// the window area while the window is out of sight, the van, the view's way down and back, the
// split line, the sideways scroll and the colour cycle as each frame showed it; and the built
// program's timeline from its trace. Its music calls are checked with the other runners'.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "data/data_files.h"
#include "scenes/land.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

constexpr uint16_t kVanSlot = 9;

// After call c, as the scene's table of frames has it.
int16_t scroll_y_after(int c) {
    if (c < 70) return 0;
    if (c <= 161) return int16_t(c - 69);
    if (c <= 899) return 92;
    if (c <= 991) return int16_t(92 - (c - 899));
    return c <= 1060 ? 0 : -240;
}
uint16_t scroll_x_after(int c) {
    if (c == 1061) return 0;
    return c < 166 ? 0 : uint16_t(std::min(184, (c - 162) / 4));
}
uint16_t window_line_after(int c) {
    if (c < 60) return uint16_t(8 * (c + 1));
    if (c <= 101) return 480;
    if (c <= 136) return uint16_t(480 - 4 * (c - 101));
    if (c <= 899) return 340;
    if (c <= 969) return uint16_t(340 + 2 * (c - 899));
    if (c <= 1000) return 480;
    return uint16_t(std::max(0, 480 - 8 * (c - 1000)));
}

// What one runner call did beside the frame it presented.
struct LandCall {
    uint16_t latched_copies = 0;         // latched-copy set-ups (bit mask 0x00): tiles, sprite backgrounds, text
    uint16_t latched_copies_hooked = 0;  // of them, made with the song on the timer interrupt
    uint16_t window_line = 0, line_compare = 0;
    uint16_t scroll_x = 0;
    int16_t scroll_y = 0;
    uint16_t van_drawn_y = 0, van_saved = 0;
};

class LandTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        use_generated({"maps/4_land.bmp", "maps/4_land.tmx", "sprites/van.bmp"});
    }

    bool hooked() const { return machine.vector(kTimerTickInterrupt) == &music_timer_handler; }

    // States 5 and 6 as the sequencer runs them, after the intro has closed the window.
    void play_scene() {
        LandCall counts;
        machine.set_port_monitor([&](const pc::Machine::PortAccess& access) {
            if (!access.write) return;
            if (access.port == kGraphicsData && access.value == 0x00 && graphics_index_ == 0x08) {
                ++counts.latched_copies;
                if (hooked()) ++counts.latched_copies_hooked;
            }
            if (access.port == kGraphicsIndex) graphics_index_ = access.value;
        });
        run([&] {
            power_on_to_intro();
            window_picture = video_bytes(0, play_page);
            close_window_as_the_intro_does();
            load_scene(kSceneLand);
            counts = {};
            runner = run_runner(1100, [&](const RunnerCall& call) {
                LandCall& land = calls.emplace_back(counts);
                counts = {};
                land.window_line = window_line;
                land.line_compare = line_compare_register();
                land.scroll_x = scroll_x;
                land.scroll_y = scroll_y;
                land.van_drawn_y = sprite_slot(kVanSlot).drawn_y;
                land.van_saved = sprite_slot(kVanSlot).background_saved;
                after_call(call.timer);
            });
        });
        machine.set_port_monitor(nullptr);
    }

    virtual void after_call(uint16_t) {}

    // `count` bytes of video memory from `from`, plane after plane.
    std::vector<uint8_t> video_bytes(uint16_t from, uint16_t count) {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 4; ++k) bytes.insert(bytes.end(), machine.vga().plane(k) + from, machine.vga().plane(k) + from + count);
        return bytes;
    }

    // Pixel (x, y) of tile slot `slot` as the tile store holds it.
    uint8_t tile_pixel(uint8_t slot, int x, int y) {
        return machine.vga().plane(x & 3)[uint16_t(tile_base + 64 * slot + 4 * y + (x & 15) / 4)];
    }
    uint8_t map_pixel(int x, int y) { return tile_pixel(map_cells[(y / 16) * 32 + x / 16], x % 16, y % 16); }
    uint8_t video_pixel(uint16_t offset, int plane) { return machine.vga().plane(plane)[offset]; }

    std::vector<RunnerCall> runner;
    std::vector<LandCall> calls;
    std::vector<uint8_t> window_picture;

private:
    uint8_t graphics_index_ = 0;
};

// ---- Call by call.

class LandTimelineTest : public LandTest {};

TEST_F(LandTimelineTest, MovesTheViewAndTheSplitLineAsTheFrameTableSays) {
    play_scene();
    ASSERT_EQ(calls.size(), 1062u) << "close limit 1000";
    EXPECT_EQ(scene_state, 7);
    for (int c = 0; c < 1062; ++c) {
        const LandCall& call = calls[size_t(c)];
        ASSERT_EQ(call.scroll_y, scroll_y_after(c)) << "call " << c;
        ASSERT_EQ(call.scroll_x, scroll_x_after(c)) << "call " << c;
        ASSERT_EQ(call.window_line, window_line_after(c)) << "call " << c;
        ASSERT_EQ(call.line_compare, call.window_line) << "call " << c;
    }
    // The split line holds still on the frame that brings the view to line 32.
    EXPECT_EQ(calls[101].scroll_y, 32);
    EXPECT_EQ(calls[101].window_line, 480);
    EXPECT_EQ(calls[102].window_line, 476);
    for (int c = 70; c <= 1000; ++c) {
        const uint16_t w = calls[size_t(c)].window_line;
        ASSERT_TRUE(w % 2 == 0 && w >= 340 && w <= 480) << "call " << c << ": " << w;
    }
    EXPECT_EQ(calls[899].scroll_x, 184);
}

TEST_F(LandTimelineTest, DrawsOnlyWhatEachFrameNeeds) {
    play_scene();
    ASSERT_EQ(calls.size(), 1062u);
    // The sideways scroll draws a column the call after the view crosses a 16-pixel boundary;
    // the way back up draws a row at each boundary of the view's top.
    const std::vector<int> columns = {227, 291, 355, 419, 483, 547, 611, 675, 739, 803, 867};
    const std::vector<int> rows_back = {900, 912, 928, 944, 960, 976};
    for (int c = 0; c < 1062; ++c) {
        const LandCall& call = calls[size_t(c)];
        int copies = 0, hooked = 0;
        if (c >= 60 && c < 70) copies = hooked = 5;  // the road, behind the open window
        if (c >= 70 && c < 900) copies = 1;          // the van's background
        if (c == 70 || c == 85) ++copies;            // the rows the edge scroll finds at view lines 1 and 16
        if (std::count(columns.begin(), columns.end(), c)) ++copies;
        if (std::count(rows_back.begin(), rows_back.end(), c)) ++copies;
        if (c == 1000) copies = hooked = 15;  // the window picture
        if (c == 1001) copies = 1;            // "LOADING"
        EXPECT_EQ(call.latched_copies, copies) << "call " << c;
        EXPECT_EQ(call.latched_copies_hooked, hooked) << "call " << c;
    }
}

// DAC entries 0-63 as the three bands show them at a phase.
std::array<uint8_t, 192> bands_at(int phase) {
    std::array<uint8_t, 192> dac{};
    const int p16 = phase % 16, p32 = phase % 32;
    std::copy_n(land_colours_0.begin() + 3 * p16, 48, dac.begin());
    std::copy_n(land_colours_16.begin() + 3 * p16, 48, dac.begin() + 48);
    std::copy_n(land_colours_32.begin() + 3 * p32, 96, dac.begin() + 96);
    return dac;
}

// What each frame showed in DAC entries 0-63.
std::array<uint8_t, 192> shown_bands(const RunnerCall& call) {
    std::array<uint8_t, 192> dac{};
    std::copy_n(call.shown().dac.begin(), dac.size(), dac.begin());
    return dac;
}

TEST_F(LandTimelineTest, ShowsTheColoursCycledEveryFrameAndStartingAgainAfterTheWindowSheetReload) {
    play_scene();
    ASSERT_EQ(runner.size(), 1062u);
    for (int c = 0; c < 1062; ++c) {
        // load_window on call 1000, after its present, loads a tile sheet, which puts the cycle
        // back to its start.
        const int phase = c <= 1000 ? c : c - 1001;
        ASSERT_EQ(shown_bands(runner[size_t(c)]), bands_at(phase)) << "frame " << c << ", phase " << phase;
    }
    // Entry i shows on the next frame what entry i + 1 showed: each band flows towards the lower
    // entries.
    const std::array<uint8_t, 192> fourth = shown_bands(runner[4]), fifth = shown_bands(runner[5]);
    EXPECT_TRUE(std::equal(fifth.begin(), fifth.begin() + 45, fourth.begin() + 3));
    EXPECT_TRUE(std::equal(fifth.begin() + 96, fifth.begin() + 189, fourth.begin() + 99));
}

TEST_F(LandTimelineTest, TheVanBobsFromItsSecondPositionOnAndStaysPutOnTheWayBack) {
    play_scene();
    ASSERT_EQ(calls.size(), 1062u);
    EXPECT_EQ(calls[69].van_saved, 0);
    EXPECT_EQ(calls[70].van_drawn_y, 0);
    EXPECT_EQ(calls[71].van_drawn_y, 0);
    for (int c = 72; c < 900; ++c) {
        ASSERT_EQ(calls[size_t(c)].van_drawn_y, van_bob[1 + (c - 72) % 29]) << "call " << c;
    }
    for (int c = 900; c < 1062; ++c) ASSERT_EQ(calls[size_t(c)].van_drawn_y, calls[899].van_drawn_y) << "call " << c;
}

// ---- What the calls leave in video memory.

class LandPicturesTest : public LandTest {
protected:
    void after_call(uint16_t c) override {
        if (c == 59) before_road = video_bytes(0, kRoadBytes);
        if (c == 60 || c == 69) road.push_back(video_bytes(0, kRoadBytes));
        if (c == 70) with_van = video_bytes(0, kRoadBytes);
        if (c == 899) check_view();
        if (c == 1000) window_restored = video_bytes(0, play_page);
    }

    // The screen above the road after the last sideways step, read through the start address as
    // the display reads it, against the map at the view's place: the new columns, drawn past
    // the page's 336-pixel line into the next one, continue the map without a seam.
    void check_view() {
        const uint16_t start = uint16_t(84 * (scroll_y + 240) + scroll_x / 4);
        ASSERT_EQ(scroll_x % 4, 0);
        for (int r = 0; r < 164; ++r) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t shown = video_pixel(uint16_t(start + 84 * r + x / 4), x & 3);
                if (shown != map_pixel(scroll_x + x, scroll_y + r)) {
                    ++view_mismatches;
                    if (first_mismatch.empty()) first_mismatch = std::to_string(x) + "," + std::to_string(r);
                }
            }
        }
    }

    static constexpr uint16_t kRoadBytes = 80 * 84;  // window-area lines 0-79
    std::vector<uint8_t> before_road, with_van, window_restored;
    std::vector<std::vector<uint8_t>> road;
    int view_mismatches = 0;
    std::string first_mismatch;
};

TEST_F(LandPicturesTest, DrawsTheRoadRowsIntoTheWindowAreaAndTheVanOnLine0) {
    play_scene();
    ASSERT_EQ(road.size(), 2u);
    EXPECT_FALSE(road[0] == before_road) << "the window picture is still there";
    EXPECT_TRUE(road[1] == road[0]);
    // Lines 0-79 hold map rows 17-21, columns 0-20.
    for (int line = 0; line < 80; ++line) {
        for (int x = 0; x < 336; ++x) {
            ASSERT_EQ(road[0][size_t((x & 3) * kRoadBytes + 84 * line + x / 4)], map_pixel(x, 272 + line))
                << x << ", line " << line;
        }
    }
    // Call 70 saves the background under the van without putting back anything, and draws the
    // van's first frame at (112, 0): the road shows through its transparent pixels.
    const data_files::Bmp van = data_files::read_bmp("sprites/van.bmp");
    ASSERT_EQ(van.width, 128u);
    int opaque = 0;
    for (int line = 0; line < 80; ++line) {
        for (int x = 0; x < 336; ++x) {
            const size_t at = size_t((x & 3) * kRoadBytes + 84 * line + x / 4);
            const bool in_van = x >= 112 && x < 144 && line < 32;
            const uint8_t frame_pixel = in_van ? van.at(uint32_t(x - 112), uint32_t(line)) : 0;
            if (frame_pixel != 0) ++opaque;
            ASSERT_EQ(with_van[at], frame_pixel != 0 ? frame_pixel : road[1][at]) << x << ", line " << line;
        }
    }
    EXPECT_GT(opaque, 400) << "a van, not a speck";
}

TEST_F(LandPicturesTest, ScrollsSidewaysWithoutASeamAndRestoresTheWindowPicture) {
    play_scene();
    ASSERT_EQ(calls.size(), 1062u);
    EXPECT_EQ(view_mismatches, 0) << "first at " << first_mismatch;
    EXPECT_TRUE(window_restored == window_picture) << "the window picture is back over the road and the van";
}

// ---- The built program, from its trace.

TEST(LandProgramTest, PlaysItsTimelineFromTheCommandLineAndHandsOverToState7) {
    const std::vector<TraceRecord> trace = read_trace(traced_run(2800, {"2"}));
    const auto by_call = runner_calls(trace, 6);
    ASSERT_EQ(by_call.size(), 1062u);
    for (const auto& [c, frames] : by_call) {
        ASSERT_EQ(frames.size(), c == 1061 ? 2u : 1u) << "call " << c;
        // The scene moves its split line before it presents, and the window's close step after.
        const long long shown = c <= 1000 ? window_line_after(int(c)) : window_line_after(int(c - 1));
        EXPECT_EQ(frames.front().line_compare, shown) << "call " << c;
    }
    // A frame shows the start address and panning of the call before it.
    for (long long c = 0; c < 1061; ++c) {
        const TraceRecord& next = by_call.at(c + 1).front();
        const uint16_t x = scroll_x_after(int(c));
        EXPECT_EQ(next.start, uint16_t(84 * (scroll_y_after(int(c)) + 240) + x / 4)) << "after call " << c;
        EXPECT_EQ(next.pan, 2 * (x & 3)) << "after call " << c;
    }
    const long long end = by_call.at(1061).back().frame;
    EXPECT_EQ(first_frame_reaching(trace, 7, end), end + 1);
    ASSERT_LT(size_t(end + 1), trace.size());
    EXPECT_EQ(trace[size_t(end + 1)].line_compare, 0) << "the next scene starts under the closed window";
}

}  // namespace
