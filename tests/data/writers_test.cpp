// The BMP and TMX writers: the bytes the demo's loaders read at fixed places, and the refusals
// of what they could not take.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "bmp_writer.h"
#include "data/data_files.h"
#include "tiled_picture.h"
#include "tmx_writer.h"

using namespace data;
using data_files::le;
using data_files::read_text;

namespace {

Palette palette_of(int entries) {
    Palette p;
    for (int i = 0; i < entries; ++i) p.entries.push_back({uint8_t(i % 64), uint8_t((i / 2) % 64), uint8_t(63 - i % 64)});
    return p;
}

std::string written(const Canvas& picture, const Palette& palette, const BmpLayout& layout) {
    const TestFolder scratch;
    const auto file = scratch / "out.bmp";
    write_bmp(file, picture, palette, layout);
    return read_text(file);
}

}  // namespace

TEST(BmpWriter, WritesTheFieldsAtTheOffsetsTheLoadersRead) {
    Canvas picture(8, 3, 1);
    picture.set(0, 0, 2);  // top-left
    picture.set(7, 2, 3);  // bottom-right
    Palette palette = palette_of(4);
    palette.entries[3] = {63, 32, 1};
    const std::string bytes = written(picture, palette, BmpLayout::sprite_sheet());
    ASSERT_EQ(bytes.size(), 54u + 16 + 24);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(le(bytes, 2, 4), bytes.size());
    EXPECT_EQ(le(bytes, 10, 4), 54u + 16) << "pixels right after the colour table";
    EXPECT_EQ(le(bytes, 14, 4), 40u);
    EXPECT_EQ(le(bytes, 18, 4), 8u);
    EXPECT_EQ(le(bytes, 22, 4), 3u) << "positive height: bottom-up rows";
    EXPECT_EQ(le(bytes, 28, 2), 8u);
    EXPECT_EQ(le(bytes, 30, 4), 0u);
    EXPECT_EQ(le(bytes, 46, 4), 4u);
    // Entry 3, blue green red reserved, each 6-bit value widened so that >> 2 gives it back.
    EXPECT_EQ(uint8_t(bytes[54 + 12]) >> 2, 1);
    EXPECT_EQ(uint8_t(bytes[54 + 13]) >> 2, 32);
    EXPECT_EQ(uint8_t(bytes[54 + 14]), 255);
    EXPECT_EQ(uint8_t(bytes[54 + 15]), 0);
    // The first stored row is the picture's bottom row.
    EXPECT_EQ(uint8_t(bytes[70 + 7]), 3);
    EXPECT_EQ(uint8_t(bytes[70 + 16]), 2);
    EXPECT_EQ(uint8_t(bytes[70 + 17]), 1);
}

TEST(BmpWriter, RawPicturesKeepTheirPixelsAt1078) {
    const std::string bytes = written(Canvas(4, 2, 5), palette_of(16), BmpLayout::raw_picture());
    EXPECT_EQ(le(bytes, 10, 4), 1078u);
    EXPECT_EQ(le(bytes, 46, 4), 16u);
    ASSERT_EQ(bytes.size(), 1078u + 8);
    EXPECT_EQ(uint8_t(bytes[1078]), 5);
    EXPECT_EQ(uint8_t(bytes[54 + 64]), 0) << "the gap after the table is zero";
}

TEST(BmpWriter, RefusesPicturesOutsideThePaletteDiscipline) {
    Palette full = text_only_palette();
    EXPECT_NO_THROW(check_palette_discipline(full));
    EXPECT_NO_THROW(check_palette_discipline(palette_of(250)));
    EXPECT_THROW(check_palette_discipline(palette_of(251)), std::runtime_error) << "entry 250 is not the blue";
    Palette wrong_black = full;
    wrong_black.entries[255] = {0, 0, 1};
    EXPECT_THROW(check_palette_discipline(wrong_black), std::runtime_error);
    Palette scene = palette_of(200);
    reserve_text_colours(scene);
    EXPECT_NO_THROW(check_palette_discipline(scene));
    EXPECT_EQ(scene.entries[199], palette_of(200).entries[199]);
    Palette crowded = palette_of(251);
    EXPECT_THROW(reserve_text_colours(crowded), std::runtime_error);

    const TestFolder scratch;
    const auto file = scratch / "out.bmp";
    EXPECT_THROW(write_bmp(file, Canvas(4, 4, 4), palette_of(4), BmpLayout::sprite_sheet()), std::runtime_error)
        << "a pixel past the table";
    EXPECT_THROW(write_bmp(file, Canvas(6, 4, 0), palette_of(4), BmpLayout::sprite_sheet()), std::runtime_error)
        << "a width rows cannot be read at";
    EXPECT_THROW(write_bmp(file, Canvas(16, 24, 0), palette_of(4), BmpLayout::tile_sheet()), std::runtime_error)
        << "a sheet of partial tiles";
    Canvas text(8, 8, text_colour::white);
    EXPECT_NO_THROW(write_bmp(file, text, full, BmpLayout::font()));
    text.set(3, 3, 249);
    EXPECT_THROW(write_bmp(file, text, full, BmpLayout::font()), std::runtime_error) << "a scene colour in the font";
    text.set(3, 3, 0);
    EXPECT_THROW(write_bmp(file, text, full, BmpLayout::font()), std::runtime_error) << "the font has no transparency";
    EXPECT_NO_THROW(write_bmp(file, text, full, BmpLayout::sprite_sheet().in_text_colours())) << "a sprite's 0 is see-through";
    EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "other.bmp"));
}

TEST(TmxWriter, PutsTheLayerTagInTheSeventhChunkForAnySheetName) {
    for (const std::string name : {"w", "window", "a_name_of_24_characters_"}) {
        SCOPED_TRACE(name);
        TileMap map{3, 2, {1, 2, 3, 4, 5, 256}};
        const std::string text = tmx_text(map, {name, name + ".bmp", 256, 256});
        const auto chunks = loader_chunks(text);
        ASSERT_GE(chunks.size(), 10u);
        EXPECT_EQ(chunks[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        EXPECT_EQ(chunks[1].size(), 127u) << "the map tag is long enough to be two chunks";
        int id = 0, width = 0, height = 0;
        char layer[25] = {};
        ASSERT_EQ(std::sscanf(chunks[6].c_str(), " <layer id=\"%i\" name=\"%24[^\"]\" width=\"%i\" height=\"%i\"", &id,
                              layer, &width, &height),
                  4);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(chunks[7], "  <data encoding=\"csv\">\n");
        EXPECT_EQ(chunks[8], "1,2,3,\n");
        EXPECT_EQ(chunks[9], "4,5,256\n") << "no comma after the last value, as Tiled writes it";
    }
}

TEST(TmxWriter, RefusesMapsTheLoaderCannotRead) {
    const TmxTileset sheet{"scene", "scene.bmp", 64, 64};
    EXPECT_THROW(tmx_text({2, 2, {1, 2, 3}}, sheet), std::runtime_error) << "values missing";
    EXPECT_THROW(tmx_text({1, 1, {17}}, sheet), std::runtime_error) << "past the sheet's 16 tiles";
    EXPECT_THROW(tmx_text({8193, 1, std::vector<uint16_t>(8193, 1)}, sheet), std::runtime_error) << "8193 cells";
    EXPECT_NO_THROW(tmx_text({8192, 1, std::vector<uint16_t>(8192, 1)}, sheet));
    EXPECT_THROW(tmx_text({1, 1, {1}}, {"a_name_of_25_characters__", "x.bmp", 64, 64}), std::runtime_error);
    // A sheet path long enough to push the image line past one chunk would move the layer tag.
    EXPECT_THROW(tmx_text({1, 1, {1}}, {"scene", std::string(120, 'd') + "/scene.bmp", 64, 64}), std::runtime_error);
}

TEST(TiledPicture, SceneFilesRebuildThePictureAndRefusalsWriteNothing) {
    Canvas picture(64, 48, 3);
    fill_circle(picture, 30, 20, 14, 7);
    fill_rect(picture, 0, 40, 64, 8, 5);
    const TestFolder scratch;
    const auto& root = scratch.path();
    write_tiled_picture(root, "maps/9_test", picture, palette_of(8), TileSlots::scene);
    const auto sheet = data_files::read_bmp(root / "maps/9_test.bmp");
    const auto map = data_files::read_tmx(root / "maps/9_test.tmx");
    ASSERT_EQ(map.width, 4);
    ASSERT_EQ(map.height, 3);
    EXPECT_EQ(map.image, "9_test.bmp");
    EXPECT_EQ(sheet.width, 256u);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int tile = map.values[std::size_t(y / 16 * 4 + x / 16)] - 1;
            ASSERT_EQ(sheet.at(uint32_t(16 * (tile % 16) + x % 16), uint32_t(16 * (tile / 16) + y % 16)), picture.at(x, y))
                << x << "," << y;
        }

    Canvas busy(16 * 15, 16 * 15, 0);  // 225 distinct tiles
    for (int t = 0; t < 225; ++t) busy.set(16 * (t % 15), 16 * (t / 15), uint8_t(t));
    Palette full = text_only_palette();
    EXPECT_THROW(write_tiled_picture(root, "maps/busy", busy, full, TileSlots::scene), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(root / "maps/busy.bmp"));
    EXPECT_FALSE(std::filesystem::exists(root / "maps/busy.tmx"));
    EXPECT_THROW(write_tiled_picture(root, "maps/win", Canvas(336, 240, 3), full, TileSlots::window), std::runtime_error)
        << "the window is painted in the text colours only";
}
