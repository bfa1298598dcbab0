// The sprite slot table and the sheet loader: reads an 8-bit BMP sheet, cuts it into square
// frames and compiles every frame into a code block of its own.
#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "tiles/data_file.h"
#include "tiles/tiles.h"

namespace {

constexpr uint16_t kSheetLimit = 256;  // sides below it: the cutter counts in bytes
constexpr unsigned kSheetPixelLimit = kCutFramesOffset;
constexpr unsigned kCutFramesLimit = 32767;  // the cut frames must end inside the 65535 bytes
constexpr unsigned kFramesMessageSeconds = 3;

unsigned size_shift(uint8_t frame_size) { return frame_size == 8 ? 3 : frame_size == 16 ? 4 : 5; }

// The sheet must fit the buffer layout the cutter and the compiler rely on; anything else would
// read or write past tile_sheet_buffer.
const char* sheet_fault(const SpriteSlot& s, uint8_t frame_size) {
    if (frame_size != 8 && frame_size != 16 && frame_size != 32) return "frame size is not 8, 16 or 32";
    if (s.width % frame_size != 0 || s.height % frame_size != 0) {
        return "sheet size is not a multiple of the frame size";
    }
    if (s.width >= kSheetLimit || s.height >= kSheetLimit) return "sheet is 256 pixels or more a side";
    if (unsigned(s.width) * s.height > kSheetPixelLimit) return "sheet has more than 32768 pixels";
    const unsigned shift = size_shift(frame_size);
    const unsigned frames = unsigned(s.width >> shift) * (s.height >> shift);
    if (frames * (unsigned(frame_size) * frame_size + 2) > kCutFramesLimit) return "too many frames to cut into the sheet buffer";
    return nullptr;
}

void set_save_geometry(SpriteSlot& s, uint16_t size) {
    s.save_groups = size / 8;
    s.save_row_bytes = size / 4 + 1;
    s.save_row_skip = kRowBytes - s.save_row_bytes;
}

void reset_animation(SpriteSlot& s) {
    s.background_saved = 0;
    s.current_frame = 0;
    s.animated = 0;
    s.anim_tick = 0;
    s.anim_index = 0;
    s.anim_first = 0;
}

}  // namespace

SpriteSlot& sprite_slot(uint16_t slot) { return far_cast<SpriteSlot>(sprite_slots)[slot]; }

void sprite_load(const char* name, uint16_t slot, uint8_t frame_size) {
    SpriteSlot& s = sprite_slot(slot);
    DataFile file(name);
    const BmpHeader header = read_bmp_header(file);
    // The pixels are read right after the colour table.
    require_pixel_offset(file, header, colour_table_end(header));
    s.width = image_width;
    s.height = image_height;
    if (const char* fault = sheet_fault(s, frame_size)) file.fail(fault);

    // BMP colour entries are blue, green, red, reserved in 8 bits; the DAC takes 6.
    uint8_t table[4 * 256];
    file.read(table, 4u * header.colours);
    for (unsigned i = 0; i < header.colours; ++i) {
        s.sheet_palette[i][0] = table[4 * i + 2] >> 2;
        s.sheet_palette[i][1] = table[4 * i + 1] >> 2;
        s.sheet_palette[i][2] = table[4 * i] >> 2;
    }

    // The bottom row comes first in the file; the buffer holds the sheet top row first.
    uint8_t* sheet = far_bytes(tile_sheet_buffer);
    for (unsigned r = s.height; r-- > 0;) file.read(sheet + r * s.width, s.width);
    file.close();

    const unsigned frame_bytes = unsigned(frame_size) * frame_size + 2;
    uint8_t* cut = sheet + kCutFramesOffset;
    for (uint8_t fy = 0; fy < s.height; fy += frame_size) {
        for (uint8_t fx = 0; fx < s.width; fx += frame_size) {
            *cut++ = frame_size;
            *cut++ = frame_size;
            for (unsigned k = 0; k < frame_size; ++k) {
                const uint8_t* source = sheet + (fy + k) * s.width + fx;
                for (unsigned column = 0; column < frame_size; ++column) *cut++ = source[column];
            }
        }
    }

    const unsigned shift = size_shift(frame_size);
    s.frame_count = uint16_t((s.width >> shift) * (s.height >> shift));
    const uint16_t bound = sprite_code_bound(frame_size);
    s.frame_code = far_calloc(s.frame_count, sizeof(FarPtr));
    if (!s.frame_code) data_file_error(name, "no memory for the frame table");

    for (uint16_t i = 0; i < s.frame_count; ++i) {
        FarPtr block = far_calloc(bound, 1);
        far_cast<FarPtr>(s.frame_code)[i] = block;
        if (!block) fatal_exit("Not enough RAM to allocate sprite frames", kFramesMessageSeconds, false);
        const uint16_t length = sprite_compile(kRowBytes, sheet + kCutFramesOffset + i * frame_bytes,
                                               far_bytes(block));
        // Shrinking happens in place; should the heap ever refuse, the full block still holds
        // the code.
        if (FarPtr shrunk = far_realloc(block, length)) far_cast<FarPtr>(s.frame_code)[i] = shrunk;
    }

    s.width = frame_size;
    s.height = frame_size;
    set_save_geometry(s, frame_size);
    reset_animation(s);
}

void sprite_share_frames(uint16_t destination, uint16_t source) {
    SpriteSlot& d = sprite_slot(destination);
    const SpriteSlot& s = sprite_slot(source);
    d.frame_count = s.frame_count;
    d.width = s.width;
    d.height = s.height;
    d.frame_code = s.frame_code;
    set_save_geometry(d, d.width);
    reset_animation(d);
}

void sprite_free(uint16_t slot) {
    SpriteSlot& s = sprite_slot(slot);
    s.background_saved = 0;
    // A slot that holds no table (never loaded, or freed already) has nothing to free: walking
    // frame_count entries from the null pointer would free whatever the vector table holds.
    if (!s.frame_code) return;
    FarPtr* table = far_cast<FarPtr>(s.frame_code);
    for (uint16_t i = 0; i < s.frame_count; ++i) {
        far_free(table[i]);
        table[i] = FarPtr{};
    }
    far_free(s.frame_code);
    s.frame_code = FarPtr{};
}

void require_sprite_frames(const char* name, uint16_t slot, uint16_t frames) {
    const uint16_t count = sprite_slot(slot).frame_count;
    if (count < frames) data_file_error_with(name, "has %u frames; this scene draws %u", count, frames);
}
