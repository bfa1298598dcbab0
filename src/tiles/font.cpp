// The 8 x 8 font: glyphs repacked into video memory at font_base, text printed by latched
// copies of 16 bytes a character, and the six text colours.
#include <cstring>

#include "display/display.h"
#include "pc/pc.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/data_file.h"
#include "tiles/tiles.h"

namespace {

constexpr uint32_t kFontBufferPixels = 0xFFFF;  // the font is read in one 16-bit count
constexpr uint8_t kMapMaskIndex = 0x02;
constexpr uint16_t kGlyphBytes = 16;  // per plane: 8 lines of 2 bytes
constexpr uint16_t kGlyphLines = 8;
constexpr uint16_t kGlyphLineBytes = 2;
constexpr uint8_t kFirstCode = 32;  // glyph 0 is the space
constexpr uint16_t kGlyphsPrinted = 'Y' - kFirstCode + 1;  // the demo's texts use the codes 32 to 89
// 70 glyphs of 16 bytes end where the tile store begins.
constexpr uint16_t kGlyphsBelowTiles = (scene_tile_base - font_base) / kGlyphBytes;
static_assert(kGlyphsPrinted == 58 && kGlyphsBelowTiles == 70, "the numbers the refusals give");
constexpr uint16_t kTextColourEntry = 250;
constexpr uint16_t kPlayPageLine = 240;

// 6-bit red, green, blue of palette entries 250 to 255.
constexpr uint8_t kTextColours[18] = {
    23, 23, 63,  // 250
    63, 63, 63,  // 251
    49, 49, 49,  // 252
    35, 35, 35,  // 253
    17, 17, 17,  // 254
    0,  0,  0,   // 255
};

// Glyph bytes 2y + j of plane k hold the glyph's pixel 4j + k of line y.
void repack_glyphs(const uint8_t* picture) {
    const uint16_t columns = image_width >> 3;
    const uint16_t rows = image_height >> 3;
    const uint16_t width = image_width;
    for (uint16_t k = 0; k < 4; ++k) {
        // The map mask as two byte writes, index then data.
        outp(kSequencerIndex, kMapMaskIndex);
        outp(kSequencerData, static_cast<uint8_t>(1 << k));
        uint16_t d = font_base;
        for (uint16_t r = 0; r < rows; ++r) {
            for (uint16_t c = 0; c < columns; ++c) {
                for (uint16_t y = 0; y < kGlyphLines; ++y) {
                    const uint16_t file_row = static_cast<uint16_t>(8 * rows - 1 - 8 * r - y);
                    const uint16_t line_start = add16(mul16(file_row, width), static_cast<uint16_t>(8 * c + k));
                    video_write(d++, picture[line_start]);
                    video_write(d++, picture[add16(line_start, 4)]);
                }
            }
        }
    }
}

// Codes below the space have no glyph: they print as a space.
uint16_t glyph_source(uint8_t code) {
    const uint16_t glyph = code < kFirstCode ? 0 : code - kFirstCode;
    return add16(font_base, mul16(kGlyphBytes, glyph));
}

}  // namespace

void load_font(const char* name) {
    DataFile file(name);
    const BmpHeader header = read_bmp_header(file);
    require_pixel_offset(file, header, colour_table_end(header));
    if (header.pixels > kFontBufferPixels) file.fail("has more than 65535 pixels");
    const uint32_t glyphs = uint32_t(image_width >> 3) * (image_height >> 3);
    if (glyphs < kGlyphsPrinted) file.fail("has fewer than the 58 glyphs of the demo's texts");
    if (glyphs > kGlyphsBelowTiles) file.fail("has more than the 70 glyphs that fit below the tile store");
    // The font's own colours are not used: its pixels are the text colours' indices.
    uint8_t entry[4];
    for (uint16_t i = 0; i < header.colours; ++i) file.read(entry, sizeof entry);
    uint8_t* picture = far_bytes(tile_sheet_buffer);
    file.read(picture, header.pixels);
    file.close();
    repack_glyphs(picture);
}

void set_text_colours() {
    blank_palette();
    std::memcpy(palette + 3 * kTextColourEntry, kTextColours, sizeof kTextColours);
}

void print_text(uint16_t column, uint16_t row, const char* text, uint8_t window_flag) {
    const size_t length = strnlen(text, kTextColumns);
    const uint16_t line = static_cast<uint16_t>(8 * row + (window_flag ? 0 : kPlayPageLine));
    uint16_t d = add16(mul16(kRowBytes, line), static_cast<uint16_t>(2 * column));
    begin_latched_copy();
    for (size_t i = 0; i < length; ++i) {
        const uint16_t source = glyph_source(static_cast<uint8_t>(text[i]));
        for (uint16_t y = 0; y < kGlyphLines; ++y) {
            latched_copy(add16(source, kGlyphLineBytes * y), add16(d, mul16(kRowBytes, y)), kGlyphLineBytes);
        }
        d = add16(d, kGlyphLineBytes);
    }
    end_latched_copy();
}
