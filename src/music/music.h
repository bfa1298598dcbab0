// Music: OPL2 access and card detection, the IMF loader and the player on the timer tick.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern uint16_t music_mode;  // 2 with the card, 0 when sound is off
extern InterruptHandler saved_timer_vector;

void opl_write(uint8_t reg, uint8_t value);
void opl_reset();
// The presence test's verdict on its two status reads: no flag before timer 1 was started,
// and afterwards the IRQ and timer 1 flags without timer 2's.
bool adlib_answers(uint8_t status_before, uint8_t status_after);
void adlib_detect();

// One converted record in music_buffer.
struct MusicEvent {
    uint8_t reg;
    uint8_t value;
    uint8_t delay;  // ticks of 1/60 s; 0 = the next event in the same tick
};

// The song as the player takes it: one block read, then the first kMusicEventCount 4-byte
// records converted in place, front to back. A pass ends after the event at kMusicWrapOffset,
// the three bytes just past the converted ones.
constexpr uint16_t kMusicReadSize = 65372;
constexpr uint16_t kMusicEventCount = 16356;
constexpr uint16_t kMusicWrapOffset = 0xBFAC;  // 3 * kMusicEventCount

// Interval timer channel 0 divisors of the 1 193 182 Hz clock: 60.001 Hz while the song plays
// from the interrupt, and 18.2 Hz when it is handed back (65535, one short of the BIOS's 65536).
constexpr uint16_t kTimerDivisorPlaying = 0x4DAE;
constexpr uint16_t kTimerDivisorRestore = 0xFFFF;

extern uint16_t music_pos;   // byte offset of the next event in music_buffer
extern uint16_t music_wait;  // ticks before it is due
// Whether the last load left a song the tick can play; a missing, unreadable or delay-less file
// leaves the demo silent (with a line on the console) instead of stuck in the tick.
extern bool music_playable;
void music_load(const char* name);
void music_tick();
void music_timer_handler();
void music_step();
void music_hook();
void music_unhook();
void music_stop();
