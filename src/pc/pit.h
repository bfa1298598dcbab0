// The 8253/8254 interval timer, channel 0: the one wired to IRQ 0. Its input clock is
// 1 193 182 Hz (the 14.318 MHz crystal divided by 12); in mode 3 (square wave) IRQ 0 rises
// once per `divisor` input clocks. A divisor of 0 counts 65536, the BIOS's 18.2 Hz tick.
#pragma once

#include <cstdint>

#include "machine.h"

namespace pc {

constexpr int64_t kPitClockHz = 1'193'182;

class Pit : public Device {
public:
    explicit Pit(Machine& machine) : machine_(machine) {}

    uint8_t read_port(uint16_t port) override;
    void write_port(uint16_t port, uint8_t value) override;
    Nanos next_event() const override { return next_tick_; }
    void run_event(Nanos now) override;

    // Channel 0 as the BIOS programs it at power-on: mode 3, divisor 65536, starting now.
    void reset();
    uint32_t divisor() const { return divisor_; }
    uint8_t mode() const { return mode_; }
    uint64_t ticks() const { return ticks_; }  // IRQ 0 edges since power-on

private:
    void start_counting(Nanos now);
    Nanos tick_time(uint64_t period_index) const;

    Machine& machine_;
    uint32_t divisor_ = 65536;
    uint8_t mode_ = 3;
    uint8_t access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
    bool expect_high_ = false;
    uint8_t pending_low_ = 0;
    Nanos origin_ = 0;
    uint64_t period_index_ = 0;
    Nanos next_tick_ = kNever;
    uint64_t ticks_ = 0;
    bool latched_ = false;
    uint16_t latch_ = 0;
    bool read_high_ = false;
};

}  // namespace pc
