// Cuts a picture into unique 16 x 16 tiles and a map of them, and lays the tiles out as the
// tile sheet the demo's tile-sheet loader stores in video memory.
//
// Video memory holds 256 tile slots: slots 0..223 take a scene's sheet, slots 224..255 the
// window's. A scene picture may so use at most 224 distinct tiles and the window at most 32;
// the tiler refuses (std::runtime_error) a picture that needs more, naming the count.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"
#include "tmx_writer.h"

namespace data {

using Tile = std::array<uint8_t, 256>;  // 16 rows of 16 indices, top row first

constexpr int kSceneTileLimit = 224;
constexpr int kWindowTileLimit = 32;
constexpr int kWindowFirstSlot = 224;

struct Tiling {
    std::vector<Tile> tiles;   // in order of first appearance, reading the picture row by row
    int width = 0, height = 0; // in tiles
    std::vector<int> cells;    // row-major tile numbers into `tiles`
};

// `picture`'s width and height must be multiples of 16. `limit` is the most distinct tiles the
// picture may need; `what` names it in the refusal.
Tiling tile_picture(const Canvas& picture, int limit, const std::string& what);

// A scene's sheet: the tiles row by row, `columns` to a row (16 gives a 256-pixel-wide sheet),
// the last row padded with `fill`; map values are tile + 1. Refuses more than 224 tiles.
struct SceneSheet {
    Canvas sheet;
    TileMap map;
};
SceneSheet scene_sheet(const Tiling& tiling, int columns, uint8_t fill);

// The window's sheet: 256 x 256, the tiles in its bottom two tile rows (sheet tiles 224..255,
// which the loader stores in the slots of the same numbers), the rest `fill`; map values are
// 225 + tile. Refuses more than 32 tiles.
SceneSheet window_sheet(const Tiling& tiling, uint8_t fill);

// Pictures for the demo's linear latched copies (the ship's block copy, the turning cog's row
// library) are read from the tile store byte after byte across consecutive slots, not tile by
// tile: from a slot's start, plane k's n-th byte is byte n mod 64 of slot n / 64, and byte 4y + j
// of a slot's plane k is its tile's pixel (4j + k, y). linear_tiles lays `picture` out as the
// tiles that such a copy, width / 4 bytes a line and line after line, turns back into the
// picture; the last tile is padded with `fill`. The width must be a multiple of 4.
std::vector<Tile> linear_tiles(const Canvas& picture, uint8_t fill);

// A run of linear tiles and the slot it starts at.
struct LinearBlock {
    int first_slot = 0;
    std::vector<Tile> tiles;
};

// A scene's sheet carrying linear blocks beside a tiled picture: each block in its own slots,
// the picture's tiles in the slots left free below `tile_limit`, in ascending order (the map
// names slot s as s + 1). 16 tiles a row, as many rows as the last slot used needs. Refuses
// blocks that overlap or pass slot 239 (the loader reads a sheet of more than 240 tiles short)
// and a picture whose tiles do not fit the free slots.
SceneSheet scene_sheet_with_blocks(const Tiling& tiling, const std::vector<LinearBlock>& blocks, int tile_limit,
                                   uint8_t fill);

}  // namespace data
