// The flat cogs. A still picture whose cogs are painted by angle in five bands of 32 entries;
// the runner rewrites the bands every frame from their tables one entry further on, which turns
// the cogs without a pixel drawn.
#include "scenes/cog2d.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/cycled_colours.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/6_cog2d.bmp";
constexpr const char* kMapFile = "maps/6_cog2d.tmx";
constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 600;
constexpr uint16_t kBandBytes = kColourBytes * kCog2dBandColours;

}  // namespace

constinit const std::array<std::array<uint8_t, 2 * kCog2dBandColours>, kCog2dGreyBands> cog2d_grey_ramps = {
    twice<kCog2dBandColours>({40, 41, 41, 42, 43, 44, 44, 45, 46, 47, 47, 48, 49, 50, 51, 51,
                          51, 51, 50, 49, 48, 47, 47, 46, 45, 44, 44, 43, 42, 41, 41, 40}),
    twice<kCog2dBandColours>({43, 42, 41, 40, 39, 37, 36, 35, 34, 33, 32, 31, 29, 28, 27, 26,
                          26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43}),
    twice<kCog2dBandColours>({0, 26, 25, 24, 24, 23, 22, 21, 20, 0, 0, 0, 0, 0, 0, 0,
                          0, 16, 16, 17, 18, 18, 19, 20, 21, 0, 0, 0, 0, 0, 0, 0}),
};

constinit const std::array<std::array<uint8_t, 6 * kCog2dBandColours>, kCog2dColourBands> cog2d_colour_ramps = {
    cycled_colours<kCog2dBandColours>({ColourRun{0, 0, 0, 0, 0}, ColourRun{1, 1, 26, 26, 26}, ColourRun{2, 2, 25, 25, 25},
                         ColourRun{3, 4, 24, 24, 24}, ColourRun{5, 5, 23, 23, 23}, ColourRun{6, 6, 22, 22, 22},
                         ColourRun{7, 7, 21, 21, 21}, ColourRun{8, 8, 20, 20, 20}, ColourRun{9, 9, 0, 0, 0},
                         ColourRun{10, 15, 11, 12, 18}, ColourRun{16, 16, 0, 0, 0}, ColourRun{17, 18, 16, 16, 16},
                         ColourRun{19, 19, 17, 17, 17}, ColourRun{20, 21, 18, 18, 18}, ColourRun{22, 22, 19, 19, 19},
                         ColourRun{23, 23, 20, 20, 20}, ColourRun{24, 24, 21, 21, 21}, ColourRun{25, 25, 0, 0, 0},
                         ColourRun{26, 31, 11, 12, 18}}),
    cycled_colours<kCog2dBandColours>({ColourRun{0, 0, 11, 12, 18}, ColourRun{1, 8, 0, 0, 0},
                                       ColourRun{9, 16, 11, 12, 18}, ColourRun{17, 24, 0, 0, 0},
                                       ColourRun{25, 31, 11, 12, 18}}),
};

void cycle_palette_cog2d() {
    outp(kDacWriteIndex, 0);
    for (const auto& table : cog2d_grey_ramps) write_dac_greys(table.data() + cycle_step, kCog2dBandColours);
    for (const auto& table : cog2d_colour_ramps) write_dac(table.data() + cycle_pos, kBandBytes);
    cycle_pos += kColourBytes;
    if (cycle_pos == kBandBytes) cycle_pos = 0;
    if (++cycle_step == kCog2dBandColours) cycle_step = 0;
}

void load_cog2d() {
    music_hook();
    // The small slot holds the homer scene's clouds and is released only here: without this every
    // pass of the sequence would leave their code blocks on the far heap.
    sprite_free(kSmallSlot);
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = 0;
    scroll_x = 0;
    scroll_y = 0;
    scene_timer = 0;
    music_unhook();
}

void run_cog2d() {
    cycle_palette_cog2d();
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
    music_step();
}
