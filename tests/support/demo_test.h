// A fresh machine with the demo's globals as the program starts: every fixture of the demo's
// tests begins from the same state, whatever the test before it left, and gives back what
// belonged to its machine (the far buffers) and the sequencer's dispatch table when it ends.
#pragma once

#include <algorithm>
#include <cstring>
#include <iterator>

#include "display/display.h"
#include "driver/driver.h"
#include "music/music.h"
#include "scenes/lisa.h"
#include "scenes/near_bands.h"
#include "scenes/parallax.h"
#include "scenes/rotozoom.h"
#include "state/state.h"
#include "support/machine_test.h"
#include "tiles/tiles.h"

// Every global of the demo at the value it has when the program starts.
inline void reset_demo_globals() {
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

class DemoTest : public MachineTest {
protected:
    explicit DemoTest(const pc::MachineConfig& config = {}) : MachineTest(config) {
        std::copy(std::begin(scene_dispatch), std::end(scene_dispatch), std::begin(saved_dispatch_));
        reset_demo_globals();
    }
    ~DemoTest() override {
        tile_sheet_buffer = sprite_slots = music_buffer = FarPtr{};  // they belonged to this machine
        std::copy(std::begin(saved_dispatch_), std::end(saved_dispatch_), std::begin(scene_dispatch));
    }

private:
    SceneOperation saved_dispatch_[kRestartState] = {};
};
