// The land scene's map and van, read back from the generated files: what the scene's cycles,
// its road and its sideways scroll rely on in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "data/data_files.h"
#include "scenes/land.h"

using namespace data_files;

namespace {

constexpr int kMainTop = 92, kMainBottom = 262;  // the page rows shown above the road
constexpr int kRoadTop = 272, kRoadSeen = 70;    // map row 17 at window-area line 0

int band_of(uint8_t v) { return v < 16 ? 0 : v < 32 ? 1 : v < 64 ? 2 : -1; }
constexpr int kBandSize[] = {16, 16, 32};

class LandPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { land = new Picture(picture_of("4_land")); }
    static void TearDownTestSuite() {
        delete land;
        land = nullptr;
    }
    static inline Picture* land = nullptr;
};

TEST_F(LandPictures, HasTheRoadRowsAndTheTilesItMayUse) {
    ASSERT_EQ(land->width, 32 * 16);
    ASSERT_GE(land->height, 22 * 16);
    const Tmx map = read_tmx(data_dir() / "maps/4_land.tmx");
    const std::set<int> tiles(map.values.begin(), map.values.end());
    EXPECT_LE(tiles.size(), 224u);
    EXPECT_GE(*tiles.begin(), 1);
    EXPECT_LE(*tiles.rbegin(), 224);
}

// The scene writes DAC entries 0-63 before its first frame; the sheet carries the same colours,
// so that the map looks in Tiled as the scene's first frame does.
TEST_F(LandPictures, TableHoldsTheCycledBandsAtTheirStart) {
    ASSERT_EQ(land->table.size(), 256u);
    for (int e = 0; e < 64; ++e) {
        const uint8_t* band = e < 16 ? land_colours_0.data() + 3 * e
                              : e < 32 ? land_colours_16.data() + 3 * (e - 16)
                                       : land_colours_32.data() + 3 * (e - 32);
        const std::array<uint8_t, 3> expected{band[0], band[1], band[2]};
        EXPECT_EQ(six_bit(land->table[size_t(e)]), expected) << "entry " << e;
    }
}

// Each band is seen while the scene shows the land over the road, and flows one way: along a
// row, a cycled pixel's right neighbour of the same band has the same index or the next one,
// so every pattern moves left as the band turns.
TEST_F(LandPictures, EveryCycleIsSeenAndFlowsLeft) {
    std::array<int, 3> seen{};
    auto look = [&](int x, int y) {
        const uint8_t v = land->at(x, y);
        const int b = band_of(v);
        if (b < 0) return;
        ++seen[size_t(b)];
        if (x + 1 >= land->width) return;
        const uint8_t right = land->at(x + 1, y);
        if (band_of(right) != b) return;
        const int n = kBandSize[b], first = b == 0 ? 0 : b == 1 ? 16 : 32;
        const int step = ((right - first) - (v - first) + n) % n;
        EXPECT_TRUE(step == 0 || step == 1) << "band " << b << " runs backwards at " << x << "," << y;
    };
    for (int y = kMainTop; y < kMainBottom; ++y) {
        for (int x = 0; x < land->width; ++x) look(x, y);
    }
    for (int y = kRoadTop; y < kRoadTop + kRoadSeen; ++y) {
        for (int x = 0; x < 320; ++x) look(x, y);
    }
    const int land_seen = land->width * (kMainBottom - kMainTop);
    EXPECT_GE(seen[0], 500) << "the lake's glints";
    EXPECT_GE(seen[1], 1000) << "the road's dashes and the lake's highlights";
    EXPECT_GE(seen[2], land_seen / 10) << "the fields";
}

// The road's centre line is the white streak of the highlight band: 6 of every 16 entries.
TEST_F(LandPictures, RoadCarriesTheMovingDashes) {
    int dash_rows = 0;
    for (int y = kRoadTop; y < kRoadTop + kRoadSeen; ++y) {
        bool all_dashes = true;
        for (int x = 0; x < 336; ++x) all_dashes = all_dashes && band_of(land->at(x, y)) == 1;
        dash_rows += all_dashes;
    }
    EXPECT_GE(dash_rows, 2);
}

// Right of x = 336 - scroll_x the screen reads a page line on into the next: the rows just above
// the road (page rows 256-262, the last one half seen above the split's scan line) show map row
// 16 of columns 0-10 one line lower where the map's columns 21-31 belong. Both must look alike.
TEST_F(LandPictures, RowsAboveTheRoadReadTheSameThroughTheLineWrap) {
    for (int y = 256; y <= 262; ++y) {
        for (int x = 336; x < 512; ++x) {
            ASSERT_EQ(land->at(x, y), land->at(x - 336, y + 1)) << x << "," << y;
        }
    }
}

// The van: four different frames in fixed colours (a cycled index would flash), a body of a good
// size, and wheels on the frame's bottom rows.
TEST(VanSprite, FourFramesInFixedColoursStandingOnTheirWheels) {
    const Bmp van = read_bmp(data_dir() / "sprites/van.bmp");
    ASSERT_EQ(van.width, 128u);
    ASSERT_EQ(van.height, 32u);
    std::set<std::vector<uint8_t>> frames;
    for (uint32_t f = 0; f < 4; ++f) {
        std::vector<uint8_t> frame;
        int opaque = 0, bottom = 0;
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                const uint8_t v = van.at(32 * f + x, y);
                frame.push_back(v);
                if (v == 0) continue;
                ++opaque;
                if (y == 31) ++bottom;
                EXPECT_GE(v, 64) << "frame " << f << " at " << x << "," << y;
                EXPECT_LT(v, 250) << "frame " << f << " at " << x << "," << y;
            }
        }
        EXPECT_GE(opaque, 400) << "frame " << f;
        EXPECT_GE(bottom, 2) << "frame " << f << ": wheels on the ground";
        frames.insert(frame);
    }
    EXPECT_EQ(frames.size(), 4u) << "the frames animate";
}

}  // namespace
