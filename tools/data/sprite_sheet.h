// Lays sprite frames out as the demo's sprite-sheet loader cuts them: square frames of 8, 16 or
// 32 pixels, numbered left to right along each row of frames, rows top to bottom. Index 0 is
// transparent when the frame is drawn.
#pragma once

#include <vector>

#include "raster.h"

namespace data {

// Refuses (std::runtime_error) what the loader cannot take: a frame size other than 8, 16 or
// 32, frames of another size, a frame count that does not fill `columns` x rows, a sheet side
// of 256 or more, a sheet over 32768 pixels (the raw sheet and the cut frames share the
// 65535-byte buffer at offset 32768) or cut frames over 32767 bytes.
Canvas sprite_sheet(const std::vector<Canvas>& frames, int size, int columns);

}  // namespace data
