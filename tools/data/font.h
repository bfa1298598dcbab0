// The demo's 8 x 8 font, designed here: bold and round, two-pixel vertical strokes, one-pixel
// horizontals, each glyph drawn in the cell's top-left 7 x 6 pixels so that a one-pixel shadow
// (right and down) fits in the cell and its bottom line stays clear: the intro prints its pages
// on consecutive text rows, and that line keeps one row's letters off the next one's.
// Codes 32 to 95: space, punctuation, digits, capitals.
#pragma once

#include <cstdint>
#include <string_view>

#include "raster.h"

namespace data {

constexpr int kFirstGlyphCode = 32;
constexpr int kGlyphCount = 64;  // codes 32..95; the glyph store in video memory holds 70
constexpr int kGlyphRows = 6;    // of the cell's 8: the shadow takes the 7th, the 8th stays clear

// True where glyph `code` has a body pixel at (x, y), 0 <= x, y < 8. Codes outside the font
// have no pixels.
bool glyph_pixel(int code, int x, int y);

struct TextStyle {
    uint8_t body;
    uint8_t shadow;
};

// Draws `text` with its first cell's top-left at (x, y), 8 font pixels a character, each font
// pixel `scale` x `scale` pixels, leaving the background between the strokes as it was (the
// shadow, one font pixel right and down, is drawn first, the body over it).
void draw_text(Canvas& canvas, int x, int y, std::string_view text, TextStyle style, int scale = 1);

}  // namespace data
