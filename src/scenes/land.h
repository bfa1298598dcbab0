// The land scene: fields and hills on the play page; under a raised split line the window area
// becomes a road on which a van bobs, while the land scrolls slowly sideways above it and 64
// colours cycle.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kVanBobSteps = 30;
extern const std::array<uint8_t, kVanBobSteps> van_bob;  // the van's top line in the window area

// 6-bit red, green, blue; each band stored twice, so that a band read from any phase is
// contiguous.
constexpr uint16_t kLandWaterColours = 16;      // DAC entries 0-15
constexpr uint16_t kLandHighlightColours = 16;  // DAC entries 16-31
constexpr uint16_t kLandFieldColours = 32;      // DAC entries 32-63
extern const std::array<uint8_t, 2 * 3 * kLandWaterColours> land_colours_0;
extern const std::array<uint8_t, 2 * 3 * kLandHighlightColours> land_colours_16;
extern const std::array<uint8_t, 2 * 3 * kLandFieldColours> land_colours_32;

void load_land();
void run_land();
// DAC entries 0-63 from the three bands at their phases; each band moves one entry a frame
// towards the lower entries.
void cycle_palette_land();
