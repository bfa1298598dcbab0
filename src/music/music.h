// Music: OPL2 access and card detection, the IMF loader and the player on the timer tick.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern uint16_t music_mode;  // 2 with the card, 0 when sound is off
extern InterruptHandler saved_timer_vector;

void opl_write(uint8_t reg, uint8_t value);
void opl_reset();
void adlib_detect();

// One converted record in music_buffer.
struct MusicEvent {
    uint8_t reg;
    uint8_t value;
    uint8_t delay;  // ticks of 1/60 s; 0 = the next event in the same tick
};

extern uint16_t music_pos;
extern uint16_t music_wait;
void music_load(const char* name);
void music_tick();
void music_timer_handler();
void music_step();
void music_hook();
void music_unhook();
void music_stop();
