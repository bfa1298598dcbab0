// The AdLib card: register writes to the YM3812 and the presence test at start-up.
#include "music/music.h"

uint16_t music_mode = 0;
InterruptHandler saved_timer_vector = nullptr;

namespace {

constexpr uint16_t kOplIndexPort = 0x388;  // register select on write, status on read
constexpr uint16_t kOplDataPort = 0x389;

constexpr uint8_t kOplTimer1Count = 0x02;
constexpr uint8_t kOplTimerControl = 0x04;
constexpr uint8_t kOplTest = 0x01;
// Register 4 values: mask both timers and stop them; clear the IRQ and timer flags; start
// timer 1 with timer 2 masked.
constexpr uint8_t kTimersReset = 0x60;
constexpr uint8_t kFlagsReset = 0x80;
constexpr uint8_t kTimer1Start = 0x21;
// Register 1 bit 5 lets registers 0xE0-0xF5 choose a waveform other than the sine.
constexpr uint8_t kWaveformSelectEnable = 0x20;

// Status bits 7-5: IRQ, timer 1 expired, timer 2 expired. After timer 1 has run out, a real
// chip shows IRQ and timer 1 only; a floating bus reads 0xFF.
constexpr uint8_t kStatusFlags = 0xE0;
constexpr uint8_t kStatusTimer1Expired = 0xC0;
// Timer 1 counts 80 us units from 0xFF: one unit later it overflows. A hundred status reads
// take at least that long on any bus.
constexpr int kTimer1WaitReads = 100;
constexpr uint8_t kLastRegisterCleared = 0xF5;  // the last waveform-select register
constexpr unsigned kDetectPauseSeconds = 2;  // time to read the message

constexpr uint8_t kTimerTickInterrupt = 0x1C;

}  // namespace

void opl_write(uint8_t reg, uint8_t value) {
    outp(kOplIndexPort, reg);
    outp(kOplDataPort, value);
}

void opl_reset() {
    for (unsigned reg = 1; reg <= 0xFF; ++reg) opl_write(static_cast<uint8_t>(reg), 0);
}

bool adlib_answers(uint8_t status_before, uint8_t status_after) {
    return (status_before & kStatusFlags) == 0 && (status_after & kStatusFlags) == kStatusTimer1Expired;
}

void adlib_detect() {
    opl_write(kOplTimerControl, kTimersReset);
    opl_write(kOplTimerControl, kFlagsReset);
    const uint8_t status_before = inp(kOplIndexPort);
    opl_write(kOplTimer1Count, 0xFF);
    opl_write(kOplTimerControl, kTimer1Start);
    for (int i = 0; i < kTimer1WaitReads; ++i) inp(kOplIndexPort);
    const uint8_t status_after = inp(kOplIndexPort);
    opl_write(kOplTimerControl, kTimersReset);
    opl_write(kOplTimerControl, kFlagsReset);

    if (adlib_answers(status_before, status_after)) {
        for (unsigned reg = 1; reg <= kLastRegisterCleared; ++reg) opl_write(static_cast<uint8_t>(reg), 0);
        opl_write(kOplTest, kWaveformSelectEnable);
        con_printf("\nAdLib card detected.\n");
        disable();
        saved_timer_vector = get_vector(kTimerTickInterrupt);
        enable();
        music_mode = 2;
    } else {
        con_printf("\nAdLib card not detected.\nSound is disabled.\n");
        music_mode = 0;
    }
    dos_sleep(kDetectPauseSeconds);
}
