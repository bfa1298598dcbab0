// The homer scene: the ramp written at the scroll of the frame before, the clouds' first frame
// and their drift, the loader's sprite slots, and the built program's timeline. The bob's table
// is checked with the scenes' other tables, the music calls with the other runners'.
#include <gtest/gtest.h>

#include <vector>

#include "scenes/homer.h"
#include "scenes/plasma_colours.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

constexpr uint16_t kHomerRunner = 8;
constexpr int kCalls = 1062;  // close limit 1000
constexpr uint16_t kHighCloud = 4, kLowCloud = 5, kVan = 9;

// ---- The ramp.

class HomerRampTest : public SceneTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(HomerRampTest, PutsRampColourIAtDacEntryScrollPlusI) {
    const int16_t s = GetParam();
    run([&] {
        mark_dac();
        scroll_y = s;
        cycle_palette_homer();
    });
    const uint8_t* dac = machine.vga().dac();
    for (int e = 0; e < 256; ++e) {
        const int i = e - s;
        if (i >= 0 && i < kHomerRampColours) {
            ASSERT_TRUE(std::equal(dac + 3 * e, dac + 3 * e + 3, plasma_colours.begin() + 3 * i)) << "entry " << e;
        } else {
            ASSERT_TRUE(dac[3 * e] == kDacMarker && dac[3 * e + 1] == kDacMarker && dac[3 * e + 2] == kDacMarker) << "entry " << e;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ScrollY, HomerRampTest, ::testing::Values(int16_t(0), int16_t(1), int16_t(9), int16_t(16)));

// ---- The runner on the machine.

// The fixture picture: tile t's pixel (x, y) is 208 + (3 t + x + y) mod 40; the cloud is a 16 x
// 16 frame whose pixel (x, y) is opaque, 240 + x mod 8, inside a diamond and 0 outside it.
uint8_t tile_pixel(int t, int x, int y) { return uint8_t(208 + (3 * t + x + y) % 40); }
uint8_t picture_pixel(int x, int y) { return tile_pixel((x / 16 + 3 * (y / 16)) % 32, x % 16, y % 16); }
uint8_t cloud_pixel(int x, int y) { return std::abs(x - 8) + std::abs(y - 8) < 7 ? uint8_t(240 + x % 8) : 0; }

class HomerSceneTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture(tile_pixel, [](int i) { return std::array<uint8_t, 3>{0, uint8_t(i), 0}; }).write("maps/5_homer.bmp");
        map_fixture(21, 16, 0).write("maps/5_homer.tmx");
        BmpFixture cloud;
        cloud.with_colours(256);
        for (int file_row = 0; file_row < 16; ++file_row) {
            for (int x = 0; x < 16; ++x) cloud.pixels.push_back(cloud_pixel(x, 15 - file_row));
        }
        cloud.write("sprites/h_cloud.bmp");
    }

    // The pixels of both clouds' save areas, as the latched save copied them: 16 rows of 5 bytes
    // (20 pixels) each.
    std::vector<uint8_t> save_area_pixels() {
        std::vector<uint8_t> pixels;
        for (uint16_t slot : {kHighCloud, kLowCloud}) {
            for (uint16_t r = 0; r < 16; ++r) {
                for (uint16_t x = 0; x < 20; ++x) {
                    pixels.push_back(machine.vga().plane(x & 3)[uint16_t(sprite_save_areas[slot] + 5 * r + x / 4)]);
                }
            }
        }
        return pixels;
    }
};

TEST_F(HomerSceneTest, LoaderReleasesTheVanLoadsOneCloudAndSharesItsFrames) {
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        sprite_load("sprites/h_cloud.bmp", kVan, 16);  // standing in for the land scene's van
        load_scene(kSceneHomer);
    });
    EXPECT_FALSE(sprite_slot(kVan).frame_code) << "the van's frames are freed";
    EXPECT_TRUE(sprite_slot(kHighCloud).frame_code);
    EXPECT_TRUE(sprite_slot(kLowCloud).frame_code == sprite_slot(kHighCloud).frame_code) << "shared, not copied";
    EXPECT_EQ(sprite_slot(kHighCloud).frame_count, 1);
    EXPECT_EQ(sprite_slot(kHighCloud).x, 0);
    EXPECT_EQ(sprite_slot(kHighCloud).y, 40);
    EXPECT_EQ(sprite_slot(kLowCloud).x, 224);
    EXPECT_EQ(sprite_slot(kLowCloud).y, 112);
    EXPECT_EQ(scroll_y, 0);
    EXPECT_EQ(scene_timer, 0);
}

// Call c puts the view at bob c (homer_wave[c mod 60]) for the next frame. The frame call c
// presents shows the view of the call before, and the ramp written at that same scroll: each
// sky pixel shows its row's colour on the screen. The clouds, drawn where the call before put
// them, keep their screen rows 40 and 112 and drift a pixel right from frames 41, 81, ...: 26
// pixels in all.
TEST_F(HomerSceneTest, BobsTheViewUnderTheRampItShowsAndTheCloudsDriftEveryFortyFrames) {
    std::vector<RunnerCall> calls;
    std::vector<int16_t> scroll_after;
    std::string fault;
    want_pictures();
    set_frame_check([&](const SceneFrame& f) {
        // The window is fully open from frame 60 until the close begins after frame 1000.
        if (f.scene_state != kHomerRunner || f.scene_timer <= 60 || f.scene_timer > 1000 || !fault.empty()) return;
        const int drift = (f.scene_timer - 1) / 40;
        for (const auto& [x0, y0] : {std::pair{drift, 40}, std::pair{224 + drift, 112}}) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    if (cloud_pixel(x, y) != 0 && !f.shows(x0 + x, y0 + y, cloud_pixel(x, y))) {
                        fault = "frame " + std::to_string(f.scene_timer) + ": no cloud at " + std::to_string(x0 + x) + "," +
                                std::to_string(y0 + y);
                    }
                }
            }
        }
    });
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = run_scene(kSceneHomer, kCalls + 10, [&](const RunnerCall&) { scroll_after.push_back(scroll_y); });
    });
    ASSERT_EQ(calls.size(), size_t(kCalls));
    EXPECT_EQ(fault, "");
    for (size_t c = 0; c < calls.size(); ++c) {
        if (c + 1 < calls.size()) {
            ASSERT_EQ(scroll_after[c], homer_wave[c % kHomerWaveLength]) << "call " << c;
        }
        const int shown_scroll = c == 0 ? 0 : scroll_after[c - 1];
        const std::array<uint8_t, 768>& dac = calls[c].shown().dac;
        for (int i = 0; i < kHomerRampColours; ++i) {
            ASSERT_TRUE(std::equal(dac.begin() + 3 * (shown_scroll + i), dac.begin() + 3 * (shown_scroll + i) + 3,
                                   plasma_colours.begin() + 3 * i))
                << "frame " << c << ", ramp colour " << i;
        }
    }
    EXPECT_EQ(sprite_slot(kHighCloud).drawn_x, 26) << "26 pixels in all";
}

TEST_F(HomerSceneTest, FirstFrameOnlySavesTheBackgroundsAt0_40And224_112AndDrawsTheClouds) {
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        run_scene(kSceneHomer, 1);
    });
    // Each save area holds the picture under its cloud's rectangle, 16 rows of 20 pixels.
    const std::vector<uint8_t> saves = save_area_pixels();
    size_t k = 0;
    for (const auto& [x0, y0] : {std::pair{0, 40}, std::pair{224, 112}}) {
        for (int r = 0; r < 16; ++r) {
            for (int x = 0; x < 20; ++x, ++k) {
                ASSERT_EQ(saves[k], picture_pixel(x0 + x, y0 + r)) << "cloud at " << x0 << ", row " << r << ", pixel " << x;
            }
        }
    }
    // Both clouds are drawn over it: opaque pixels in the cloud's indices, the rest untouched.
    for (const auto& [x0, y0] : {std::pair{0, 40}, std::pair{224, 112}}) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const uint8_t expected = cloud_pixel(x, y) ? cloud_pixel(x, y) : picture_pixel(x0 + x, y0 + y);
                ASSERT_EQ(page_pixel(uint16_t(x0 + x), uint16_t(y0 + y)), expected) << x0 + x << ", " << y0 + y;
            }
        }
    }
    EXPECT_EQ(sprite_slot(kHighCloud).background_saved, 1);
    EXPECT_EQ(sprite_slot(kLowCloud).background_saved, 1);
}

// ---- The built program, started at the homer scene.

TEST(HomerTimeline, BobsFor1062CallsThenHandsOverToTheFlatCogs) {
    const std::vector<TraceRecord> trace = read_trace(traced_run(2900, {"3"}));
    const auto calls = runner_calls(trace, kHomerRunner);
    expect_runner_course(calls, kCalls, 1000, [](long long c) {
        return std::pair{84LL * (240 + homer_wave[c % kHomerWaveLength]), 0LL};
    });
    if (HasFatalFailure()) return;
    // The ramp follows the bob: the DAC comes round with it every 60 frames.
    EXPECT_EQ(calls.at(100).front().dac, calls.at(160).front().dac);
    EXPECT_NE(calls.at(100).front().dac, calls.at(130).front().dac);
    const long long end = calls.at(kCalls - 1).back().frame;
    EXPECT_EQ(first_frame_reaching(trace, 9, end), end + 1) << "the flat cogs' loader is next";
}

}  // namespace
