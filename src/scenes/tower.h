// The tower scene: a still picture whose 208 lowest colours turn in bands at speeds and in
// directions of their own, under two animated bats on looping paths. The first bat is never
// erased and paints a growing trail of its earlier images; the second is erased and redrawn.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kTowerBandColours = 32;
// DAC entries 0-31, 32-63, 64-95 and 96-127; band 2 turns at half the speed of the others.
extern const std::array<uint8_t, 6 * kTowerBandColours> tower_band_1, tower_band_2, tower_band_3, tower_band_4;

void load_tower();
void run_tower();
// DAC entries 0-207: the four tower bands, then the five near bands; 208-255 keep the sheet's.
void cycle_palette_tower();
