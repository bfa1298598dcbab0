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

std::vector<Tile> linear_tiles(const Canvas& picture, uint8_t fill) {
    if (picture.width() % 4 != 0) throw std::invalid_argument("a linear picture's width must be a multiple of 4");
    const int line_bytes = picture.width() / 4;
    const int bytes = line_bytes * picture.height();
    std::vector<Tile> tiles(std::size_t((bytes + 63) / 64));
    for (Tile& tile : tiles) tile.fill(fill);
    for (int n = 0; n < bytes; ++n) {
        const int line = n / line_bytes, byte = n % line_bytes;
        const int y = (n % 64) / 4, j = n % 4;
        Tile& tile = tiles[std::size_t(n / 64)];
        for (int k = 0; k < 4; ++k) tile[std::size_t(16 * y + 4 * j + k)] = picture.at(4 * byte + k, line);
    }
    return tiles;
}

SceneSheet scene_sheet_with_blocks(const Tiling& tiling, const std::vector<LinearBlock>& blocks, int tile_limit,
                                   uint8_t fill) {
    constexpr int kSlotsReadWhole = 240;
    std::vector<const Tile*> slots(kSlotsReadWhole, nullptr);
    for (const LinearBlock& block : blocks) {
        for (std::size_t i = 0; i < block.tiles.size(); ++i) {
            const int slot = block.first_slot + int(i);
            if (slot < 0 || slot >= kSlotsReadWhole) {
                throw std::runtime_error("a linear block reaches slot " + std::to_string(slot) + ", past the " +
                                         std::to_string(kSlotsReadWhole) + " a sheet is read whole with");
            }
            if (slots[std::size_t(slot)]) throw std::runtime_error("two linear blocks in slot " + std::to_string(slot));
            slots[std::size_t(slot)] = &block.tiles[i];
        }
    }
    std::vector<int> slot_of_tile;
    for (int slot = 0; slot < tile_limit && slot_of_tile.size() < tiling.tiles.size(); ++slot) {
        if (slots[std::size_t(slot)]) continue;
        slots[std::size_t(slot)] = &tiling.tiles[slot_of_tile.size()];
        slot_of_tile.push_back(slot);
    }
    if (slot_of_tile.size() < tiling.tiles.size()) {
        throw std::runtime_error("a picture of " + std::to_string(tiling.tiles.size()) + " tiles beside its linear blocks: only " +
                                 std::to_string(slot_of_tile.size()) + " slots are free below slot " +
                                 std::to_string(tile_limit));
    }
    int used = 0;
    for (int slot = 0; slot < kSlotsReadWhole; ++slot) {
        if (slots[std::size_t(slot)]) used = slot + 1;
    }
    SceneSheet out{Canvas(256, 16 * std::max(1, (used + 15) / 16), fill), TileMap{tiling.width, tiling.height, {}}};
    for (int slot = 0; slot < used; ++slot) {
        if (slots[std::size_t(slot)]) place_tile(out.sheet, *slots[std::size_t(slot)], slot);
    }
    for (int cell : tiling.cells) out.map.values.push_back(uint16_t(slot_of_tile[std::size_t(cell)] + 1));
    return out;
}

}  // namespace data
