/*
 * Packs 32-bit pixels into RGB bytes and has libpng's simplified API write them to a file, turning
 * a failure into an exception.
 */
#include "host/outputs/png_writer.h"

#include <png.h>

#include <stdexcept>
#include <vector>

namespace host {

void write_png(const std::string& path, int width, int height, const uint32_t* pixels) {
    // Both factors are widened before multiplying, so the product is not computed in int.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
        // The pixel 0x00123456 becomes the bytes 12, 34, 56.
        rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr)) {
        // The reason is copied out before the image is released.
        const std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot write " + path + ": " + message);
    }
}

}  // namespace host
