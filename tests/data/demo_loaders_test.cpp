// The generated window, font and loading bar read by the demo's own loaders on the machine:
// what lands in video memory must be the picture the generator drew.
#include "support/not_on_windows.h"
#include "data/data_files.h"
#include "bmp_writer.h"
#include "palette.h"
#include "recurring.h"
#include "tiler.h"
#include "tmx_writer.h"
#include "sprites/sprites.h"
#include "tiles/tiles_machine.h"
#include "window/window.h"

namespace {

class GeneratedDataTest : public TilesMachineTest {
protected:
    void SetUp() override {
        TilesMachineTest::SetUp();
        std::filesystem::create_directories(directory / "sprites");
        for (const char* name : {"maps/0_win.bmp", "maps/0_win.tmx", "maps/0_font.bmp", "sprites/loadbar.bmp"}) {
            std::filesystem::copy_file(data_files::data_dir() / name, directory / name);
        }
        sprite_slots = far_calloc(kSpriteSlotCount, sizeof(SpriteSlot));
        ASSERT_TRUE(sprite_slots);
    }

    void TearDown() override {
        sprite_slots = FarPtr{};  // it belongs to this test's machine
        TilesMachineTest::TearDown();
    }

    // Pixel (x, line) of video memory: plane x AND 3, offset 84 x line + x / 4.
    uint8_t pixel(int x, int line) { return plane(x & 3)[uint16_t(84 * line + x / 4)]; }

    // The window area as the window loader draws it.
    void load_window_picture(const char* map) {
        load_tile_sheet("maps/0_win.bmp", 1);
        load_map(map, 1);
    }

    void expect_window_area_is(const data::Canvas& picture) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 336; ++x) ASSERT_EQ(pixel(x, y), picture.at(x, y)) << x << "," << y;
    }
};

TEST_F(GeneratedDataTest, WindowLoadsIntoItsSlotsAndDrawsThePicture) {
    fill_video(7);
    const auto before = video_snapshot();
    load_window_picture("maps/0_win.tmx");
    expect_window_area_is(data::window_picture());
    // Only the window's slots of the tile store were written.
    for (uint32_t offset = tile_base; offset < uint32_t(tile_base) + 64 * kWindowFirstSlot; ++offset) {
        ASSERT_EQ(plane(0)[offset], before[offset]) << "scene slot byte at " << offset;
    }
    // The window's colour table leaves the text colours in palette entries 250..255.
    const uint8_t text[18] = {23, 23, 63, 63, 63, 63, 49, 49, 49, 35, 35, 35, 17, 17, 17, 0, 0, 0};
    EXPECT_EQ(std::memcmp(palette + 750, text, 18), 0);
}

TEST_F(GeneratedDataTest, TiledsResaveOfTheWindowMapDrawsTheSamePicture) {
    SKIP_ON_WINDOWS("Tiled resaves the map");
    const TestFolder scratch;
    const auto resaved = data_files::tiled_resaved_map(data_files::data_dir() / "maps/0_win.tmx", scratch.path());
    ASSERT_FALSE(resaved.empty()) << "tiled --export-map failed";
    std::filesystem::copy_file(resaved, directory / "maps/resaved.tmx");
    load_window_picture("maps/resaved.tmx");
    expect_window_area_is(data::window_picture());
}

TEST_F(GeneratedDataTest, LoadingPrintsIntoTheWindowsBandAsTheFontDrawsIt) {
    load_window_picture("maps/0_win.tmx");
    load_font("maps/0_font.bmp");
    print_text(0, 6, "LOADING", 1);
    data::Canvas expected = data::window_picture();
    const data::Canvas font = data::font_sheet();
    const std::string word = "LOADING";
    for (std::size_t i = 0; i < word.size(); ++i) {
        const int glyph = word[i] - 32;
        expected.blit(font.crop(8 * (glyph % 16), 8 * (glyph / 16), 8, 8), 8 * int(i), 48);
    }
    expect_window_area_is(expected);
}

TEST_F(GeneratedDataTest, LoadingBarStampedByItsCompiledCodeGrowsAsDrawn) {
    // The intro's loop on a cleared (window-blue) page: the frame stamped at x = 88 + timer,
    // the timer rising every fourth frame, nothing restored, 480 frames.
    for (int k = 0; k < 4; ++k) std::memset(plane(k), 250, 65536);
    sprite_load("sprites/loadbar.bmp", 0, 8);
    SpriteSlot& bar = sprite_slot(0);
    ASSERT_EQ(bar.frame_count, 1);
    bar.x = 88;
    bar.y = 136;
    data::Canvas expected(336, 8, 250);
    const data::Canvas frame = data::loading_bar_frame();
    uint16_t timer = 0, quarter = 0;
    for (int step = 0; step < 480; ++step) {
        expected.blit(frame, bar.x, 0, 0);
        sprite_draw(0);
        bar.x = uint16_t(88 + timer);
        if (++quarter == 4) {
            quarter = 0;
            ++timer;
        }
    }
    for (int line = 360; line < 400; ++line)
        for (int x = 0; x < 336; ++x) {
            const bool in_bar = line >= 376 && line < 384;
            ASSERT_EQ(pixel(x, line), in_bar ? expected.at(x, line - 376) : 250) << x << "," << line;
        }
    sprite_free(0);
}

// A sheet carrying a block for the linear copies beside a tiled picture, as the ship's and the
// turning cog's sheets do: the block copy from its first slot rebuilds the block picture, and
// the map draws the tiled picture from the slots left around it.
TEST_F(GeneratedDataTest, LinearBlocksComeBackThroughTheBlockCopyAndTheMapAroundThem) {
    data::Canvas block(96, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 96; ++x) block.set(x, y, uint8_t(1 + (7 * x + 13 * y + x * y) % 240));
    data::Canvas scene(336, 256, 3);
    for (int t = 0; t < 40; ++t) data::fill_rect(scene, 16 * (t % 21), 16 * (t / 21), 16, 16, uint8_t(10 + t));
    const data::Tiling tiling = data::tile_picture(scene, data::kSceneTileLimit, "scene");
    ASSERT_EQ(tiling.tiles.size(), 41u);  // forty bands and the plain tile

    constexpr int kFirstSlot = 29;
    const data::SceneSheet sheet =
        data::scene_sheet_with_blocks(tiling, {{kFirstSlot, data::linear_tiles(block, 0)}}, data::kSceneTileLimit, 0);
    data::Palette colours;
    colours.add(data::linear_ramp({0, 0, 0}, {62, 62, 62}, 250));
    data::write_bmp(directory / "maps/linear.bmp", sheet.sheet, colours, data::BmpLayout::tile_sheet());
    data::write_tmx(directory / "maps/linear.tmx", sheet.map,
                    {"linear", "linear.bmp", sheet.sheet.width(), sheet.sheet.height()});

    load_tile_sheet("maps/linear.bmp", 0);
    load_map("maps/linear.tmx", 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 336; ++x) ASSERT_EQ(pixel(x, 240 + y), scene.at(x, y)) << x << "," << y;
    copy_tile_block(108, 10, kFirstSlot);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(pixel(108 + x, 10 + y), block.at(x, y)) << x << "," << y;
}

TEST(LinearBlocksTest, RefuseBlocksThatMeetOrPassTheSlotsASheetIsReadWith) {
    const data::Tiling none = data::tile_picture(data::Canvas(16, 16), data::kSceneTileLimit, "plain");
    const std::vector<data::Tile> thirty(30);
    EXPECT_THROW(data::scene_sheet_with_blocks(none, {{0, thirty}, {29, thirty}}, 224, 0), std::runtime_error);
    EXPECT_THROW(data::scene_sheet_with_blocks(none, {{211, thirty}}, 224, 0), std::runtime_error);
    // The plain tile finds no free slot below 30 once the block holds 0..29.
    EXPECT_THROW(data::scene_sheet_with_blocks(none, {{0, thirty}}, 30, 0), std::runtime_error);
    EXPECT_EQ(data::scene_sheet_with_blocks(none, {{0, thirty}}, 31, 0).map.values.at(0), 31);
}

}  // namespace
