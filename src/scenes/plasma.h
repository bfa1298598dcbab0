// The plasma scene: a still picture whose 192 colours run through a 208-colour cycle, one
// entry a frame, with the song left on the timer interrupt from the loader to the next scene.
#pragma once

void load_plasma();
void run_plasma();
// DAC entry i takes cycle colour (p + i) mod 208, p going up by one a call.
void cycle_palette_plasma();
