// Sprites: the slot table, the sheet loader, the compiler to 8086 code and drawing.
#pragma once

#include <cstdint>

#include "pc/pc.h"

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

SpriteSlot& sprite_slot(uint16_t slot);  // the record in sprite_slots

void sprite_load(const char* name, uint16_t slot, uint8_t frame_size);
void sprite_share_frames(uint16_t destination, uint16_t source);
void sprite_free(uint16_t slot);
