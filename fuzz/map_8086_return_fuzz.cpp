// The 8086 runner's return to the top (state 2, phase 3): the play page redrawn without touching
// the colours it keeps in the DAC.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = runner_state(kScene8086), .scene_phase = k8086ReturnPhase}, [](const char* name) { load_map(name, 0); });
}
