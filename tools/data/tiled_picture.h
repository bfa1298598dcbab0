// One call from a finished picture to the two files a scene's loader reads: the picture is cut
// into unique tiles (within the slots it may use), the tiles are laid out as the sheet
// NAME.bmp with `palette` as its colour table, and the map NAME.tmx lays them out again.
//
// A scene's picture, for example:
//     Palette palette;                                  // entries 0.. for the scene's ramps
//     const uint8_t sea = palette.add(hue_shifted_ramp({.hue = 200}, 6));
//     reserve_text_colours(palette);                    // only if it needs more than 250
//     Canvas picture(336, 256, sea);  ... draw ...
//     write_tiled_picture(root, "maps/13_ship", picture, palette, TileSlots::scene);
#pragma once

#include <filesystem>
#include <string>

#include "palette.h"
#include "raster.h"
#include "tiler.h"

namespace data {

enum class TileSlots {
    scene,   // slots 0..223: at most 224 distinct tiles, map values 1..224, sheet 256 wide
    window,  // slots 224..255: at most 32 tiles in a 256 x 256 sheet's bottom two tile rows,
             // map values 225..256; painted in the text colours only
};

// `name` is the path under `root` without the extension ("maps/0_win"); its last part also
// names the map's layer and tileset. The sheet's unused cells take the picture's commonest
// index. Throws std::runtime_error (tile limit, palette discipline, sizes) before writing.
void write_tiled_picture(const std::filesystem::path& root, const std::string& name, const Canvas& picture,
                         const Palette& palette, TileSlots slots);

// A scene's picture beside linear blocks (tiler.h): each block in its own slots, the picture's
// tiles in the scene slots left free.
void write_tiled_picture(const std::filesystem::path& root, const std::string& name, const Canvas& picture,
                         const Palette& palette, const std::vector<LinearBlock>& blocks);

}  // namespace data
