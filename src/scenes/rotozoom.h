// The rotozoom scene: a 256 x 256 texture turned and zoomed along the shared path on a screen
// zoomed to eight scan lines a row, drawn as 72 x 52 blocks of four pixels through per-phase
// step tables, into one of two pages while the other is shown.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kRotozoomPhases = 180;  // 2 degrees a phase: a full turn
constexpr uint16_t kRotozoomRecordWords = 75;
constexpr uint16_t kRotozoomRecordBytes = 2 * kRotozoomRecordWords;
constexpr uint16_t kRotozoomBlocksAcross = 72;
constexpr uint16_t kRotozoomBlockRows = 52;

// One record a phase. Row k starts at S + R0 + ... + Rk (row steps, words 0-51); block 0 of
// every row is read at the row's start + P0, block i at block i - 1 + 1 + Pi (pixel steps,
// words 0-71). The words past those are 0. Offsets are 16-bit and wrap.
using RotozoomRecord = std::array<int16_t, kRotozoomRecordWords>;
using RotozoomTable = std::array<RotozoomRecord, kRotozoomPhases>;
extern const RotozoomTable rotozoom_pixel_steps;
extern const RotozoomTable rotozoom_row_steps;

// Video offset of the next frame's top-left block: 40660 (line 484, byte 4) or 20500 (line 244).
extern uint16_t rotozoom_target;

void load_rotozoom();
void run_rotozoom();
// Draws the texture from start texel (x, y) with the record at byte `phase_offset` (150 p) of
// both tables, to `target` and the 51 lines under it; one byte paints four pixels.
void draw_rotozoom(uint8_t x, uint8_t y, uint16_t phase_offset, uint16_t target);
// The same from the start texel offset `start` with any record's steps.
void draw_rotozoom_steps(uint16_t start, const RotozoomRecord& pixel_steps, const RotozoomRecord& row_steps,
                         uint16_t target);
