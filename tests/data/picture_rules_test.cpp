// Rules the scenes' pictures keep so that they read as drawn once the demo moves them: stated
// over the generated files, never as copies of the art.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "data/data_files.h"
#include "scenes/wave.h"

using namespace data_files;

namespace {

constexpr uint8_t kTextBlue = 250;

}  // namespace

// The intro prints its pages on consecutive 8-line text rows: every glyph cell keeps its last
// line in the cell's blue, so that one row's letters and shadows never touch the next row's.
TEST(TextRows, EveryGlyphCellKeepsItsBottomLineClear) {
    const Bmp font = read_bmp(data_dir() / "maps/0_font.bmp");
    ASSERT_FALSE(font.pixels.empty());
    ASSERT_EQ(font.height % 8, 0u);
    for (uint32_t y = 7; y < font.height; y += 8) {
        for (uint32_t x = 0; x < font.width; ++x) {
            ASSERT_EQ(font.at(x, y), kTextBlue) << "glyph " << char(32 + (y / 8) * (font.width / 8) + x / 8) << " at line 7";
        }
    }
}

// The perspective floor: the scene moves each 32-entry band one entry a frame, and its patterns'
// narrowest stripes are two entries wide. Down every column, a floor pixel's entry may fall
// from the floor pixel above it (of the same band, past the haze dots between) by at most two
// entries a row, so that every stripe lies on some row at every frame and steps down the rows
// as a band instead of blinking on and off dot by dot near the horizon.
TEST(PerspectiveFloor, DepthRunsAtMostTwoEntriesARowSoStripesStepAsBands) {
    const Picture p = picture_of("3_persp");
    ASSERT_FALSE(p.pixels.empty());
    constexpr int kHorizon = 96, kFloorEntries = 160, kBand = 32;
    int compared = 0;
    for (int x = 0; x < p.width; ++x) {
        int above_y = -1, above = -1;
        for (int y = kHorizon; y < p.height; ++y) {
            const int v = p.at(x, y);
            if (v >= kFloorEntries) continue;  // haze, which the cycle leaves alone
            if (above >= 0 && above / kBand == v / kBand) {
                const int fall = ((above - v) % kBand + kBand) % kBand;
                ASSERT_LE(fall, 2 * (y - above_y)) << "column " << x << ", rows " << above_y << " to " << y;
                ++compared;
            }
            above_y = y;
            above = v;
        }
    }
    EXPECT_GT(compared, p.width * 100) << "the floor must be seen";
}

// The tower's first bat is never erased: every image it draws stays where it was drawn, under
// the later ones. Followed along its path through the whole scene as the runner moves and
// animates it, what its earlier images leave must be only the colours its frames show at their
// edges (the ribbon), never its bat, which each next image covers; and the ribbon must leave
// the sky inside its loops.
TEST(TowerTrail, FirstBatLeavesOnlyItsEdgesAndTheLoopsOpen) {
    const Bmp bats = read_bmp(data_dir() / "sprites/bat.bmp");
    ASSERT_EQ(bats.width, 128u);
    auto pixel = [&](int frame, int x, int y) { return bats.at(uint32_t(32 * frame + x), uint32_t(y)); };
    std::set<uint8_t> edges;
    for (int f = 0; f < 4; ++f) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (pixel(f, x, y) == 0) continue;
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= 32 || ny >= 32 || pixel(f, nx, ny) == 0) edges.insert(pixel(f, x, y));
                }
            }
        }
    }
    // The scene's runner: draw at the place set the frame before, then move by the wave; the
    // animation holds each of frames 0-3 for 8 draws. It draws on every call, 1062 of them.
    constexpr int kWidth = 336, kHeight = 256, kCalls = 1062;
    std::vector<int> trail(std::size_t(kWidth) * kHeight, -1);
    int x = wave_table[0] + 8, y = wave_table[0] + 64, wave1 = 0, wave2 = 60, frame = 0, tick = 0, last = 0;
    std::vector<int> last_image;
    for (int call = 0; call < kCalls; ++call) {
        last = frame;
        if (tick == 8) {
            tick = 0;
            frame = (frame + 1) % 4;
        }
        ++tick;
        last_image.assign(trail.size(), 0);
        for (int py = 0; py < 32; ++py) {
            for (int px = 0; px < 32; ++px) {
                const uint8_t v = pixel(last, px, py);
                if (v == 0) continue;
                trail[std::size_t(y + py) * kWidth + x + px] = v;
                last_image[std::size_t(y + py) * kWidth + x + px] = 1;
            }
        }
        x = wave_table[wave1] + 8;
        y = wave_table[wave2] + 64;
        wave2 = (wave2 + 2) % 140;
        wave1 = (wave1 + 1) % 140;
    }
    int ribbon = 0, sky_in_loops = 0;
    const int left = wave_table[105] + 8 + 16, right = wave_table[35] + 8 + 16;  // the path's ends, in x
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const int v = trail[std::size_t(py) * kWidth + px];
            if (v < 0) {
                // Untouched between the ribbon's sides on its row: sky seen through a loop.
                bool drawn_left = false, drawn_right = false;
                for (int k = left - 8; k < px; ++k) drawn_left |= trail[std::size_t(py) * kWidth + k] >= 0;
                for (int k = px + 1; k <= right + 8; ++k) drawn_right |= trail[std::size_t(py) * kWidth + k] >= 0;
                sky_in_loops += px > left && px < right && drawn_left && drawn_right;
                continue;
            }
            if (last_image[std::size_t(py) * kWidth + px]) continue;
            ++ribbon;
            ASSERT_TRUE(edges.count(uint8_t(v))) << "colour " << v << " left behind at " << px << "," << py;
        }
    }
    EXPECT_GT(ribbon, 600) << "the trail must be seen";
    EXPECT_GE(sky_in_loops, 40) << "the ribbon fills its own loops";
}
