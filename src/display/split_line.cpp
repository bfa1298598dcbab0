// The split line: below the CRTC line compare the display restarts at offset 0, so the window
// area shows under it and moving the line moves the window's top edge without copying anything.
#include "display/display.h"
#include "pc/pc.h"

uint16_t window_line = kNoWindow;

namespace {

constexpr uint8_t kLineCompare = 0x18;      // line compare bits 0-7
constexpr uint8_t kOverflow = 0x07;         // bit 4: line compare bit 8
constexpr uint8_t kMaximumScanLine = 0x09;  // bit 6: line compare bit 9
constexpr uint8_t kModeControlDisplayOn = 0x30;  // attribute index 0x10 with bit 5 (display on)
constexpr uint8_t kPanningMode = 0x20;           // mode control bit 5: no panning below the split

void write_crtc(uint8_t index, uint8_t value) { outpw(kCrtcIndex, static_cast<uint16_t>(value << 8 | index)); }

// Read-modify-write of one bit: the other bits of these registers belong to the mode set-up.
void set_crtc_bit(uint8_t index, uint8_t bit, bool on) {
    outp(kCrtcIndex, index);
    const uint8_t old = inp(kCrtcData);
    outp(kCrtcData, static_cast<uint8_t>((old & ~bit) | (on ? bit : 0)));
}

void write_line_compare_low(uint16_t scan_lines) {
    write_crtc(kLineCompare, static_cast<uint8_t>(scan_lines & 0xFF));
    set_crtc_bit(kOverflow, 0x10, (scan_lines & 0x100) != 0);
}

}  // namespace

void set_split_line(uint16_t rows) {
    disable();
    const uint16_t scan_lines = static_cast<uint16_t>(2 * rows);
    write_line_compare_low(scan_lines);
    set_crtc_bit(kMaximumScanLine, 0x40, (scan_lines & 0x200) != 0);
    inp(kInputStatus);  // the attribute flip-flop to its index state
    outp(kAttributePort, kModeControlDisplayOn);
    const uint8_t mode_control = inp(kAttributeReadPort);
    outp(kAttributePort, mode_control | kPanningMode);
    enable();
}

void apply_window_line() { write_line_compare_low(window_line); }
