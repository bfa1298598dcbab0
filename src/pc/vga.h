// CONTRACT (to be filled in by the VGA work): the members machine.cpp, bios.cpp and pc.cpp use.
#pragma once

#include <cstdint>

#include "machine.h"

namespace pc {

class Vga : public Device {
public:
    explicit Vga(Machine& machine);
    ~Vga() override;

    uint8_t read_port(uint16_t port) override;
    void write_port(uint16_t port, uint8_t value) override;
    Nanos next_event() const override;
    void run_event(Nanos now) override;

    // CPU access to segment A000 (latches, read map select, map mask, bit mask, write mode 0;
    // chain-4 and odd/even as the sequencer says).
    uint8_t cpu_read(uint16_t offset);
    void cpu_write(uint16_t offset, uint8_t value);

    // INT 10h AH = 0: loads the whole register set of mode 0x03 or 0x13, clears video memory.
    void set_bios_mode(uint8_t mode);
    bool text_mode() const;
    // Direct access to plane k (0-3), 65536 bytes: the BIOS teletype writes text cells here.
    uint8_t* plane(int k);
    const uint8_t* dac() const;  // 768 bytes, 6-bit
};

}  // namespace pc
