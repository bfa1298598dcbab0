// The 8086 scene's loader (state 1): the first screen from map row 15 down, 240 lines into the map.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = loader_state(kScene8086)}, [](const char* name) { load_map(name, 0); });
}
