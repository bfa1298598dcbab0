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

// What a value of scene_state means: "intro", "land loader", "land", "restart", or "" for
// a value that dispatches nothing.
std::string scene_state_meaning(uint16_t state);

}  // namespace host
