// The 8259A interrupt controller as the BIOS leaves it: IRQ 0-7 on vectors 8-15, fully nested
// priority, non-specific end of interrupt through OCW2 at port 0x20.
#pragma once

#include <cstdint>

#include "machine.h"

namespace pc {

class Pic : public Device {
public:
    uint8_t read_port(uint16_t port) override;
    void write_port(uint16_t port, uint8_t value) override;

    void raise(int irq) { request_ |= static_cast<uint8_t>(1u << irq); }
    // The CPU's interrupt acknowledge: the vector of the highest-priority request that is not
    // masked nor blocked by one in service (which it puts in service), or -1.
    int acknowledge();

    uint8_t in_service() const { return in_service_; }
    uint8_t requests() const { return request_; }

private:
    uint8_t request_ = 0;
    uint8_t in_service_ = 0;
    uint8_t mask_ = 0xFC;  // the BIOS enables the timer and the keyboard only
    bool read_in_service_ = false;
};

}  // namespace pc
