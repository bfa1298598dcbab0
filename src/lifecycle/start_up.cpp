// Start-up and shut-down: text screen to mode X with the three far buffers, and back.
#include <cstring>

#include "lifecycle/lifecycle.h"

#include "display/display.h"
#include "music/music.h"
#include "state/state.h"

namespace {

constexpr uint8_t kCursorStart = 0x0A;
constexpr uint8_t kCursorEnd = 0x0B;
constexpr uint8_t kCursorOff = 0x20;  // cursor start bit 5
constexpr uint8_t kModeText = 0x03;
constexpr unsigned kOutOfMemorySeconds = 2;

// Read-modify-write of a CRTC register: the bits outside `field` keep what the BIOS left.
void set_crtc_field(uint8_t index, uint8_t field, uint8_t value) {
    outp(kCrtcIndex, index);
    const uint8_t old = inp(kCrtcData);
    outp(kCrtcData, static_cast<uint8_t>((old & ~field) | value));
}

FarPtr allocate(size_t count, size_t size, const char* failure) {
    const FarPtr block = far_calloc(count, size);
    // The message goes with the screen cleared after it.
    if (!block) fatal_exit(failure, kOutOfMemorySeconds, true);
    return block;
}

}  // namespace

void start_up() {
    outpw(kCrtcIndex, static_cast<uint16_t>(kCursorOff << 8 | kCursorStart));
    dos_cls();
    set_mode_x();
    blank_palette();
    std::memset(palette, 0, sizeof palette);
    tile_sheet_buffer = allocate(kTileSheetBufferAllocation, 1, "Not enough RAM to allocate tiles");
    sprite_slots = allocate(kSpriteSlotCount, kSpriteSlotBytes, "Not enough RAM to allocate sprites");
    music_buffer = allocate(kMusicBufferSize, 1, "Not enough RAM to allocate music");
    scroll_x = 0;
    scroll_y = 0;
    present_frame();
}

void shut_down() {
    // The timer handler reads music_buffer on every tick: it goes before anything is released.
    music_stop();
    far_free(tile_sheet_buffer);
    tile_sheet_buffer = FarPtr{};
    far_free(sprite_slots);
    sprite_slots = FarPtr{};
    bios_set_video_mode(kModeText);
    set_split_line(0);
    // An underline cursor on scan lines 14 and 15 of the cell; start bit 5 (off) is cleared.
    set_crtc_field(kCursorStart, 0x3F, 0x0E);
    set_crtc_field(kCursorEnd, 0x1F, 0x0F);
}

void flush_keyboard() { dos_flush_keyboard(); }
