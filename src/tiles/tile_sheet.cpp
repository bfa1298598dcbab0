// The tile-sheet loader: a BMP sheet of 16 x 16 tiles into the palette and, repacked plane by
// plane, into the tile store, where the latched blitters copy from.
#include <algorithm>

#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/data_file.h"
#include "tiles/tiles.h"

uint16_t image_width = 0, image_height = 0;
uint16_t tile_base = scene_tile_base;
uint16_t cycle_pos = 0, cycle_count = 0, cycle_step = 0;
uint16_t scene_tiles = 0, window_tiles = 0;

namespace {

constexpr uint16_t kWholeSheetTileLimit = 240;  // 61440 bytes: the largest sheet read whole
constexpr uint16_t kWindowTileRows = 2;         // the bottom 32 lines of the window sheet
constexpr uint32_t kBufferPixels = 65536;
constexpr uint8_t kMapMaskIndex = 0x02;

uint16_t first_cycle_position() {
    if (scene_state == loader_state(kSceneLisa)) return 42;
    if (scene_state == loader_state(kSceneCredits)) return 192;
    return 0;
}

// Slot bytes 4y + j of plane k hold the tile's pixels 4j + k of line y, so that four latched
// bytes a line rebuild the tile. `rows` tile rows are taken, the first from file row
// 16 rows - 1 downwards.
void repack_tiles(const uint8_t* sheet, uint16_t rows, uint16_t first) {
    const uint16_t columns = image_width >> 4;
    const uint16_t width = image_width;
    for (uint16_t k = 0; k < 4; ++k) {
        outpw(kSequencerIndex, static_cast<uint16_t>((1 << k) << 8 | kMapMaskIndex));
        uint16_t d = first;
        for (uint16_t r = 0; r < rows; ++r) {
            for (uint16_t c = 0; c < columns; ++c) {
                for (uint16_t y = 0; y < 16; ++y) {
                    const uint16_t file_row = static_cast<uint16_t>(16 * rows - 1 - 16 * r - y);
                    const uint16_t line_start = add16(mul16(file_row, width), static_cast<uint16_t>(16 * c + k));
                    for (uint16_t j = 0; j < 4; ++j) video_write(d++, sheet[add16(line_start, 4 * j)]);
                }
            }
        }
    }
}

// Tiles stored at another base are not where the slots now point.
void move_tile_base(uint16_t base) {
    if (base != tile_base) scene_tiles = window_tiles = 0;
    tile_base = base;
}

}  // namespace

bool tile_slot_holds_tile(uint8_t slot) {
    return slot < scene_tiles || (slot >= kWindowFirstSlot && slot < kWindowFirstSlot + window_tiles);
}

void require_sheet_tiles(const char* name, uint16_t tiles) {
    if (scene_tiles < tiles) data_file_error_with(name, "has %u tiles; this scene reads %u", scene_tiles, tiles);
}

void load_tile_sheet(const char* name, uint8_t window_flag) {
    DataFile file(name);
    const BmpHeader header = read_bmp_header(file);
    require_pixel_offset(file, header, colour_table_end(header));
    if (header.pixels > kBufferPixels) file.fail("has more than 65536 pixels");
    const uint16_t columns = image_width >> 4;
    if (columns == 0 || image_height >> 4 == 0) file.fail("has no whole 16 x 16 tile");
    if (window_flag) {
        // The window's two tile rows go to slots 224 and up, which hold 16 tiles a row; they are
        // the picture's bottom 32 lines.
        if (kWindowFirstSlot + kWindowTileRows * columns > kTileSlots) {
            file.fail("is wider than the 256 pixels of the window tile slots");
        }
        if (image_height >> 4 < kWindowTileRows) file.fail("is shorter than the window's two rows of tiles");
    }
    read_bmp_colours(file, header.colours);

    const uint16_t tiles = mul16(columns, image_height >> 4);
    // Past 240 tiles 65535 bytes are read, or the whole sheet when it has fewer pixels.
    const uint16_t bytes = tiles <= kWholeSheetTileLimit
                               ? mul16(image_width, image_height)
                               : static_cast<uint16_t>(std::min<uint32_t>(header.pixels, 0xFFFF));
    uint8_t* sheet = far_bytes(tile_sheet_buffer);
    file.read(sheet, bytes);
    file.close();
    // A 256 x 256 sheet is one byte longer than what is read: its last pixel is taken as 0.
    sheet[0xFFFF] = 0;

    move_tile_base(scene_state == loader_state(kSceneCredits) ? credits_tile_base : scene_tile_base);
    if (window_flag) {
        repack_tiles(sheet, kWindowTileRows, add16(tile_base, kWindowFirstSlot * kTileSlotBytes));
        window_tiles = kWindowTileRows * columns;
    } else {
        repack_tiles(sheet, image_height >> 4, tile_base);
        scene_tiles = tiles;
    }

    cycle_pos = first_cycle_position();
    cycle_count = 48;
    cycle_step = 0;
}
