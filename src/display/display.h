// The VGA display as the demo drives it: the video-memory map of mode X, presenting a frame,
// the palette and fades, the split line. Each group lives in its own source file.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- VGA ports. Indexed registers take the index at the first port and the data at the next;
// a 16-bit OUT to the index port writes both at once (index in the low byte).
constexpr uint16_t kAttributePort = 0x3C0;      // index and data writes, steered by a flip-flop
constexpr uint16_t kAttributeReadPort = 0x3C1;  // data reads; writes are ignored
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus = 0x3DA;  // reading it also puts the attribute flip-flop on index
constexpr uint8_t kVerticalRetrace = 0x08;  // input status bit 3

// ---- Mode X and the division of video memory (plane offsets, the same in all four planes).
constexpr uint16_t kRowBytes = 84;  // 336 pixels per plane row, 320 shown
constexpr uint16_t kScreenRows = 240;
constexpr uint16_t window_area = 0x0000;                       // rows 0-239
constexpr uint16_t play_page = kScreenRows * kRowBytes;        // 0x4EC0, rows 240-551
constexpr uint16_t sprite_save_base = 0xB4E8;                  // backgrounds under sprites
constexpr uint16_t font_base = 0xBB90;                         // glyph k at font_base + 16k
constexpr uint16_t scene_tile_base = 0xBFF0;    // tile_base for every sheet but the credits'
constexpr uint16_t credits_tile_base = 0xBBB0;  // tile_base while scene_state is 27
static_assert(play_page == 0x4EC0);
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
constexpr uint16_t kColourBytes = 3;  // one DAC entry: red, green, blue
void set_palette(const uint8_t* colours);
// `count` bytes (red, green, blue, ...) to the DAC data port, from the entry its write index holds.
void write_dac(const uint8_t* colours, size_t count);
// `count` grey levels, each written as red, green and blue alike.
void write_dac_greys(const uint8_t* levels, size_t count);
void blank_palette();
void fade_in();
void fade_out();
void fade_text_screen();

// ---- The split line (CRTC line compare): below it the display restarts at offset 0, the window
// area. The window's own steps are in window/window.h.
extern uint16_t window_line;  // split line in scan lines, 0..480
constexpr uint16_t kNoWindow = 480;   // window_line with the window out of sight
constexpr uint16_t kWindowClosed = 0;  // window_line with the window over the whole screen
// Line compare 2 x rows with all ten bits, and no panning below the split.
void set_split_line(uint16_t rows);
// window_line to line compare bits 0-8.
void apply_window_line();
