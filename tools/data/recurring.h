// The pieces seen throughout the demo, all in the text colours (palette entries 250..255):
// the font, the window picture (the curtain between scenes) and the intro's loading bar.
#pragma once

#include <vector>

#include "raster.h"

namespace data {

// maps/0_font.bmp: 16 glyphs a row, codes 32..95, 128 x 32. Each 8 x 8 cell is opaque: white
// strokes with a black shadow on the window blue, so a printed space clears to the panel blue
// of the window and the intro's pages are blue pages.
Canvas font_sheet();

// The window as it appears in the window area: 336 x 240 (21 x 15 tiles; the 21st column is
// off-screen), a bevelled blue panel over the visible 320 x 240 with the demo's emblem and,
// round text row 6 from the left edge (pixel rows 48..55, columns 0..55, where "LOADING" is
// printed), a blue plate sunk into the panel's edge, the frame turning in round it.
Canvas window_picture();

// The demo's emblem, in the middle of the window: a raised light-grey cog (the demo turns its
// colours into cogs) with a recessed blue well holding a bold Z, lit from the top left like the
// window's frame. The same drawing makes the program's icon.
struct EmblemPoint {
    double x = 0, y = 0;
};
// One shape of it: a polygon, or (without corners) a disc of `radius` round `centre`.
struct EmblemShape {
    std::vector<EmblemPoint> polygon;
    EmblemPoint centre;
    double radius = 0;
    uint8_t colour = 0;  // a text colour
};
// As the window shows it, or simplified for a picture a few pixels across.
enum class EmblemDetail { full, small };
// Its shapes in drawing order, round (0, 0), at `scale` times the window's size (where the cog's
// teeth reach 28.5 pixels out and its shadow 2 pixels further to the bottom right).
std::vector<EmblemShape> emblem_shapes(double scale, EmblemDetail detail);
// Draws it round (cx, cy), every corner and radius rounded to the nearest pixel.
void draw_emblem(Canvas& canvas, int cx, int cy, double scale, EmblemDetail detail);

// sprites/loadbar.bmp: one 8 x 8 frame. The intro stamps it one pixel further right every four
// frames without restoring the background, so every column of the finished bar shows the first
// opaque pixel of each frame row and the bar's ends take the shape of the frame's row ends.
Canvas loading_bar_frame();

}  // namespace data
