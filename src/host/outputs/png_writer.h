// Screenshots: a picture of 0x00RRGGBB pixels as an 8-bit RGB PNG (libpng).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Throws std::runtime_error naming the file when it cannot be written.
void write_png(const std::string& path, int width, int height, const uint32_t* pixels);

}  // namespace host
