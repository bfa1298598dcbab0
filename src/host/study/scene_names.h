// The demo's scenes as a user picks them: by number on the command line, by name in --help, the
// inspector and the seek messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The scenes in the sequencer's order; scene n has the loader state 2n + 1 and the runner 2n + 2.
constexpr std::string_view kSceneNames[] = {"8086",  "persp", "land",     "homer",    "cog2d",
                                            "cog3d", "lisa",  "plasma",   "tower",    "rotozoom",
                                            "chip",  "ship",  "parallax", "credits"};
constexpr int kScenes = static_cast<int>(std::size(kSceneNames));

// Whether `state` (a value of scene_state) runs a scene's loader.
constexpr bool is_loader_state(uint16_t state) { return state % 2 == 1 && state < 2 * kScenes; }

// The part of the sequence a value of scene_state belongs to: -1 the intro, 0 to 13 the scenes
// (loader and runner alike), kScenes the restart, and -2 for a value that dispatches nothing.
constexpr int sequence_part(uint16_t state) {
    if (state == 0) return -1;
    if (state <= 2 * kScenes) return (state - 1) / 2;
    return state == 2 * kScenes + 1 ? kScenes : -2;
}

// What a value of scene_state means: "intro", "land loader", "land", "restart", or "" for
// a value that dispatches nothing.
std::string scene_state_meaning(uint16_t state);

}  // namespace host
