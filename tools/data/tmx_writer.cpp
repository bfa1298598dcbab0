/*
 * Builds the whole map file as one string, checks it against the reading pattern of the map
 * loader, and only then lets it reach the disk. Input checks come first, so the text is assembled
 * from values already known to fit. The finished text is then split by the same chunk rule the
 * loader uses, and a layout that has shifted is thrown out as an exception.
 */
#include "tmx_writer.h"

#include <fstream>
#include <stdexcept>

namespace data {

std::string tmx_text(const TileMap& map, const TmxTileset& tileset) {
    // Testing the signs first keeps a negative size from turning huge in the cast; the size_t
    // product avoids int overflow.
    if (map.width <= 0 || map.height <= 0 || map.values.size() != std::size_t(map.width) * map.height) {
        throw std::runtime_error(tileset.name + ": map of " + std::to_string(map.values.size()) + " values for " +
                                 std::to_string(map.width) + " x " + std::to_string(map.height));
    }
    // map_cells has room for 8192 cells.
    if (map.values.size() > 8192) throw std::runtime_error(tileset.name + ": map of more than 8192 cells");
    // The name goes unescaped into two XML attributes, so quotes and markup characters are
    // refused.
    if (tileset.name.empty() || tileset.name.size() > 24 || tileset.name.find_first_of("\"<>&") != std::string::npos) {
        throw std::runtime_error("layer name \"" + tileset.name + "\" is not 1 to 24 plain characters");
    }
    // Division drops partial tiles: a 40 x 32 sheet gives 2 columns and 4 tiles.
    const int columns = tileset.image_width / 16, tile_count = columns * (tileset.image_height / 16);
    for (uint16_t v : map.values) {
        // Values are one-based, so with 4 tiles 4 is the last tile and 5 is refused.
        if (v > tile_count) throw std::runtime_error(tileset.name + ": map value " + std::to_string(v) + " past the sheet");
    }
    const std::string w = std::to_string(map.width), h = std::to_string(map.height);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" +
            w + "\" height=\"" + h +
            "\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n";
    text += " <tileset firstgid=\"1\" name=\"" + tileset.name + "\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"" +
            std::to_string(tile_count) + "\" columns=\"" + std::to_string(columns) + "\">\n";
    text += "  <image source=\"" + tileset.image + "\" width=\"" + std::to_string(tileset.image_width) +
            "\" height=\"" + std::to_string(tileset.image_height) + "\"/>\n";
    text += " </tileset>\n";
    text += " <layer id=\"1\" name=\"" + tileset.name + "\" width=\"" + w + "\" height=\"" + h + "\">\n";
    text += "  <data encoding=\"csv\">\n";
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            text += std::to_string(map.values[std::size_t(y) * map.width + x]);
            // Commas also end rows, except the last: a 2 x 2 map gives "1,2,", then "3,4".
            if (x + 1 < map.width || y + 1 < map.height) text += ',';
        }
        text += '\n';
    }
    text += "</data>\n </layer>\n</map>\n";

    // The layer tag must be the seventh chunk the loader reads, and the data tag fit its
    // 63-character read: a guard against a long image path or a short map tag shifting them.
    const auto chunks = loader_chunks(text);
    if (chunks.size() < 8 || chunks[6].rfind(" <layer ", 0) != 0 || chunks[7].size() > 63) {
        throw std::runtime_error(tileset.name + ": the layer tag is not the seventh line chunk");
    }
    return text;
}

void write_tmx(const std::filesystem::path& file, const TileMap& map, const TmxTileset& tileset) {
    // Building before opening means a refused map leaves an existing file untouched.
    const std::string text = tmx_text(map, tileset);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps each newline one byte, as the chunk check counted it.
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
    if (!stream) throw std::runtime_error(file.string() + ": cannot write");
}

std::vector<std::string> loader_chunks(const std::string& text, std::size_t limit) {
    std::vector<std::string> chunks;
    std::string chunk;
    for (char c : text) {
        chunk += c;
        // A 130-character line, newline included, becomes pieces of 127 and 3.
        if (c == '\n' || chunk.size() == limit) {
            chunks.push_back(std::move(chunk));
            // A moved-from string has unspecified contents, so it is emptied before reuse.
            chunk.clear();
        }
    }
    if (!chunk.empty()) chunks.push_back(std::move(chunk));
    return chunks;
}

}  // namespace data
