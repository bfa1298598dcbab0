// The ship scene's sheet, read back from the generated file: the play page's tiles below the
// ship's, the seven pictures in the order the block copy reads them, and the sea colours.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "data/data_files.h"
#include "scenes/ship.h"

using namespace data_files;

namespace {

constexpr int kFirstPictureSlot = 29, kPictureSlots = 30, kPictures = 7;

// Picture p as the block copy rebuilds it: 80 lines of 24 bytes a plane, read on from slot
// 29 + 30p across the slots; byte n of a plane is byte n mod 64 of slot n / 64, and byte 4y + j
// of a slot's plane k is its tile's pixel (4j + k, y).
std::vector<uint8_t> ship_picture(const Bmp& sheet, int p) {
    std::vector<uint8_t> picture(96 * 80);
    for (int line = 0; line < 80; ++line) {
        for (int byte = 0; byte < 24; ++byte) {
            const int n = 24 * line + byte;
            const int slot = kFirstPictureSlot + kPictureSlots * p + n / 64, y = (n % 64) / 4, j = n % 4;
            for (int k = 0; k < 4; ++k) {
                picture[size_t(96 * line + 4 * byte + k)] =
                    sheet.at(uint32_t(16 * (slot % 16) + 4 * j + k), uint32_t(16 * (slot / 16) + y));
            }
        }
    }
    return picture;
}

TEST(ShipSheet, IsReadWholeAndItsMapKeepsBelowTheShipsSlots) {
    const Bmp sheet = read_bmp(data_dir() / "maps/13_ship.bmp");
    EXPECT_EQ(sheet.width, 256u);
    EXPECT_EQ(sheet.height, 240u) << "240 tiles, the most the loader reads whole, and slots up to 238 used";
    const Tmx map = read_tmx(data_dir() / "maps/13_ship.tmx");
    EXPECT_EQ(map.width, 21);
    EXPECT_EQ(map.height, 16);
    const std::set<int> values(map.values.begin(), map.values.end());
    EXPECT_GE(*values.begin(), 1);
    EXPECT_LE(*values.rbegin(), kFirstPictureSlot) << "the play page's tiles are slots 0-28";
}

// Each picture is opaque sea round the ship: its top row above the water, its bottom row water,
// so the one line a moving block leaves behind is the right colour; and the ship in them rocks.
TEST(ShipSheet, HoldsSevenDifferentShipsOnTheSeasColours) {
    const Bmp sheet = read_bmp(data_dir() / "maps/13_ship.bmp");
    ASSERT_EQ(sheet.pixels.size(), 256u * 240u);
    std::set<std::vector<uint8_t>> pictures;
    for (int p = 0; p < kPictures; ++p) {
        const std::vector<uint8_t> picture = ship_picture(sheet, p);
        int ship = 0;
        for (int x = 0; x < 96; ++x) {
            EXPECT_EQ(picture[size_t(x)], kSeaAboveColour) << "picture " << p << ", top row at " << x;
            EXPECT_EQ(picture[size_t(96 * 79 + x)], kSeaWaterColour) << "picture " << p << ", bottom row at " << x;
        }
        for (uint8_t v : picture) {
            if (v != kSeaAboveColour && v != kSeaCrestColour && v != kSeaWaterColour) ++ship;
        }
        EXPECT_GE(ship, 1500) << "picture " << p;
        pictures.insert(picture);
    }
    EXPECT_EQ(pictures.size(), 7u);
}

// The three sea colours, which the pictures and the page share, are three different blues.
TEST(ShipSheet, SeasThreeColoursAreThreeBlues) {
    const Picture page = picture_of("13_ship");
    ASSERT_FALSE(page.pixels.empty());
    const std::set<Rgb, bool (*)(const Rgb&, const Rgb&)> sea(
        {page.table.at(kSeaAboveColour), page.table.at(kSeaCrestColour), page.table.at(kSeaWaterColour)},
        [](const Rgb& a, const Rgb& b) { return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b); });
    EXPECT_EQ(sea.size(), 3u);
    for (const Rgb& c : sea) EXPECT_GT(c.b, c.r) << "a blue";
}

}  // namespace
