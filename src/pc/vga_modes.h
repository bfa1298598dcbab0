// The register sets a VGA BIOS loads for the two modes the demo asks INT 10h for, and the
// colours it puts into the DAC with them.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct VgaModeRegisters {
    uint8_t misc_output;
    std::array<uint8_t, 5> sequencer;    // indices 0x00-0x04
    std::array<uint8_t, 25> crtc;        // indices 0x00-0x18
    std::array<uint8_t, 9> graphics;     // indices 0x00-0x08
    std::array<uint8_t, 21> attribute;   // indices 0x00-0x14
};

// Null for a mode this BIOS does not offer.
const VgaModeRegisters* bios_mode_registers(uint8_t mode);

// The DAC as the BIOS leaves it after setting `mode`: 768 bytes of 6-bit R, G, B.
std::array<uint8_t, 768> bios_default_dac(uint8_t mode);

}  // namespace pc
