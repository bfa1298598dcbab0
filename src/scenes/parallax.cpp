// The parallax scene. The whole play page moves by the hardware scroll and the map repeats
// sideways, drawn one column at a time at the right edge; nothing else of the landscape is ever
// redrawn. The rocket is an opaque block copied from main memory a byte further right whenever
// the view has moved on, so its frame's leftmost byte column stays behind on its 78 lines.
#include "scenes/parallax.h"

#include "display/display.h"
#include "music/music.h"
#include "scenes/cycled_colours.h"
#include "scenes/near_bands.h"
#include "scenes/wave.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/14_parlx.bmp";
constexpr const char* kMapFile = "maps/14_parlx.tmx";
constexpr const char* kRocketFile = "sprites/rkt_ani.bmp";

constexpr uint16_t kOpenLimit = 60;
constexpr uint16_t kCloseLimit = 1200;
constexpr uint16_t kScrollStep = 2;
constexpr uint16_t kRocketLeft = 120;  // play-page pixel of the sway's left end, plus scroll_x
constexpr uint16_t kRocketLine = 49;   // play-page line of the rocket's top
constexpr uint16_t kFramesPerPicture = 4;
constexpr uint16_t kRocketPictures = 5;  // 390 lines of 24 bytes
constexpr uint16_t kFirstMapColumn = 1;  // the first column the wrap draws is map column 21
constexpr uint16_t kMapRow = 0;          // the wrapped columns are whole, from the map's top
constexpr uint16_t kFarTicks = 4;        // frames between two moves of the far bands
constexpr uint16_t kFarTurn = kColourBytes * kParallaxFarColours;

}  // namespace

constinit const std::array<uint8_t, 6 * kParallaxFarColours> parallax_far_1 = cycled_colours<kParallaxFarColours>(
    {ColourRun{0, 10, 2, 36, 62}, ColourRun{11, 14, 39, 53, 63}, ColourRun{15, 18, 2, 36, 62},
     ColourRun{19, 31, 39, 53, 63}});
constinit const std::array<uint8_t, 6 * kParallaxFarColours> parallax_far_2 = cycled_colours<kParallaxFarColours>(
    {ColourRun{0, 7, 0, 20, 43}, ColourRun{8, 22, 39, 53, 63}, ColourRun{23, 31, 0, 20, 43}});

// 1872 bytes a picture: 78 lines of 24.
constinit const std::array<uint16_t, kRocketSequenceLength> rocket_frame_offsets = {0,    1872, 3744, 3744, 1872,
                                                                                    0,    5616, 7488, 7488, 5616};

uint16_t parallax_tick = 0;

void cycle_palette_parallax() {
    outp(kDacWriteIndex, 0);
    write_dac(parallax_far_1.data() + cycle_pos, kFarTurn);
    write_dac(parallax_far_2.data() + cycle_pos, kFarTurn);
    write_near_bands();
    if (++parallax_tick == kFarTicks) {
        parallax_tick = 0;
        cycle_pos += kColourBytes;
        if (cycle_pos == kFarTurn) cycle_pos = 0;
    }
    advance_near_bands();
}

void load_parallax() {
    music_hook();
    load_tile_sheet(kSheetFile, 0);
    // The rocket's colour table replaces the sheet's in palette before the map loader uploads it.
    load_bitmap(kRocketFile);
    // The pictures are the file's first 390 lines from the bottom; any above them go unread.
    require_picture_size(kRocketFile, exactly(kWideBlockBytes), at_least(kRocketPictures * kWideBlockRows),
                         "a 24 x 390 picture or a taller one");
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = 0;
    scene_var3 = 0;
    scene_var4 = 0;
    scroll_x = 0;
    scroll_y = 0;
    wrap_column = kFirstMapColumn;
    scene_timer = 0;
    apply_window_line();
    music_unhook();
}

void run_parallax() {
    // The copy lands on a byte, so the rocket sways in steps of 4 pixels on the page.
    const uint16_t x = add16(add16(wave(scene_var1), scroll_x), kRocketLeft);
    draw_wide_block(x, kRocketLine, rocket_frame_offsets[scene_var3]);
    scroll_x += kScrollStep;
    scroll_map_columns_wrapped(kMapRow);
    cycle_palette_parallax();
    if (++scene_var1 == kWavePeriod) scene_var1 = 0;
    if (++scene_var2 == kFramesPerPicture) {
        scene_var2 = 0;
        ++scene_var3;
    }
    if (scene_var3 == kRocketSequenceLength) scene_var3 = 0;
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
    music_step();
}
