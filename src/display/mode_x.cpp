// Mode X: the BIOS's chained 320 x 200 turned into unchained 320 x 240 with 84-byte rows, so
// that the whole of each 64 KB plane can be addressed for scrolling, pictures, font and tiles.
#include "display/display.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kModeChained256 = 0x13;

// An indexed register as one 16-bit OUT: the index in the low byte, the value in the high byte.
void write_crtc_word(uint8_t index, uint8_t value) {
    outpw(kCrtcIndex, static_cast<uint16_t>(value << 8 | index));
}

// The same register written as two byte OUTs, index port then data port.
void write_indexed_bytes(uint16_t index_port, uint8_t index, uint8_t value) {
    outp(index_port, index);
    outp(static_cast<uint16_t>(index_port + 1), value);
}

}  // namespace

void set_mode_x() {
    bios_set_video_mode(kModeChained256);
    write_indexed_bytes(kSequencerIndex, 0x04, 0x06);  // memory mode: chain-4 and odd/even off
    outpw(kSequencerIndex, 0xFF02);                     // map mask: every plane takes writes
    write_indexed_bytes(kCrtcIndex, 0x14, 0x00);       // underline location: doubleword off
    write_indexed_bytes(kCrtcIndex, 0x17, 0xE3);       // mode control: byte addressing
    write_crtc_word(0x11, 0x2C);  // bit 7 clear: CRTC 0x00-0x07 writable
    write_crtc_word(0x06, 0x0D);  // vertical total 0x20D with bit 9: 527 lines
    write_crtc_word(0x07, 0x3E);  // overflow: total bit 9; display end, retrace, blank, compare bit 8
    write_crtc_word(0x10, 0xEA);  // vertical retrace start 490
    write_crtc_word(0x11, 0xAC);  // vertical retrace end, protection back on
    write_crtc_word(0x12, 0xDF);  // vertical display end 479: 480 scan lines shown
    write_crtc_word(0x15, 0xE7);  // start vertical blanking 487
    write_crtc_word(0x16, 0x06);  // end vertical blanking
    write_crtc_word(0x13, 0x2A);  // offset: 42 words, 84 bytes per row in byte mode
    write_crtc_word(0x11, 0x8E);  // protection on, retrace end 0x0E
}
