// The demo driver: the entry point and the scene sequencer that walks scene_state through the
// fourteen scenes and the restart until Escape. The top of the demo: only the host includes it,
// and through it the sequence's states and the scenes' names (state/sequence.h).
#pragma once

#include <cstdint>

#include "state/sequence.h"

// One dispatch slot per state 1-29; a null slot does nothing, not even the advance that
// follows a loader.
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

// The program's entry point, called by the host with the demo's own command line.
int demo_main(int argc, char** argv);
// Every global of the demo back at its value when the program starts, as if DOS loaded it
// afresh: for a second run of demo_main in the same process.
void demo_load();
