// Copying a scanned line out to memory that another process reads next (a window's surface,
// which the X server takes the picture from). Ordinary stores would first pull every cache line
// of that memory into this core's cache, from wherever the other reader left it, only to
// overwrite it whole; where the processor has streaming stores the line goes past the cache
// instead, at about half the cost, and leaves the cache to the machine. The build picks the
// implementation (line_copy_streaming.cpp where the compiler has SSE2's streaming stores,
// line_copy_plain.cpp elsewhere); the pixels are the same either way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

void copy_line_out(uint32_t* to, const uint32_t* from, size_t count);
// Every line copied out so far is in memory, for any reader: called before the picture is
// handed over.
void finish_lines_out();

}  // namespace pc
