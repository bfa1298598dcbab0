// A raw picture as the parallax loader (state 25) reads the rocket's frames: pixels only, the
// screen left alone.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = loader_state(kSceneParallax)}, [](const char* name) { load_bitmap(name); });
}
