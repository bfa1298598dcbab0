// The sequence that scene_state walks: fourteen scenes, each a loader run once and a runner
// called once a frame, then the restart. The one home of the state numbers, for the demo, for the
// host's names of the scenes and for the benchmarks.
#pragma once

#include <cstdint>

// The scenes in the order they play.
enum Scene : uint16_t {
    kScene8086,
    kScenePersp,
    kSceneLand,
    kSceneHomer,
    kSceneCog2d,
    kSceneCog3d,
    kSceneLisa,
    kScenePlasma,
    kSceneTower,
    kSceneRotozoom,
    kSceneChip,
    kSceneShip,
    kSceneParallax,
    kSceneCredits,
};
constexpr uint16_t kSceneCount = 14;

// Each scene's name, as its loader and runner carry it (load_<name>, run_<name>).
constexpr const char* kSceneNames[kSceneCount] = {"8086",  "persp",    "land", "homer", "cog2d",
                                                  "cog3d", "lisa",     "plasma", "tower", "rotozoom",
                                                  "chip",  "ship",     "parallax", "credits"};

// Scene n's loader runs in state 2n + 1, its runner in 2n + 2; the state after the last runner
// restarts the sequence. 0 is the intro's, before the first scene.
constexpr uint16_t loader_state(uint16_t scene) { return static_cast<uint16_t>(2 * scene + 1); }
constexpr uint16_t runner_state(uint16_t scene) { return static_cast<uint16_t>(2 * scene + 2); }
constexpr uint16_t kRestartState = loader_state(kSceneCount);
static_assert(kRestartState == 29);

// A loader is run once and the sequencer moves on; a runner moves on by itself.
constexpr bool is_loader_state(uint16_t state) { return state % 2 == 1 && state < kRestartState; }
// The scene a loader or runner state (1 to 28) belongs to.
constexpr uint16_t scene_of_state(uint16_t state) { return static_cast<uint16_t>((state - 1) / 2); }
