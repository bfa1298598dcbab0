// Readers for the data tests: the generated BMP and TMX files read back here independently of
// the demo's loaders, and the outside tools (ImageMagick, Tiled) run on them.
//
// tiled_resaved_map() is also the way for the loader tests to get a map as the Tiled editor
// re-saves it: it copies a map and its sheet into a scratch folder and re-saves the map there
// with `tiled --export-map tmx` (so the image path stays the sheet's plain file name):
//
//     const TestFolder scratch;
//     const auto map = data_files::tiled_resaved_map(data_files::data_dir() / "maps/0_win.tmx", scratch.path());
//     // map is empty if Tiled failed; else load it with the demo's loader and compare.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>


#include "support/test_folder.h"

namespace data_files {

namespace fs = std::filesystem;

inline fs::path data_dir() { return ZOBRAVINE_DATA_DIR; }

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t le(const std::string& bytes, std::size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | uint8_t(bytes.at(at + std::size_t(i)));
    return v;
}

struct Rgb {
    uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend void PrintTo(const Rgb& c, std::ostream* os) { *os << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')'; }
};

// A BMP as any reader takes it: from bfOffBits, rows bottom-up; `pixels` top row first.
struct Bmp {
    uint32_t width = 0, height = 0, colours = 0, pixel_offset = 0, bits = 0, compression = 0, info_size = 0;
    std::vector<Rgb> table;          // 8-bit components as stored
    std::vector<uint8_t> pixels;
    uint8_t at(uint32_t x, uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

inline Bmp read_bmp(const fs::path& file) {
    const std::string bytes = read_text(file);
    Bmp bmp;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        ADD_FAILURE() << file << " is not a BMP";
        return bmp;
    }
    bmp.pixel_offset = le(bytes, 10, 4);
    bmp.info_size = le(bytes, 14, 4);
    bmp.width = le(bytes, 18, 4);
    bmp.height = le(bytes, 22, 4);
    bmp.bits = le(bytes, 28, 2);
    bmp.compression = le(bytes, 30, 4);
    bmp.colours = le(bytes, 46, 4);
    const uint32_t n = bmp.colours ? bmp.colours : 256;
    for (uint32_t i = 0; i < n; ++i) {
        const std::size_t at = 54 + 4 * std::size_t(i);
        bmp.table.push_back({uint8_t(bytes.at(at + 2)), uint8_t(bytes.at(at + 1)), uint8_t(bytes.at(at))});
    }
    if (bytes.size() != bmp.pixel_offset + std::size_t(bmp.width) * bmp.height) {
        ADD_FAILURE() << file << ": " << bytes.size() << " bytes, not the header's picture";
        return bmp;
    }
    bmp.pixels.resize(std::size_t(bmp.width) * bmp.height);
    for (uint32_t row = 0; row < bmp.height; ++row) {
        for (uint32_t x = 0; x < bmp.width; ++x) {
            bmp.pixels[std::size_t(bmp.height - 1 - row) * bmp.width + x] =
                uint8_t(bytes[bmp.pixel_offset + std::size_t(row) * bmp.width + x]);
        }
    }
    return bmp;
}

struct Tmx {
    int width = 0, height = 0;
    std::string image;
    std::vector<int> values;
};

// Reads a map's size and values as plain text: the layer's width and height, then every
// number between the data tag and its end tag.
inline Tmx read_tmx(const fs::path& file) {
    const std::string text = read_text(file);
    Tmx tmx;
    const auto layer = text.find("<layer ");
    const auto image = text.find("<image source=\"");
    if (layer == std::string::npos || image == std::string::npos ||
        std::sscanf(text.c_str() + layer, "<layer id=\"%*d\" name=\"%*[^\"]\" width=\"%d\" height=\"%d\"", &tmx.width,
                    &tmx.height) != 2) {
        ADD_FAILURE() << file << " has no layer";
        return tmx;
    }
    const auto name_start = image + 15;
    tmx.image = text.substr(name_start, text.find('"', name_start) - name_start);
    const auto data = text.find('>', text.find("<data encoding=\"csv\"")) + 1;
    std::stringstream csv(text.substr(data, text.find("</data>") - data));
    for (std::string value; std::getline(csv, value, ',');) tmx.values.push_back(std::stoi(value));
    return tmx;
}

// A stored colour as the DAC takes it.
inline std::array<uint8_t, 3> six_bit(const Rgb& c) { return {uint8_t(c.r >> 2), uint8_t(c.g >> 2), uint8_t(c.b >> 2)}; }

// A map's picture in colour-table indices, rebuilt from its sheet's tiles (value v is tile
// v - 1), with the sheet's colour table.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<Rgb> table;  // 8-bit as stored
    uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

inline Picture picture_of(const std::string& name) {
    const Tmx map = read_tmx(data_dir() / ("maps/" + name + ".tmx"));
    const Bmp sheet = read_bmp(data_dir() / ("maps/" + name + ".bmp"));
    Picture p{16 * map.width, 16 * map.height, {}, sheet.table};
    if (sheet.pixels.empty() || map.values.empty()) return p;
    p.pixels.resize(std::size_t(p.width) * p.height);
    const int columns = int(sheet.width) / 16;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int tile = map.values[std::size_t(y / 16) * map.width + x / 16] - 1;
            p.pixels[std::size_t(y) * p.width + x] =
                sheet.at(uint32_t(16 * (tile % columns) + x % 16), uint32_t(16 * (tile / columns) + y % 16));
        }
    }
    return p;
}

// The map loader's text reads: pieces ending after a newline or after `limit` characters.
inline std::vector<std::string> line_chunks(const std::string& text, std::size_t limit = 127) {
    std::vector<std::string> chunks(1);
    for (char c : text) {
        chunks.back() += c;
        if (c == '\n' || chunks.back().size() == limit) chunks.emplace_back();
    }
    if (chunks.back().empty()) chunks.pop_back();
    return chunks;
}

inline int run(const std::string& command) {
    return std::system(("QT_QPA_PLATFORM=offscreen " + command + " >/dev/null 2>&1").c_str());
}

inline std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        std::array<char, 256> buffer;
        while (std::fgets(buffer.data(), int(buffer.size()), pipe)) out += buffer.data();
        pclose(pipe);
    }
    return out;
}

// A PNG's (or any picture's) pixels as 8-bit RGB, top row first, through ImageMagick.
inline std::vector<Rgb> rgb_pixels(const fs::path& picture, int& width, int& height) {
    std::istringstream size(run_output("identify -format '%w %h' '" + picture.string() + "'"));
    width = height = 0;
    size >> width >> height;
    const fs::path raw = picture.string() + ".rgb";
    std::vector<Rgb> out;
    if (width <= 0 || run("convert '" + picture.string() + "' -alpha off -depth 8 'rgb:" + raw.string() + "'") != 0) {
        ADD_FAILURE() << "ImageMagick cannot read " << picture;
        return out;
    }
    const std::string bytes = read_text(raw);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) out.push_back({uint8_t(bytes[i]), uint8_t(bytes[i + 1]), uint8_t(bytes[i + 2])});
    return out;
}

// Copies `map` and the sheet it names into `scratch`, re-saves the copy with the Tiled editor
// and returns the re-saved file (beside the copied sheet). Empty path if Tiled failed.
inline fs::path tiled_resaved_map(const fs::path& map, const fs::path& scratch) {
    const Tmx tmx = read_tmx(map);
    fs::copy_file(map, scratch / map.filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(map.parent_path() / tmx.image, scratch / tmx.image, fs::copy_options::overwrite_existing);
    const fs::path out = scratch / ("resaved_" + map.filename().string());
    if (run("tiled --export-map tmx '" + (scratch / map.filename().string()).string() + "' '" + out.string() + "'") != 0 ||
        !fs::exists(out)) {
        return {};
    }
    return out;
}

}  // namespace data_files

