// Small 8-bit BMP files for loader tests, written byte by byte from the fields the loaders read,
// so that a test can also write the odd shapes (short files, other header values) they must
// survive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct BmpFixture {
    int width = 16;
    int height = 16;
    uint32_t colours_used = 0;                // biClrUsed as stored (0 means 256)
    std::vector<uint8_t> colour_table;        // 4 bytes an entry: blue, green, red, reserved
    std::vector<uint8_t> pixels;              // bottom row first, width x height
    uint32_t pixel_offset = 0;                // 0: right after the colour table
    uint16_t bit_count = 8;
    uint32_t compression = 0;

    // Fills the table with `entries` entries whose colour i is (i, 2i, 3i) in 8-bit units.
    BmpFixture& with_colours(uint32_t entries) {
        colours_used = entries;
        colour_table.clear();
        for (uint32_t i = 0; i < (entries == 0 ? 256 : entries); ++i) {
            colour_table.insert(colour_table.end(), {uint8_t(3 * i), uint8_t(2 * i), uint8_t(i), 0});
        }
        return *this;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
        auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
        const uint32_t offset = pixel_offset ? pixel_offset : 54 + uint32_t(colour_table.size());
        out.push_back('B');
        out.push_back('M');
        u32(offset + uint32_t(pixels.size()));
        u32(0);
        u32(offset);
        u32(40);
        u32(uint32_t(width));
        u32(uint32_t(height));
        u16(1);
        u16(bit_count);
        u32(compression);
        u32(uint32_t(pixels.size()));
        u32(2835);
        u32(2835);
        u32(colours_used);
        u32(0);
        out.insert(out.end(), colour_table.begin(), colour_table.end());
        if (out.size() < offset) out.resize(offset, 0);
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }

    void write(const std::filesystem::path& file) const {
        std::filesystem::create_directories(file.parent_path().empty() ? "." : file.parent_path());
        const std::vector<uint8_t> data = bytes();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                     std::streamsize(data.size()));
    }
};
