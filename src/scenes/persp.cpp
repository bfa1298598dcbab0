// The perspective scene. Nothing is drawn after the loader's first screen: each band of 32 DAC
// entries is rewritten every frame from its table one entry further on, and the picture's floor
// carries its band's entries by depth, so the stripes flow at the viewer.
#include "scenes/persp.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/cycled_colours.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/3_persp.bmp";
constexpr const char* kMapFile = "maps/3_persp.tmx";
constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 600;
constexpr uint16_t kBandBytes = kColourBytes * kPerspBandColours;

}  // namespace

constinit const std::array<std::array<uint8_t, 6 * kPerspBandColours>, kPerspBands> persp_ramps = {
    cycled_colours<kPerspBandColours>({ColourRun{0, 29, 53, 63, 53}, ColourRun{30, 31, 4, 30, 5}}),
    cycled_colours<kPerspBandColours>({ColourRun{0, 3, 53, 63, 53}, ColourRun{4, 5, 23, 52, 20}, ColourRun{6, 25, 13, 46, 10},
                         ColourRun{26, 27, 4, 30, 5}, ColourRun{28, 29, 6, 23, 2}, ColourRun{30, 31, 3, 15, 0}}),
    cycled_colours<kPerspBandColours>({ColourRun{0, 1, 53, 63, 53}, ColourRun{2, 3, 23, 52, 20}, ColourRun{4, 25, 4, 30, 5},
                         ColourRun{26, 29, 3, 15, 0}, ColourRun{30, 31, 0, 0, 0}}),
    cycled_colours<kPerspBandColours>({ColourRun{0, 1, 53, 63, 53}, ColourRun{2, 3, 4, 30, 5}, ColourRun{4, 29, 3, 15, 0},
                         ColourRun{30, 31, 0, 0, 0}}),
    cycled_colours<kPerspBandColours>({ColourRun{0, 1, 53, 63, 53}, ColourRun{2, 3, 6, 23, 2}, ColourRun{4, 5, 3, 15, 0},
                         ColourRun{6, 11, 0, 0, 0}, ColourRun{12, 15, 3, 15, 0}, ColourRun{16, 23, 0, 0, 0},
                         ColourRun{24, 25, 3, 15, 0}, ColourRun{26, 27, 0, 0, 0}, ColourRun{28, 29, 3, 15, 0},
                         ColourRun{30, 31, 0, 0, 0}}),
};

void cycle_palette_persp() {
    outp(kDacWriteIndex, 0);
    for (const auto& table : persp_ramps) write_dac(table.data() + cycle_pos, kBandBytes);
    cycle_pos += kColourBytes;
    if (cycle_pos == kBandBytes) cycle_pos = 0;
}

void load_persp() {
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = 0;
    scroll_x = 0;
    scroll_y = 0;
    scene_timer = 0;
    // The scene before has left the song on the timer interrupt (the 8086 scene hooks it before
    // its close); from here the runner steps it.
    music_unhook();
}

void run_persp() {
    cycle_palette_persp();
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
    music_step();
}
