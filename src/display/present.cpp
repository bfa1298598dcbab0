// Hardware scrolling: the view position becomes the CRTC start address and the attribute
// controller's pixel panning, and the vertical retrace is the demo's frame clock.
#include "display/display.h"
#include "pc/pc.h"

uint16_t scroll_x = 0;
int16_t scroll_y = 0;
// Attribute 0x13 counts half pixels in 256-colour mode: 0, 2, 4, 6 move the picture 0-3 pixels.
const uint8_t pan_table[4] = {0, 2, 4, 6};
uint8_t pan_value = 0;

namespace {

constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kStartAddressLow = 0x0D;
// Index 0x13 (horizontal pixel panning) with bit 5 set: the palette stays with the display, so
// the screen is not blanked while the index is selected.
constexpr uint8_t kPanningIndexDisplayOn = 0x33;

}  // namespace

void wait_retrace() {
    // A retrace already under way is let run out, so the return is at the start of one.
    while (inp(kInputStatus) & kVerticalRetrace) {
    }
    while (!(inp(kInputStatus) & kVerticalRetrace)) {
    }
}

void present_frame() {
    const uint16_t start =
        static_cast<uint16_t>((scroll_y + kScreenRows) * kRowBytes + (scroll_x >> 2));
    // The CRTC takes the start address at the next vertical retrace; written here, during the
    // display period, both bytes are in place by then. The panning is written inside the retrace
    // and applies at once, so the two halves of a scroll position show on the same frame.
    outpw(kCrtcIndex, static_cast<uint16_t>((start & 0xFF) << 8 | kStartAddressLow));
    outpw(kCrtcIndex, static_cast<uint16_t>((start & 0xFF00) | kStartAddressHigh));
    wait_retrace();
    // The input status reads left the flip-flop on the index; a read of 0x3C0 gives the index
    // byte in force, which goes back when the panning is written.
    const uint8_t saved_index = inp(kAttributePort);
    pan_value = pan_table[scroll_x & 3];
    outpw(kAttributePort, kPanningIndexDisplayOn);
    outp(kAttributePort, pan_value);
    outpw(kAttributePort, saved_index);
}
