// The AdLib card: a YM3812 (OPL2) at 0x388 (register select on write, status on read) and
// 0x389 (register data). The card keeps the chip's two timers and its status byte itself,
// computed from virtual time whenever the program looks, and hands every data write to one of
// libadplug's OPL emulators, which renders kOplSampleRate mono samples per second of virtual
// time: the sound up to a write is rendered before the write takes effect.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "machine.h"

class Copl;

namespace pc {

class AdLib : public Device {
public:
    static constexpr uint16_t kIndexPort = 0x388;
    static constexpr uint16_t kDataPort = 0x389;

    AdLib(Machine& machine, OplCore core);
    ~AdLib() override;
    uint8_t read_port(uint16_t port) override;
    void write_port(uint16_t port, uint8_t value) override;
    // Renders the mono samples (kOplSampleRate) due up to time `until` and appends them:
    // sample n covers n / kOplSampleRate s, and floor(until * kOplSampleRate / 1 s) are due.
    void render_until(Nanos until, std::vector<int16_t>& out);
    int64_t samples_rendered() const { return samples_rendered_; }
    // The chip's 256 registers as the program last wrote them (for the host's inspector).
    const std::array<uint8_t, 256>& registers() const { return registers_; }

private:
    // One of the chip's two 8-bit up-counters: it counts from its preset in steps of `tick`
    // and, on overflowing past 255, reloads the preset and raises its flag unless masked.
    struct Timer {
        Nanos tick;
        uint8_t preset = 0;
        bool running = false;
        bool masked = false;
        bool flag = false;
        Nanos next_overflow = kNever;
        Nanos period() const { return (256 - preset) * tick; }
        void catch_up(Nanos now);
        void set_running(bool run, Nanos now);
    };
    // A data write waiting for the sound to be rendered up to its time.
    struct Write {
        int64_t sample;  // the first sample that hears it
        uint8_t index;
        uint8_t value;
    };

    void write_timer_control(uint8_t value);
    void write_waveform_enable(uint8_t value, int64_t sample);
    void write_core(int64_t sample, uint8_t index, uint8_t value);
    uint8_t status();
    void render_samples(int64_t count, std::vector<int16_t>& out);

    Machine& machine_;
    std::unique_ptr<Copl> core_;
    int frame_shorts_;  // shorts per sample frame the core writes: 2 for the stereo Nuked core
    // Register 0x01 bit 5 and the waveform registers 0xE0-0xF5 as the program wrote them. Not
    // every core has the enable bit (the Nuked core is a YMF262), so the card keeps it and gives
    // each core the waveform the YM3812 plays: the register's own while enabled, else the sine.
    bool waveform_enable_ = false;
    std::array<uint8_t, 0x16> waveforms_{};
    uint8_t index_ = 0;
    std::array<uint8_t, 256> registers_{};
    Timer timer1_{80 * kMicrosecond};
    Timer timer2_{320 * kMicrosecond};
    std::deque<Write> writes_;
    int64_t samples_rendered_ = 0;
    std::vector<short> scratch_;
};

}  // namespace pc
