// The demo's state before a scene's loader, set up on an installed machine the way the entry
// point and the intro leave it, for the tests and benchmarks that start at a scene.
#pragma once

#include <cstring>

#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "music/music.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

// What the entry point does before the intro: the card test, mode X, the buffers, the window
// picture, a cleared palette, the font and the text colours.
inline void power_on_to_intro() {
    adlib_detect();
    start_up();
    load_window();
    std::memset(palette, 0, sizeof palette);
    load_font("maps/0_font.bmp");
    set_text_colours();
}

// The window over the screen and the song on the timer interrupt, as the intro leaves them.
inline void close_window_as_the_intro_does() {
    music_load("music/atwist.imf");
    music_hook();
    window_line = 0;
    apply_window_line();
    scroll_x = 0;
    scroll_y = -240;
    present_frame();
}
