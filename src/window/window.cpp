// The split-screen window as the curtain between scenes: the window picture drawn into the
// window area, the steps that slide it away and back with "LOADING" on it, and the two vertical
// zooms of the maximum scan line made while it covers the screen.
#include "window/window.h"

#include "display/display.h"
#include "pc/pc.h"
#include "state/state.h"
#include "tiles/tiles.h"

namespace {

constexpr uint16_t kWindowStep = 8;  // scan lines: 4 pixel rows
constexpr int16_t kWindowAreaView = -240;
constexpr uint8_t kMaximumScanLine = 0x09;     // bits 0-4 the row repeat, bit 6 line compare bit 9
constexpr uint8_t kVerticalRetraceEnd = 0x11;  // bit 7 protects CRTC 0x00-0x07
constexpr uint8_t kRetraceEndUnprotected = 0x2C;
constexpr uint8_t kRetraceEndProtected = 0x8E;
constexpr uint16_t kZoomRetracesPerStep = 4;

void write_crtc(uint8_t index, uint8_t value) { outpw(kCrtcIndex, static_cast<uint16_t>(value << 8 | index)); }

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
    // The rotozoom's screen is zoomed to eight scan lines a row: it closes without the text.
    if (window_line == kNoWindow && scene_state != runner_state(kSceneRotozoom)) print_text(0, 6, "LOADING", 1);
    window_line -= kWindowStep;
    apply_window_line();
}

void window_steps(uint16_t open_until, uint16_t close_after) {
    if (scene_timer < open_until) window_open_step();
    if (scene_timer > close_after) window_close_step();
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
