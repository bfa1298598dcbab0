// The parallax scene on the machine: its colour tables, the loader's order, and the runner call
// by call: the two cycles, one music step a call, the rocket's pictures, place and trail, the
// wrapping columns and the window's course.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scenes/near_bands.h"
#include "scenes/parallax.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"
#include "scenes/wave.h"
#include "support/port_log.h"

namespace {

using namespace scenes_test;

using Colour = std::array<uint8_t, 3>;

Colour colour_at(const uint8_t* table, int entry) {
    return {table[3 * entry], table[3 * entry + 1], table[3 * entry + 2]};
}

// ---- The tables, against their runs.

struct TableCase {
    const char* name;
    const uint8_t* table;
    int colours;
    std::vector<std::pair<int, Colour>> telling;  // entry, colour: the first entry of each run
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class CycledTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CycledTable, HoldsItsRunsTwiceInARow) {
    const TableCase& c = GetParam();
    for (size_t k = 0; k < c.telling.size(); ++k) {
        const int first = c.telling[k].first;
        const int end = k + 1 < c.telling.size() ? c.telling[k + 1].first : c.colours;
        for (int e = first; e < end; ++e) EXPECT_EQ(colour_at(c.table, e), c.telling[k].second) << c.name << " entry " << e;
    }
    for (int e = 0; e < c.colours; ++e) {
        EXPECT_EQ(colour_at(c.table, e + c.colours), colour_at(c.table, e)) << c.name << " second copy, entry " << e;
    }
}

constexpr Colour kBlue{2, 36, 62}, kPale{39, 53, 63}, kDeep{0, 20, 43};
constexpr Colour kTeal{18, 46, 55}, kBlack{0, 0, 0}, kGreen{0, 24, 6};

INSTANTIATE_TEST_SUITE_P(
    Parallax, CycledTable,
    ::testing::Values(
        TableCase{"far 1", parallax_far_1.data(), 32, {{0, kBlue}, {11, kPale}, {15, kBlue}, {19, kPale}}},
        TableCase{"far 2", parallax_far_2.data(), 32, {{0, kDeep}, {8, kPale}, {23, kDeep}}},
        TableCase{"near 1", parallax_near_1.data(), 16, {{0, kTeal}, {5, kBlack}, {11, kTeal}}},
        TableCase{"near 2", parallax_near_2.data(), 16, {{0, kTeal}, {3, kBlack}, {5, kGreen}, {11, kBlack}, {13, kTeal}}},
        TableCase{"near 3", parallax_near_3.data(), 16, {{0, kTeal}, {2, kBlack}, {3, kGreen}, {13, kBlack}, {14, kTeal}}},
        TableCase{"near 4", parallax_near_4.data(), 16, {{0, kTeal}, {1, kBlack}, {2, kGreen}, {14, kBlack}, {15, kTeal}}},
        TableCase{"near 5", parallax_near_5.data(), 16, {{0, kBlack}, {1, kGreen}, {15, kBlack}}}),
    [](const ::testing::TestParamInfo<TableCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(RocketFrames, ShowFrames0121034433ByOffset) {
    const int frames[] = {0, 1, 2, 2, 1, 0, 3, 4, 4, 3};
    for (int k = 0; k < kRocketSequenceLength; ++k) EXPECT_EQ(rocket_frame_offsets[k], 1872 * frames[k]) << k;
}

// ---- The scene on the machine.

// The sheet's colours and the rocket's differ, so a test can tell which table reached the DAC.
std::array<uint8_t, 3> sheet_colour(int i) { return {uint8_t(i), uint8_t(255 - i), uint8_t(4 * i)}; }
std::array<uint8_t, 3> rocket_colour(int i) { return {uint8_t(255 - i), uint8_t(2 * i), uint8_t(i)}; }

// The rocket picture's byte at buffer row r (file row r, counted from the bottom), column c.
uint8_t rocket_byte(int r, int c) { return uint8_t(1 + 7 * (r / 78) + 3 * (r % 78) + 11 * c); }

constexpr uint16_t kMapWidth = 40;
constexpr uint16_t kCalls = 1262;  // close limit 1200
constexpr int kSequence[kRocketSequenceLength] = {0, 1, 2, 2, 1, 0, 3, 4, 4, 3};

// What one runner call left.
struct Call {
    uint16_t timer = 0;
    uint16_t frames = 0;
    uint16_t music_ticks = 0;
    bool hooked = false;
    uint16_t window_line = 0;
    uint16_t cycle_pos = 0, cycle_count = 0;
    uint16_t scroll_x = 0;
    uint16_t picture = 0;  // scene_var3
    std::array<uint8_t, 768> dac{};
};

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
        write_counting_song();
        parallax_tick = 0;
        cycle_tick = 0;
    }

    void prepare() {
        power_on_to_intro();
        close_window_as_the_intro_does();
    }

    // State 25, then state 26 until the runner hands over; `each` runs after every call.
    std::vector<Call> run_scene(const std::function<void(const Call&)>& each = {}) {
        std::vector<Call> calls;
        scene_state = 25;
        load_parallax();
        ++scene_state;
        while (scene_state == 26 && calls.size() < kCalls + 10) {
            Call call;
            call.timer = scene_timer;
            const size_t frames_before = frames.size();
            const uint16_t pos_before = music_pos;
            run_parallax();
            call.frames = uint16_t(frames.size() - frames_before);
            call.music_ticks = uint16_t((music_pos - pos_before) / 3);
            call.hooked = machine.vector(kTimerTickInterrupt) == &music_timer_handler;
            call.window_line = window_line;
            call.cycle_pos = cycle_pos;
            call.cycle_count = cycle_count;
            call.scroll_x = scroll_x;
            call.picture = scene_var3;
            std::copy(machine.vga().dac(), machine.vga().dac() + 768, call.dac.begin());
            calls.push_back(call);
            if (each) each(call);
        }
        return calls;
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
        scene_state = 25;
        load_parallax();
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

TEST_F(ParallaxTest, RunsItsTimelineSteppingTheMusicOnceEveryCall) {
    std::vector<Call> calls;
    run([&] {
        prepare();
        calls = run_scene();
    });
    ASSERT_EQ(calls.size(), kCalls);
    EXPECT_EQ(scene_state, 27);
    for (uint16_t c = 0; c < kCalls; ++c) {
        const Call& call = calls[c];
        ASSERT_EQ(call.timer, c);
        EXPECT_EQ(call.frames, c == kCalls - 1 ? 2 : 1) << "call " << c;
        EXPECT_EQ(call.music_ticks, 1) << "call " << c;
        EXPECT_FALSE(call.hooked) << "call " << c;
        const int open = c < 60 ? 8 * (c + 1) : 480;
        const int window = c <= 1200 ? open : std::max(0, 480 - 8 * (c - 1200));
        EXPECT_EQ(call.window_line, window) << "call " << c;
        if (c < kCalls - 1) {
            EXPECT_EQ(call.scroll_x, 2 * (c + 1)) << "call " << c;
        }
    }
}

TEST_F(ParallaxTest, CyclesFarColoursEveryFourFramesAndNearOnesEveryTwoOppositeWays) {
    std::vector<Call> calls;
    run([&] {
        prepare();
        calls = run_scene();
    });
    ASSERT_EQ(calls.size(), kCalls);
    // The first frame: far 1 from its entry 0, near 1 from entry 16, the same as its entry 0.
    for (int e = 0; e < 32; ++e) EXPECT_EQ(colour_at(calls[0].dac.data(), e), colour_at(parallax_far_1.data(), e)) << e;
    for (int e = 0; e < 16; ++e) {
        EXPECT_EQ(colour_at(calls[0].dac.data(), 64 + e), colour_at(parallax_near_1.data(), 16 + e)) << e;
        EXPECT_EQ(colour_at(calls[0].dac.data(), 64 + e), colour_at(parallax_near_1.data(), e)) << e;
    }
    const std::array<const uint8_t*, 7> tables = {parallax_far_1.data(),  parallax_far_2.data(),  parallax_near_1.data(),
                                                  parallax_near_2.data(), parallax_near_3.data(), parallax_near_4.data(),
                                                  parallax_near_5.data()};
    uint16_t pos = 0, count = 48;
    for (uint16_t c = 0; c + 1 < kCalls; ++c) {
        // The call uploads the phases it found, then moves them.
        const uint8_t* dac = calls[c].dac.data();
        for (int t = 0; t < 7; ++t) {
            const int first = t < 2 ? 32 * t : 64 + 16 * (t - 2);
            const int n = t < 2 ? 32 : 16;
            const int phase = t < 2 ? pos / 3 : count / 3;
            for (int e = 0; e < n; ++e) {
                ASSERT_EQ(colour_at(dac, first + e), colour_at(tables[size_t(t)], phase + e)) << "call " << c << ", table " << t;
            }
        }
        for (int i = 144; i < 256; ++i) {
            for (int k = 0; k < 3; ++k) ASSERT_EQ(dac[3 * i + k], rocket_colour(i)[size_t(k)] >> 2) << "call " << c << ", entry " << i;
        }
        if ((c + 1) % 4 == 0) pos = uint16_t((pos + 3) % 96);
        if ((c + 1) % 2 == 0) count = uint16_t(count == 3 ? 48 : count - 3);
        ASSERT_EQ(calls[c].cycle_pos, pos) << "call " << c;
        ASSERT_EQ(calls[c].cycle_count, count) << "call " << c;
        ASSERT_NE(calls[c].cycle_count, 0) << "call " << c;
    }
    // The ranges: cycle_pos 0 to 93, cycle_count 48 down to 3.
    std::set<uint16_t> positions, counts;
    for (const Call& call : calls) {
        positions.insert(call.cycle_pos);
        counts.insert(call.cycle_count);
    }
    EXPECT_EQ(positions.size(), 32u);
    EXPECT_EQ(*positions.rbegin(), 93);
    EXPECT_EQ(counts.size(), 16u);
    EXPECT_EQ(*counts.begin(), 3);
    EXPECT_EQ(*counts.rbegin(), 48);
}

TEST_F(ParallaxTest, RocketShowsItsFivePicturesInTurnAtItsSwayAndLeavesItsLeftColumnBehind) {
    std::vector<std::string> faults;
    run([&] {
        prepare();
        run_scene([&](const Call& call) {
            const uint16_t c = call.timer;
            if (c >= 300) return;
            // Drawn before the scroll moved on: scroll_x 2c, sway position c mod 140.
            const uint16_t x = uint16_t(wave_table[c % 140] + 2 * c + 120);
            const uint16_t at = uint16_t(play_page + 84 * 49 + x / 4);
            const int frame = kSequence[(c / 4) % 10];
            for (int plane = 0; plane < 4; ++plane) {
                if (block_at(plane, at) != rocket_picture(frame)) {
                    faults.push_back("call " + std::to_string(c) + " plane " + std::to_string(plane));
                }
            }
            // Where the last call's copy began one byte further left, its leftmost column stays.
            if (c > 0) {
                const uint16_t before = uint16_t(wave_table[(c - 1) % 140] + 2 * (c - 1) + 120) / 4;
                if (before + 1 == x / 4 &&
                    block_at(0, uint16_t(play_page + 84 * 49 + before), 1) != rocket_picture(kSequence[((c - 1) / 4) % 10], 1)) {
                    faults.push_back("trail after call " + std::to_string(c));
                }
            }
        });
    });
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults.front());
}

TEST_F(ParallaxTest, RocketLandsOnByte38OfLine289ForScroll2AndSway35) {
    std::vector<uint8_t> line_before;
    run([&] {
        prepare();
        scene_state = 25;
        load_parallax();
        ++scene_state;
        for (uint16_t b = 0; b < 84; ++b) line_before.push_back(machine.vga().plane(0)[uint16_t(84 * 289 + b)]);
        scroll_x = 2;
        scene_var1 = 35;
        run_parallax();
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
        scene_state = 25;
        last_edge_x = 848;
        load_parallax();
        ++scene_state;
        for (int c = 0; c < 8; ++c) {
            run_parallax();
            if (c == 6) after_seven = block_at(1, uint16_t(84 * 240 + 84), 4);
        }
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
