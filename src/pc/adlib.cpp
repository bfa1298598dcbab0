#include "adlib.h"

#include <adplug/emuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>

#include <algorithm>

namespace pc {

namespace {

// Samples rendered per call into the core, to keep the scratch buffer small.
constexpr int64_t kRenderChunk = 1024;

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

int64_t samples_due(Nanos t) {
    if (t <= 0) return 0;
    return static_cast<int64_t>(static_cast<__int128>(t) * kOplSampleRate / kSecond);
}

std::unique_ptr<Copl> make_core(OplCore core) {
    switch (core) {
    case OplCore::Mame: return std::make_unique<CEmuopl>(kOplSampleRate, true, false);
    case OplCore::Woody: return std::make_unique<CWemuopl>(kOplSampleRate, true, false);
    case OplCore::Nuked: break;
    }
    return std::make_unique<CNemuopl>(kOplSampleRate);
}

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

AdLib::AdLib(Machine& machine, OplCore core)
    : machine_(machine),
      core_(make_core(core)),
      frame_shorts_(core == OplCore::Nuked ? 2 : 1),
      scratch_(static_cast<size_t>(kRenderChunk * 2)) {
    core_->init();
}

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
    const int64_t sample = std::max(samples_due(now), samples_rendered_);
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

void AdLib::write_core(int64_t sample, uint8_t index, uint8_t value) { writes_.push_back({sample, index, value}); }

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

void AdLib::render_until(Nanos until, std::vector<int16_t>& out) {
    const int64_t due = samples_due(until);
    while (!writes_.empty() && writes_.front().sample <= due) {
        const Write write = writes_.front();
        writes_.pop_front();
        render_samples(write.sample - samples_rendered_, out);
        core_->write(write.index, write.value);
    }
    render_samples(due - samples_rendered_, out);
}

void AdLib::render_samples(int64_t count, std::vector<int16_t>& out) {
    while (count > 0) {
        const int64_t chunk = std::min(count, kRenderChunk);
        core_->update(scratch_.data(), static_cast<int>(chunk));
        // The stereo core gives left and right alike for an OPL2 program: keep the left.
        for (int64_t i = 0; i < chunk; ++i) out.push_back(scratch_[static_cast<size_t>(i * frame_shorts_)]);
        samples_rendered_ += chunk;
        count -= chunk;
    }
}

}  // namespace pc
