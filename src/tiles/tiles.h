// Tile maps and text: the BMP subset, the tile store, the map, the latched blitters and
// scrolls, the font and the raw-picture loader.
#pragma once

#include <cstdint>

// ---- The sizes a scene can use of a map or a picture it reads at fixed rows and columns: from
// `least` to `most` on one side.
struct SizeRange {
    uint16_t least, most;
};
constexpr SizeRange exactly(uint16_t n) { return {n, n}; }
constexpr SizeRange at_least(uint16_t n) { return {n, 0xFFFF}; }

// ---- The last image read by any BMP loader, and the tile store.
extern uint16_t image_width, image_height;
extern uint16_t tile_base;  // video offset of tile slot 0
extern uint16_t cycle_pos, cycle_count, cycle_step;  // reset by every tile-sheet load
constexpr uint16_t kTileSlotBytes = 64;         // per plane: 16 lines of 4 bytes
constexpr uint16_t kTileSlots = 256;            // a map cell is a byte
constexpr uint16_t kWindowFirstSlot = 224;      // slots 224-255 hold the window's tiles
void load_tile_sheet(const char* name, uint8_t window_flag);
// What the tile store holds since the sheets were loaded at tile_base: a scene sheet's tiles in
// slots 0 to scene_tiles - 1 and the window's in slots 224 to 224 + window_tiles - 1 (a scene
// sheet of more than 224 tiles runs over the window's, which is still a tile in the slot).
extern uint16_t scene_tiles, window_tiles;
bool tile_slot_holds_tile(uint8_t slot);
// A scene that reads tiles by slot number (its pictures, its rows) refuses a sheet with fewer.
void require_sheet_tiles(const char* name, uint16_t tiles);

// ---- The map. A map holds at most kMapCellCapacity cells, but cells are addressed with 16-bit
// indices (the scrolls read past a map's end), so the array spans all 65536 of them.
constexpr uint16_t kMapCellCapacity = 8192;
extern uint8_t map_cells[65536];
extern uint16_t map_width, map_height;
extern uint16_t map_cursor;
extern uint16_t wrap_column;
extern uint8_t map_y_offset;
extern int16_t edge_x, edge_y, last_edge_x, last_edge_y;  // compared signed
extern uint16_t row_draw_phase;
void load_map(const char* name, uint8_t window_flag);
// A scene that finds its cells by fixed rows and columns refuses a map it cannot step through;
// `sizes` says in words what it draws ("a 20 x 60 or 20 x 61 map").
void require_map_size(const char* name, SizeRange width, SizeRange height, const char* sizes);

// ---- The latched copy: every byte read from video memory loads the four latches and every
// write stores them, so one byte moved copies four pixels. begin sets the map mask to all
// planes and the bit mask to 0x00; end puts the bit mask back to 0xFF (the map mask stays 0x0F).
void begin_latched_copy();
void latched_copy(uint16_t source, uint16_t destination, uint16_t bytes);
void end_latched_copy();

// ---- Blitters and scrolls (latched video-to-video copies). x is a pixel on the 336-pixel
// line, line an absolute video-memory line; the output starts at offset 84 x line + x / 4.
void draw_tile_row(uint16_t x, uint16_t line, uint16_t cell);
void draw_tile_column(uint16_t x, uint16_t line, uint16_t cell);
void draw_short_tile_column(uint16_t x, uint16_t line, uint16_t cell);
void copy_tile_block(uint16_t x, uint16_t line, uint16_t first_slot);
void scroll_map_edges();
void scroll_map_columns_wrapped(uint16_t row);
void scroll_map_rows_looped();

// ---- Font and text.
constexpr uint16_t kTextColumns = 40;
void load_font(const char* name);
void set_text_colours();
void print_text(uint16_t column, uint16_t row, const char* text, uint8_t window_flag);

// ---- Raw pictures into tile_sheet_buffer.
void load_bitmap(const char* name);
// A scene that reads the picture's bytes at fixed offsets refuses a picture it cannot use;
// `sizes` says in words what it reads ("a 256 x 256 picture").
void require_picture_size(const char* name, SizeRange width, SizeRange height, const char* sizes);
