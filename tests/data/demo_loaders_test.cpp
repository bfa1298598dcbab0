// The generated window, font and loading bar read by the demo's own loaders on the machine:
// what lands in video memory must be the picture the generator drew.
#include "data/data_files.h"
#include "recurring.h"
#include "tiles/tiles_machine.h"

namespace {

class GeneratedDataTest : public TilesMachineTest {
protected:
    void SetUp() override {
        TilesMachineTest::SetUp();
        for (const char* name : {"maps/0_win.bmp", "maps/0_win.tmx", "maps/0_font.bmp"}) {
            std::filesystem::copy_file(data_files::data_dir() / name, directory / name);
        }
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
    const data_files::ScratchDir scratch("demo-resave");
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

}  // namespace
