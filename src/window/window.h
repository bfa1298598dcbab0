// The split-screen window between scenes: it slides away at a scene's start and back over the
// screen with "LOADING" at its end, which hands over to the next state; the vertical zooms.
#pragma once

void window_open_step();
// The 61st call of a close finds the window closed, points the view at the window area and
// increments scene_state.
void window_close_step();
// Hides the window and draws the window picture into the window area.
void load_window();
void vertical_zoom_in();
void vertical_zoom_out();
