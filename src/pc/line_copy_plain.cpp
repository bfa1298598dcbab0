/*
 * Copies each line with ordinary stores, so finishing needs no fence.
 */
#include "line_copy.h"

#include <cstring>

namespace pc {

void copy_line_out(uint32_t* to, const uint32_t* from, size_t count) { std::memcpy(to, from, count * sizeof *to); }

void finish_lines_out() {}

}  // namespace pc
