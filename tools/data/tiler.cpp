#include "tiler.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace data {

Tiling tile_picture(const Canvas& picture, int limit, const std::string& what) {
    if (picture.width() % 16 != 0 || picture.height() % 16 != 0) {
        throw std::runtime_error(what + ": " + std::to_string(picture.width()) + " x " +
                                 std::to_string(picture.height()) + " is not made of 16 x 16 tiles");
    }
    Tiling tiling;
    tiling.width = picture.width() / 16;
    tiling.height = picture.height() / 16;
    std::map<Tile, int> numbers;
    for (int ty = 0; ty < tiling.height; ++ty) {
        for (int tx = 0; tx < tiling.width; ++tx) {
            Tile tile;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) tile[std::size_t(16 * y + x)] = picture.at(16 * tx + x, 16 * ty + y);
            }
            auto [it, fresh] = numbers.try_emplace(tile, int(tiling.tiles.size()));
            if (fresh) tiling.tiles.push_back(tile);
            tiling.cells.push_back(it->second);
        }
    }
    if (int(tiling.tiles.size()) > limit) {
        throw std::runtime_error(what + " needs " + std::to_string(tiling.tiles.size()) +
                                 " distinct tiles, more than the " + std::to_string(limit) + " it may use");
    }
    return tiling;
}

static void place_tile(Canvas& sheet, const Tile& tile, int slot) {
    const int columns = sheet.width() / 16;
    const int x0 = 16 * (slot % columns), y0 = 16 * (slot / columns);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) sheet.set(x0 + x, y0 + y, tile[std::size_t(16 * y + x)]);
    }
}

static TileMap map_of(const Tiling& tiling, int first_value) {
    TileMap map{tiling.width, tiling.height, {}};
    for (int cell : tiling.cells) map.values.push_back(uint16_t(cell + first_value));
    return map;
}

SceneSheet scene_sheet(const Tiling& tiling, int columns, uint8_t fill) {
    const int count = int(tiling.tiles.size());
    if (count > kSceneTileLimit) throw std::runtime_error("a scene sheet of " + std::to_string(count) + " tiles");
    if (columns <= 0) throw std::invalid_argument("a sheet without columns");
    const int rows = std::max(1, (count + columns - 1) / columns);
    SceneSheet out{Canvas(16 * columns, 16 * rows, fill), map_of(tiling, 1)};
    for (int t = 0; t < count; ++t) place_tile(out.sheet, tiling.tiles[std::size_t(t)], t);
    return out;
}

SceneSheet window_sheet(const Tiling& tiling, uint8_t fill) {
    const int count = int(tiling.tiles.size());
    if (count > kWindowTileLimit) throw std::runtime_error("a window sheet of " + std::to_string(count) + " tiles");
    SceneSheet out{Canvas(256, 256, fill), map_of(tiling, kWindowFirstSlot + 1)};
    for (int t = 0; t < count; ++t) place_tile(out.sheet, tiling.tiles[std::size_t(t)], kWindowFirstSlot + t);
    return out;
}

}  // namespace data
