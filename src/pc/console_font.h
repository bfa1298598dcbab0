// The machine's console font: the 8 x 16 character generator of the text mode, which the BIOS
// loads into plane 2 at every mode 0x03 set. Designed here for this machine: printable ASCII
// (0x20-0x7E); every other code is blank.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kConsoleGlyphHeight = 16;

// The 16 rows of the glyph, top first, bit 7 the leftmost dot.
const uint8_t* console_glyph(uint8_t code);

}  // namespace pc
