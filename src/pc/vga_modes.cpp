#include "vga_modes.h"

namespace pc {

namespace {

// 80 x 25 text: 720 x 400 from the 28.322 MHz clock (misc bits 2-3 = 01), 9-dot characters of 16
// scan lines, odd/even memory at B8000, cursor on scan lines 13-14.
constexpr VgaModeRegisters kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
     0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

// 320 x 200 x 256: 25.175 MHz, 8-dot characters, chain-4 at A0000, doubleword scanout, each
// row on two scan lines (CRTC 0x09 = 0x41, which also holds line compare bit 9).
constexpr VgaModeRegisters kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
     0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

// The 64 colours of the 6-bit rgbRGB code: the primaries at two thirds (42), the secondaries at
// one third (21).
void set_rgbrgb(std::array<uint8_t, 768>& dac, int entry, int code) {
    dac[3 * entry + 0] = static_cast<uint8_t>(((code >> 2) & 1) * 42 + ((code >> 5) & 1) * 21);
    dac[3 * entry + 1] = static_cast<uint8_t>(((code >> 1) & 1) * 42 + ((code >> 4) & 1) * 21);
    dac[3 * entry + 2] = static_cast<uint8_t>((code & 1) * 42 + ((code >> 3) & 1) * 21);
}

void set_entry(std::array<uint8_t, 768>& dac, int entry, int red, int green, int blue) {
    dac[3 * entry + 0] = static_cast<uint8_t>(red);
    dac[3 * entry + 1] = static_cast<uint8_t>(green);
    dac[3 * entry + 2] = static_cast<uint8_t>(blue);
}

// Mode 0x13's colour table after the 16 text colours and 16 greys: three brightnesses, each in
// three saturations, each a ring of 24 hues running blue, magenta, red, yellow, green, cyan.
// A ring has five levels, from its palest component to its brightest; going round, one
// component climbs or falls through them while the other two sit at the ends. One row per
// brightness (63, 28, 16), full saturation first. The table takes every half step down (31
// halfway from 0 to 63, 49 and 58 either side of 54), so its levels are listed, not computed.
constexpr uint8_t kHueRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

void set_hue_rings(std::array<uint8_t, 768>& dac) {
    int entry = 32;
    for (const auto& levels : kHueRingLevels) {
        const int lo = levels[0];
        const int hi = levels[4];
        for (int k = 0; k < 4; ++k) set_entry(dac, entry++, levels[k], lo, hi);
        for (int k = 0; k < 4; ++k) set_entry(dac, entry++, hi, lo, levels[4 - k]);
        for (int k = 0; k < 4; ++k) set_entry(dac, entry++, hi, levels[k], lo);
        for (int k = 0; k < 4; ++k) set_entry(dac, entry++, levels[4 - k], hi, lo);
        for (int k = 0; k < 4; ++k) set_entry(dac, entry++, lo, hi, levels[k]);
        for (int k = 0; k < 4; ++k) set_entry(dac, entry++, lo, levels[4 - k], hi);
    }
}

}  // namespace

const VgaModeRegisters* bios_mode_registers(uint8_t mode) {
    switch (mode) {
    case 0x03: return &kMode03;
    case 0x13: return &kMode13;
    default: return nullptr;
    }
}

std::array<uint8_t, 768> bios_default_dac(uint8_t mode) {
    std::array<uint8_t, 768> dac{};
    if (mode == 0x13) {
        // The 16 colours the text attributes name, through the text mode's palette registers.
        constexpr int kTextCodes[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
        for (int i = 0; i < 16; ++i) set_rgbrgb(dac, i, kTextCodes[i]);
        constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
        for (int i = 0; i < 16; ++i) set_entry(dac, 16 + i, kGreys[i], kGreys[i], kGreys[i]);
        set_hue_rings(dac);
    } else {
        for (int code = 0; code < 64; ++code) set_rgbrgb(dac, code, code);
    }
    return dac;
}

}  // namespace pc
