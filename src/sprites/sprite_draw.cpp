// Drawing sprites into the displayed video memory: a far call into a frame's compiled code,
// the frame animation, and the background kept under each sprite by latched copies.
#include "driver/driver.h"
#include "sprites/sprites.h"

namespace {

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kVideoSegment = 0xA000;
constexpr uint16_t kRowStride = 84;
constexpr uint16_t kPlayPageRow = 240;
constexpr uint16_t kCodeBias = 128;

// Sequencer 0x02 = map mask, with the mask in the high byte of a 16-bit OUT.
constexpr uint16_t map_mask_all = 0x0F02;
// Graphics controller 0x08 = bit mask: 0x00 makes every write store the latches.
constexpr uint16_t bit_mask_latches = 0x0008;

// Each read loads all four latches and each write (bit mask 0) stores them, so a byte moved
// copies four pixels, one from each plane.
void latched_copy(uint16_t source, uint16_t destination, uint16_t bytes) {
    for (uint16_t i = 0; i < bytes; ++i) video_write(uint16_t(destination + i), video_read(uint16_t(source + i)));
}

}  // namespace

const uint8_t sprite_plane_masks[4] = {0x11, 0x22, 0x44, 0x88};

const uint16_t sprite_save_areas[13] = {0xB4E8, 0xB538, 0xB588, 0xB5A0, 0xB5B8, 0xB608, 0xB658,
                                        0xB6A8, 0xB6F8, 0xB818, 0xB938, 0xBA58, 0x0000};

void sprite_draw_frame(uint16_t x, uint16_t row, FarPtr code) {
    const uint8_t mask = sprite_plane_masks[x & 3];
    outpw(kSequencerIndex, uint16_t(mask << 8 | 0x02));
    Registers registers;
    registers.si = uint16_t(kRowStride * row + (x >> 2) + kCodeBias);
    registers.dx = kSequencerData;
    registers.ax = mask;
    registers.ds = kVideoSegment;
    far_call(code, registers);
}

void sprite_set_animation(uint16_t slot, uint8_t first, uint8_t count, uint8_t delay) {
    SpriteSlot& s = sprite_slot(slot);
    s.anim_first = first;
    s.anim_count = count;
    s.anim_delay = delay;
    s.animated = 1;
}

void sprite_draw(uint16_t slot) {
    SpriteSlot& s = sprite_slot(slot);
    const uint16_t x = s.x;
    const uint16_t row = uint16_t(s.y + kPlayPageRow);
    if (s.animated == 1) {
        s.current_frame = uint16_t(s.anim_first + s.anim_index);
        if (s.anim_tick == s.anim_delay) {
            s.anim_tick = 0;
            if (++s.anim_index == s.anim_count) s.anim_index = 0;
        }
        ++s.anim_tick;
    }
    // A sheet with fewer frames than the scene animates through, or a freed slot, has no code
    // for this frame: the table holds frame_count entries and nothing past them.
    if (s.frame_code && s.current_frame < s.frame_count)
        sprite_draw_frame(x, row, far_cast<FarPtr>(s.frame_code)[s.current_frame]);
    s.drawn_x = x;
    s.drawn_y = row;
}

void sprite_update_background(uint16_t slot) {
    SpriteSlot& s = sprite_slot(slot);
    uint16_t old_position = uint16_t(s.drawn_y * kRowStride + (int16_t(s.drawn_x) >> 2));
    uint16_t new_position = uint16_t(uint16_t(s.y + kPlayPageRow) * kRowStride + (int16_t(s.x) >> 2));
    const uint16_t area = sprite_save_areas[slot];
    const uint16_t rows = uint16_t(s.save_groups * 8);
    const uint16_t row_bytes = s.save_row_bytes;

    outpw(kSequencerIndex, map_mask_all);
    outpw(kGraphicsIndex, bit_mask_latches);
    if ((s.background_saved & 0xFF) == 1) {
        for (uint16_t r = 0; r < rows; ++r) {
            latched_copy(uint16_t(area + r * row_bytes), old_position, row_bytes);
            old_position = uint16_t(old_position + row_bytes + s.save_row_skip);
        }
    }
    for (uint16_t r = 0; r < rows; ++r) {
        latched_copy(new_position, uint16_t(area + r * row_bytes), row_bytes);
        new_position = uint16_t(new_position + row_bytes + s.save_row_skip);
    }
    // Bit mask back to 0xFF: the graphics index still holds 8, so the low byte of this OUT is
    // the data; the high byte lands on the next port up.
    outpw(kGraphicsIndex + 1, 0x00FF);
    s.background_saved = 1;
}

void draw_wide_block(uint16_t x, uint16_t y, uint16_t source) {
    // With all four planes enabled and the bit mask at 0xFF, a byte written paints four
    // neighbouring pixels: the block shows four times wider than it is stored.
    uint16_t destination = uint16_t(kRowStride * kPlayPageRow + kRowStride * y + (x >> 2));
    outpw(kSequencerIndex, map_mask_all);
    const uint8_t* buffer = far_bytes(tile_sheet_buffer);
    // The block's offset wraps inside the buffer's 64 KB segment, as the real-mode source
    // pointer does.
    for (uint16_t r = 0; r < 78; ++r) {
        for (uint16_t i = 0; i < 24; ++i) {
            video_write(uint16_t(destination + i), buffer[uint16_t(source + r * 24 + i)]);
        }
        destination = uint16_t(destination + kRowStride);
    }

}
