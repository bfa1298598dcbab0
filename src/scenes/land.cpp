// The land scene. Once the window is open, the window area is free for a picture of the scene's
// own: five rows of the land map, the road, drawn at its top. The view then goes down the play
// page while the split line rises, so that the bottom of the screen shows the road under the
// fields; the van is a sprite in the window area, and the fields scroll sideways over the fixed
// road one pixel every four frames, in columns of 11 tiles from map row 5, the part of the page
// the view shows above the road.
#include "scenes/land.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/cycled_colours.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/4_land.bmp";
constexpr const char* kMapFile = "maps/4_land.tmx";
constexpr const char* kVanFile = "sprites/van.bmp";

constexpr uint16_t kOpenLimit = 70;
constexpr uint16_t kReturnFrame = 900;
constexpr uint16_t kCloseLimit = 1000;

constexpr uint16_t kVanSlot = kLargeSlot;
constexpr uint8_t kVanFrameSize = 32;
constexpr uint8_t kVanFrames = 4;
constexpr uint8_t kVanFrameDraws = 8;
constexpr uint16_t kVanX = 112;

// Map rows 17-21 of the 32-column map, drawn at window-area lines 0-79.
constexpr uint16_t kRoadRows = 5;
constexpr uint16_t kRoadFirstCell = 544;
constexpr uint16_t kMapRowCells = 32;
constexpr uint16_t kMapRows = kRoadFirstCell / kMapRowCells + kRoadRows;  // rows 0 to the road's last
constexpr uint16_t kTileLines = 16;

constexpr int16_t kLowestView = 92;
constexpr int16_t kLastRowDrawnView = 32;  // new map rows only while the view is above it
constexpr int16_t kSplitRisesBelowView = 32;
constexpr uint16_t kRaisedWindowLine = 340;  // the lowest 70 rows of the screen show the road
constexpr uint16_t kRiseStep = 4;
constexpr uint16_t kFallStep = 2;
constexpr uint16_t kFieldsMapRow = 5;
constexpr uint16_t kFramesPerScrollPixel = 4;
constexpr uint16_t kFirstNewColumn = 1;  // wrap_column: the first column drawn is map column 21

constexpr uint16_t kWaterBandBytes = kColourBytes * kLandWaterColours;
constexpr uint16_t kHighlightBandBytes = kColourBytes * kLandHighlightColours;
constexpr uint16_t kFieldBandBytes = kColourBytes * kLandFieldColours;

void draw_road() {
    for (uint16_t r = 0; r < kRoadRows; ++r) {
        draw_tile_row(0, mul16(kTileLines, r), add16(kRoadFirstCell, mul16(kMapRowCells, r)));
    }
}

void bob_van() {
    if (scene_var1 == kVanBobSteps - 1) scene_var1 = 0;
    ++scene_var1;
}

// The view goes down the page; the first 32 lines uncover new map rows, and from line 33 on the
// split line rises over the bottom of the screen until the road fills its lowest 70 rows.
void go_down() {
    ++scroll_y;
    if (scroll_y < kLastRowDrawnView) scroll_map_edges();
    if (scroll_y > kSplitRisesBelowView && window_line != kRaisedWindowLine) {
        window_line -= kRiseStep;
        apply_window_line();
    }
}

void scroll_sideways() {
    scroll_map_columns_wrapped(kFieldsMapRow);
    if (scene_var3 == kFramesPerScrollPixel) {
        scene_var3 = 0;
        ++scroll_x;
    }
    ++scene_var3;
}

void drive() {
    sprite_update_background(kVanSlot);
    sprite_draw(kVanSlot);
    SpriteSlot& van = sprite_slot(kVanSlot);
    van.x = kVanX;
    van.y = sub16(van_bob[scene_var1], kScreenRows);
    if (scroll_y < kLowestView) {
        go_down();
    } else {
        scroll_sideways();
    }
    bob_van();
    music_step();
}

// The view climbs back to the top of the page while the road slides down out of sight; the van
// is no longer redrawn.
void go_back_up() {
    if (scroll_y != 0) {
        if (window_line != kNoWindow) {
            window_line += kFallStep;
            apply_window_line();
        }
        --scroll_y;
        scroll_map_edges();
    }
    bob_van();
    music_step();
}

}  // namespace

constinit const std::array<uint8_t, kVanBobSteps> van_bob = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 4, 4, 5, 5, 5,
                                                            6, 6, 6, 6, 5, 5, 5, 4, 4, 3, 2, 2, 1, 1, 1};

constinit const std::array<uint8_t, 2 * kWaterBandBytes> land_colours_0 = twice<kWaterBandBytes>({
    11, 12, 19, 11, 12, 19, 0, 26, 45, 11, 12, 19,  // 0
    1, 15, 63, 11, 12, 19, 11, 12, 19, 11, 12, 19,  // 4
    5, 38, 23, 5, 38, 23, 11, 12, 19, 5, 38, 23,    // 8
    11, 12, 19, 5, 38, 23, 5, 38, 23, 11, 12, 19,   // 12
});

constinit const std::array<uint8_t, 2 * kHighlightBandBytes> land_colours_16 = twice<kHighlightBandBytes>({
    54, 58, 55, 54, 58, 55, 54, 58, 55, 54, 58, 55,  // 0
    54, 58, 55, 54, 58, 55, 11, 12, 19, 11, 12, 19,  // 4
    11, 12, 19, 11, 12, 19, 11, 12, 19, 11, 12, 19,  // 8
    11, 12, 19, 11, 12, 19, 11, 12, 19, 11, 12, 19,  // 12
});

constinit const std::array<uint8_t, 2 * kFieldBandBytes> land_colours_32 = twice<kFieldBandBytes>({
    8, 45, 18, 11, 46, 20, 17, 48, 24, 20, 49, 26,  // 0
    23, 51, 28, 27, 52, 30, 35, 55, 35, 40, 57, 39,  // 4
    46, 59, 42, 51, 61, 46, 39, 58, 43, 33, 57, 41,  // 8
    29, 55, 40, 26, 55, 39, 20, 53, 37, 17, 52, 36,  // 12
    14, 51, 35, 11, 51, 34, 7, 46, 30, 7, 43, 26,    // 16
    6, 40, 23, 5, 37, 20, 3, 31, 14, 2, 28, 11,      // 20
    1, 25, 7, 0, 22, 4, 1, 26, 6, 2, 29, 8,          // 24
    3, 32, 10, 4, 35, 11, 6, 41, 15, 7, 44, 17,      // 28
});

void cycle_palette_land() {
    outp(kDacWriteIndex, 0);
    write_dac(land_colours_0.data() + cycle_step, kWaterBandBytes);
    // The two bands of 16 share their phase.
    write_dac(land_colours_16.data() + cycle_step, kHighlightBandBytes);
    write_dac(land_colours_32.data() + cycle_pos, kFieldBandBytes);
    cycle_pos += kColourBytes;
    if (cycle_pos == kFieldBandBytes) cycle_pos = 0;
    cycle_step += kColourBytes;
    if (cycle_step == kWaterBandBytes) cycle_step = 0;
}

void load_land() {
    music_hook();
    // The van is cut and compiled in tile_sheet_buffer, so it is loaded before the tile sheet.
    sprite_load(kVanFile, kVanSlot, kVanFrameSize);
    require_sprite_frames(kVanFile, kVanSlot, kVanFrames);
    sprite_set_animation(kVanSlot, 0, kVanFrames, kVanFrameDraws);
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    require_map_size(kMapFile, exactly(kMapRowCells), at_least(kMapRows), "a 32 x 22 map or a taller one");
    scene_var1 = 0;
    scene_var2 = 0;
    scene_var3 = 0;
    scene_var4 = 0;
    scroll_x = 0;
    scroll_y = 0;
    // The first screen holds map columns 0-20; the next one in is column 21.
    wrap_column = kFirstNewColumn;
    SpriteSlot& van = sprite_slot(kVanSlot);
    van.x = kVanX;
    van.y = sub16(0, kScreenRows);
    scene_timer = 0;
    music_unhook();
}

void run_land() {
    cycle_palette_land();
    const uint16_t t = scene_timer;
    if (t < kOpenLimit) {
        // Once the window is out of sight its area takes the road, before the view shows it; the
        // 105 tiles are drawn with the music on the timer.
        if (window_line == kNoWindow) {
            music_hook();
            draw_road();
            wrap_column = kFirstNewColumn;
            music_unhook();
        }
        window_open_step();
        music_step();
    }
    if (t >= kOpenLimit && t < kReturnFrame) drive();
    if (t >= kReturnFrame && t < kCloseLimit) go_back_up();
    present_frame();
    if (t > kCloseLimit) {
        window_close_step();
        music_step();
    }
    if (t == kCloseLimit) {
        // The road and the van leave the window area for the window's own picture before the
        // close shows it.
        window_line = kNoWindow;
        music_hook();
        load_window();
        music_unhook();
    }
    ++scene_timer;
}
