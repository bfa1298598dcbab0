// The lisa scene: a picture that scrolls endlessly to the left, 2 pixels a frame, carrying LED
// boards of 42 x 5 cells whose colours run a text ticker through DAC entries 0-209, switching
// between two messages.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kLisaColumns = 42;  // cells a board row, DAC entries a row
constexpr uint16_t kLisaRows = 5;
constexpr uint16_t kLisaRowBytes = 2 * kLisaColumns;           // a row's pattern twice
constexpr uint16_t kLisaSetBytes = kLisaRows * kLisaRowBytes;  // 420: where set 1 starts
constexpr std::array<uint8_t, 2> kLisaLit = {63, 54};  // the lit grey of each set
constexpr uint8_t kLisaDark = 10;
// Grey levels of two 42 x 5 bitmaps of text, row after row, each row twice over, set 1 after
// set 0; DAC entry 42 r + i shows column (cycle_pos + i) mod 42 of row r.
extern const std::array<uint8_t, 2 * kLisaSetBytes> lisa_text_ramps;
// 0 or 420, the set on the boards. No loader resets it, so each pass of the demo starts on the
// message the pass before did not end on.
extern uint16_t lisa_set_offset;

void load_lisa();
void run_lisa();
void cycle_palette_lisa();
