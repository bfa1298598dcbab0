// A scene's tile sheet as the intro and every scene loader but the lisa and credits ones load it.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = 0}, [](const char* name) { load_tile_sheet(name, 0); });
}
