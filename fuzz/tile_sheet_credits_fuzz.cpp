// The credits loader (state 27): the tile store starts at 0xBBB0, over the font's glyphs.
#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {.scene_state = loader_state(kSceneCredits)}, [](const char* name) { load_tile_sheet(name, 0); });
}
