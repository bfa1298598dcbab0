// The entry point and the scene sequencer: the command line, the way up to the first scene,
// and the loop that walks scene_state until Escape.
#include <cctype>
#include <cstring>

#include "display/display.h"
#include "driver/driver.h"
#include "lifecycle/lifecycle.h"
#include "music/music.h"
#include "scenes/chip.h"
#include "scenes/cog2d.h"
#include "scenes/cog3d.h"
#include "scenes/credits.h"
#include "scenes/homer.h"
#include "scenes/intro.h"
#include "scenes/land.h"
#include "scenes/lisa.h"
#include "scenes/parallax.h"
#include "scenes/persp.h"
#include "scenes/plasma.h"
#include "scenes/rotozoom.h"
#include "scenes/scene_8086.h"
#include "scenes/ship.h"
#include "scenes/tower.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr uint16_t kFirstLoaderState = loader_state(kScene8086);
constexpr const char* kFontFile = "maps/0_font.bmp";

}  // namespace

// Slot k holds the operation of state k + 1: loaders at even indices, runners at odd ones.
SceneOperation scene_dispatch[kRestartState] = {
    &load_8086, &run_8086,
    &load_persp, &run_persp,
    &load_land, &run_land,
    &load_homer, &run_homer,
    &load_cog2d, &run_cog2d,
    &load_cog3d, &run_cog3d,
    &load_lisa, &run_lisa,
    &load_plasma, &run_plasma,
    &load_tower, &run_tower,
    &load_rotozoom, &run_rotozoom,
    &load_chip, &run_chip,
    &load_ship, &run_ship,
    &load_parallax, &run_parallax,
    &load_credits, &run_credits,
    &restart_sequence,
};

uint16_t scene_from_argument(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Only the low 16 bits count, so the digits are gathered in 16 bits and wrap as they go.
    uint16_t value = 0;
    for (; std::isdigit(*p); ++p) value = static_cast<uint16_t>(value * 10 + (*p - '0'));
    if (negative) value = static_cast<uint16_t>(-value);
    return value < kSceneCount ? value : static_cast<uint16_t>(kSceneCount - 1);
}

void restart_sequence() {
    // The song is not reloaded: it goes on from the timer interrupt where it is.
    music_hook();
    flush_keyboard();
    blank_palette();
    load_window();
    // The credits' tiles overwrote the glyphs from the third on.
    load_font(kFontFile);
    window_line = 0;
    scene_var1 = scene_var2 = scene_var3 = scene_var4 = 0;
    scroll_x = 0;
    scroll_y = 0;
    present_frame();
    apply_window_line();
    set_text_colours();
    scene_state = kFirstLoaderState;
}

void run_sequencer() {
    uint8_t key = 0;
    while (key != kEscape) {
        const uint16_t state = scene_state;
        if (state >= 1 && state <= kRestartState) {
            if (SceneOperation operation = scene_dispatch[state - 1]) {
                operation();
                // A runner moves on by itself through its window close; a loader is done once
                // it returns.
                if (is_loader_state(state)) ++scene_state;
            }
        }
        // Keys are looked at only between dispatches, one per pass.
        if (key_waiting()) key = read_key();
    }
}

int demo_main(int argc, char** argv) {
    watch("scene_state", &scene_state);
    watch("scene_timer", &scene_timer);
    // Where the song is, so that a trace or the inspector shows the music going on or stalled.
    watch("music_pos", &music_pos);

    const bool scene_chosen = argc > 1;
    uint16_t first_scene = 0;
    if (scene_chosen) {
        first_scene = scene_from_argument(argv[1]);
        con_printf("Debug - Selected scene %i.\nProgram will run it after the intro.\n", first_scene);
    }
    con_printf("\nLoading...\r");
    adlib_detect();
    fade_text_screen();
    start_up();
    load_window();
    std::memset(palette, 0, sizeof palette);
    load_font(kFontFile);
    set_text_colours();
    run_intro();

    scene_timer = 0;
    scene_state = scene_chosen ? loader_state(first_scene) : kFirstLoaderState;
    run_sequencer();
    shut_down();
    return 0;
}
