// The 208-colour cycle of the plasma scene, whose first 192 colours are also the homer scene's
// sky-and-fields ramp: blue through lavender and rose to a pale sunset yellow (0-119), a dark
// olive line (121), then bands of yellow-green and green (122-207).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint16_t kPlasmaCycleColours = 208;
// 6-bit red, green, blue: the cycle and the same 208 colours again, so that 192 consecutive
// colours from any phase are contiguous.
extern const std::array<uint8_t, 2 * 3 * kPlasmaCycleColours> plasma_colours;
