// The sine wave the ship rides and the rocket, the bats and the chip's sprites sway along.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kWavePeriod = 140;
constexpr uint16_t kWaveTableSize = 2 * (kWavePeriod + 1);
// W[i] = 16 + 16 sin(2 pi i / 140) to the nearest integer (0..32) for i = 0..140, stored twice,
// so that a position 0..139 plus an offset up to 142 stays inside the table; the value 16 of
// W[140] and of the second copy's W[0] stands twice in a row at indices 140 and 141.
extern const std::array<uint8_t, kWaveTableSize> wave_table;

// W(i), the wave at index i of the table: the one way the scenes read it.
inline uint8_t wave(uint16_t i) { return wave_table[i]; }
