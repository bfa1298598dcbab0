// The split-screen window: the picture kept in the window area is shown below the CRTC line
// compare, where the display restarts at offset 0, so moving the split line moves the window's
// top edge without copying anything. Also the two vertical zooms of the maximum scan line.
#include "display/display.h"
#include "driver/driver.h"
#include "pc/pc.h"
#include "tiles/tiles.h"

uint16_t window_line = 480;

namespace {

constexpr uint16_t kNoWindow = 480;
constexpr uint16_t kWindowClosed = 0;
constexpr uint16_t kWindowStep = 8;  // scan lines: 4 pixel rows
constexpr uint16_t kRotozoomRunnerState = 20;  // zoomed to 8 scan lines a row: no text
constexpr int16_t kWindowAreaView = -240;
constexpr uint8_t kLineCompare = 0x18;          // line compare bits 0-7
constexpr uint8_t kOverflow = 0x07;             // bit 4: line compare bit 8
constexpr uint8_t kMaximumScanLine = 0x09;      // bit 6: line compare bit 9; bits 0-4 the row repeat
constexpr uint8_t kVerticalRetraceEnd = 0x11;   // bit 7 protects CRTC 0x00-0x07
constexpr uint8_t kRetraceEndUnprotected = 0x2C;
constexpr uint8_t kRetraceEndProtected = 0x8E;
constexpr uint8_t kModeControlDisplayOn = 0x30;  // attribute index 0x10 with bit 5 (display on)
constexpr uint8_t kPanningMode = 0x20;           // mode control bit 5: no panning below the split
constexpr uint16_t kZoomRetracesPerStep = 4;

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

// The row repeat, stepped every four retraces from `from` to `to`; the maximum scan line is
// written whole, which also clears line compare bit 9.
void zoom(uint8_t from, uint8_t to) {
    uint8_t m = from;
    uint16_t k = 0;
    while (m != to) {
        if (k == kZoomRetracesPerStep) {
            k = 0;
            m = from < to ? m + 1 : m - 1;
        }
        write_crtc(kVerticalRetraceEnd, kRetraceEndUnprotected);
        write_crtc(kMaximumScanLine, m);
        write_crtc(kVerticalRetraceEnd, kRetraceEndProtected);
        ++k;
        wait_retrace();
    }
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

void window_open_step() {
    disable();
    // The last close left the view in the window area; the scene is on the play page.
    if (window_line == kWindowClosed) scroll_y = 0;
    if (window_line != kNoWindow) {
        window_line += kWindowStep;
        apply_window_line();
    }
    enable();
}

void window_close_step() {
    if (window_line == kWindowClosed) {
        // The view above the split starts in the window area too, so the closed window covers
        // the screen whatever the line compare does next.
        scroll_x = 0;
        scroll_y = kWindowAreaView;
        present_frame();
        window_line = kWindowClosed;
        apply_window_line();
        ++scene_state;
        return;
    }
    if (window_line == kNoWindow && scene_state != kRotozoomRunnerState) print_text(0, 6, "LOADING", 1);
    window_line -= kWindowStep;
    apply_window_line();
}

void load_window() {
    set_split_line(0);
    window_line = kNoWindow;
    apply_window_line();
    load_tile_sheet("maps/0_win.bmp", 1);
    load_map("maps/0_win.tmx", 1);
}

void vertical_zoom_in() { zoom(1, 7); }

void vertical_zoom_out() { zoom(7, 1); }
