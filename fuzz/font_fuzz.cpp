#include "loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_loader(data, size, {}, [](const char* name) { load_font(name); });
}
