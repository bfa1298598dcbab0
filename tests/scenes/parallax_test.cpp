// The parallax scene on the machine: the loader's order, and the runner's frames as they were
// shown: the two cycles and the rocket's pictures, place and trail; the wrapping columns. Its
// tables are checked with the scenes' other tables, its music with the other runners'.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "scenes/near_bands.h"
#include "scenes/parallax.h"
#include "scenes/scene_fixture.h"
#include "scenes/wave.h"
#include "support/port_log.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

using Colour = std::array<uint8_t, 3>;

Colour colour_at(const uint8_t* table, int entry) {
    return {table[3 * entry], table[3 * entry + 1], table[3 * entry + 2]};
}

// ---- The scene on the machine.

// The sheet's colours and the rocket's differ, so a test can tell which table reached the DAC.
std::array<uint8_t, 3> sheet_colour(int i) { return {uint8_t(i), uint8_t(255 - i), uint8_t(4 * i)}; }
std::array<uint8_t, 3> rocket_colour(int i) { return {uint8_t(255 - i), uint8_t(2 * i), uint8_t(i)}; }

// The rocket picture's byte at buffer row r (file row r, counted from the bottom), column c.
uint8_t rocket_byte(int r, int c) { return uint8_t(1 + 7 * (r / 78) + 3 * (r % 78) + 11 * c); }

constexpr uint16_t kMapWidth = 40;
constexpr uint16_t kParallaxRunner = 26;
constexpr uint16_t kCalls = 1262;  // close limit 1200
constexpr int kSequence[kRocketSequenceLength] = {0, 1, 2, 2, 1, 0, 3, 4, 4, 3};

class ParallaxTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture([](int t, int x, int y) { return (5 * t + x + 3 * y) % 250; }, sheet_colour)
            .write("maps/14_parlx.bmp");
        map_fixture(kMapWidth, 16, 0).write("maps/14_parlx.tmx");
        BmpFixture rocket;
        rocket.width = 24;
        rocket.height = 390;
        rocket.colours_used = 256;
        for (int i = 0; i < 256; ++i) {
            const auto rgb = rocket_colour(i);
            rocket.colour_table.insert(rocket.colour_table.end(), {rgb[2], rgb[1], rgb[0], 0});
        }
        rocket.pixel_offset = 1078;
        for (int r = 0; r < 390; ++r) {
            for (int c = 0; c < 24; ++c) rocket.pixels.push_back(rocket_byte(r, c));
        }
        rocket.write("sprites/rkt_ani.bmp");
    }

    void prepare() {
        power_on_to_intro();
        close_window_as_the_intro_does();
    }

    // The 24 x 78 bytes at video offset `at`, as one plane holds them.
    std::vector<uint8_t> block_at(int plane, uint16_t at, int columns = 24) {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 78; ++k) {
            for (int c = 0; c < columns; ++c) bytes.push_back(machine.vga().plane(plane)[uint16_t(at + 84 * k + c)]);
        }
        return bytes;
    }
    static std::vector<uint8_t> rocket_picture(int frame, int columns = 24) {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 78; ++k) {
            for (int c = 0; c < columns; ++c) bytes.push_back(rocket_byte(78 * frame + k, c));
        }
        return bytes;
    }
};

TEST_F(ParallaxTest, LoaderHooksTheMusicFirstReadsTheRocketAfterTheSheetAndUnhooksLast) {
    PortLog log(machine);
    run([&] {
        prepare();
        log.clear();
        load_scene(kSceneParallax);
    });
    // The interval timer's divisor: 60 Hz first, 18.2 Hz last; every VGA access in between.
    std::vector<size_t> timer, vga;
    for (size_t k = 0; k < log.accesses.size(); ++k) {
        const BusAccess& a = log.accesses[k];
        if (a.write && a.port == 0x40) timer.push_back(k);
        if (a.port >= 0x3C0 && a.port <= 0x3DA) vga.push_back(k);
    }
    ASSERT_EQ(timer.size(), 4u);
    EXPECT_EQ(log.accesses[timer[0]].value, 0xAE);
    EXPECT_EQ(log.accesses[timer[1]].value, 0x4D);
    EXPECT_EQ(log.accesses[timer[3]].value, 0xFF);
    ASSERT_FALSE(vga.empty());
    EXPECT_LT(timer[1], vga.front()) << "music_hook before the sheet";
    EXPECT_GT(timer[2], vga.back()) << "music_unhook after the line compare";
    // The last VGA accesses are apply_window_line's: CRTC 0x18, then bit 4 of 0x07.
    const BusAccess& crtc_index = log.accesses[vga[vga.size() - 5]];
    EXPECT_EQ(crtc_index.port, 0x3D4);
    EXPECT_EQ(crtc_index.value, 0x18);

    // The rocket's table came after the sheet's and went to the DAC with the map.
    const uint8_t* dac = machine.vga().dac();
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(dac[3 * i + k], rocket_colour(i)[size_t(k)] >> 2) << "entry " << i;
    }
    for (uint16_t y = 0; y < 240; y += 7) {
        for (uint16_t x = 0; x < 336; x += 5) {
            const int t = (x / 16 + 3 * (y / 16)) % 32;
            ASSERT_EQ(page_pixel(x, y), (5 * t + x % 16 + 3 * (y % 16)) % 250) << x << ", " << y;
        }
    }
    EXPECT_EQ(wrap_column, 1);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, 0);
    EXPECT_EQ(scene_timer, 0);
    EXPECT_EQ(scene_var1 | scene_var2 | scene_var3 | scene_var4, 0);
    EXPECT_NE(machine.vector(kTimerTickInterrupt), &music_timer_handler);
}

// Each frame shows the phases its call found: far 1 and 2 from cycle_pos, a step towards the
// lower entries every four frames; the near bands from cycle_count, a step the other way every
// two; entries 144-255 as the rocket's table left them.
TEST_F(ParallaxTest, ShowsFarColoursEveryFourFramesAndNearOnesEveryTwoOppositeWays) {
    std::vector<RunnerCall> calls;
    run([&] {
        prepare();
        calls = run_scene(kSceneParallax, kCalls + 10);
    });
    ASSERT_EQ(calls.size(), kCalls);
    // The first frame: far 1 from its entry 0, near 1 from entry 16, the same as its entry 0.
    const uint8_t* first = calls[0].shown().dac.data();
    for (int e = 0; e < 32; ++e) EXPECT_EQ(colour_at(first, e), colour_at(parallax_far_1.data(), e)) << e;
    for (int e = 0; e < 16; ++e) {
        EXPECT_EQ(colour_at(first, 64 + e), colour_at(parallax_near_1.data(), 16 + e)) << e;
        EXPECT_EQ(colour_at(first, 64 + e), colour_at(parallax_near_1.data(), e)) << e;
    }
    const std::array<const uint8_t*, 7> tables = {parallax_far_1.data(),  parallax_far_2.data(),  parallax_near_1.data(),
                                                  parallax_near_2.data(), parallax_near_3.data(), parallax_near_4.data(),
                                                  parallax_near_5.data()};
    uint16_t pos = 0, count = 48;
    for (uint16_t c = 0; c + 1 < kCalls; ++c) {
        const uint8_t* dac = calls[c].shown().dac.data();
        for (int t = 0; t < 7; ++t) {
            const int entry = t < 2 ? 32 * t : 64 + 16 * (t - 2);
            const int n = t < 2 ? 32 : 16;
            const int phase = t < 2 ? pos / 3 : count / 3;
            for (int e = 0; e < n; ++e) {
                ASSERT_EQ(colour_at(dac, entry + e), colour_at(tables[size_t(t)], phase + e)) << "frame " << c << ", table " << t;
            }
        }
        for (int i = 144; i < 256; ++i) {
            for (int k = 0; k < 3; ++k) ASSERT_EQ(dac[3 * i + k], rocket_colour(i)[size_t(k)] >> 2) << "frame " << c << ", entry " << i;
        }
        if ((c + 1) % 4 == 0) pos = uint16_t((pos + 3) % 96);
        if ((c + 1) % 2 == 0) count = uint16_t(count == 3 ? 48 : count - 3);
    }
}

// In the video memory each frame of the first 300 was shown from: the rocket's picture of the
// sequence's step c / 4, where call c drew it before the scroll moved on (scroll_x 2c, sway
// position c mod 140); and where the last frame's copy began one byte further left, its leftmost
// column still there.
TEST_F(ParallaxTest, RocketShowsItsFivePicturesInTurnAtItsSwayAndLeavesItsLeftColumnBehind) {
    std::vector<std::string> faults;
    set_frame_check([&](const SceneFrame& f) {
        const int c = f.scene_timer;
        if (f.scene_state != kParallaxRunner || c >= 300) return;
        const uint16_t x = uint16_t(wave_table[c % 140] + 2 * c + 120);
        const uint16_t at = uint16_t(play_page + 84 * 49 + x / 4);
        for (int plane = 0; plane < 4; ++plane) {
            if (block_at(plane, at) != rocket_picture(kSequence[(c / 4) % 10])) {
                faults.push_back("frame " + std::to_string(c) + " plane " + std::to_string(plane));
            }
        }
        if (c > 0) {
            const uint16_t before = uint16_t(wave_table[(c - 1) % 140] + 2 * (c - 1) + 120) / 4;
            if (before + 1 == x / 4 &&
                block_at(0, uint16_t(play_page + 84 * 49 + before), 1) != rocket_picture(kSequence[((c - 1) / 4) % 10], 1)) {
                faults.push_back("trail in frame " + std::to_string(c));
            }
        }
    });
    run([&] {
        prepare();
        run_scene(kSceneParallax, 300);
    });
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults.front());
}

TEST_F(ParallaxTest, RocketLandsOnByte38OfLine289ForScroll2AndSway35) {
    std::vector<uint8_t> line_before;
    run([&] {
        prepare();
        load_scene(kSceneParallax);
        for (uint16_t b = 0; b < 84; ++b) line_before.push_back(machine.vga().plane(0)[uint16_t(84 * 289 + b)]);
        scroll_x = 2;
        scene_var1 = 35;
        run_runner(1);
    });
    EXPECT_EQ(wave_table[35], 32);
    const uint8_t* plane = machine.vga().plane(0);
    EXPECT_EQ(plane[84 * 289 + 37], line_before[37]) << "byte 37 untouched";
    for (int c = 0; c < 24; ++c) EXPECT_EQ(plane[84 * 289 + 38 + c], rocket_byte(0, c)) << "byte " << 38 + c;
    EXPECT_EQ(plane[84 * 289 + 62], line_before[62]) << "byte 62 untouched";
    EXPECT_EQ(plane[84 * 290 + 38], rocket_byte(1, 0)) << "the next line from the buffer's next 24 bytes";
}

TEST_F(ParallaxTest, WrapDrawsColumn21AtTheRightEdgeAfterEightCalls) {
    std::vector<uint8_t> after_seven, after_eight;
    run([&] {
        prepare();
        last_edge_x = 848;
        run_scene(kSceneParallax, 8, [&](const RunnerCall& call) {
            if (call.timer == 6) after_seven = block_at(1, uint16_t(84 * 240 + 84), 4);
        });
        after_eight = block_at(1, uint16_t(84 * 240 + 84), 4);
    });
    // scroll_x 16 after the eighth call: map column 21 at x = 336, which is where the next line
    // starts in video memory. The edge a scene before left far to the right only holds back the
    // first call, which takes this scene's edge as the last one.
    // Plane 1 of its first 78 lines, which were column 0's tiles one line down.
    std::vector<uint8_t> column;
    for (int k = 0; k < 78; ++k) {
        const int t = (21 + 3 * (k / 16)) % 32;
        for (int j = 0; j < 4; ++j) column.push_back(uint8_t((5 * t + 4 * j + 1 + 3 * (k % 16)) % 250));
    }
    EXPECT_NE(after_seven, column) << "nothing new before scroll_x reaches 16";
    EXPECT_EQ(wrap_column, 2);
    EXPECT_EQ(after_eight, column);
}

// ---- The built program, started at scene 12 from the command line.

TEST(ParallaxTimeline, RunsItsFramesFromTheCommandLineAndHandsOverToState27) {
    const std::vector<TraceRecord> trace = read_trace(traced_run(3000, {"12"}));
    const long long start = runner_start(trace, 26);
    ASSERT_GT(start, 0) << "state 26 never reached";
    EXPECT_EQ(trace[size_t(start) - 1].scene_state, 7) << "the intro's close counts up, then the loader's state";
    // A frame shows what the call before presented: the view 2 pixels further on each time,
    // in the start address and the panning, and the window's step.
    expect_runner_course(runner_calls(trace, 26), kCalls, 1200, [](long long c) {
        const long long scroll = 2 * (c + 1);
        return std::pair{play_page + scroll / 4, 2 * (scroll & 3)};
    });
    const long long end = start + kCalls;  // 1262 calls, the last two frames long
    EXPECT_EQ(trace[size_t(end)].line_compare, 0) << "the window closed";
    EXPECT_EQ(first_frame_reaching(trace, 27, start), end + 1) << "the sequencer goes on with the credits";
}

}  // namespace
