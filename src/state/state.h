// The state every part of the demo shares: the sequencer's globals, which the loaders and
// runners talk through, and the three far buffers that start-up allocates for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"
#include "state/sequence.h"

extern uint16_t scene_state;  // loader_state(n), runner_state(n) or kRestartState (state/sequence.h)
extern uint16_t scene_timer;  // runner calls since the scene's loader finished
extern uint16_t scene_phase;  // the 8086 scene's and the credits' own sub-state
// The 8086 scene's phase of the way back to the picture's top, in which it keeps its own
// colours in the DAC: the map loader uploads no palette while scene_phase holds it.
constexpr uint16_t k8086ReturnPhase = 3;
extern uint16_t scene_var1, scene_var2, scene_var3, scene_var4;

// The sheet loaders index tile_sheet_buffer with 16-bit offsets; it is allocated one byte
// longer than its nominal size (the same 4096 paragraphs) so that every such index lands in it
// and the last byte stays 0.
constexpr uint16_t kTileSheetBufferSize = 65535;
constexpr size_t kTileSheetBufferAllocation = 65536;
constexpr uint16_t kMusicBufferSize = 65535;
constexpr uint16_t kSpriteSlotCount = 13;
constexpr size_t kSpriteSlotBytes = 808;  // one SpriteSlot record (sprites/sprites.h)

extern FarPtr tile_sheet_buffer;  // raw pixels of the last sheet or picture read
extern FarPtr sprite_slots;       // kSpriteSlotCount SpriteSlot records
extern FarPtr music_buffer;       // converted MusicEvents (music/music.h)
