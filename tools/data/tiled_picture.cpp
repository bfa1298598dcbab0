#include "tiled_picture.h"

#include <algorithm>
#include <array>

#include "bmp_writer.h"
#include "tiler.h"
#include "tmx_writer.h"

namespace data {

static uint8_t commonest_index(const Canvas& picture) {
    std::array<int, 256> counts{};
    for (uint8_t v : picture.pixels()) ++counts[v];
    return uint8_t(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

static void write_sheet_and_map(const std::filesystem::path& root, const std::string& name, const SceneSheet& sheet,
                                const Palette& palette, const BmpLayout& layout) {
    const std::filesystem::path base = root / name;
    const std::string stem = base.filename().string();
    const TmxTileset tileset{stem, stem + ".bmp", sheet.sheet.width(), sheet.sheet.height()};
    // Check the map before writing either file, so a refusal leaves neither behind.
    tmx_text(sheet.map, tileset);
    write_bmp(base.string() + ".bmp", sheet.sheet, palette, layout);
    write_tmx(base.string() + ".tmx", sheet.map, tileset);
}

void write_tiled_picture(const std::filesystem::path& root, const std::string& name, const Canvas& picture,
                         const Palette& palette, TileSlots slots) {
    const bool window = slots == TileSlots::window;
    const Tiling tiling = tile_picture(picture, window ? kWindowTileLimit : kSceneTileLimit, name);
    const uint8_t fill = commonest_index(picture);
    const SceneSheet sheet = window ? window_sheet(tiling, fill) : scene_sheet(tiling, 16, fill);
    write_sheet_and_map(root, name, sheet, palette,
                        window ? BmpLayout::tile_sheet().in_text_colours() : BmpLayout::tile_sheet());
}

void write_tiled_picture(const std::filesystem::path& root, const std::string& name, const Canvas& picture,
                         const Palette& palette, const std::vector<LinearBlock>& blocks) {
    const Tiling tiling = tile_picture(picture, kSceneTileLimit, name);
    const SceneSheet sheet = scene_sheet_with_blocks(tiling, blocks, kSceneTileLimit, commonest_index(picture));
    write_sheet_and_map(root, name, sheet, palette, BmpLayout::tile_sheet());
}

}  // namespace data
