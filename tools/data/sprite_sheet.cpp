#include "sprite_sheet.h"

#include <stdexcept>
#include <string>

namespace data {

Canvas sprite_sheet(const std::vector<Canvas>& frames, int size, int columns) {
    if (size != 8 && size != 16 && size != 32) throw std::runtime_error("sprite frames of " + std::to_string(size) + " pixels");
    const int count = int(frames.size());
    if (count == 0 || columns <= 0 || count % columns != 0) {
        throw std::runtime_error(std::to_string(count) + " sprite frames do not fill rows of " + std::to_string(columns));
    }
    const int width = size * columns, height = size * (count / columns);
    if (width >= 256 || height >= 256 || width * height > 32768) {
        throw std::runtime_error("a sprite sheet of " + std::to_string(width) + " x " + std::to_string(height));
    }
    if (count * (size * size + 2) > 32767) {
        throw std::runtime_error(std::to_string(count) + " sprite frames of " + std::to_string(size) + " overrun the buffer");
    }
    Canvas sheet(width, height);
    for (int i = 0; i < count; ++i) {
        const Canvas& frame = frames[std::size_t(i)];
        if (frame.width() != size || frame.height() != size) throw std::runtime_error("a sprite frame of another size");
        sheet.blit(frame, size * (i % columns), size * (i / columns));
    }
    return sheet;
}

}  // namespace data
