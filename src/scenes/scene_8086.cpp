// The 8086 scene. The picture is 480 rows tall: once the window is open, the window area holds
// its upper 240 rows and the play page the rest, so that the start address alone moves the view
// over every row (map_y_offset 240 makes the edge scrolls take video row v as picture row v)
// and only the columns coming in at the sides have to be drawn.
#include "scenes/scene_8086.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/path.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/2_8086.bmp";
constexpr const char* kMapFile = "maps/2_8086.tmx";
constexpr const char* kWindowMapFile = "maps/0_win.tmx";

// The 640 x 480 picture the path goes round; the map may be larger.
constexpr uint16_t kMapWidth = 40, kMapHeight = 30;
constexpr uint16_t kOpenLimit = 70;
constexpr uint16_t kCloseLimit = 1000;
constexpr uint16_t kFirstPoint = 240;
constexpr uint16_t kLaps = 4;
constexpr int16_t kWindowAreaView = -240;  // scroll_y of video row 0
constexpr int16_t kLoaderScrollY = 16;     // the rotation the view at video row 0 will need
constexpr uint16_t kApproachStepX = 2;
constexpr uint16_t kReturnStepX = 2;

enum Phase : uint16_t { kRest = 0, kApproach = 1, kPath = 2, kReturn = k8086ReturnPhase, kDone = 4 };

// Video row of the view's top.
int16_t view_row() { return static_cast<int16_t>(add16(scroll_y, kScreenRows)); }

void write_gradient(uint16_t first, uint16_t count) {
    write_dac(gradient_8086.data() + kColourBytes * first, kColourBytes * count);
}

void approach() {
    rotate_gradient_8086();
    const uint16_t i = scene_var1;
    if (path_x[i] > scroll_x) {
        scroll_x += kApproachStepX;
    } else {
        scene_phase = kPath;
    }
    if (path_y[i] > view_row()) ++scroll_y;
    scroll_map_edges();
    music_step();
}

void follow_path() {
    rotate_gradient_8086();
    const uint16_t i = scene_var1;
    scroll_x = path_x[i];
    scroll_y = static_cast<int16_t>(sub16(path_y[i], kScreenRows));
    scroll_map_edges();
    if (++scene_var1 == kPathPoints) {
        scene_var1 = 0;
        ++scene_var2;
    }
    if (scene_var2 == kLaps) scene_phase = kReturn;
    music_step();
}

void return_to_top() {
    if (scroll_x > 0) scroll_x -= kReturnStepX;
    if (view_row() != 0) {
        --scroll_y;
        rotate_gradient_8086();
        music_step();
    } else {
        music_hook();
        // Back on the play page from the picture's top, in the colours already in the DAC (the
        // return phase keeps the map loader off it); then the window area, which held the
        // picture's upper half, gets the window picture back before the close shows it.
        load_map(kMapFile, 0);
        present_frame();
        load_map(kWindowMapFile, 1);
        scene_phase = kDone;
    }
    scroll_map_edges();
}

}  // namespace

// 6-bit red, green, blue: a flat dark blue that rises through teal and pale cyan to near-white
// at 163 and falls through olive and green back to the blue.
constinit const std::array<uint8_t, 3 * kGradientColours> gradient_8086 = {
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 0
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 4
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 8
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 12
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 16
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 20
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 24
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 28
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 32
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 36
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 40
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 44
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 48
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 52
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 56
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 60
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 24, 40,  // 64
    4, 24, 40, 4, 25, 40, 4, 25, 40, 4, 25, 40,  // 68
    4, 26, 40, 4, 26, 40, 4, 26, 40, 4, 26, 40,  // 72
    4, 27, 40, 4, 27, 40, 4, 27, 40, 4, 27, 40,  // 76
    5, 27, 40, 5, 27, 40, 5, 28, 40, 5, 28, 40,  // 80
    5, 28, 40, 5, 28, 40, 5, 28, 40, 5, 28, 41,  // 84
    5, 28, 41, 5, 28, 41, 5, 29, 41, 6, 29, 41,  // 88
    6, 29, 41, 6, 29, 41, 6, 29, 41, 6, 30, 41,  // 92
    6, 30, 41, 6, 30, 41, 6, 31, 41, 6, 31, 41,  // 96
    6, 31, 41, 6, 32, 41, 7, 32, 41, 7, 33, 42,  // 100
    7, 33, 42, 7, 34, 42, 7, 35, 42, 7, 35, 42,  // 104
    7, 36, 42, 7, 36, 42, 7, 37, 42, 8, 38, 42,  // 108
    8, 38, 43, 8, 39, 43, 8, 40, 43, 8, 40, 43,  // 112
    8, 41, 43, 9, 42, 43, 9, 42, 43, 9, 43, 44,  // 116
    9, 43, 44, 9, 44, 44, 10, 45, 44, 10, 45, 44,  // 120
    10, 46, 44, 10, 46, 45, 10, 47, 45, 11, 48, 45,  // 124
    11, 48, 45, 11, 48, 45, 12, 49, 45, 12, 49, 45,  // 128
    13, 50, 46, 13, 50, 46, 14, 51, 46, 15, 51, 46,  // 132
    16, 52, 46, 17, 52, 47, 18, 53, 47, 19, 53, 47,  // 136
    20, 53, 47, 21, 54, 47, 22, 54, 48, 23, 55, 48,  // 140
    24, 55, 48, 25, 55, 48, 27, 56, 48, 28, 56, 49,  // 144
    30, 57, 49, 32, 57, 49, 34, 57, 50, 36, 58, 50,  // 148
    38, 58, 50, 40, 58, 50, 42, 59, 51, 44, 59, 51,  // 152
    47, 59, 51, 49, 60, 52, 51, 60, 52, 54, 61, 53,  // 156
    56, 61, 53, 59, 62, 54, 61, 62, 54, 62, 62, 53,  // 160
    59, 60, 51, 57, 59, 49, 55, 58, 48, 54, 57, 47,  // 164
    52, 56, 45, 51, 55, 44, 49, 54, 43, 48, 54, 42,  // 168
    47, 53, 41, 46, 53, 40, 45, 52, 39, 44, 52, 38,  // 172
    43, 51, 37, 42, 50, 36, 41, 50, 35, 40, 49, 34,  // 176
    39, 49, 33, 38, 48, 32, 37, 48, 31, 36, 48, 30,  // 180
    35, 47, 29, 34, 47, 28, 34, 46, 28, 33, 46, 27,  // 184
    32, 46, 26, 31, 45, 25, 30, 45, 24, 30, 44, 23,  // 188
    29, 44, 23, 28, 44, 22, 27, 43, 22, 27, 43, 21,  // 192
    26, 42, 21, 25, 42, 20, 24, 41, 20, 24, 41, 20,  // 196
    23, 40, 20, 22, 39, 20, 22, 39, 20, 21, 38, 20,  // 200
    20, 37, 21, 20, 36, 21, 19, 35, 21, 18, 34, 22,  // 204
    18, 33, 22, 17, 32, 22, 16, 31, 23, 16, 30, 23,  // 208
    15, 29, 24, 15, 28, 24, 14, 28, 25, 14, 27, 26,  // 212
    13, 27, 26, 12, 27, 26, 12, 27, 27, 12, 26, 28,  // 216
    11, 26, 28, 11, 26, 29, 10, 26, 29, 10, 26, 30,  // 220
    9, 26, 31, 9, 26, 31, 9, 26, 32, 8, 26, 33,  // 224
    8, 26, 34, 7, 26, 35, 7, 25, 35, 6, 25, 36,  // 228
    6, 25, 37, 6, 25, 38, 5, 24, 39, 4, 23, 40,  // 232
    4, 23, 40, 4, 23, 40, 4, 23, 40, 4, 23, 40,  // 236
};

void rotate_gradient_8086() {
    // The low byte of scroll_y is taken modulo the 240 colours, so a rotation of 240 or more
    // wraps like every other instead of running the upload past the table.
    const uint16_t r = static_cast<uint8_t>(scroll_y) % kGradientColours;
    const uint16_t n = sub16(kGradientColours, r);
    outp(kDacWriteIndex, static_cast<uint8_t>(r));
    write_gradient(0, n);
    if (r != 0) {
        outp(kDacWriteIndex, 0);
        write_gradient(n, r);
    }
}

void load_8086() {
    load_tile_sheet(kSheetFile, 0);
    // In state 1 the loader draws the play page from tile row 15 and sets map_y_offset to 240.
    load_map(kMapFile, 0);
    require_map_size(kMapFile, at_least(kMapWidth), at_least(kMapHeight), "a 40 x 30 map or a larger one");
    scene_var1 = kFirstPoint;
    scene_var2 = 0;
    scene_var3 = 0;
    scene_var4 = 0;
    scroll_x = 0;
    scroll_y = kLoaderScrollY;
    scene_phase = kRest;
    rotate_gradient_8086();
    scene_timer = 0;
}

void run_8086() {
    if (scene_timer == kOpenLimit) {
        // The window is open: its area takes the picture's upper half, and the view jumps from the
        // top of the play page (video row 240) to video row 0, the top of the picture.
        load_map(kMapFile, 1);
        scroll_y += kWindowAreaView;
        present_frame();
        scene_phase = kApproach;
        music_unhook();
    }
    if (scene_phase == kApproach) approach();
    if (scene_phase == kPath) follow_path();
    if (scene_phase == kReturn) return_to_top();
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
}
