#include "line_copy.h"

#include <emmintrin.h>

#include <cstring>

namespace pc {

void copy_line_out(uint32_t* to, const uint32_t* from, size_t count) {
    // Streaming stores take whole 16-byte blocks at 16-byte boundaries; the rest goes as usual.
    size_t head = 0;
    while (head < count && reinterpret_cast<uintptr_t>(to + head) % sizeof(__m128i) != 0) ++head;
    std::memcpy(to, from, head * sizeof *to);
    constexpr size_t kBlock = sizeof(__m128i) / sizeof *to;
    size_t done = head;
    for (; done + kBlock <= count; done += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done), block);
    }
    std::memcpy(to + done, from + done, (count - done) * sizeof *to);
}

// Streaming stores are ordered against nothing else until a fence.
void finish_lines_out() { _mm_sfence(); }

}  // namespace pc
