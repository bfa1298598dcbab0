// The turning cog. The picture around the cog is still; the cog's 132 lines are copied each frame
// with the latches from its row library in the tile store, the rows the frame's entries of
// cog3d_rows name, so a whole 80 x 132 animation costs 2640 byte moves and no pixel passes
// through the processor.
#include "scenes/cog3d.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/7_cog3d.bmp";
constexpr const char* kMapFile = "maps/7_cog3d.tmx";
constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 1000;

static_assert(kCogDestination == play_page + 44 * kRowBytes + 112 / 4);
static_assert(kCogLibraryStart == scene_tile_base + kCogLibraryFirstSlot * kTileSlotBytes);
static_assert(kCogLibraryEnd == kCogLibraryStart + kCogLibraryRows * kCogLineBytes);
constexpr uint16_t kLibraryTiles = (kCogLibraryEnd - scene_tile_base) / kTileSlotBytes;  // slots 0 to 141

}  // namespace

void draw_cog3d_frame(uint16_t frame_offset) {
    begin_latched_copy();
    uint16_t destination = kCogDestination;
    // The table is read at byte offsets, as words; the lines go in pairs.
    for (uint16_t pair = 0; pair < kCogLines / 2; ++pair) {
        const uint16_t entry = add16(frame_offset, 4 * pair) / 2;
        latched_copy(cog3d_rows[entry], destination, kCogLineBytes);
        destination = add16(destination, kRowBytes);
        latched_copy(cog3d_rows[entry + 1], destination, kCogLineBytes);
        destination = add16(destination, kRowBytes);
    }
    end_latched_copy();
}

void cycle_palette_cog3d() {
    outp(kDacWriteIndex, 0);
    write_dac_greys(cog3d_shades.data() + cycle_pos, kCogShades);
    cycle_pos += kCogShades;
    if (cycle_pos == kCogShadesBytes) cycle_pos = 0;
}

void load_cog3d() {
    music_hook();
    load_tile_sheet(kSheetFile, 0);
    require_sheet_tiles(kSheetFile, kLibraryTiles);
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = 0;
    scroll_x = 0;
    scroll_y = 0;
    scene_timer = 0;
    music_unhook();
}

void run_cog3d() {
    draw_cog3d_frame(scene_var1);
    cycle_palette_cog3d();
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
    scene_var1 += kCogFrameBytes;
    if (scene_var1 == kCogRowsBytes) scene_var1 = 0;
    music_step();
}
