// The lisa scene's loader (state 13), whose colour cycle starts at 42.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = loader_state(kSceneLisa)}, [](const char* name) { load_tile_sheet(name, 0); });
}
