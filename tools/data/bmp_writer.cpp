#include "bmp_writer.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace data {

void check_palette_discipline(const Palette& palette) {
    const std::size_t n = palette.entries.size();
    if (n == 0 || n > 256) throw std::runtime_error("colour table of " + std::to_string(n) + " entries");
    if (n <= kFirstTextEntry) return;
    for (std::size_t i = kFirstTextEntry; i < 256; ++i) {
        if (i >= n || !(palette.entries[i] == kTextColours[i - kFirstTextEntry])) {
            throw std::runtime_error("colour table of " + std::to_string(n) + " entries whose entry " +
                                     std::to_string(i) + " is not the text colour");
        }
    }
}

// The loaders take the 8-bit components back to the DAC by shifting right 2; repeating the top
// bits gives other readers the full-range colour the DAC shows, (v << 2) | (v >> 4).
static uint8_t eight_bit(uint8_t six) { return uint8_t((six << 2) | (six >> 4)); }

void write_bmp(const std::filesystem::path& file, const Canvas& picture, const Palette& palette,
               const BmpLayout& layout) {
    const std::string name = file.string();
    check_palette_discipline(palette);
    const int w = picture.width(), h = picture.height();
    if (w % layout.width_multiple != 0 || h % layout.height_multiple != 0) {
        throw std::runtime_error(name + ": " + std::to_string(w) + " x " + std::to_string(h) + " is not a multiple of " +
                                 std::to_string(layout.width_multiple) + " x " + std::to_string(layout.height_multiple));
    }
    // The loaders keep only the low 16 bits of each dimension.
    if (w > 0xFFFF || h > 0xFFFF) throw std::runtime_error(name + ": picture too large");
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t v = picture.at(x, y);
            if (v >= palette.entries.size()) {
                throw std::runtime_error(name + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                         ") uses entry " + std::to_string(v) + " past the colour table");
            }
            if (layout.text_colours_only && v < kFirstTextEntry && !(layout.transparent_zero && v == 0)) {
                throw std::runtime_error(name + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                         ") uses entry " + std::to_string(v) + ", not a text colour");
            }
        }
    }

    const uint32_t table_bytes = 4 * uint32_t(palette.entries.size());
    const uint32_t pixel_offset = layout.pixels_at_1078 ? 1078 : 54 + table_bytes;
    const uint32_t image_bytes = uint32_t(w) * uint32_t(h);
    std::string out;
    auto u16 = [&](uint32_t v) { out += char(v & 0xFF); out += char((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    out += "BM";
    u32(pixel_offset + image_bytes);       // bfSize
    u32(0);                                // bfReserved1, bfReserved2
    u32(pixel_offset);                     // bfOffBits
    u32(40);                               // biSize
    u32(uint32_t(w));
    u32(uint32_t(h));                      // positive: rows bottom-up
    u16(1);                                // biPlanes
    u16(8);                                // biBitCount
    u32(0);                                // biCompression: BI_RGB
    u32(image_bytes);
    u32(2835);                             // 72 dpi, both ways
    u32(2835);
    u32(uint32_t(palette.entries.size())); // biClrUsed
    u32(0);                                // biClrImportant
    for (const Colour6& c : palette.entries) {
        out += char(eight_bit(c.b));
        out += char(eight_bit(c.g));
        out += char(eight_bit(c.r));
        out += char(0);
    }
    out.resize(pixel_offset, char(0));
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) out += char(picture.at(x, y));
    }

    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(out.data(), std::streamsize(out.size()));
    if (!stream) throw std::runtime_error(name + ": cannot write");
}

}  // namespace data
