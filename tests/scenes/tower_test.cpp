// The tower scene on the machine: the loader's bats and places, and the runner's frames as they
// were shown (the bands and the near bands, the trail of the first bat and the clean second). Its
// tables are checked with the scenes' other tables, its music with the other runners'.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "scenes/near_bands.h"
#include "scenes/scene_fixture.h"
#include "scenes/tower.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

using Colour = std::array<uint8_t, 3>;

Colour colour_at(const uint8_t* table, int entry) {
    return {table[3 * entry], table[3 * entry + 1], table[3 * entry + 2]};
}

// ---- The scene on the machine, with a fixture sheet and opaque bats: every pixel of frame f
// is 210 + f, so a test can tell which bat, and which of its frames, a pixel shows; the
// sheet's colours are all different.

std::array<uint8_t, 3> sheet_colour(int i) { return {uint8_t(3 * i), uint8_t(i), uint8_t(255 - i)}; }
uint8_t sheet_pixel(int t, int x, int y) { return uint8_t((3 * t + x + 5 * y) % 240); }
uint8_t picture_pixel(int x, int y) { return sheet_pixel((x / 16 + 3 * (y / 16)) % 32, x % 16, y % 16); }

constexpr uint16_t kFirstBat = 9, kSecondBat = 10;
constexpr uint16_t kTowerRunner = 18;
constexpr uint8_t kBatInk = 210;
constexpr uint16_t kCalls = 1062;  // close limit 1000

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
    }

    void prepare() {
        power_on_to_intro();
        close_window_as_the_intro_does();
    }
};

TEST_F(TowerTest, LoaderSetsBothBatsOnTheirAnimationsAndPlaces) {
    uint16_t first_after_call[2] = {}, second_after_call[2] = {};
    run([&] {
        prepare();
        load_scene(kSceneTower);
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
        run_runner(1);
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

// The wave W(i) = 16 + 16 sin(2 pi i / 140), to the nearest integer.
int wave_at(int i) { return int(std::lround(16 + 16 * std::sin(2 * M_PI * i / 140))); }

// Where call c draws the bats: the loader's places on call 0, then where call c - 1 put them,
// with the first bat's phase c - 1 and the second's 60 + 2 (c - 1), both modulo 140: the first
// at (W(p1) + 8, W(p2) + 64), the second at (2 W(p2) + 200, 2 W(p1) + 90).
std::array<std::pair<int, int>, 2> bats_drawn_by_call(int c) {
    if (c == 0) return {std::pair{24, 80}, std::pair{246, 113}};
    const int p1 = (c - 1) % 140, p2 = (60 + 2 * (c - 1)) % 140;
    return {std::pair{wave_at(p1) + 8, wave_at(p2) + 64}, std::pair{2 * wave_at(p2) + 200, 2 * wave_at(p1) + 90}};
}

// Each frame's bats where their paths put them, and every ninth frame while the window is open
// the whole screen as it was shown: the second bat, the first bat's images wherever it has been
// (nothing restores the picture under it), and elsewhere the picture as loaded.
TEST_F(TowerTest, FirstBatsImagesStayAndTheSecondLeavesThePictureAsItFoundIt) {
    std::vector<bool> first_covered(320 * 240, false);
    std::vector<std::string> faults;
    want_pictures();
    set_frame_check([&](const SceneFrame& f) {
        if (f.scene_state != kTowerRunner) return;
        // The bats as the call drew them before its present.
        const SpriteSlot& first = sprite_slot(kFirstBat);
        const SpriteSlot& second = sprite_slot(kSecondBat);
        const auto expected = bats_drawn_by_call(f.scene_timer);
        if (std::pair<int, int>{first.drawn_x, first.drawn_y - 240} != expected[0] ||
            std::pair<int, int>{second.drawn_x, second.drawn_y - 240} != expected[1]) {
            faults.push_back("frame " + std::to_string(f.scene_timer) + ": a bat off its path");
        }
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) first_covered[size_t(first.drawn_y - 240 + y) * 320 + first.drawn_x + x] = true;
        }
        if (f.scene_timer <= 60 || f.scene_timer > 1000 || f.scene_timer % 9 != 0) return;
        const int bx = second.drawn_x, by = second.drawn_y - 240;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool on_second = x >= bx && x < bx + 32 && y >= by && y < by + 32;
                bool ok = false;
                if (on_second) {
                    for (int ink = kBatInk + 4; ink < kBatInk + 8; ++ink) ok = ok || f.shows(x, y, uint8_t(ink));
                } else if (first_covered[size_t(y) * 320 + x]) {
                    for (int ink = kBatInk; ink < kBatInk + 4; ++ink) ok = ok || f.shows(x, y, uint8_t(ink));
                } else {
                    ok = f.shows(x, y, picture_pixel(x, y));
                }
                if (!ok) faults.push_back("frame " + std::to_string(f.scene_timer) + " at " + std::to_string(x) + ", " + std::to_string(y));
            }
        }
    });
    run([&] {
        prepare();
        run_scene(kSceneTower, kCalls + 10);
    });
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults.front());
    // The first bat's loop, 140 frames long within x 8-40 and y 64-96, is traced many times.
    EXPECT_GT(std::count(first_covered.begin(), first_covered.end(), true), 2500);
}

// What each frame showed: bands 1, 3 and 4 from cycle_pos, a step every frame; band 2 from
// cycle_step and the near bands from cycle_count, a step every second frame; entries 208-255 as
// the sheet gave them.
TEST_F(TowerTest, ShowsItsBandsAtTheirSpeedsAndLeaves208To255Alone) {
    std::vector<RunnerCall> calls;
    run([&] {
        prepare();
        calls = run_scene(kSceneTower, kCalls + 10);
    });
    ASSERT_EQ(calls.size(), kCalls);
    const std::array<const uint8_t*, 4> bands = {tower_band_1.data(), tower_band_2.data(), tower_band_3.data(), tower_band_4.data()};
    const std::array<const uint8_t*, 5> near = {parallax_near_1.data(), parallax_near_2.data(), parallax_near_3.data(),
                                                parallax_near_4.data(), parallax_near_5.data()};
    uint16_t pos = 0, step = 0, count = 48;
    for (uint16_t c = 0; c + 1 < kCalls; ++c) {
        const uint8_t* dac = calls[c].shown().dac.data();
        for (int b = 0; b < 4; ++b) {
            const int phase = (b == 1 ? step : pos) / 3;
            for (int e = 0; e < 32; ++e) ASSERT_EQ(colour_at(dac, 32 * b + e), colour_at(bands[size_t(b)], phase + e)) << "frame " << c << ", band " << b + 1;
        }
        for (int n = 0; n < 5; ++n) {
            for (int e = 0; e < 16; ++e) ASSERT_EQ(colour_at(dac, 128 + 16 * n + e), colour_at(near[size_t(n)], count / 3 + e)) << "frame " << c << ", near " << n + 1;
        }
        for (int i = 208; i < 256; ++i) {
            for (int k = 0; k < 3; ++k) ASSERT_EQ(dac[3 * i + k], sheet_colour(i)[size_t(k)] >> 2) << "frame " << c << ", entry " << i;
        }
        pos = uint16_t((pos + 3) % 96);
        if ((c + 1) % 2 == 0) {
            step = uint16_t((step + 3) % 96);
            count = uint16_t(count == 3 ? 48 : count - 3);
        }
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
        run_scene(kSceneTower, 3, [&](const RunnerCall&) {
            counts.push_back(cycle_count);
            steps.push_back(cycle_step);
        });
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
