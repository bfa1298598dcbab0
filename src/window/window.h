// The split-screen window between scenes: it slides away at a scene's start and back over the
// screen with "LOADING" at its end, which hands over to the next state; the vertical zooms.
#pragma once

#include <cstdint>

void window_open_step();
// The 61st call of a close finds the window closed, points the view at the window area and
// increments scene_state.
void window_close_step();
// A scene frame's window step, after its present: the open while scene_timer is below
// `open_until`, the close once it is past `close_after`, nothing in between.
void window_steps(uint16_t open_until, uint16_t close_after);
// Hides the window and draws the window picture into the window area.
void load_window();
void vertical_zoom_in();
void vertical_zoom_out();
