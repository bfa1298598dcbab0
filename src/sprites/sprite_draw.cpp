// Drawing sprites into the displayed video memory: a far call into a frame's compiled code,
// the frame animation, and the background kept under each sprite by latched copies.
#include "display/display.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "tiles/tiles.h"

namespace {

constexpr uint16_t kVideoSegment = 0xA000;
// SI is biased by 128 so that the code's short displacements reach -128 to 127 (see the compiler).
constexpr uint16_t kCodeBias = 128;
// Sequencer 0x02 = map mask, with the mask in the high byte of a 16-bit OUT.
constexpr uint16_t kMapMaskIndex = 0x02;
constexpr uint16_t kMapMaskAll = 0x0F02;

}  // namespace

const uint8_t sprite_plane_masks[4] = {0x11, 0x22, 0x44, 0x88};

// Back to back from the start of the save areas, each sized for its slot's frames: 80 bytes for
// 16 pixels, 24 for 8, 288 for 32. Slot 12 has none.
constexpr uint16_t sprite_save_areas[kSpriteSlotCount] = {
    sprite_save_base,         sprite_save_base + 0x050, sprite_save_base + 0x0A0, sprite_save_base + 0x0B8,
    sprite_save_base + 0x0D0, sprite_save_base + 0x120, sprite_save_base + 0x170, sprite_save_base + 0x1C0,
    sprite_save_base + 0x210, sprite_save_base + 0x330, sprite_save_base + 0x450, sprite_save_base + 0x570,
    0x0000};
static_assert(sprite_save_areas[11] + 288 <= font_base, "the last save area runs into the font");

void sprite_draw_frame(uint16_t x, uint16_t row, FarPtr code) {
    const uint8_t mask = sprite_plane_masks[x & 3];
    outpw(kSequencerIndex, uint16_t(mask << 8 | kMapMaskIndex));
    Registers registers;
    registers.si = uint16_t(kRowBytes * row + (x >> 2) + kCodeBias);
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
    const uint16_t row = uint16_t(s.y + kScreenRows);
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
    uint16_t old_position = uint16_t(s.drawn_y * kRowBytes + (int16_t(s.drawn_x) >> 2));
    uint16_t new_position = uint16_t(uint16_t(s.y + kScreenRows) * kRowBytes + (int16_t(s.x) >> 2));
    const uint16_t area = sprite_save_areas[slot];
    const uint16_t rows = uint16_t(s.save_groups * 8);
    const uint16_t row_bytes = s.save_row_bytes;

    begin_latched_copy();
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
    end_latched_copy();
    s.background_saved = 1;
}

void draw_wide_block(uint16_t x, uint16_t y, uint16_t source) {
    // With all four planes enabled and the bit mask at 0xFF, a byte written paints four
    // neighbouring pixels: the block shows four times wider than it is stored.
    uint16_t destination = uint16_t(play_page + kRowBytes * y + (x >> 2));
    outpw(kSequencerIndex, kMapMaskAll);
    const uint8_t* buffer = far_bytes(tile_sheet_buffer);
    // The block's offset wraps inside the buffer's 64 KB segment, as the real-mode source
    // pointer does.
    for (uint16_t r = 0; r < kWideBlockRows; ++r) {
        for (uint16_t i = 0; i < kWideBlockBytes; ++i) {
            video_write(uint16_t(destination + i), buffer[uint16_t(source + r * kWideBlockBytes + i)]);
        }
        destination = uint16_t(destination + kRowBytes);
    }
}
