// Writes maps in the line layout the Tiled editor itself saves: an XML declaration, the long map
// tag, a three-line embedded tileset whose image is the sheet's BMP, the layer tag, the CSV data
// tag, one CSV row per map row and the closing tags. The demo's map loader reads this layout as
// text: it skips six 127-character chunks (the map tag counts twice, being over 127 characters),
// scans the seventh for the layer's size, skips the data line and scans the values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace data {

struct TileMap {
    int width = 0, height = 0;     // in tiles
    std::vector<uint16_t> values;  // row-major TMX values: tile t of the sheet is t + 1, 0 empty
};

struct TmxTileset {
    std::string name;        // also the layer's name (at most 24 characters)
    std::string image;       // the sheet's file name, relative to the map's folder
    int image_width = 0, image_height = 0;
};

// The file's text; refuses (std::runtime_error) a map the loader could not read: more than 8192
// cells, a value past the sheet's tiles, a name the layer scan cannot take.
std::string tmx_text(const TileMap& map, const TmxTileset& tileset);
void write_tmx(const std::filesystem::path& file, const TileMap& map, const TmxTileset& tileset);

// The chunk rule of the map loader, for checking a file's text: splits it as the loader's
// 128-byte line reads do (each piece ends after a newline or after 127 characters).
std::vector<std::string> loader_chunks(const std::string& text, std::size_t limit = 127);

}  // namespace data
