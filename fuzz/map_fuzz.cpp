// A play-page map outside the 8086 scene, here as the land runner reloads its own: the
// first screen from map row 0, then the palette upload.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = runner_state(kSceneLand)}, [](const char* name) { load_map(name, 0); });
}
