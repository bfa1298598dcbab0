// The plasma scene. A still field painted in DAC entries 0-191, which the cycle rewrites every
// frame from the 208-colour table one entry further on, so the colours flow across the field;
// the song stays on the timer interrupt from the loader to the next scene.
#include "scenes/plasma.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "scenes/plasma_colours.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/9_plasma.bmp";
constexpr const char* kMapFile = "maps/9_plasma.tmx";
constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 1000;
constexpr uint16_t kCycledColours = 192;  // DAC entries 0-191
constexpr uint16_t kCycleBytes = kColourBytes * kPlasmaCycleColours;

}  // namespace

void cycle_palette_plasma() {
    outp(kDacWriteIndex, 0);
    write_dac(plasma_colours.data() + cycle_pos, kColourBytes * kCycledColours);
    cycle_pos += kColourBytes;
    if (cycle_pos == kCycleBytes) cycle_pos = 0;
}

void load_plasma() {
    // The song stays on the timer interrupt for the whole scene: the runner never steps it.
    music_hook();
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = 0;
    scene_var3 = 0;
    scroll_x = 0;
    scroll_y = 0;
    scene_timer = 0;
}

void run_plasma() {
    cycle_palette_plasma();
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
}
