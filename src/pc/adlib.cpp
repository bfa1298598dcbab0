#include "adlib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace pc {

namespace {

// Status bits of the YM3812: IRQ, timer 1 and timer 2 flags; bits 1-2 always read as 1 on the
// OPL2 (the OPL3 reads them as 0, which is how a program tells the two apart).
constexpr uint8_t kStatusIrq = 0x80;
constexpr uint8_t kStatusTimer1 = 0x40;
constexpr uint8_t kStatusTimer2 = 0x20;
constexpr uint8_t kStatusOpl2 = 0x06;

// Register 0x04: bit 7 resets the IRQ and the flags (and then the other bits are ignored);
// bits 6 and 5 mask timer 1 and timer 2; bits 0 and 1 start them.
constexpr uint8_t kTimer1Preset = 0x02;
constexpr uint8_t kTimer2Preset = 0x03;
constexpr uint8_t kTimerControl = 0x04;
constexpr uint8_t kResetFlags = 0x80;
constexpr uint8_t kMaskTimer1 = 0x40;
constexpr uint8_t kMaskTimer2 = 0x20;
constexpr uint8_t kStartTimer2 = 0x02;
constexpr uint8_t kStartTimer1 = 0x01;

// Register 0x01 bit 5 lets registers 0xE0-0xF5 choose an operator's waveform; while it is
// clear every operator plays a sine, and the registers keep what was written to them.
constexpr uint8_t kTestRegister = 0x01;
constexpr uint8_t kWaveformEnable = 0x20;
constexpr uint8_t kFirstWaveform = 0xE0;
constexpr uint8_t kLastWaveform = 0xF5;

}  // namespace

void AdLib::Timer::catch_up(Nanos now) {
    if (!running || now < next_overflow) return;
    if (!masked) flag = true;
    // The counter reloads its preset on every overflow and goes on counting.
    const Nanos reload = period();
    next_overflow += reload * ((now - next_overflow) / reload + 1);
}

void AdLib::Timer::set_running(bool run, Nanos now) {
    if (run && !running) next_overflow = now + period();
    if (!run) next_overflow = kNever;
    running = run;
}

double OutputStage::corner_hz() {
    // A pole at p = 1 - 2^-k is the corner f where p = exp(-2 pi f / rate).
    return -std::log(1.0 - 1.0 / (1 << kPoleShift)) * kOplSampleRate / (2 * std::numbers::pi);
}

void OutputStage::pass(int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int64_t in = int64_t{samples[i]} << 16;
        // What passes is what differs from the charge; the charge follows the signal by 2^-k of
        // the difference each sample, a one-pole high-pass with its zero at DC.
        const int64_t out = (in - charge_ + (1 << 15)) >> 16;
        charge_ += (in - charge_) >> kPoleShift;
        samples[i] = static_cast<int16_t>(std::clamp<int64_t>(out, INT16_MIN, INT16_MAX));
    }
}

void AdLib::render_until(Nanos until, std::vector<int16_t>& out) {
    const size_t first = out.size();
    synth_.render_until(until, out);
    if (output_stage_in_circuit_) output_stage_.pass(out.data() + first, out.size() - first);
}

AdLib::AdLib(Machine& machine, OplCore core, bool sound_thread)
    : machine_(machine), synth_(core, sound_thread) {}

AdLib::~AdLib() = default;

uint8_t AdLib::read_port(uint16_t port) {
    // 0x389 is write-only: nothing drives the data bus.
    return port == kIndexPort ? status() : 0xFF;
}

void AdLib::write_port(uint16_t port, uint8_t value) {
    if (port == kIndexPort) {
        index_ = value;
        return;
    }
    registers_[index_] = value;
    const Nanos now = machine_.now();
    const int64_t sample = std::max(samples_due(now), synth_.samples_handed_out());
    switch (index_) {
    case kTimer1Preset:
        timer1_.catch_up(now);
        timer1_.preset = value;
        break;
    case kTimer2Preset:
        timer2_.catch_up(now);
        timer2_.preset = value;
        break;
    case kTimerControl: write_timer_control(value); break;
    case kTestRegister: write_waveform_enable(value, sample); return;
    default: break;
    }
    if (index_ >= kFirstWaveform && index_ <= kLastWaveform) {
        waveforms_[index_ - kFirstWaveform] = value;
        write_core(sample, index_, waveform_enable_ ? value : 0);
        return;
    }
    write_core(sample, index_, value);
}

void AdLib::write_waveform_enable(uint8_t value, int64_t sample) {
    // The core itself always has selection on, so that it plays whatever the card gives it.
    write_core(sample, kTestRegister, value | kWaveformEnable);
    const bool enable = value & kWaveformEnable;
    if (enable == waveform_enable_) return;
    waveform_enable_ = enable;
    // A register holding 0 selects the sine either way. Every write the core is given costs
    // time in the Nuked core, which spaces writes as the chip's write cycle does.
    for (int i = 0; i < static_cast<int>(waveforms_.size()); ++i) {
        if (waveforms_[i] != 0) write_core(sample, static_cast<uint8_t>(kFirstWaveform + i), enable ? waveforms_[i] : 0);
    }
}

void AdLib::write_core(int64_t sample, uint8_t index, uint8_t value) { synth_.write(sample, index, value); }

void AdLib::write_timer_control(uint8_t value) {
    const Nanos now = machine_.now();
    timer1_.catch_up(now);
    timer2_.catch_up(now);
    if (value & kResetFlags) {
        timer1_.flag = false;
        timer2_.flag = false;
        return;
    }
    timer1_.masked = value & kMaskTimer1;
    timer2_.masked = value & kMaskTimer2;
    timer1_.set_running(value & kStartTimer1, now);
    timer2_.set_running(value & kStartTimer2, now);
}

uint8_t AdLib::status() {
    const Nanos now = machine_.now();
    timer1_.catch_up(now);
    timer2_.catch_up(now);
    uint8_t status = kStatusOpl2;
    if (timer1_.flag) status |= kStatusTimer1;
    if (timer2_.flag) status |= kStatusTimer2;
    if (timer1_.flag || timer2_.flag) status |= kStatusIrq;
    return status;
}

}  // namespace pc
