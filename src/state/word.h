// 16-bit arithmetic as the 8086 does it: sums, differences and products of offsets, sizes and
// indices wrap at 65536. The operands are widened first, so no product of two words overflows an
// int, and the result wraps once, by its type.
#pragma once

#include <cstdint>

constexpr uint16_t add16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(uint32_t{a} + b); }
constexpr uint16_t sub16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(uint32_t{a} - b); }
constexpr uint16_t mul16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(uint32_t{a} * b); }

// Video offset of pixel x (its two low bits dropped) on video-memory line `line`.
constexpr uint16_t video_offset(uint16_t x, uint16_t line) { return add16(mul16(84, line), x >> 2); }
