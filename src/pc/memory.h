// CONTRACT (to be filled in): conventional memory and the far heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc.h"

namespace pc {

class Memory {
public:
    explicit Memory(unsigned far_heap_kb);
    FarPtr far_calloc(size_t count, size_t size);
    FarPtr far_realloc(FarPtr block, size_t size);
    void far_free(FarPtr block);
    uint8_t* bytes(FarPtr pointer);
    uint8_t* conventional();  // the 640 KB array, linear address 0
};

}  // namespace pc
