// The demo driver: the sequencer's state, the three far buffers, start-up and shut-down.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern uint16_t scene_state;  // 2n+1 loader of scene n, 2n+2 its runner, 29 restart
extern uint16_t scene_timer;  // runner calls since the scene's loader finished
extern uint16_t scene_phase;
extern uint16_t scene_var1, scene_var2, scene_var3, scene_var4;

constexpr uint16_t kTileSheetBufferSize = 65535;
constexpr uint16_t kMusicBufferSize = 65535;
constexpr uint16_t kSpriteSlotCount = 13;

extern FarPtr tile_sheet_buffer;  // raw pixels of the last sheet or picture read
extern FarPtr sprite_slots;       // kSpriteSlotCount SpriteSlot records (sprites/sprites.h)
extern FarPtr music_buffer;       // converted MusicEvents (music/music.h)

void start_up();
void shut_down();
void flush_keyboard();

// The program's entry point, called by the host with the demo's own command line.
int demo_main(int argc, char** argv);

// A data file the demo cannot use (missing, unreadable, outside the subset its loader reads):
// shuts down to text mode, prints one line naming the file and the fault, ends with status 1.
[[noreturn]] void data_file_error(const char* name, const char* fault);
