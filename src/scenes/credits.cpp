// The credits. The first screen of the roll is drawn on the play page as any scene's, and shown
// while the window opens. Then the roll moves to a two-copy layout: video lines 0-239 and
// 240-479 come to carry the same picture, each map row being drawn into both as it scrolls in,
// so that the start address alone scrolls the roll and jumps back 240 lines, unseen, whenever it
// reaches the lower copy.
#include "scenes/credits.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/15_cred.bmp";
constexpr const char* kMapFile = "maps/15_cred.tmx";

constexpr uint16_t kLoopStart = 80;  // the window is open and the roll goes into its two copies
constexpr uint16_t kMapWidth = 20;   // the roll draws rows of 20 cells
constexpr uint16_t kMapHeight = 61;  // 60 rows go round, the 61st is the last row drawn before the turn
constexpr uint16_t kRowFourteen = 14 * kMapWidth;  // the first cell of map row 14
constexpr int16_t kCopyDistance = 240;  // lines between the two copies
constexpr uint16_t kFramesPerLine = 2;
constexpr uint16_t kFramesPerColourStep = 4;
constexpr uint16_t kLength = 5000;
constexpr uint16_t kLastCyclePosition = 192;  // byte offset of the table's second copy

enum Phase : uint16_t { kFirstScreen = 0, kRoll = 1 };

void roll() {
    if (scene_var2 == kFramesPerColourStep) {
        scene_var2 = 0;
        cycle_palette_credits();
    }
    ++scene_var1;
    ++scene_var2;
    if (scene_var1 == kFramesPerLine) {
        scene_var1 = 0;
        ++scroll_y;
    }
    scroll_map_rows_looped();
    // The lower copy's top is the upper copy's: the same picture, 240 lines higher.
    if (scroll_y == 0) scroll_y = static_cast<int16_t>(scroll_y - kCopyDistance);
    music_step();
}

}  // namespace

// 6-bit red, green, blue: a light blue that turns, past a black line, into a bright green edge,
// a long green, a darker green, another black line and a dark blue, and back to the light blue.
const uint8_t credits_colours[2 * 3 * kCreditsCycleColours] = {
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 0
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 4
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 8
    23, 23, 60, 23, 23, 60, 23, 23, 60, 0,  0,  0,   // 12
    12, 58, 29, 12, 58, 29, 12, 58, 29, 12, 58, 29,  // 16
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 20
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 24
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 28
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 32
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 36
    10, 44, 16, 10, 44, 16, 10, 44, 16, 5,  33, 14,  // 40
    5,  33, 14, 5,  33, 14, 5,  33, 14, 0,  0,  0,   // 44
    16, 16, 40, 16, 16, 40, 16, 16, 40, 16, 16, 40,  // 48
    16, 16, 40, 16, 16, 40, 16, 16, 40, 23, 23, 60,  // 52
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 56
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 60
    // The same 64 again.
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 0
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 4
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 8
    23, 23, 60, 23, 23, 60, 23, 23, 60, 0,  0,  0,   // 12
    12, 58, 29, 12, 58, 29, 12, 58, 29, 12, 58, 29,  // 16
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 20
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 24
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 28
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 32
    10, 44, 16, 10, 44, 16, 10, 44, 16, 10, 44, 16,  // 36
    10, 44, 16, 10, 44, 16, 10, 44, 16, 5,  33, 14,  // 40
    5,  33, 14, 5,  33, 14, 5,  33, 14, 0,  0,  0,   // 44
    16, 16, 40, 16, 16, 40, 16, 16, 40, 16, 16, 40,  // 48
    16, 16, 40, 16, 16, 40, 16, 16, 40, 23, 23, 60,  // 52
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 56
    23, 23, 60, 23, 23, 60, 23, 23, 60, 23, 23, 60,  // 60
};

void cycle_palette_credits() {
    outp(kDacWriteIndex, 0);
    const uint8_t* colour = credits_colours + cycle_pos;
    for (uint16_t c = 0; c < 3 * kCreditsCycleColours; ++c) outp(kDacData, colour[c]);
    cycle_pos = static_cast<uint16_t>(cycle_pos - 3);
    if (cycle_pos == 0) cycle_pos = kLastCyclePosition;
}

void load_credits() {
    // The music stays on the timer interrupt until the roll starts.
    music_hook();
    // In this state the tile store starts at 0xBBB0, over the font, and cycle_pos at 192.
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    require_map_size(kMapFile, kMapWidth, kMapHeight);
    scene_var1 = 0;
    scene_var2 = 0;
    scroll_x = 0;
    scroll_y = 0;
    scene_phase = kFirstScreen;
    scene_timer = 0;
}

void run_credits() {
    if (scene_phase == kFirstScreen) {
        // Unlike the other scenes, the window moves before the present.
        if (scene_timer < kLoopStart) window_open_step();
        if (scene_timer == kLoopStart) {
            // The upper copy gets map rows 0-14 and the view jumps up onto it: the same picture.
            load_map(kMapFile, 1);
            map_cursor = kRowFourteen;
            scroll_y = static_cast<int16_t>(scroll_y - kCopyDistance);
            scene_phase = kRoll;
            music_unhook();
        }
    }
    if (scene_phase == kRoll) roll();
    ++scene_timer;
    present_frame();
    // No close: the restart state takes over with the roll still on screen.
    if (scene_timer == kLength) {
        scene_timer = 0;
        ++scene_state;
    }
}
