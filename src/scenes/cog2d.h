// The flat cogs: a still picture of meshing cogs painted by angle in five bands of 32 colours;
// one shared phase rotates all five patterns a step a frame, which turns every cog at the speed
// its tooth count gives.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kCog2dGreyBands = 3;    // DAC entries 0-95, one level for red, green and blue
constexpr uint16_t kCog2dColourBands = 2;  // DAC entries 96-159
constexpr uint16_t kCog2dBandColours = 32;  // each table holds its pattern twice
extern const std::array<std::array<uint8_t, 2 * kCog2dBandColours>, kCog2dGreyBands> cog2d_grey_ramps;
extern const std::array<std::array<uint8_t, 6 * kCog2dBandColours>, kCog2dColourBands> cog2d_colour_ramps;

void load_cog2d();
void run_cog2d();
// DAC entries 0-159: the grey tables from index cycle_step, the colour tables from byte offset
// cycle_pos; both move one entry.
void cycle_palette_cog2d();
