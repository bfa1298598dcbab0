// The latched copy and the four blitters that put tiles from the tile store on screen.
#include "display/display.h"
#include "pc/pc.h"
#include "state/word.h"
#include "tiles/tiles.h"

namespace {

constexpr uint16_t kAllPlanes = 0x0F02;        // sequencer 0x02 (map mask) = 0x0F
constexpr uint16_t kBitMaskLatches = 0x0008;   // graphics 0x08 (bit mask) = 0x00
constexpr uint16_t kBitMaskNormal = 0x00FF;    // 0xFF to 0x3CF, index 0x08 still selected
constexpr uint16_t kTileLines = 16;
constexpr uint16_t kTileLineBytes = 4;
constexpr uint16_t kTileColumnStep = kTileLines * kRowBytes;  // 1344: one tile further down
constexpr uint16_t kColumnTiles = 16;
constexpr uint16_t kShortColumnTiles = 11;
constexpr uint16_t kRowTiles = 21;
constexpr uint16_t kBlockLines = 80;
constexpr uint16_t kBlockLineBytes = 24;

void copy_tile(uint8_t slot, uint16_t destination) {
    const uint16_t source = add16(tile_base, mul16(kTileSlotBytes, slot));
    for (uint16_t y = 0; y < kTileLines; ++y) {
        latched_copy(add16(source, kTileLineBytes * y), add16(destination, mul16(kRowBytes, y)), kTileLineBytes);
    }
}

void draw_tiles_down(uint16_t x, uint16_t line, uint16_t cell, uint16_t tiles) {
    begin_latched_copy();
    const uint16_t d = video_offset(x, line);
    for (uint16_t n = 0; n < tiles; ++n) {
        copy_tile(map_cells[add16(cell, mul16(n, map_width))], add16(d, mul16(kTileColumnStep, n)));
    }
    end_latched_copy();
}

}  // namespace

void begin_latched_copy() {
    outpw(kSequencerIndex, kAllPlanes);
    outpw(kGraphicsIndex, kBitMaskLatches);
}

void latched_copy(uint16_t source, uint16_t destination, uint16_t bytes) {
    for (uint16_t i = 0; i < bytes; ++i) {
        // The read loads all four latches; with bit mask 0 the write stores them, whatever the
        // byte written.
        video_write(add16(destination, i), video_read(add16(source, i)));
    }
}

void end_latched_copy() { outpw(kGraphicsData, kBitMaskNormal); }

void draw_tile_column(uint16_t x, uint16_t line, uint16_t cell) { draw_tiles_down(x, line, cell, kColumnTiles); }

void draw_short_tile_column(uint16_t x, uint16_t line, uint16_t cell) {
    draw_tiles_down(x, line, cell, kShortColumnTiles);
}

void draw_tile_row(uint16_t x, uint16_t line, uint16_t cell) {
    begin_latched_copy();
    const uint16_t d = video_offset(x, line);
    for (uint16_t n = 0; n < kRowTiles; ++n) {
        copy_tile(map_cells[add16(cell, n)], add16(d, kTileLineBytes * n));
    }
    end_latched_copy();
}

// The block is read as consecutive bytes across slots first_slot to first_slot + 29, not as
// tiles: a sheet meant for it stores its 96 x 80 pictures in that linear order.
void copy_tile_block(uint16_t x, uint16_t line, uint16_t first_slot) {
    begin_latched_copy();
    const uint16_t source = add16(tile_base, mul16(kTileSlotBytes, first_slot & 0xFF));
    const uint16_t d = video_offset(x, line);
    for (uint16_t r = 0; r < kBlockLines; ++r) {
        latched_copy(add16(source, mul16(kBlockLineBytes, r)), add16(d, mul16(kRowBytes, r)), kBlockLineBytes);
    }
    end_latched_copy();
}
