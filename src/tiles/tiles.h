// Tile maps and text: the BMP subset, the tile store, the map, the latched blitters and
// scrolls, the font and the raw-picture loader.
#pragma once

#include <cstdint>

// ---- The last image read by any BMP loader, and the tile store.
extern uint16_t image_width, image_height;
extern uint16_t tile_base;  // video offset of tile slot 0
extern uint16_t cycle_pos, cycle_count, cycle_step;  // reset by every tile-sheet load
void load_tile_sheet(const char* name, uint8_t window_flag);

// ---- The map.
constexpr uint16_t kMapCellCapacity = 8192;
extern uint8_t map_cells[kMapCellCapacity];
extern uint16_t map_width, map_height;
extern uint16_t map_cursor;
extern uint16_t wrap_column;
extern uint8_t map_y_offset;
extern uint16_t edge_x, edge_y, last_edge_x, last_edge_y;
extern uint16_t row_draw_phase;
void load_map(const char* name, uint8_t window_flag);

// ---- Blitters and scrolls (latched video-to-video copies).
void draw_tile_row(uint16_t x, uint16_t line, uint16_t cell);
void draw_tile_column(uint16_t x, uint16_t line, uint16_t cell);
void draw_short_tile_column(uint16_t x, uint16_t line, uint16_t cell);
void scroll_map_edges();
void scroll_map_columns_wrapped(uint16_t row);
void scroll_map_rows_looped();

// ---- Font and text.
void load_font(const char* name);
void set_text_colours();
void print_text(uint16_t column, uint16_t row, const char* text, uint8_t window_flag);

// ---- Raw pictures into tile_sheet_buffer.
void load_bitmap(const char* name);
