// The 8086 scene: a view over a 480-row picture that rests, glides onto a looping path, follows
// it for four laps and glides back, under a 240-colour gradient rolled with the view.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kGradientColours = 240;  // DAC entries 0-239; 240-255 keep the picture's own
extern const std::array<uint8_t, 3 * kGradientColours> gradient_8086;

void load_8086();
void run_8086();
// DAC entry (r + k) mod 240 takes gradient entry k, r the low byte of scroll_y.
void rotate_gradient_8086();
