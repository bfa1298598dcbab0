// The closed path the 8086 scene's view follows and the rotozoom scene turns its texture along:
// a Lissajous figure of one turn in x for two in y, 256 points.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kPathPoints = 256;
// floor(160 + 160 sin(2 pi i / 256)), at most 319: 0..319.
extern const std::array<uint16_t, kPathPoints> path_x;
// floor(100 + 100 sin(2 pi i / 128)), at most 199: 0..199.
extern const std::array<uint16_t, kPathPoints> path_y;
