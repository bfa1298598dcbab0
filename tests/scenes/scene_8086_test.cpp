// The 8086 scene on the machine: the path tables, the gradient and its rotation, the runner's
// phases call by call with the rotation each frame showed, what it leaves in video memory, and
// the scene after the restart against the scene after the intro. Its music calls are checked with
// the other runners'.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "scenes/path.h"
#include "scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// ---- The path tables.

TEST(PathTables, FollowTheirFormulasWithinTheirLimits) {
    for (int i = 0; i < 256; ++i) {
        const double x = std::floor(160 + 160 * std::sin(2 * M_PI * i / 256));
        const double y = std::floor(100 + 100 * std::sin(2 * M_PI * i / 128));
        EXPECT_EQ(path_x[i], std::min(x, 319.0)) << "path_x " << i;
        EXPECT_EQ(path_y[i], std::min(y, 199.0)) << "path_y " << i;
    }
}

TEST(PathTables, HoldTheStatedPoints) {
    struct Point {
        int i;
        uint16_t x, y;
    };
    // The ends of the table's range, the only clipped entries, and the points where the scene
    // starts its path (240) and leaves it (255).
    for (const Point p : {Point{0, 160, 100}, Point{64, 319, 100}, Point{128, 160, 99}, Point{192, 0, 100},
                          Point{32, 273, 199}, Point{160, 46, 199}, Point{240, 98, 29}, Point{255, 156, 95}}) {
        EXPECT_EQ(path_x[p.i], p.x) << "point " << p.i;
        EXPECT_EQ(path_y[p.i], p.y) << "point " << p.i;
    }
    EXPECT_EQ(*std::max_element(path_x.begin(), path_x.end()), 319);
    EXPECT_EQ(*std::max_element(path_y.begin(), path_y.end()), 199);
    EXPECT_EQ(*std::min_element(path_y.begin(), path_y.end()), 0);
}

// ---- The gradient.

struct TellingRow {
    int entry;
    uint8_t r, g, b;
};
const TellingRow kTellingRows[] = {{66, 4, 23, 40},   {67, 4, 24, 40},    {96, 6, 30, 41},   {128, 11, 48, 45},
                                   {144, 24, 55, 48}, {160, 56, 61, 53},  {162, 61, 62, 54}, {163, 62, 62, 53},
                                   {164, 59, 60, 51}, {176, 43, 51, 37},  {200, 23, 40, 20}, {216, 13, 27, 26},
                                   {232, 6, 25, 37},  {234, 5, 24, 39},   {235, 4, 23, 40}};

TEST(Gradient8086, IsFlatDarkBlueAtItsEndsAndPassesThroughItsTellingRows) {
    for (int e : {0, 30, 65, 236, 239}) {
        EXPECT_EQ(gradient_8086[3 * e], 4) << e;
        EXPECT_EQ(gradient_8086[3 * e + 1], 23) << e;
        EXPECT_EQ(gradient_8086[3 * e + 2], 40) << e;
    }
    for (int e = 0; e <= 66; ++e) ASSERT_TRUE(std::equal(gradient_8086.data() + 3 * e, gradient_8086.data() + 3 * e + 3, gradient_8086.data())) << e;
    for (int e = 235; e < 240; ++e) ASSERT_TRUE(std::equal(gradient_8086.data() + 3 * e, gradient_8086.data() + 3 * e + 3, gradient_8086.data())) << e;
    for (const TellingRow& t : kTellingRows) {
        EXPECT_EQ(gradient_8086[3 * t.entry], t.r) << "entry " << t.entry;
        EXPECT_EQ(gradient_8086[3 * t.entry + 1], t.g) << "entry " << t.entry;
        EXPECT_EQ(gradient_8086[3 * t.entry + 2], t.b) << "entry " << t.entry;
    }
}

TEST(Gradient8086, RunsSmoothlyBetweenTellingRowsWithoutOvershoot) {
    for (size_t k = 0; k + 1 < std::size(kTellingRows); ++k) {
        const int a = kTellingRows[k].entry, b = kTellingRows[k + 1].entry;
        for (int c = 0; c < 3; ++c) {
            const int from = gradient_8086[3 * a + c], to = gradient_8086[3 * b + c];
            int previous = from;
            for (int e = a; e <= b; ++e) {
                const int v = gradient_8086[3 * e + c];
                EXPECT_GE(v, std::min(from, to)) << "entry " << e << ", component " << c;
                EXPECT_LE(v, std::max(from, to)) << "entry " << e << ", component " << c;
                EXPECT_LE(std::abs(v - previous), 3) << "entry " << e << ", component " << c;
                EXPECT_TRUE((to - from) * (v - previous) >= 0) << "entry " << e << " turns back, component " << c;
                previous = v;
            }
        }
    }
}

// ---- The rotation.

class RotationTest : public SceneTest, public ::testing::WithParamInterface<std::pair<int16_t, int>> {};

TEST_P(RotationTest, PutsGradientEntryKAtDacEntryRPlusKModulo240) {
    const auto [scroll, r] = GetParam();
    run([&] {
        mark_dac();
        scroll_y = scroll;
        rotate_gradient_8086();
    });
    const uint8_t* dac = machine.vga().dac();
    for (int k = 0; k < 240; ++k) {
        const int entry = (r + k) % 240;
        ASSERT_TRUE(std::equal(dac + 3 * entry, dac + 3 * entry + 3, gradient_8086.data() + 3 * k))
            << "gradient " << k << " at DAC entry " << entry;
    }
    EXPECT_TRUE(std::all_of(dac + 3 * 240, dac + 768, [](uint8_t v) { return v == kDacMarker; })) << "240-255 untouched";
}

// -240 is the view at video row 0 (r 16), 0 the plain order, -41 the lowest view of the path
// (r 215); a low byte of 240 or more wraps round the 240 colours.
INSTANTIATE_TEST_SUITE_P(ScrollY, RotationTest,
                         ::testing::Values(std::make_pair(int16_t(-240), 16), std::make_pair(int16_t(0), 0),
                                           std::make_pair(int16_t(-41), 215), std::make_pair(int16_t(16), 16),
                                           std::make_pair(int16_t(250), 10)));

// ---- The runner, call by call.

// What one runner call left and showed.
struct Call {
    uint16_t timer = 0;
    uint16_t phase = 0;  // after the call
    uint16_t frames = 0;
    uint16_t point = 0, laps = 0;
    uint16_t scroll_x = 0;
    int16_t scroll_y = 0;
    std::array<uint8_t, 768> dac{};  // at the hand-over of the frame it presented last
    bool operator==(const Call&) const = default;
};

class Scene8086Test : public SceneTest {
protected:
    // States 1 and 2 as the sequencer runs them.
    std::vector<Call> play_scene() {
        std::vector<Call> calls;
        load_scene(kScene8086);
        loaded_dac.assign(machine.vga().dac(), machine.vga().dac() + 768);
        run_runner(1100, [&](const RunnerCall& runner_call) {
            Call& call = calls.emplace_back();
            call.timer = runner_call.timer;
            call.phase = scene_phase;
            call.frames = uint16_t(runner_call.frames.size());
            call.point = scene_var1;
            call.laps = scene_var2;
            call.scroll_x = scroll_x;
            call.scroll_y = scroll_y;
            call.dac = runner_call.frames.back().dac;
            if (call.timer == 997) window_after_return = window_area_bytes();
            if (call.timer == 997) page_after_return = page_bytes();
        });
        return calls;
    }

    std::vector<uint8_t> window_area_bytes() {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 4; ++k) bytes.insert(bytes.end(), machine.vga().plane(k), machine.vga().plane(k) + play_page);
        return bytes;
    }
    std::vector<uint8_t> page_bytes() {
        std::vector<uint8_t> bytes;
        for (uint16_t y = 0; y < 240; ++y) {
            for (uint16_t x = 0; x < 320; ++x) bytes.push_back(page_pixel(x, y));
        }
        return bytes;
    }

    // The fixture picture's pixel (x, y): map cell (c, r) is tile (c + 3r) mod 32, whose first
    // 12 columns carry gradient indices and the rest 240 + tile mod 10.
    static uint8_t picture_pixel(int x, int y) {
        const int t = (x / 16 + 3 * (y / 16)) % 32;
        return uint8_t(x % 16 < 12 ? (16 * (t / 16) + y % 16 + 5 * t) % 240 : 240 + t % 10);
    }

    // The DAC with the gradient rotated by r over entries 0-239.
    static bool shows_rotation(const std::array<uint8_t, 768>& dac, int r) {
        for (int k = 0; k < 240; ++k) {
            const int entry = (r + k) % 240;
            if (!std::equal(dac.begin() + 3 * entry, dac.begin() + 3 * entry + 3, gradient_8086.data() + 3 * k)) return false;
        }
        return true;
    }

    std::vector<uint8_t> loaded_dac;
    std::vector<uint8_t> window_after_return;
    std::vector<uint8_t> page_after_return;
};

TEST_F(Scene8086Test, LoaderDrawsThePictureFromTileRow15UnderTheWindowWithRotation16) {
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        scene_phase = 1;  // as the credits leave it
        load_scene(kScene8086);
    });
    EXPECT_EQ(scene_var1, 240);
    EXPECT_EQ(scene_var2, 0);
    EXPECT_EQ(scene_phase, 0);
    EXPECT_EQ(scene_timer, 0);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, 16);
    EXPECT_EQ(map_y_offset, 240);
    EXPECT_EQ(window_line, 0) << "the loader runs under the closed window";
    for (uint16_t y = 0; y < 240; ++y) {
        for (uint16_t x = 0; x < 320; ++x) ASSERT_EQ(page_pixel(x, y), picture_pixel(x, 240 + y)) << x << ", " << y;
    }
    std::array<uint8_t, 768> dac;
    std::copy(machine.vga().dac(), machine.vga().dac() + 768, dac.begin());
    EXPECT_TRUE(shows_rotation(dac, 16));
    for (int i = 240; i < 256; ++i) {
        EXPECT_EQ(dac[3 * i], picture_8086_colour(i)[0] >> 2) << "entry " << i;
        EXPECT_EQ(dac[3 * i + 2], picture_8086_colour(i)[2] >> 2) << "entry " << i;
    }
}

TEST_F(Scene8086Test, MovesTheViewInItsPhasesOnTheirCalls) {
    std::vector<Call> calls;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = play_scene();
    });
    ASSERT_EQ(calls.size(), 1062u) << "close limit 1000: 1062 calls";
    EXPECT_EQ(scene_state, 3);
    for (uint16_t c = 0; c < calls.size(); ++c) {
        const Call& call = calls[c];
        ASSERT_EQ(call.timer, c);
        EXPECT_EQ(call.phase, phase_after(c)) << "call " << c;
        // Calls 70 and 997 present once more in their phase block, 1061 in the closed window's step.
        EXPECT_EQ(call.frames, c == 70 || c == 997 || c == 1061 ? 2 : 1) << "call " << c;
        EXPECT_EQ(std::make_pair(call.scroll_x, call.scroll_y), view_after(c)) << "call " << c;
    }
    // Call 119 places the view at point 240 and moves on to 241; the fourth lap ends at 902.
    EXPECT_EQ(calls[118].point, 240);
    EXPECT_EQ(calls[119].point, 241);
    EXPECT_EQ(calls[134].laps, 1);
    EXPECT_EQ(calls[134].point, 0);
    EXPECT_EQ(calls[901].laps, 3);
    EXPECT_EQ(calls[902].laps, 4);
    EXPECT_EQ(calls[902].point, 0);
}

// The rotation each frame showed: the approach and the path rotate for the view of the call
// before, the return for its own, before the call presents; at rest, and after the return, the
// last rotation stays.
TEST_F(Scene8086Test, ShowsTheGradientRotatedWithTheViewOnEveryMovingFrame) {
    std::vector<RunnerCall> calls;
    std::vector<int16_t> scroll_after;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        load_scene(kScene8086);
        loaded_dac.assign(machine.vga().dac(), machine.vga().dac() + 768);
        calls = run_runner(1100, [&](const RunnerCall&) { scroll_after.push_back(scroll_y); });
    });
    ASSERT_EQ(calls.size(), 1062u);
    const auto rotation_of = [](int16_t scroll) { return int(uint8_t(scroll)); };
    for (uint16_t c = 0; c < calls.size(); ++c) {
        int r = 16;
        if (c > 70 && c < 902) r = rotation_of(scroll_after[c - 1]);
        if (c >= 902 && c <= 996) r = rotation_of(scroll_after[c]);
        for (const SceneFrame& f : calls[c].frames) {
            ASSERT_TRUE(shows_rotation(f.dac, r)) << "frame of call " << c << ", rotation " << r;
            ASSERT_TRUE(std::equal(f.dac.begin() + 720, f.dac.end(), loaded_dac.begin() + 720))
                << "frame of call " << c << ": entries 240-255 as loaded";
        }
    }
}

TEST_F(Scene8086Test, RedrawsThePlayPageFromTheTopAndTheWindowPictureOnTheReturn) {
    std::vector<uint8_t> window_picture;
    std::vector<Call> calls;
    run([&] {
        power_on_to_intro();
        window_picture = window_area_bytes();
        close_window_as_the_intro_does();
        calls = play_scene();
    });
    ASSERT_EQ(calls.size(), 1062u);
    ASSERT_FALSE(window_after_return.empty());
    EXPECT_TRUE(window_after_return == window_picture) << "the window picture is back in the window area";
    for (uint16_t y = 0; y < 240; ++y) {
        for (uint16_t x = 0; x < 320; ++x) {
            ASSERT_EQ(page_after_return[size_t(y) * 320 + x], picture_pixel(x, y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(map_y_offset, 0);
    EXPECT_EQ(scene_phase, 4);
}

TEST_F(Scene8086Test, RunsAfterTheRestartExactlyAsAfterTheIntro) {
    press_at(400, ' ');
    press_at(800, ' ');
    std::vector<Call> after_intro, after_restart;
    size_t first_scene_frame = 0, first_end = 0, second_scene_frame = 0, second_end = 0;
    run([&] {
        power_on_to_intro();
        run_intro();
        machine.set_picture_wanted(true);
        first_scene_frame = frames.size();
        after_intro = play_scene();
        first_end = frames.size();
        // What the credits leave behind, then the restart state.
        scene_phase = 1;
        scene_var1 = 17;
        scene_var2 = 3;
        scene_var3 = scene_var4 = 9;
        scroll_x = 123;
        scroll_y = -77;
        scene_state = kRestartState;
        restart_sequence();
        ASSERT_EQ(scene_state, 1);
        second_scene_frame = frames.size();
        after_restart = play_scene();
        second_end = frames.size();
    });
    ASSERT_EQ(after_intro.size(), 1062u);
    ASSERT_EQ(after_restart.size(), after_intro.size());
    for (size_t c = 0; c < after_intro.size(); ++c) ASSERT_TRUE(after_intro[c] == after_restart[c]) << "call " << c;
    ASSERT_EQ(second_end - second_scene_frame, first_end - first_scene_frame);
    for (size_t k = 0; k < second_end - second_scene_frame; ++k) {
        const SceneFrame& a = frames[first_scene_frame + k];
        const SceneFrame& b = frames[second_scene_frame + k];
        ASSERT_EQ(a.line_compare, b.line_compare) << "frame " << k;
        ASSERT_EQ(a.dac, b.dac) << "frame " << k;
        // Under the closed window the view above the split shows nothing: the first frame still
        // has the start address of what came before (the intro's window area, the restart's play
        // page).
        if (a.line_compare != 0) {
            ASSERT_EQ(a.start, b.start) << "frame " << k;
            ASSERT_EQ(a.pan, b.pan) << "frame " << k;
        }
        // While the window is on screen the intro's "LOADING" is still on it the first time.
        if (a.line_compare == 480) {
            ASSERT_EQ(a.picture, b.picture) << "frame " << k;
        }
    }
}

}  // namespace
