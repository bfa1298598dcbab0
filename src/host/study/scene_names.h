// The demo's scenes as a user picks them: by number on the command line, by name in --help, the
// inspector and the seek messages. The names and the state numbers are the demo's own
// (kSceneNames and the states of state/sequence.h, through the driver's header).
#pragma once

#include <cstdint>
#include <string>

#include "driver/driver.h"

namespace host {

// The part of the sequence a value of scene_state belongs to: -1 the intro, 0 to 13 the scenes
// (loader and runner alike), kSceneCount the restart, and -2 for a value that dispatches nothing.
constexpr int sequence_part(uint16_t state) {
    if (state == 0) return -1;
    if (state < kRestartState) return scene_of_state(state);
    return state == kRestartState ? kSceneCount : -2;
}

// What a value of scene_state means: "intro", "land loader", "land", "restart", or "" for
// a value that dispatches nothing.
std::string scene_state_meaning(uint16_t state);

}  // namespace host
