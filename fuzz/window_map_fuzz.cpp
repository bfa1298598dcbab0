// A map drawn into the window area: the window's own (load_window, the ship runner) and the ones
// the 8086 and credits runners show there.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = 0}, [](const char* name) { load_map(name, 1); });
}
