// The demo as DOS loads it: every global at the value it has when the program starts, as the
// loader's fresh data segment would give it. The host loads the demo afresh before each run
// of the entry point within one process (going back replays the machine from power-on).
#include <cstring>

#include "display/display.h"
#include "driver/driver.h"
#include "music/music.h"
#include "scenes/lisa.h"
#include "scenes/near_bands.h"
#include "scenes/parallax.h"
#include "scenes/rotozoom.h"
#include "state/state.h"
#include "tiles/tiles.h"

void demo_load() {
    scene_state = scene_timer = scene_phase = 0;
    scene_var1 = scene_var2 = scene_var3 = scene_var4 = 0;
    tile_sheet_buffer = sprite_slots = music_buffer = FarPtr{};
    std::memset(palette, 0, sizeof palette);
    std::memset(fade_palette, 0, sizeof fade_palette);
    scroll_x = 0;
    scroll_y = 0;
    pan_value = 0;
    window_line = kNoWindow;
    music_mode = 0;
    saved_timer_vector = nullptr;
    music_pos = music_wait = 0;
    music_playable = false;
    std::memset(map_cells, 0, sizeof map_cells);
    map_width = map_height = 0;
    map_cursor = wrap_column = 0;
    map_y_offset = 0;
    edge_x = edge_y = last_edge_x = last_edge_y = 0;
    row_draw_phase = 0;
    image_width = image_height = 0;
    tile_base = scene_tile_base;
    cycle_pos = cycle_count = cycle_step = 0;
    scene_tiles = window_tiles = 0;
    lisa_set_offset = 0;
    cycle_tick = 0;
    parallax_tick = 0;
    rotozoom_target = 0;
}
