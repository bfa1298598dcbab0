// The homer scene: the picture bobs up to 16 lines through the hardware scroll, once a second,
// under a 192-colour ramp shifted along with it, so that the sky and the far fields painted by
// row keep still; two cloud sprites hold their rows on the screen and drift slowly right.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kHomerWaveLength = 60;
// scroll_y of each frame of the bob, 0 to 16.
extern const std::array<uint8_t, kHomerWaveLength> homer_wave;
constexpr uint16_t kHomerRampColours = 192;  // plasma_colours entries 0-191

void load_homer();
void run_homer();
// DAC entry (low byte of scroll_y) + i takes ramp colour i.
void cycle_palette_homer();
