// The tower scene on the machine: its four band tables, the loader's bats and places, the
// runner call by call (the bands and the near bands, the bats' paths, the trail of the first
// bat and the clean second), and the music left on the timer interrupt throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "scenes/near_bands.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"
#include "scenes/tower.h"
#include "scenes/wave.h"
#include "support/port_log.h"

namespace {

using namespace scenes_test;

using Colour = std::array<uint8_t, 3>;

Colour colour_at(const uint8_t* table, int entry) {
    return {table[3 * entry], table[3 * entry + 1], table[3 * entry + 2]};
}
Colour grey(uint8_t v) { return {v, v, v}; }

// ---- The tables: each run's first and last entry, and the second copy.

struct Telling {
    int first, last;
    Colour colour;
};

TEST(TowerBands, HoldTheirRunsTwiceInARow) {
    const Colour black{0, 0, 0};
    const std::vector<std::pair<const uint8_t*, std::vector<Telling>>> bands = {
        {tower_band_1.data(), {{0, 0, grey(16)}, {1, 2, grey(26)}, {3, 27, grey(31)}, {28, 29, grey(26)}, {30, 30, grey(16)}, {31, 31, black}}},
        {tower_band_2.data(),
         {{0, 0, grey(16)}, {1, 1, grey(26)}, {2, 11, grey(31)}, {12, 12, black}, {13, 13, {54, 35, 8}}, {14, 17, {57, 57, 3}},
          {18, 18, {54, 35, 8}}, {19, 19, black}, {20, 28, grey(31)}, {29, 29, grey(26)}, {30, 30, grey(16)}, {31, 31, black}}},
        {tower_band_3.data(),
         {{0, 0, {6, 6, 7}}, {1, 2, {9, 9, 10}}, {3, 27, {10, 11, 13}}, {28, 29, {9, 9, 10}}, {30, 30, {6, 6, 7}}, {31, 31, black}}},
        {tower_band_4.data(),
         {{0, 20, grey(20)}, {21, 21, grey(13)}, {22, 22, black}, {23, 23, {16, 10, 5}}, {24, 24, {21, 13, 6}}, {25, 27, {30, 16, 6}},
          {28, 28, {21, 13, 6}}, {29, 29, {16, 10, 5}}, {30, 30, black}, {31, 31, grey(13)}}}};
    for (size_t b = 0; b < bands.size(); ++b) {
        for (const Telling& t : bands[b].second) {
            for (int e = t.first; e <= t.last; ++e) {
                EXPECT_EQ(colour_at(bands[b].first, e), t.colour) << "band " << b + 1 << ", entry " << e;
                EXPECT_EQ(colour_at(bands[b].first, e + 32), t.colour) << "band " << b + 1 << ", second copy " << e;
            }
        }
    }
}

// ---- The scene on the machine, with a fixture sheet and opaque bats: every pixel of frame f
// is 210 + f, so a test can tell which bat, and which of its frames, a pixel shows.

std::array<uint8_t, 3> sheet_colour(int i) { return {uint8_t(3 * i), uint8_t(i), uint8_t(255 - i)}; }
uint8_t sheet_pixel(int t, int x, int y) { return uint8_t((3 * t + x + 5 * y) % 240); }

constexpr uint16_t kFirstBat = 9, kSecondBat = 10;
constexpr uint8_t kBatInk = 210;
constexpr uint16_t kCalls = 1062;  // close limit 1000

struct Call {
    uint16_t timer = 0;
    uint16_t frames = 0;
    uint16_t window_line = 0;
    uint16_t cycle_pos = 0, cycle_step = 0, cycle_count = 0;
    std::array<uint8_t, 768> dac{};
};

class TowerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture(sheet_pixel, sheet_colour).write("maps/10_tower.bmp");
        map_fixture(21, 16, 0).write("maps/10_tower.tmx");
        BmpFixture bats;
        bats.width = 128;
        bats.height = 64;
        bats.with_colours(256);
        for (int file_row = 0; file_row < 64; ++file_row) {
            const int y = 63 - file_row;
            for (int x = 0; x < 128; ++x) bats.pixels.push_back(uint8_t(kBatInk + 4 * (y / 32) + x / 32));
        }
        bats.write("sprites/bat.bmp");
        write_counting_song();
        cycle_tick = 0;
    }

    void prepare() {
        power_on_to_intro();
        close_window_as_the_intro_does();
    }

    void load() {
        scene_state = 17;
        load_tower();
        ++scene_state;
    }

    // State 18 until the runner hands over; `each` runs after every call.
    std::vector<Call> run_scene(const std::function<void(const Call&)>& each = {}) {
        std::vector<Call> calls;
        while (scene_state == 18 && calls.size() < kCalls + 10) {
            Call call;
            call.timer = scene_timer;
            const size_t frames_before = frames.size();
            run_tower();
            call.frames = uint16_t(frames.size() - frames_before);
            call.window_line = window_line;
            call.cycle_pos = cycle_pos;
            call.cycle_step = cycle_step;
            call.cycle_count = cycle_count;
            std::copy(machine.vga().dac(), machine.vga().dac() + 768, call.dac.begin());
            calls.push_back(call);
            if (each) each(call);
        }
        return calls;
    }

    std::vector<uint8_t> page() {
        std::vector<uint8_t> pixels;
        for (uint16_t y = 0; y < 240; ++y) {
            for (uint16_t x = 0; x < 320; ++x) pixels.push_back(page_pixel(x, y));
        }
        return pixels;
    }
};

TEST_F(TowerTest, LoaderSetsBothBatsOnTheirAnimationsAndPlaces) {
    uint16_t first_after_call[2] = {}, second_after_call[2] = {};
    run([&] {
        prepare();
        load();
        EXPECT_EQ(scene_var1, 0);
        EXPECT_EQ(scene_var2, 60);
        EXPECT_EQ(scene_timer, 0);
        EXPECT_EQ(scroll_x, 0);
        EXPECT_EQ(scroll_y, 0);
        const SpriteSlot& first = sprite_slot(kFirstBat);
        const SpriteSlot& second = sprite_slot(kSecondBat);
        EXPECT_EQ(std::make_pair(first.x, first.y), std::make_pair(uint16_t(24), uint16_t(80)));
        EXPECT_EQ(std::make_pair(second.x, second.y), std::make_pair(uint16_t(246), uint16_t(113)));
        EXPECT_EQ(first.animated, 1);
        EXPECT_EQ(std::make_tuple(first.anim_first, first.anim_count, first.anim_delay), std::make_tuple(0, 4, 8));
        EXPECT_EQ(second.animated, 1);
        EXPECT_EQ(std::make_tuple(second.anim_first, second.anim_count, second.anim_delay), std::make_tuple(4, 4, 16));
        EXPECT_EQ(second.frame_code, first.frame_code) << "the second bat shows the first one's frames";
        EXPECT_EQ(first.frame_count, 8);
        run_tower();
        first_after_call[0] = first.x;
        first_after_call[1] = first.y;
        second_after_call[0] = second.x;
        second_after_call[1] = second.y;
    });
    // The runner's own formulas: the first bat's y from the second phase, the second's from twice the first.
    EXPECT_EQ(first_after_call[0], 24);
    EXPECT_EQ(first_after_call[1], 87);
    EXPECT_EQ(second_after_call[0], 246);
    EXPECT_EQ(second_after_call[1], 122);
    // The first call drew them at the loader's places.
    EXPECT_EQ(page_pixel(24, 80), kBatInk);
    EXPECT_EQ(page_pixel(24 + 31, 80 + 31), kBatInk);
    EXPECT_EQ(page_pixel(246, 113), kBatInk + 4);
}

TEST_F(TowerTest, FirstBatsImagesStayAndTheSecondLeavesThePictureAsItFoundIt) {
    std::vector<uint8_t> loaded;
    std::vector<bool> first_covered(320 * 240, false);
    std::vector<std::string> faults;
    run([&] {
        prepare();
        load();
        loaded = page();
        run_scene([&](const Call& call) {
            const SpriteSlot& first = sprite_slot(kFirstBat);
            const SpriteSlot& second = sprite_slot(kSecondBat);
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) first_covered[size_t(first.drawn_y - 240 + y) * 320 + first.drawn_x + x] = true;
            }
            if (call.timer % 9 != 0 && call.timer + 1 < kCalls) return;
            const std::vector<uint8_t> now = page();
            const int bx = second.drawn_x, by = second.drawn_y - 240;
            for (int y = 0; y < 240; ++y) {
                for (int x = 0; x < 320; ++x) {
                    const uint8_t v = now[size_t(y) * 320 + x];
                    const bool on_second = x >= bx && x < bx + 32 && y >= by && y < by + 32;
                    const bool ok = on_second ? v >= kBatInk + 4 && v < kBatInk + 8
                                    : first_covered[size_t(y) * 320 + x] ? v >= kBatInk && v < kBatInk + 4
                                                                          : v == loaded[size_t(y) * 320 + x];
                    if (!ok) faults.push_back("call " + std::to_string(call.timer) + " at " + std::to_string(x) + ", " + std::to_string(y));
                }
            }
        });
    });
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults.front());
    // The first bat's loop, 140 frames long within x 8-40 and y 64-96, is traced many times.
    EXPECT_GT(std::count(first_covered.begin(), first_covered.end(), true), 2500);
}

TEST_F(TowerTest, LeavesTheMusicOnTheTimerInterruptAndNeverStepsIt) {
    PortLog log(machine);
    size_t first_scene_frame = 0;
    uint16_t pos_before = 0, pos_after = 0;
    std::vector<Call> calls;
    run([&] {
        prepare();
        log.clear();
        pos_before = music_pos;
        first_scene_frame = frames.size();
        load();
        calls = run_scene();
        pos_after = music_pos;
    });
    ASSERT_EQ(calls.size(), kCalls);
    EXPECT_TRUE(log.on({0x40, 0x43}).empty()) << "the interval timer is never reprogrammed";
    for (size_t k = first_scene_frame; k < frames.size(); ++k) ASSERT_TRUE(frames[k].music_hooked) << "frame " << k;
    // One tick of the song a 60 Hz timer tick and none besides: about 1070 in 1063 frames of
    // 59.7 Hz, where a runner that also stepped it would have played twice as many.
    const int ticks = (pos_after - pos_before) / 3;
    EXPECT_GT(ticks, 1040);
    EXPECT_LT(ticks, 1100);
}

TEST_F(TowerTest, RunsItsTimelineAndHandsOverToState19) {
    std::vector<Call> calls;
    run([&] {
        prepare();
        load();
        calls = run_scene();
    });
    ASSERT_EQ(calls.size(), kCalls);
    EXPECT_EQ(scene_state, 19);
    for (uint16_t c = 0; c < kCalls; ++c) {
        EXPECT_EQ(calls[c].frames, c == kCalls - 1 ? 2 : 1) << "call " << c;
        const int window = c < 60 ? 8 * (c + 1) : c <= 1000 ? 480 : std::max(0, 480 - 8 * (c - 1000));
        EXPECT_EQ(calls[c].window_line, window) << "call " << c;
    }
}

// Bands 1, 3 and 4 from cycle_pos, a step every frame; band 2 from cycle_step and the near
// bands from cycle_count, a step every second frame; entries 208-255 as the sheet gave them.
TEST_F(TowerTest, CyclesItsBandsAtTheirSpeedsAndLeaves208To255Alone) {
    std::vector<Call> calls;
    run([&] {
        prepare();
        load();
        calls = run_scene();
    });
    ASSERT_EQ(calls.size(), kCalls);
    const std::array<const uint8_t*, 4> bands = {tower_band_1.data(), tower_band_2.data(), tower_band_3.data(), tower_band_4.data()};
    const std::array<const uint8_t*, 5> near = {parallax_near_1.data(), parallax_near_2.data(), parallax_near_3.data(),
                                                parallax_near_4.data(), parallax_near_5.data()};
    uint16_t pos = 0, step = 0, count = 48;
    for (uint16_t c = 0; c + 1 < kCalls; ++c) {
        const uint8_t* dac = calls[c].dac.data();
        for (int b = 0; b < 4; ++b) {
            const int phase = (b == 1 ? step : pos) / 3;
            for (int e = 0; e < 32; ++e) ASSERT_EQ(colour_at(dac, 32 * b + e), colour_at(bands[size_t(b)], phase + e)) << "call " << c << ", band " << b + 1;
        }
        for (int n = 0; n < 5; ++n) {
            for (int e = 0; e < 16; ++e) ASSERT_EQ(colour_at(dac, 128 + 16 * n + e), colour_at(near[size_t(n)], count / 3 + e)) << "call " << c << ", near " << n + 1;
        }
        for (int i = 208; i < 256; ++i) {
            for (int k = 0; k < 3; ++k) ASSERT_EQ(dac[3 * i + k], sheet_colour(i)[size_t(k)] >> 2) << "call " << c << ", entry " << i;
        }
        pos = uint16_t((pos + 3) % 96);
        if ((c + 1) % 2 == 0) {
            step = uint16_t((step + 3) % 96);
            count = uint16_t(count == 3 ? 48 : count - 3);
        }
        ASSERT_EQ(calls[c].cycle_pos, pos) << "call " << c;
        ASSERT_EQ(calls[c].cycle_step, step) << "call " << c;
        ASSERT_EQ(calls[c].cycle_count, count) << "call " << c;
    }
}

// cycle_tick is never reset: left at 1 by the parallax scene, the slow bands move after the
// first frame instead of the second.
class TowerTickTest : public TowerTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(TowerTickTest, SlowBandsFirstMoveAfterAsManyFramesAsTheTickLeaves) {
    const uint16_t tick = GetParam();
    std::vector<uint16_t> counts, steps;
    run([&] {
        prepare();
        cycle_tick = tick;
        load();
        for (int c = 0; c < 3; ++c) {
            run_tower();
            counts.push_back(cycle_count);
            steps.push_back(cycle_step);
        }
    });
    const std::vector<int> moves = tick == 1 ? std::vector<int>{1, 1, 2} : std::vector<int>{0, 1, 1};
    for (size_t k = 0; k < moves.size(); ++k) {
        EXPECT_EQ(counts[k], 48 - 3 * moves[k]) << "after call " << k;
        EXPECT_EQ(steps[k], 3 * moves[k]) << "after call " << k;
    }
}
INSTANTIATE_TEST_SUITE_P(CycleTick, TowerTickTest, ::testing::Values(uint16_t(0), uint16_t(1)));

// ---- The built program, started at scene 8 from the command line.

TEST(TowerTimeline, RunsItsFramesFromTheCommandLineAndHandsOverToState19) {
    expect_still_runner(read_trace(traced_run(2800, {"8"})), 18, 1000);
}

}  // namespace
