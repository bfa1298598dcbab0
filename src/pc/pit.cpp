#include "pit.h"

#include "pic.h"

namespace pc {

void Pit::reset() {
    divisor_ = 65536;
    mode_ = 3;
    access_ = 3;
    expect_high_ = false;
    start_counting(machine_.now());
}

void Pit::start_counting(Nanos now) {
    origin_ = now;
    period_index_ = 1;
    next_tick_ = tick_time(period_index_);
}

Nanos Pit::tick_time(uint64_t period_index) const {
    // Exact in input clocks: the n-th edge comes n x divisor clocks after the count was loaded.
    const __int128 clocks = static_cast<__int128>(period_index) * divisor_;
    return origin_ + static_cast<Nanos>((clocks * kSecond + kPitClockHz - 1) / kPitClockHz);
}

void Pit::run_event(Nanos now) {
    (void)now;
    machine_.pic().raise(0);
    ++ticks_;
    next_tick_ = tick_time(++period_index_);
}

uint8_t Pit::read_port(uint16_t port) {
    if (port != 0x40) return 0xFF;
    if (!latched_) {
        // The current count, counting down from the divisor (mode 3 counts by two each half
        // cycle; a program reading it sees a falling number either way).
        const __int128 elapsed = static_cast<__int128>(machine_.now() - origin_) * kPitClockHz / kSecond;
        const uint32_t in_period = static_cast<uint32_t>(elapsed % divisor_);
        latch_ = static_cast<uint16_t>(divisor_ - in_period);
    }
    uint8_t value;
    if (access_ == 2 || (access_ == 3 && read_high_)) {
        value = static_cast<uint8_t>(latch_ >> 8);
    } else {
        value = static_cast<uint8_t>(latch_);
    }
    if (access_ == 3) read_high_ = !read_high_;
    if (access_ != 3 || !read_high_) latched_ = false;
    return value;
}

void Pit::write_port(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        if ((value >> 6) != 0) return;  // channels 1 and 2 drive no IRQ
        const uint8_t access = (value >> 4) & 3;
        if (access == 0) {  // counter latch command
            const __int128 elapsed = static_cast<__int128>(machine_.now() - origin_) * kPitClockHz / kSecond;
            latch_ = static_cast<uint16_t>(divisor_ - static_cast<uint32_t>(elapsed % divisor_));
            latched_ = true;
            read_high_ = false;
            return;
        }
        access_ = access;
        mode_ = (value >> 1) & 7;
        expect_high_ = false;
        read_high_ = false;
        return;
    }
    if (port != 0x40) return;
    uint16_t count;
    if (access_ == 3) {
        if (!expect_high_) {
            pending_low_ = value;
            expect_high_ = true;
            return;
        }
        expect_high_ = false;
        count = static_cast<uint16_t>(pending_low_ | (value << 8));
    } else if (access_ == 1) {
        count = value;
    } else {
        count = static_cast<uint16_t>(value << 8);
    }
    divisor_ = count == 0 ? 65536u : count;
    start_counting(machine_.now());
}

}  // namespace pc
