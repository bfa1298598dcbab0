// The intro, played once before the first scene: the two read-me pages, the mock loading screen
// and crash, the flashing corrupted picture and the turtle under which the music starts.
#pragma once

#include <array>
#include <cstdint>

// 33 lines of exactly 40 characters without separators and one NUL after the last: line n
// begins at intro_text + 40 n, and the printer takes 40 characters from there.
constexpr uint16_t kIntroLineLength = 40;
constexpr uint16_t kIntroLines = 33;
extern const char intro_text[kIntroLines * kIntroLineLength + 1];

// Two sets of DAC entries 0-2 (6-bit red, green, blue), the first at byte 0, the second at 9.
extern const std::array<uint8_t, 18> intro_flash_colours;

void run_intro();
void cycle_palette_intro();
