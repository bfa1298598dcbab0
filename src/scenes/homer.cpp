// The homer scene. The bob is the start address alone: scroll_y follows homer_wave, and the ramp
// is written into the DAC from entry scroll_y on, so a background pixel painted with its row's
// index keeps its colour on the screen while the picture moves. The clouds' places carry the
// same bob.
#include "scenes/homer.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/plasma_colours.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/5_homer.bmp";
constexpr const char* kMapFile = "maps/5_homer.tmx";
constexpr const char* kCloudFile = "sprites/h_cloud.bmp";
constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 1000;
constexpr uint16_t kHighCloud = kSmallSlot;
constexpr uint16_t kLowCloud = kSmallPartnerSlot;  // shares the high cloud's frames
constexpr uint8_t kCloudSize = 16;
constexpr uint16_t kHighCloudX = 0, kHighCloudY = 40;
constexpr uint16_t kLowCloudX = 224, kLowCloudY = 112;
constexpr uint16_t kFramesPerCloudStep = 40;

}  // namespace

constinit const std::array<uint8_t, kHomerWaveLength> homer_wave = {
    0,  1,  1,  2,  2,  3,  3,  4,  5,  6,  6,  7,  8,  8,  9,  10, 10, 11, 12, 13,
    13, 14, 14, 15, 15, 16, 16, 16, 16, 16, 16, 16, 15, 15, 14, 14, 13, 13, 12, 11,
    10, 10, 9,  8,  7,  6,  6,  5,  4,  3,  3,  2,  2,  1,  1,  0,  0,  0,  0,  0,
};

void cycle_palette_homer() {
    outp(kDacWriteIndex, static_cast<uint8_t>(scroll_y));
    write_dac(plasma_colours.data(), kColourBytes * kHomerRampColours);
}

void load_homer() {
    music_hook();
    sprite_free(kLargeSlot);  // the land scene's van
    sprite_load(kCloudFile, kHighCloud, kCloudSize);
    sprite_share_frames(kLowCloud, kHighCloud);
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = 0;
    scroll_x = 0;
    scroll_y = 0;
    SpriteSlot& high = sprite_slot(kHighCloud);
    high.x = kHighCloudX;
    high.y = kHighCloudY;
    SpriteSlot& low = sprite_slot(kLowCloud);
    low.x = kLowCloudX;
    low.y = kLowCloudY;
    scene_timer = 0;
    music_unhook();
}

void run_homer() {
    sprite_update_background(kHighCloud);
    sprite_update_background(kLowCloud);
    sprite_draw(kHighCloud);
    sprite_draw(kLowCloud);
    // The ramp goes where the view was a frame ago; the clouds too are drawn a frame late.
    cycle_palette_homer();
    if (scene_var1 == kHomerWaveLength) scene_var1 = 0;
    SpriteSlot& high = sprite_slot(kHighCloud);
    SpriteSlot& low = sprite_slot(kLowCloud);
    if (scene_var2 == kFramesPerCloudStep) {
        scene_var2 = 0;
        ++high.x;
        ++low.x;
    }
    const uint8_t bob = homer_wave[scene_var1];
    scroll_y = bob;
    high.y = add16(bob, kHighCloudY);
    low.y = add16(bob, kLowCloudY);
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
    ++scene_var1;
    ++scene_var2;
    music_step();
}
