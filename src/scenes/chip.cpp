// The chip scene. The loader first brings the maximum scan line back from the rotozoom's eight
// scan lines a row. The board then scrolls right one pixel a frame through the start address,
// its map repeating sideways, while the two sprites hold their place on the screen (their x
// includes scroll_x) and sway on the shared sine wave in opposite phase.
#include "scenes/chip.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/cycled_colours.h"
#include "scenes/wave.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/12_chip.bmp";
constexpr const char* kMapFile = "maps/12_chip.tmx";
constexpr const char* kSmallSpriteFile = "sprites/chipspr2.bmp";
constexpr const char* kLargeSpriteFile = "sprites/chipspr.bmp";

constexpr uint8_t kSmallFrameSize = 16, kLargeFrameSize = 32;
constexpr uint8_t kAnimationFrames = 28;
constexpr uint8_t kLargeDelay = 1, kSmallDelay = 2;  // draws a frame is held

constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 800;
constexpr uint16_t kMapRow = 0;
constexpr uint16_t kOppositePhase = kWavePeriod / 2;  // 70: half a sway apart
constexpr uint16_t kLargeLeft = 180, kLargeTop = 104;
constexpr uint16_t kSmallLeft = 80, kSmallTop = 112;

constexpr uint16_t kCycleBytes = kColourBytes * kChipCycleColours;

uint16_t next_wave_position(uint16_t position) { return position + 1 >= kWavePeriod ? 0 : add16(position, 1); }

}  // namespace

// The light, brightest first, then twelve dark entries.
constinit const std::array<uint8_t, 6 * kChipCycleColours> chip_colours = cycled_colours<kChipCycleColours>({
    ColourRun{0, 0, 13, 43, 63}, ColourRun{1, 1, 4, 35, 56}, ColourRun{2, 2, 0, 18, 38}, ColourRun{3, 3, 0, 10, 21},
    ColourRun{4, 15, 0, 0, 0},
});

void cycle_palette_chip() {
    // cycle_pos is shared with the other scenes' cycles; the tile-sheet loader starts it at 0,
    // and whatever it holds, the 16 colours read lie inside the two copies.
    const uint8_t* colour = chip_colours.data() + kColourBytes * ((cycle_pos / kColourBytes) % kChipCycleColours);
    outp(kDacWriteIndex, 0);
    write_dac(colour, kCycleBytes);
    cycle_pos += kColourBytes;
    if (cycle_pos >= kCycleBytes) cycle_pos = 0;
}

void load_chip() {
    // Under the closed window: it is the window that shrinks back to two scan lines a row.
    vertical_zoom_out();
    // The sheets go through tile_sheet_buffer, so they come before the tile sheet.
    sprite_load(kSmallSpriteFile, kSmallSlot, kSmallFrameSize);
    require_sprite_frames(kSmallSpriteFile, kSmallSlot, kAnimationFrames);
    sprite_load(kLargeSpriteFile, kLargeSlot, kLargeFrameSize);
    require_sprite_frames(kLargeSpriteFile, kLargeSlot, kAnimationFrames);
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    sprite_set_animation(kLargeSlot, 0, kAnimationFrames, kLargeDelay);
    sprite_set_animation(kSmallSlot, 0, kAnimationFrames, kSmallDelay);
    // The sprites keep the places earlier scenes left them: the first frame draws them there,
    // under the window, and the second frame's restore takes them away.
    scene_var1 = 0;
    scene_var2 = kOppositePhase;
    scroll_x = 0;
    scroll_y = 0;
    scene_timer = 0;
    music_unhook();
}

void run_chip() {
    sprite_update_background(kLargeSlot);
    sprite_update_background(kSmallSlot);
    sprite_draw(kLargeSlot);
    sprite_draw(kSmallSlot);
    cycle_palette_chip();
    // load_map leaves wrap_column at 21: the first column drawn is map column 41 mod the width.
    scroll_map_columns_wrapped(kMapRow);
    // Placed for the next frame's draw.
    SpriteSlot& large = sprite_slot(kLargeSlot);
    large.x = add16(add16(wave(scene_var1), scroll_x), kLargeLeft);
    large.y = add16(wave(add16(scene_var2, kOppositePhase)), kLargeTop);
    SpriteSlot& small = sprite_slot(kSmallSlot);
    small.x = add16(add16(wave(scene_var2), scroll_x), kSmallLeft);
    small.y = add16(wave(add16(scene_var1, kOppositePhase)), kSmallTop);
    ++scroll_x;
    scene_var1 = next_wave_position(scene_var1);
    scene_var2 = next_wave_position(scene_var2);
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
    music_step();
}
