// The pieces seen throughout the demo, all in the text colours (palette entries 250..255):
// the font, the window picture (the curtain between scenes) and the intro's loading bar.
#pragma once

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

// sprites/loadbar.bmp: one 8 x 8 frame. The intro stamps it one pixel further right every four
// frames without restoring the background, so every column of the finished bar shows the first
// opaque pixel of each frame row and the bar's ends take the shape of the frame's row ends.
Canvas loading_bar_frame();

}  // namespace data
