// The ship scene. The sea is drawn straight into the window area, which the split line shows at
// the bottom of the screen; nothing erases it between frames: the ship is an opaque block that
// covers its last place but for one line (its pictures' top rows are the colour above the water,
// their bottom rows the water's), and each wave line is drawn where the wave now is, so that the
// band between the lines follows the wave. The ship's pictures lie in the tile store in the order
// the block copy reads them, and run into the window's tile slots; the window's sheet and
// picture are loaded again before the close.
#include "scenes/ship.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/wave.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/13_ship.bmp";
constexpr const char* kMapFile = "maps/13_ship.tmx";
constexpr const char* kWindowSheetFile = "maps/0_win.bmp";
constexpr const char* kWindowMapFile = "maps/0_win.tmx";

constexpr uint16_t kOpenLimit = 60;
constexpr uint16_t kSeaEnds = 951;
constexpr uint16_t kCloseLimit = 1000;
constexpr uint16_t kSeaRisesUntil = 130;
constexpr uint16_t kHighestWindowLine = 176;
constexpr uint16_t kRiseStep = 4;
constexpr uint16_t kFallStep = 8;

constexpr uint16_t kShipX = 108;  // byte 27, between the left and the right waves
constexpr uint16_t kShipWave = 39;
constexpr uint16_t kShipTop = 10;
constexpr uint16_t kPictureSlots = 30;
constexpr uint16_t kFirstPictureSlot = 29;
constexpr uint16_t kFramesPerPicture = 10;
constexpr uint16_t kPictures = 7;  // ship_frame_order names pictures 0 to 6
constexpr uint16_t kSheetTilesRead = kFirstPictureSlot + kPictures * kPictureSlots;  // 239: past slot 223

// The empty sea: lines 0-99 above the water, lines 100-179 water.
constexpr uint16_t kWaterOffset = 100 * kRowBytes;
constexpr uint16_t kSeaEndOffset = 180 * kRowBytes;

constexpr uint16_t kLineStep = kRowBytes;

// w(n): the wave n entries on from the scene's wave position.
uint8_t wave_ahead(uint16_t n) { return wave(add16(scene_var1, n)); }

void fill(uint16_t from, uint16_t to, uint8_t colour) {
    for (uint16_t a = from; a < to; ++a) video_write(a, colour);
}

void draw_sea() {
    copy_tile_block(kShipX, add16(wave_ahead(kShipWave), kShipTop),
                    add16(mul16(ship_frame_order[scene_var3], kPictureSlots), kFirstPictureSlot));
    for (const ShipWaveLine& line : ship_wave_lines) {
        draw_line(line.x1, add16(wave_ahead(line.wave1), line.base1), line.x2, add16(wave_ahead(line.wave2), line.base2),
                  line.colour);
    }
    ++scene_var1;
    present_frame();
    if (scene_var1 == kWavePeriod) scene_var1 = 0;
    // The split line climbs from the bottom to scan line 204: the lower 276 scan lines show the
    // sea.
    if (scene_timer < kSeaRisesUntil && window_line > kHighestWindowLine) {
        window_line -= kRiseStep;
        apply_window_line();
    }
}

void rock_ship() {
    if (++scene_var4 != kFramesPerPicture) return;
    scene_var4 = 0;
    if (++scene_var3 == kShipAnimationSteps) scene_var3 = 0;
}

}  // namespace

constinit const std::array<uint8_t, kShipAnimationSteps> ship_frame_order = {0, 1, 2, 3, 3, 2, 1, 0,
                                                                             4, 5, 6, 6, 5, 4};

constinit const std::array<ShipWaveLine, kShipWaveLines> ship_wave_lines = {{
    {0, 28, 80, 16, 15, 79, kSeaAboveColour},   {0, 28, 84, 16, 15, 83, kSeaCrestColour},
    {0, 28, 88, 16, 15, 87, kSeaWaterColour},   {16, 18, 79, 27, 32, 78, kSeaAboveColour},
    {16, 18, 83, 27, 32, 82, kSeaCrestColour},  {16, 18, 87, 27, 32, 85, kSeaWaterColour},
    {51, 46, 80, 64, 26, 80, kSeaAboveColour},  {51, 46, 84, 64, 26, 84, kSeaCrestColour},
    {51, 46, 88, 64, 26, 88, kSeaWaterColour},  {64, 26, 80, 80, 15, 80, kSeaAboveColour},
    {64, 26, 84, 80, 15, 84, kSeaCrestColour},  {64, 26, 88, 80, 15, 88, kSeaWaterColour},
}};

void draw_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
    const int16_t dx = static_cast<int16_t>(sub16(x2, x1));
    int16_t dy = static_cast<int16_t>(sub16(y2, y1));
    uint16_t step = kLineStep;
    if (dy < 0) {
        dy = -dy;
        step = sub16(0, kLineStep);
    }
    int16_t err = dx / 2;
    uint16_t a = add16(mul16(kRowBytes, y1), x1);
    video_write(a, colour);
    // The wave table asks for a few lines steeper than one line a byte; y then moves on every
    // byte and the line ends short of y2, still between y1 and y2.
    for (int16_t n = 0; n < dx / 2; ++n) {
        for (int half = 0; half < 2; ++half) {
            err += dy;
            if (err >= dx) {
                err -= dx;
                a = add16(a, step);
            }
            a = add16(a, 1);
            video_write(a, colour);
        }
    }
}

void load_ship() {
    music_hook();
    // The chip scene's two sprites.
    sprite_free(kLargeSlot);
    sprite_free(kSmallSlot);
    load_tile_sheet(kSheetFile, 0);
    require_sheet_tiles(kSheetFile, kSheetTilesRead);
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = 0;
    scene_var3 = 8;  // the ship rocks first to one side, then upright at the first draw
    scene_var4 = 0;
    scroll_x = 0;
    scroll_y = 0;
    scene_timer = 0;
    music_unhook();
}

void run_ship() {
    const uint16_t t = scene_timer;
    if (t > kOpenLimit && t < kSeaEnds) draw_sea();
    rock_ship();
    // The sea slides back down; the last step takes the split line from 476 to 484, past the
    // screen, and the frames after it present nothing until the close.
    if (t >= kSeaEnds && t < kCloseLimit && window_line < kNoWindow) {
        window_line += kFallStep;
        present_frame();
        apply_window_line();
    }
    if (t < kOpenLimit) {
        music_step();
        present_frame();
        window_open_step();
    }
    if (t == kOpenLimit) {
        // The window is out of sight: its area becomes the empty sea, with the map mask still on
        // all four planes from the map loader's blitters, so that each byte paints four pixels.
        // The song goes to the timer for the busy middle of the scene.
        music_hook();
        fill(window_area, kWaterOffset, kSeaAboveColour);
        fill(kWaterOffset, kSeaEndOffset, kSeaWaterColour);
    }
    if (t == kCloseLimit) {
        // Only the variable: the line compare keeps 484 until the first close step.
        music_hook();
        window_line = kNoWindow;
        load_tile_sheet(kWindowSheetFile, 1);
        load_map(kWindowMapFile, 1);
        music_unhook();
    }
    if (t > kCloseLimit) {
        music_step();
        present_frame();
        window_close_step();
    }
    ++scene_timer;
}
