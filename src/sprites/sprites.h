// Sprites: the slot table, the sheet loader, the compiler to 8086 code and drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"
#include "state/state.h"

// One slot of the sprite table, fields in the order the table keeps them.
struct SpriteSlot {
    uint16_t width;   // while loading the sheet's width, after it the frame size
    uint16_t height;  // likewise
    uint8_t sheet_palette[256][3];
    uint16_t background_saved;  // only its low byte is tested
    uint16_t animated;
    uint16_t anim_delay;
    uint16_t anim_index;
    uint16_t anim_tick;
    uint16_t anim_first;
    uint16_t anim_count;
    uint16_t x;
    uint16_t y;
    uint16_t drawn_x;
    uint16_t drawn_y;
    uint16_t current_frame;
    uint16_t frame_count;
    uint16_t save_groups;
    uint16_t save_row_bytes;
    uint16_t save_row_skip;
    FarPtr frame_code;  // table of frame_count far pointers to each frame's code
};
// The record as the slot table lays it out in far memory: no padding between the fields.
static_assert(offsetof(SpriteSlot, background_saved) == 772 && offsetof(SpriteSlot, frame_code) == 804 &&
              sizeof(SpriteSlot) == kSpriteSlotBytes);

SpriteSlot& sprite_slot(uint16_t slot);  // the record in sprite_slots

// The slots the scenes use, by the frame size their save areas fit. A scene loads a sheet into
// the small or the large slot, maybe sharing its frames into the slot after it, and the next
// scene to reuse the slot frees it first: the land's van (large) is freed by the homer scene,
// the homer's clouds (small) by the flat cogs, the tower's bats (large) by the rotozoom, the
// chip's sprites (both) by the ship.
constexpr uint16_t kBarSlot = 0;     // 8-pixel frames: the intro's loading bar, freed by the intro
constexpr uint16_t kSmallSlot = 4;   // 16-pixel frames
constexpr uint16_t kLargeSlot = 9;   // 32-pixel frames
constexpr uint16_t kSmallPartnerSlot = kSmallSlot + 1;  // shares the small slot's frames
constexpr uint16_t kLargePartnerSlot = kLargeSlot + 1;  // shares the large slot's frames

// ---- The sheet loader and the slot table.
// Cut frames lie in tile_sheet_buffer from this offset on: 2 header bytes (size, size), then
// size x size colour indices, top row first.
constexpr uint16_t kCutFramesOffset = 32768;
void sprite_load(const char* name, uint16_t slot, uint8_t frame_size);
void sprite_share_frames(uint16_t destination, uint16_t source);
void sprite_free(uint16_t slot);
// A scene that draws frames 0 to frames - 1 of the slot refuses a sheet that has fewer.
void require_sprite_frames(const char* name, uint16_t slot, uint16_t frames);

// ---- The compiler. `frame` and `out` are the host's view of far memory (far_bytes). The output
// block must hold sprite_code_bound(w) bytes; returns the routine's length, RETF included.
constexpr uint16_t sprite_code_bound(uint16_t size) { return uint16_t(size * size * 7 / 2 + 25); }
uint16_t sprite_compile(uint16_t stride, const uint8_t* frame, uint8_t* out);

// ---- Drawing.
extern const uint8_t sprite_plane_masks[4];  // map mask for x AND 3, low nibble doubled
extern const uint16_t sprite_save_areas[13];  // video offset of each slot's background copy
void sprite_draw_frame(uint16_t x, uint16_t row, FarPtr code);
void sprite_set_animation(uint16_t slot, uint8_t first, uint8_t count, uint8_t delay);
void sprite_draw(uint16_t slot);
void sprite_update_background(uint16_t slot);
// A block of kWideBlockRows rows of kWideBlockBytes bytes from tile_sheet_buffer at `source`.
constexpr uint16_t kWideBlockRows = 78;
constexpr uint16_t kWideBlockBytes = 24;
void draw_wide_block(uint16_t x, uint16_t y, uint16_t source);
