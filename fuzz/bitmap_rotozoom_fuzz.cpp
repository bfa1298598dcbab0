// The rotozoom loader (state 19): the palette uploaded and the scene's lines cleared before the
// texture is read.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = loader_state(kSceneRotozoom)}, [](const char* name) { load_bitmap(name); });
}
