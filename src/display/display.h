// The VGA display as the demo drives it: the video-memory map of mode X, presenting a frame,
// the palette and fades, the split-screen window. Each group lives in its own source file.
#pragma once

#include <cstdint>

// ---- Mode X and the division of video memory (plane offsets, the same in all four planes).
constexpr uint16_t kRowBytes = 84;  // 336 pixels per plane row, 320 shown
constexpr uint16_t window_area = 0x0000;
constexpr uint16_t play_page = 0x4EC0;  // row 240
constexpr uint16_t sprite_save_areas = 0xB4E8;
constexpr uint16_t font_base = 0xBB90;
constexpr uint16_t scene_tile_base = 0xBFF0;    // tile_base for every sheet but the credits'
constexpr uint16_t credits_tile_base = 0xBBB0;  // tile_base while scene_state is 27
void set_mode_x();

// ---- Presenting a frame.
extern uint16_t scroll_x;  // used unsigned
extern int16_t scroll_y;   // 0 = top of the play page, -240 = the window area
extern const uint8_t pan_table[4];
extern uint8_t pan_value;  // the panning last written
void present_frame();
void wait_retrace();

// ---- Palette and fades.
extern uint8_t palette[768];
extern uint8_t fade_palette[768];
extern const uint8_t text_colours[48];
void set_palette(const uint8_t* colours);
void blank_palette();
void fade_in();
void fade_out();
void fade_text_screen();

// ---- The split-screen window and the vertical zooms.
extern uint16_t window_line;  // split line in scan lines, 0..480; 480 = no window
void set_split_line(uint16_t rows);
void apply_window_line();
void window_open_step();
void window_close_step();
void load_window();
void vertical_zoom_in();
void vertical_zoom_out();
