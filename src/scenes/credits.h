// The credits: a roll 20 tiles wide and 60 tile rows long that scrolls up for ever, one line
// every two frames, while its colours flow through DAC entries 0-63; after 5000 frames the
// sequencer moves on to the restart.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kCreditsCycleColours = 64;  // DAC entries 0-63
// The cycled pattern of 64 colours, stored twice so that 64 entries from any phase are
// contiguous.
extern const std::array<uint8_t, 6 * kCreditsCycleColours> credits_colours;

void load_credits();
void run_credits();
// DAC entries 0-63 take the 64 entries of credits_colours from byte offset cycle_pos; cycle_pos
// then moves back one entry, from 3 round to 192.
void cycle_palette_credits();
