// The perspective scene: a still picture whose colours 0-159 are five bands of 32, each band's
// pattern rotated one entry a frame, so that the stripes painted by depth run at the viewer.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kPerspBands = 5;         // DAC entries 32g..32g+31 take table g
constexpr uint16_t kPerspBandColours = 32;  // each table holds its pattern twice
extern const std::array<std::array<uint8_t, 6 * kPerspBandColours>, kPerspBands> persp_ramps;

void load_persp();
void run_persp();
// DAC entries 0-159 from the five tables at byte offset cycle_pos; cycle_pos moves one entry.
void cycle_palette_persp();
