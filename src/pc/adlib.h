// The AdLib card: a YM3812 (OPL2) at 0x388 (register select on write, status on read) and
// 0x389 (register data). The card keeps the chip's two timers and its status byte itself,
// computed from virtual time whenever the program looks, and hands every data write to its
// sound core (opl_synth.h), which renders kOplSampleRate mono samples per second of virtual
// time: the sound up to a write is rendered before the write takes effect.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "machine.h"
#include "opl_synth.h"

namespace pc {

// The card's output stage. The DAC's signal leaves the card through a coupling capacitor, which
// with the input it drives (a line input's ten-odd kilohms) makes a first-order high-pass of a
// few hertz: the card's jack carries no DC, however far from zero the chip's mix sits. Here the
// pole is at 1 - 2^-11, a time constant of 2048 samples (41 ms) and a corner of 3.9 Hz, as
// 4.7 uF into 8.8 kOhm would give: more than three octaves below the lowest note of a bass, so
// that the music passes untouched while a step of DC has died away within a fifth of a second.
// Integer arithmetic throughout, so that every build makes the same samples.
class OutputStage {
public:
    static constexpr int kPoleShift = 11;
    static double corner_hz();

    // Passes `count` of the chip's samples in place.
    void pass(int16_t* samples, size_t count);

private:
    int64_t charge_ = 0;  // the capacitor's voltage: the DC taken out, in 1/65536 of a unit
};

class AdLib : public Device {
public:
    static constexpr uint16_t kIndexPort = 0x388;
    static constexpr uint16_t kDataPort = 0x389;

    // `sound_thread`: the core renders on a thread of its own (see OplSynth).
    AdLib(Machine& machine, OplCore core, bool sound_thread = false);
    ~AdLib() override;
    uint8_t read_port(uint16_t port) override;
    void write_port(uint16_t port, uint8_t value) override;
    // Renders the mono samples (kOplSampleRate) due up to time `until` and appends them, as they
    // leave the card's jack (through the output stage): sample n covers n / kOplSampleRate s, and
    // floor(until * kOplSampleRate / 1 s) are due.
    void render_until(Nanos until, std::vector<int16_t>& out);
    // With the stage out of circuit the samples are the chip's own (a probe at its DAC), for the
    // tests that look at what the chip makes.
    void set_output_stage(bool in_circuit) { output_stage_in_circuit_ = in_circuit; }
    int64_t samples_rendered() const { return synth_.samples_handed_out(); }
    // Virtual time has come to `now` (the machine says so as it passes).
    void time_passes(Nanos now) { synth_.time_passes(now); }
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
    void write_timer_control(uint8_t value);
    void write_waveform_enable(uint8_t value, int64_t sample);
    void write_core(int64_t sample, uint8_t index, uint8_t value);
    uint8_t status();

    Machine& machine_;
    OplSynth synth_;
    OutputStage output_stage_;
    bool output_stage_in_circuit_ = true;
    // Register 0x01 bit 5 and the waveform registers 0xE0-0xF5 as the program wrote them. Not
    // every core has the enable bit (the Nuked core is a YMF262), so the card keeps it and gives
    // each core the waveform the YM3812 plays: the register's own while enabled, else the sine.
    bool waveform_enable_ = false;
    std::array<uint8_t, 0x16> waveforms_{};
    uint8_t index_ = 0;
    std::array<uint8_t, 256> registers_{};
    Timer timer1_{80 * kMicrosecond};
    Timer timer2_{320 * kMicrosecond};
};

}  // namespace pc
