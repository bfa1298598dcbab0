// Rules the scenes' pictures keep so that they read as drawn once the demo moves them: stated
// over the generated files, never as copies of the art.
#include <gtest/gtest.h>

#include <cstdint>

#include "data/data_files.h"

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
