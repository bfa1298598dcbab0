// The inspector: a panel beside the picture that shows the hardware at a frame hand-over — the
// four planes of video memory with what the CRTC shows marked on them, the DAC, the VGA
// registers the demo programs, the watched globals and the OPL2's channels. The panel is drawn
// from a plain snapshot of the machine, so that it can be drawn (and tested) without a window.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "host/study/canvas.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

constexpr int kPanelWidth = 960;
constexpr int kPanelHeight = 960;
// The widened picture of a screenshot: the frame at twice the monitor's 640 x 480, the panel
// beside it at its own size, one dot for one byte of video memory.
constexpr int kWidenedPictureWidth = 1280;
constexpr int kWidenedWidth = kWidenedPictureWidth + kPanelWidth;
constexpr int kWidenedHeight = kPanelHeight;

// How the planes are shown: each plane as its own 80 x 819 strip, or the four interleaved as
// the 256-colour pixels they make in unchained mode (320 x 819).
enum class PlaneView { Planes, Pixels };

// A range of plane offsets; it wraps past 0xFFFF to 0 as the CRTC's address counter does.
struct MemorySpan {
    uint32_t begin = 0;
    uint32_t length = 0;
};

struct HardwareState {
    uint64_t frame = 0;
    pc::Nanos time = 0;
    uint16_t start = 0;         // the CRTC start address the frame was shown with
    uint16_t line_compare = 0;  // the split line, all ten bits
    std::array<const uint8_t*, 4> planes{};
    const uint8_t* dac = nullptr;  // 768 bytes of 6-bit R, G, B
    std::bitset<256> dac_written;  // entries written since the frame before
    bool dac_indexed_planes = false;  // 256-colour mode: plane bytes are DAC indices
    pc::Vga::RegisterFile registers;
    pc::Vga::RegisterFile previous;  // at the hand-over before, for what changed
    // The plane offsets the CRTC shows above the split line, and the window area: what it
    // shows from offset 0 below the split, whole (the split at the top) and as far as shown now.
    MemorySpan shown;
    MemorySpan window_area;
    MemorySpan window_shown;
    uint16_t row_bytes = 0;  // plane offsets from one displayed row to the next
    struct Watch {
        std::string name;
        int value;
    };
    std::vector<Watch> watches;
    bool has_opl = false;
    std::array<uint8_t, 256> opl{};  // the OPL2's registers as last written
};

// The machine as it stands at the hand-over of `frame`; `previous` is the register file of the
// hand-over before.
HardwareState capture_hardware(pc::Machine& machine, const pc::Frame& frame, const pc::Vga::RegisterFile& previous);

// The panel, kPanelWidth x kPanelHeight.
Image draw_inspector(const HardwareState& state, PlaneView view);

// Where byte `offset` of plane `plane` (0-3) is drawn in the panel: in the plane's strip, 80
// bytes a row; or as the 256-colour pixel it makes, rows as long as the CRTC's (when they fit).
struct PanelPoint {
    int x, y;
};
PanelPoint plane_byte_position(const HardwareState& state, PlaneView view, int plane, uint16_t offset);

// The frame at kWidenedPictureWidth x kWidenedHeight with the panel beside it.
Image widened_picture(const pc::Frame& frame, const Image& panel);

}  // namespace host
