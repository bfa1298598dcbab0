// Writes the 8-bit BMP files every image loader of the demo reads: uncompressed, the 40-byte
// information header, the colour table right after it, rows bottom-up without padding.
// The writer refuses (throws std::runtime_error) any picture the demo's loaders or the palette
// discipline would not take, so a faulty generator never leaves a bad file behind.
#pragma once

#include <filesystem>

#include "palette.h"
#include "raster.h"

namespace data {

struct BmpLayout {
    // The bitmap loader of the raw pictures seeks to file offset 1078 (54 + 4 x 256) for its
    // pixels whatever the table's size; everything else reads them right after the table.
    bool pixels_at_1078 = false;
    // Rows are read without padding, so the width must be a multiple of 4; tile sheets are cut
    // into 16 x 16 tiles and the font into 8 x 8 cells, so theirs are multiples of those.
    int width_multiple = 4;
    int height_multiple = 1;
    // The font, the loading bar and the window picture are shown under the text colours only:
    // every pixel must be one of entries 250..255 (or, in a sprite sheet, the transparent 0).
    bool text_colours_only = false;
    bool transparent_zero = false;

    static BmpLayout tile_sheet() { return {false, 16, 16, false, false}; }
    static BmpLayout font() { return {false, 8, 8, true, false}; }
    static BmpLayout sprite_sheet() { return {false, 4, 1, false, true}; }
    static BmpLayout raw_picture() { return {true, 4, 1, false, false}; }
    BmpLayout in_text_colours() const { BmpLayout l = *this; l.text_colours_only = true; return l; }
};

// The palette discipline of every file: a table of at most 250 entries leaves the text colours
// alone; a larger one must carry exactly the text colours in entries 250..255, because loading
// it replaces those DAC entries too. Throws std::runtime_error naming the first offence.
void check_palette_discipline(const Palette& palette);

// Writes `picture` with `palette` as its colour table (entries as given, 6-bit components
// stored as 8-bit values that shift back exactly). Creates the file's folder.
void write_bmp(const std::filesystem::path& file, const Canvas& picture, const Palette& palette,
               const BmpLayout& layout);

}  // namespace data
