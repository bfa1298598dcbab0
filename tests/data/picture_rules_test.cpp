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
