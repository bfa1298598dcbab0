// The chip scene: the screen back from the rotozoom's zoom, a circuit board scrolling sideways
// under two swaying animated sprites while a light runs along its traces through 16 colours.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kChipCycleColours = 16;  // DAC entries 0-15
// 6-bit red, green, blue: four lit colours, brightest first, then twelve dark ones; stored twice.
extern const std::array<uint8_t, 6 * kChipCycleColours> chip_colours;

void load_chip();
void run_chip();
// DAC entries 0-15 take 16 colours of chip_colours from entry cycle_pos / 3; cycle_pos moves on
// by one colour (3 bytes) and wraps after 16.
void cycle_palette_chip();
