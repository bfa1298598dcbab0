// The credits. The first screen of the roll is drawn on the play page as any scene's, and shown
// while the window opens. Then the roll moves to a two-copy layout: video lines 0-239 and
// 240-479 come to carry the same picture, each map row being drawn into both as it scrolls in,
// so that the start address alone scrolls the roll and jumps back 240 lines, unseen, whenever it
// reaches the lower copy.
#include "scenes/credits.h"

#include <algorithm>

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/cycled_colours.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/15_cred.bmp";
constexpr const char* kMapFile = "maps/15_cred.tmx";

constexpr uint16_t kLoopStart = 80;  // the window is open and the roll goes into its two copies
constexpr uint16_t kMapWidth = 20;  // the roll draws rows of 20 cells
constexpr uint16_t kRollRows = 60;  // rows that go round before map_cursor wraps
constexpr uint16_t kRowFourteen = 14 * kMapWidth;  // the first cell of map row 14
constexpr int16_t kCopyDistance = 240;  // lines between the two copies
constexpr uint16_t kFramesPerLine = 2;
constexpr uint16_t kFramesPerColourStep = 4;
constexpr uint16_t kLength = 5000;
constexpr uint16_t kLastCyclePosition = kColourBytes * kCreditsCycleColours;  // the table's second copy

enum Phase : uint16_t { kFirstScreen = 0, kRoll = 1 };

// The looped scroll's draw after map row 59 takes the 61st row, cells 1200-1219, where the roll
// goes on with its row 0: a roll of 60 rows gets it there, one of 61 carries it itself.
void join_roll() {
    if (map_height == kRollRows) std::copy_n(map_cells, kMapWidth, map_cells + kRollRows * kMapWidth);
}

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
    if (scroll_y == 0) scroll_y -= kCopyDistance;
    music_step();
}

}  // namespace

// 6-bit red, green, blue: a light blue that turns, past a black line, into a bright green edge,
// a long green, a darker green, another black line and a dark blue, and back to the light blue.
constinit const std::array<uint8_t, 6 * kCreditsCycleColours> credits_colours = cycled_colours<kCreditsCycleColours>({
    ColourRun{0, 14, 23, 23, 60}, ColourRun{15, 15, 0, 0, 0},    ColourRun{16, 19, 12, 58, 29},
    ColourRun{20, 42, 10, 44, 16}, ColourRun{43, 46, 5, 33, 14}, ColourRun{47, 47, 0, 0, 0},
    ColourRun{48, 54, 16, 16, 40}, ColourRun{55, 63, 23, 23, 60},
});

void cycle_palette_credits() {
    outp(kDacWriteIndex, 0);
    write_dac(credits_colours.data() + cycle_pos, kColourBytes * kCreditsCycleColours);
    cycle_pos -= kColourBytes;
    if (cycle_pos == 0) cycle_pos = kLastCyclePosition;
}

void load_credits() {
    // The music stays on the timer interrupt until the roll starts.
    music_hook();
    // In this state the tile store starts at 0xBBB0, over the font, and cycle_pos at 192.
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    require_map_size(kMapFile, exactly(kMapWidth), {kRollRows, kRollRows + 1}, "a 20 x 60 or 20 x 61 map");
    join_roll();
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
            join_roll();
            map_cursor = kRowFourteen;
            scroll_y -= kCopyDistance;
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
