// The demo driver: the sequencer's state, the three far buffers, start-up and shut-down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"

extern uint16_t scene_state;  // 2n+1 loader of scene n, 2n+2 its runner, 29 restart
extern uint16_t scene_timer;  // runner calls since the scene's loader finished
extern uint16_t scene_phase;
extern uint16_t scene_var1, scene_var2, scene_var3, scene_var4;

// The sheet loaders index tile_sheet_buffer with 16-bit offsets; it is allocated one byte
// longer than its nominal size (the same 4096 paragraphs) so that every such index lands in it
// and the last byte stays 0.
constexpr uint16_t kTileSheetBufferSize = 65535;
constexpr size_t kTileSheetBufferAllocation = 65536;
constexpr uint16_t kMusicBufferSize = 65535;
constexpr uint16_t kSpriteSlotCount = 13;

extern FarPtr tile_sheet_buffer;  // raw pixels of the last sheet or picture read
extern FarPtr sprite_slots;       // kSpriteSlotCount SpriteSlot records (sprites/sprites.h)
extern FarPtr music_buffer;       // converted MusicEvents (music/music.h)

// ---- The sequencer: one dispatch slot per state 1-29; a null slot does nothing, not even the
// advance that follows a loader.
constexpr uint16_t kSceneCount = 14;
constexpr uint16_t kRestartState = 29;
constexpr uint8_t kEscape = 27;
using SceneOperation = void (*)();
extern SceneOperation scene_dispatch[kRestartState];
// The scene number a command-line argument selects: decimal with optional leading blanks and
// sign, up to the first non-digit (none: 0), low 16 bits unsigned, at most kSceneCount - 1.
uint16_t scene_from_argument(const char* text);
// Dispatches on scene_state until a key with code kEscape is read, one key per pass.
void run_sequencer();
// State 29: back to the first scene under a closed window, without the intro.
void restart_sequence();

// ---- Start-up and shut-down.
void start_up();
void shut_down();
void flush_keyboard();

// The program's entry point, called by the host with the demo's own command line.
int demo_main(int argc, char** argv);

// A data file the demo cannot use (missing, unreadable, outside the subset its loader reads):
// shuts down to text mode, prints one line naming the file and the fault, ends with status 1.
[[noreturn]] void data_file_error(const char* name, const char* fault);
