// The 8086 runner's return to the top (state 2, phase 3): the play page redrawn without touching
// the colours it keeps in the DAC.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = 2, .scene_phase = 3}, [](const char* name) { load_map(name, 0); });
}
