// The window's sheet, whose bottom two tile rows go to slots 224 and up (load_window, the ship
// runner).
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = 0}, [](const char* name) { load_tile_sheet(name, 1); });
}
