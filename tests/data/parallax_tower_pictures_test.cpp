// The parallax landscape and rocket and the tower picture and bats, read back from the generated
// files: what their scenes rely on in each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "scenes/near_bands.h"
#include "scenes/parallax.h"
#include "scenes/tower.h"

using namespace data_files;

namespace {

constexpr int kRocketTop = 49, kRocketLines = 78;

// A cycled band of the parallax: its first entry, its length and the pixels per entry along a
// row (the scroll is 2 pixels a frame; far patterns move s / 4 a frame back, near s / 2 on).
struct Band {
    int first, colours, scale;
};
Band band_of(uint8_t index) {
    if (index < 32) return {0, 32, 6};
    if (index < 64) return {32, 32, 4};
    return {64 + 16 * ((index - 64) / 16), 16, 2};
}

// Every pixel of a cycled band is followed, `scale` pixels to its right, by its band's entry one
// lower (or by another colour), across the strip's end too: so each band's pattern drifts the
// way and at the speed its cycle gives it, and the strip joins without a seam.
TEST(ParallaxPicture, CycledBandsRunAgainstTheirCyclesAndJoinAcrossTheSeam) {
    const Picture p = picture_of("14_parlx");
    ASSERT_EQ(p.width, 768);
    ASSERT_EQ(p.height, 256);
    std::array<int, 3> seen{};  // far 1, far 2, near
    int mismatches = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = p.at(x, y);
            if (v >= 144) continue;
            const Band b = band_of(v);
            ++seen[b.first == 0 ? 0 : b.first == 32 ? 1 : 2];
            const uint8_t next = p.at((x + b.scale) % p.width, y);
            if (next < b.first || next >= b.first + b.colours) continue;
            const int expected = b.first + (v - b.first + b.colours - 1) % b.colours;
            // An entry's run is `scale` pixels long; the next run takes the entry one lower.
            const uint8_t right = p.at((x + 1) % p.width, y);
            if (next != expected) ++mismatches;
            if (right != v && right != expected && right >= b.first && right < b.first + b.colours) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    const int shown = 320 * 240;
    EXPECT_GT(seen[0], shown / 40) << "far 1 hardly painted";
    EXPECT_GT(seen[1], shown / 40) << "far 2 hardly painted";
    EXPECT_GT(seen[2], shown / 10) << "the near bands hardly painted";
}

// The rocket's lines are never redrawn: left of the rocket they show the trail of its frames'
// leftmost column, so the landscape there is one steady colour a line.
TEST(ParallaxPicture, RocketLinesAreOneSteadyColourEach) {
    const Picture p = picture_of("14_parlx");
    ASSERT_FALSE(p.pixels.empty());
    for (int y = kRocketTop; y < kRocketTop + kRocketLines; ++y) {
        const uint8_t v = p.at(0, y);
        EXPECT_GE(v, 144) << "line " << y << " is cycled";
        for (int x = 0; x < p.width; ++x) ASSERT_EQ(p.at(x, y), v) << x << ", " << y;
    }
}

// The rocket as the bitmap loader reads it: 24 wide, five 78-line frames in file order, pixels
// at 1078, the landscape's colours from entry 144 on. Each frame carries its line's sky where
// it has no rocket, so the opaque block shows only the rocket; its leftmost column, the one that
// stays behind, is sky but for the vapour round the axis.
TEST(ParallaxRocket, FramesCarryTheSkyOfTheirLinesAndLeaveOnlyVapourBehind) {
    const Picture p = picture_of("14_parlx");
    const Bmp rocket = read_bmp(data_dir() / "sprites/rkt_ani.bmp");
    ASSERT_EQ(rocket.width, 24u);
    ASSERT_GE(rocket.height, 390u);
    EXPECT_EQ(rocket.pixel_offset, 1078u);
    ASSERT_EQ(rocket.table.size(), 256u);
    ASSERT_EQ(p.table.size(), 256u);
    for (int i = 144; i < 256; ++i) EXPECT_EQ(rocket.table[size_t(i)], p.table[size_t(i)]) << "entry " << i;
    std::set<int> vapour_lines;
    for (int frame = 0; frame < 5; ++frame) {
        int rocket_cells = 0;
        for (int k = 0; k < kRocketLines; ++k) {
            // Buffer row 78 f + k is file row 78 f + k from the bottom: the picture's row below.
            const uint32_t row = rocket.height - 1 - uint32_t(78 * frame + k);
            const uint8_t sky = p.at(0, kRocketTop + k);
            for (uint32_t c = 0; c < 24; ++c) {
                if (rocket.at(c, row) != sky) ++rocket_cells;
            }
            if (rocket.at(0, row) != sky) vapour_lines.insert(k);
            if (k == 0 || k == kRocketLines - 1) {
                for (uint32_t c = 0; c < 24; ++c) EXPECT_EQ(rocket.at(c, row), sky) << "frame " << frame << " edge line " << k;
            }
        }
        EXPECT_GT(rocket_cells, 24 * 78 / 4) << "frame " << frame << ": a rocket, not sky";
    }
    ASSERT_FALSE(vapour_lines.empty()) << "a trail of vapour";
    EXPECT_GE(*vapour_lines.begin(), 30);
    EXPECT_LE(*vapour_lines.rbegin(), 48) << "the vapour stays round the exhaust";
}

// Both sheets show, in their tables, the cycled colours at the scenes' first phase, so the
// pictures look in Tiled as on the first frame.
TEST(CycledPictures, TablesHoldTheCyclesAtTheirFirstPhase) {
    const Picture parallax = picture_of("14_parlx");
    const Picture tower = picture_of("10_tower");
    const std::vector<const uint8_t*> near = {parallax_near_1.data(), parallax_near_2.data(), parallax_near_3.data(),
                                              parallax_near_4.data(), parallax_near_5.data()};
    auto check = [](const Picture& p, int first, const uint8_t* table, int colours, const char* name) {
        for (int e = 0; e < colours; ++e) {
            const std::array<uint8_t, 3> expected{table[3 * e], table[3 * e + 1], table[3 * e + 2]};
            EXPECT_EQ(six_bit(p.table.at(size_t(first + e))), expected) << name << " entry " << first + e;
        }
    };
    check(parallax, 0, parallax_far_1.data(), 32, "parallax");
    check(parallax, 32, parallax_far_2.data(), 32, "parallax");
    for (int n = 0; n < 5; ++n) check(parallax, 64 + 16 * n, near[size_t(n)], 16, "parallax");
    const std::vector<const uint8_t*> bands = {tower_band_1.data(), tower_band_2.data(), tower_band_3.data(), tower_band_4.data()};
    for (int b = 0; b < 4; ++b) check(tower, 32 * b, bands[size_t(b)], 32, "tower");
    for (int n = 0; n < 5; ++n) check(tower, 128 + 16 * n, near[size_t(n)], 16, "tower");
}

// The tower's lantern carries band 2 by the angle round it, the front half's entries rising
// from the left limb to the right (the outermost behind the frame), so the lamp's light crosses
// it as it turns. Bands 1, 3 and 4 and the near
// bands are painted too.
TEST(TowerPicture, LanternTurnsBand2AndTheOtherBandsArePainted) {
    const Picture p = picture_of("10_tower");
    ASSERT_EQ(p.width, 336);
    ASSERT_EQ(p.height, 256);
    std::array<int, 5> seen{};
    int lantern_lines = 0;
    for (int y = 0; y < 240; ++y) {
        std::vector<int> entries;
        for (int x = 0; x < 320; ++x) {
            const uint8_t v = p.at(x, y);
            if (v < 208) ++seen[size_t(std::min(v / 32, 4))];
            if (v >= 32 && v < 64) entries.push_back(v - 32);
        }
        if (entries.empty()) continue;
        ++lantern_lines;
        EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end())) << "line " << y;
        EXPECT_LE(entries.front(), 2) << "line " << y;
        EXPECT_GE(entries.back(), 13) << "line " << y;
    }
    EXPECT_GE(lantern_lines, 12);
    for (int b = 0; b < 5; ++b) EXPECT_GT(seen[size_t(b)], 100) << (b < 4 ? "band " + std::to_string(b + 1) : "near bands");
}

// The bats: one 128 x 64 sheet of eight 32 x 32 frames, each a bat on a transparent ground.
TEST(TowerBats, EightFramesOfBatsOnTransparentGround) {
    const Bmp bats = read_bmp(data_dir() / "sprites/bat.bmp");
    ASSERT_EQ(bats.width, 128u);
    ASSERT_EQ(bats.height, 64u);
    for (int f = 0; f < 8; ++f) {
        int opaque = 0;
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) opaque += bats.at(32 * (f % 4) + x, 32 * (f / 4) + y) != 0;
        }
        EXPECT_GT(opaque, 60) << "frame " << f;
        EXPECT_LT(opaque, 32 * 32 / 2) << "frame " << f;
        EXPECT_EQ(bats.at(32 * (f % 4), 32 * (f / 4)), 0) << "frame " << f << ": its corner shows the picture";
    }
}

}  // namespace
