// The generated window, font and loading bar read by the demo's own loaders on the machine:
// what lands in video memory must be the picture the generator drew.
#include "data/data_files.h"
#include "recurring.h"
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

}  // namespace
