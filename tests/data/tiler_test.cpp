// The tiler and the sprite-sheet layout: what the demo's loaders will cut out of the sheets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "sprite_sheet.h"
#include "tiler.h"

using namespace data;

namespace {

// A picture of `count` distinct tiles (tile t has pixel (0, 0) = t / 256 + 1 and (1, 0) = t % 256,
// the rest 0) followed by copies of tile 0 to fill `columns` x `rows`.
Canvas picture_of_distinct_tiles(int count, int columns, int rows) {
    Canvas picture(16 * columns, 16 * rows, 0);
    for (int t = 0; t < columns * rows; ++t) {
        const int id = t < count ? t : 0;
        picture.set(16 * (t % columns), 16 * (t / columns), uint8_t(id / 256 + 1));
        picture.set(16 * (t % columns) + 1, 16 * (t / columns), uint8_t(id % 256));
    }
    return picture;
}

}  // namespace

TEST(Tiler, NumbersTilesByFirstAppearanceAndMapsRepeats) {
    Canvas picture(48, 32, 7);
    fill_rect(picture, 16, 0, 16, 16, 3);   // tile (1, 0): all 3
    picture.set(5, 20, 9);                  // tile (0, 1): 7 with one 9
    fill_rect(picture, 32, 16, 16, 16, 3);  // tile (2, 1): the same as (1, 0)
    const Tiling tiling = tile_picture(picture, kSceneTileLimit, "test");
    ASSERT_EQ(tiling.tiles.size(), 3u);
    EXPECT_EQ(tiling.width, 3);
    EXPECT_EQ(tiling.height, 2);
    EXPECT_EQ(tiling.cells, (std::vector<int>{0, 1, 0, 2, 0, 1}));
    EXPECT_EQ(tiling.tiles[2][16 * 4 + 5], 9) << "pixel (5, 20) is line 4, column 5 of its tile";
    EXPECT_EQ(tiling.tiles[1][255], 3);
}

TEST(Tiler, RefusesMoreTilesThanVideoMemoryHolds) {
    struct Case { int tiles, limit; bool accepted; };
    for (const Case c : {Case{224, kSceneTileLimit, true}, Case{225, kSceneTileLimit, false},
                         Case{32, kWindowTileLimit, true}, Case{33, kWindowTileLimit, false}}) {
        SCOPED_TRACE(std::to_string(c.tiles) + " tiles, limit " + std::to_string(c.limit));
        // Extra repeated tiles must not count: the picture is larger than its distinct tiles.
        const Canvas picture = picture_of_distinct_tiles(c.tiles, 20, (c.tiles + 19) / 20 + 1);
        if (c.accepted) {
            EXPECT_EQ(tile_picture(picture, c.limit, "picture").tiles.size(), std::size_t(c.tiles));
        } else {
            try {
                tile_picture(picture, c.limit, "picture");
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& refusal) {
                EXPECT_NE(std::string(refusal.what()).find(std::to_string(c.tiles)), std::string::npos) << refusal.what();
            }
        }
    }
    EXPECT_THROW(tile_picture(Canvas(24, 16), kSceneTileLimit, "ragged"), std::runtime_error);
}

TEST(Tiler, SheetsPlaceTilesWhereTheLoaderStoresThem) {
    const Tiling tiling = tile_picture(picture_of_distinct_tiles(20, 5, 4), kSceneTileLimit, "test");
    const SceneSheet scene = scene_sheet(tiling, 16, 0);
    EXPECT_EQ(scene.sheet.width(), 256);
    EXPECT_EQ(scene.sheet.height(), 32);
    // Tile 17 is the second tile of the sheet's second row; its map value is 18.
    EXPECT_EQ(scene.sheet.at(16 * 1 + 1, 16), 17);
    EXPECT_EQ(scene.map.values[17], 18);
    EXPECT_EQ(scene.map.width, 5);

    const Tiling window = tile_picture(picture_of_distinct_tiles(32, 8, 4), kWindowTileLimit, "window");
    const SceneSheet sheet = window_sheet(window, 250);
    ASSERT_EQ(sheet.sheet.width(), 256);
    ASSERT_EQ(sheet.sheet.height(), 256);
    // Window tile t is sheet tile 224 + t: the bottom two tile rows, whose slots the loader
    // fills from the picture's bottom 32 lines.
    for (int t : {0, 15, 16, 31}) {
        const int slot = 224 + t;
        EXPECT_EQ(sheet.sheet.at(16 * (slot % 16) + 1, 16 * (slot / 16)), t) << t;
        EXPECT_EQ(sheet.map.values[std::size_t(t)], 225 + t) << t;
    }
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(sheet.sheet.at(x, y), 250) << "scene slots stay blank";
    EXPECT_THROW(window_sheet(tile_picture(picture_of_distinct_tiles(33, 11, 3), 99, "w"), 0), std::runtime_error);
}

TEST(SpriteSheet, LaysFramesOutAsTheLoaderCutsThem) {
    std::vector<Canvas> frames;
    for (int i = 0; i < 6; ++i) {
        Canvas f(16, 16, 0);
        f.set(0, 0, uint8_t(i + 1));
        f.set(15, 15, uint8_t(i + 101));
        frames.push_back(f);
    }
    const Canvas sheet = sprite_sheet(frames, 16, 3);
    ASSERT_EQ(sheet.width(), 48);
    ASSERT_EQ(sheet.height(), 32);
    // Frames run left to right, then the next row of frames.
    EXPECT_EQ(sheet.at(32, 0), 3);
    EXPECT_EQ(sheet.at(0, 16), 4);
    EXPECT_EQ(sheet.at(47, 31), 106);
}

TEST(SpriteSheet, RefusesWhatTheLoaderCannotCut) {
    auto frames = [](int count, int size) { return std::vector<Canvas>(std::size_t(count), Canvas(size, size)); };
    EXPECT_THROW(sprite_sheet(frames(2, 12), 12, 2), std::runtime_error) << "frame size";
    EXPECT_THROW(sprite_sheet(frames(5, 16), 16, 2), std::runtime_error) << "a ragged last row";
    EXPECT_THROW(sprite_sheet(frames(8, 32), 32, 8), std::runtime_error) << "256 pixels wide";
    EXPECT_THROW(sprite_sheet(frames(8, 32), 32, 1), std::runtime_error) << "256 pixels tall";
    // 504 frames of 8 in a 192 x 168 sheet: the sheet fits below offset 32768, but its cut
    // frames (66 bytes each) would run past the end of the buffer.
    EXPECT_THROW(sprite_sheet(frames(504, 8), 8, 24), std::runtime_error) << "cut frames overrun the buffer";
    EXPECT_NO_THROW(sprite_sheet(frames(496, 8), 8, 31)) << "496 frames of 8 is the most that fits";
    EXPECT_NO_THROW(sprite_sheet(frames(28, 32), 32, 4)) << "a 128 x 224 sheet";
}
