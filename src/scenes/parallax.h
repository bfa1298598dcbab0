// The parallax scene: a landscape scrolling sideways without end under a swaying rocket. The
// depth is colour alone: the page scrolls 2 pixels a frame, and two groups of colours turn
// through the DAC at speeds and in directions of their own, the far bands slowly one way and
// the near bands quickly the other, so the parts painted in them seem to move at other speeds.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kParallaxFarColours = 32;
// DAC entries 0-31 and 32-63.
extern const std::array<uint8_t, 6 * kParallaxFarColours> parallax_far_1, parallax_far_2;

// The rocket's five pictures in tile_sheet_buffer, as the sequence shows them, each 4 frames:
// frames 0, 1, 2, 2, 1, 0, 3, 4, 4, 3.
constexpr uint16_t kRocketSequenceLength = 10;
extern const std::array<uint16_t, kRocketSequenceLength> rocket_frame_offsets;

// Frames 0-3 since the far bands last moved; never reset.
extern uint16_t parallax_tick;

void load_parallax();
void run_parallax();
// DAC entries 0-143: the two far tables from cycle_pos, the five near ones from cycle_count.
void cycle_palette_parallax();
