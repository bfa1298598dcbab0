// The five near bands of the parallax landscape, which the tower scene cycles as well: rows of a
// round-topped dark green shape outlined in black on pale teal, from the cap (near 1) down to the
// full width (near 5), 16 colours each. Both scenes turn them one entry towards the higher DAC
// entries every second frame, counted by the shared cycle_tick.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kNearBandColours = 16;
extern const std::array<uint8_t, 6 * kNearBandColours> parallax_near_1, parallax_near_2, parallax_near_3,
    parallax_near_4, parallax_near_5;

// 0 or 1; never reset, so a scene may find it at 1 left by the other one.
extern uint16_t cycle_tick;

// 16 colours of each table in turn, from entry cycle_count / 3, to the DAC data port: 80 entries
// from wherever the caller has put the write index.
void write_near_bands();

// Adds 1 to cycle_tick; on every second call sets it back to 0 and moves the near bands on one
// entry (cycle_count down by 3, from 3 back round to 48) and returns true.
bool advance_near_bands();
