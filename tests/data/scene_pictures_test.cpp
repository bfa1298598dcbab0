// The intro's two pictures and the 8086 picture, read back from the generated files: what the
// intro and the 8086 scene rely on in each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "display/display.h"
#include "scenes/intro.h"
#include "scenes/path.h"
#include "scenes/scene_8086.h"
#include "pc/vga.h"
#include "support/machine_test.h"

using namespace data_files;

namespace {

constexpr int kScreenWidth = 320, kScreenHeight = 240;

// A map's picture in colour-table indices, rebuilt from its sheet's tiles.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<Rgb> table;  // the sheet's colour table, 8-bit as stored
    uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

Picture picture_of(const std::string& name) {
    const Tmx map = read_tmx(data_dir() / ("maps/" + name + ".tmx"));
    const Bmp sheet = read_bmp(data_dir() / ("maps/" + name + ".bmp"));
    Picture p{16 * map.width, 16 * map.height, {}, sheet.table};
    if (sheet.pixels.empty() || map.values.empty()) return p;
    p.pixels.resize(std::size_t(p.width) * p.height);
    const int columns = int(sheet.width) / 16;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int tile = map.values[std::size_t(y / 16) * map.width + x / 16] - 1;
            p.pixels[std::size_t(y) * p.width + x] =
                sheet.at(uint32_t(16 * (tile % columns) + x % 16), uint32_t(16 * (tile / columns) + y % 16));
        }
    }
    return p;
}

std::array<uint8_t, 3> six_bit(const Rgb& c) { return {uint8_t(c.r >> 2), uint8_t(c.g >> 2), uint8_t(c.b >> 2)}; }

}  // namespace

// The intro shows its two pictures as play-page maps (21 x 16 tiles drawn, 320 x 240 seen); the
// 8086 scene's path reaches pixel column 639 and row 438, and its rest shows map rows 240-479.
TEST(ScenePictures, SizesAndTileLimits) {
    struct Case {
        const char* name;
        int min_width, min_height;  // in tiles
    };
    for (const Case& c : {Case{"1_corrup", 21, 16}, Case{"1_turtl", 21, 16}, Case{"2_8086", 40, 30}}) {
        SCOPED_TRACE(c.name);
        const Tmx map = read_tmx(data_dir() / (std::string("maps/") + c.name + ".tmx"));
        EXPECT_GE(map.width, c.min_width);
        EXPECT_GE(map.height, c.min_height);
        const std::set<int> tiles(map.values.begin(), map.values.end());
        ASSERT_FALSE(tiles.empty());
        EXPECT_LE(tiles.size(), 224u);
        EXPECT_GE(*tiles.begin(), 1) << "an empty cell";
        EXPECT_LE(*tiles.rbegin(), 224) << "a tile in the window's slots";
    }
}

// The intro rewrites DAC entries 0-2 every frame: the corrupted screen flashes only where it is
// painted with them, so they must cover a good part of what is seen, each of them.
TEST(ScenePictures, CorruptedScreenFlashesInEntries0To2) {
    const Picture p = picture_of("1_corrup");
    ASSERT_FALSE(p.pixels.empty());
    std::array<int, 3> flashing{};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint8_t v = p.at(x, y);
            if (v < 3) ++flashing[v];
        }
    }
    constexpr int seen = kScreenWidth * kScreenHeight;
    for (int e = 0; e < 3; ++e) EXPECT_GE(flashing[std::size_t(e)], seen / 20) << "entry " << e << " hardly seen";
    EXPECT_GE(flashing[0] + flashing[1] + flashing[2], seen / 5) << "too little of the screen flashes";
    // The map loader uploads the sheet's table before the first flash is written: its entries
    // 0-2 are the first set, so that the picture shows in the flash's colours from the start.
    for (int e = 0; e < 3; ++e) {
        const std::array<uint8_t, 3> first_set{intro_flash_colours[3 * e], intro_flash_colours[3 * e + 1],
                                               intro_flash_colours[3 * e + 2]};
        EXPECT_EQ(six_bit(p.table.at(std::size_t(e))), first_set) << "entry " << e;
    }
}

// Background pixels (indices 0-239) are painted so that the rotated gradient stands still on the
// screen: with the view's top at row v the scene puts gradient entry k in DAC entry
// (v + 16 + k) mod 240, so row y carries (y + 16) mod 240. The board is in 240-255, which the
// rotation leaves alone.
TEST(ScenePictures, EightySixBackgroundCarriesTheRowsGradientIndex) {
    const Picture p = picture_of("2_8086");
    ASSERT_FALSE(p.pixels.empty());
    int board = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = p.at(x, y);
            if (v >= kGradientColours) { ++board; continue; }
            ASSERT_EQ(v, (y + 16) % kGradientColours) << "background at " << x << "," << y;
        }
    }
    EXPECT_GE(board, p.width * p.height / 10) << "a picture of the chip, not only its backdrop";
    EXPECT_LE(board, p.width * p.height / 2) << "the gradient must be seen";
}

// The sheet's entries 0-239 are what the scene shows at rest (rotation 16), so that the picture
// looks in Tiled as it does in the demo. The generator draws the same course from the same
// telling rows, so each component may differ by up to 3 of 63 between the telling rows, no more.
TEST(ScenePictures, EightySixTableIsTheGradientAtRest) {
    const Picture p = picture_of("2_8086");
    ASSERT_EQ(p.table.size(), 256u);
    for (int c = 0; c < kGradientColours; ++c) {
        const int k = (c + kGradientColours - 16) % kGradientColours;
        const std::array<uint8_t, 3> stored = six_bit(p.table[std::size_t(c)]);
        for (int component = 0; component < 3; ++component) {
            EXPECT_NEAR(stored[std::size_t(component)], gradient_8086[3 * k + component], 3)
                << "entry " << c << " (gradient " << k << "), component " << component;
        }
    }
}

// The real rotation on the machine, at the rest view, along the path and over the window area:
// every background pixel seen on screen row s shows gradient entry s, whatever the view; and no
// view along the path is bare backdrop.
class EightySixOnTheMachine : public MachineTest {};

TEST_F(EightySixOnTheMachine, GradientStandsStillAndTheBoardIsAlwaysInView) {
    const Picture p = picture_of("2_8086");
    ASSERT_FALSE(p.pixels.empty());
    struct View {
        int16_t rotation_scroll_y;  // what rotate_gradient_8086 reads
        int left, top;              // the view's top-left in map pixels
    };
    std::vector<View> views = {{16, 0, 240}, {-240, 0, 0}};  // the rest, and the view at the return
    for (int i = 0; i < kPathPoints; i += 5) views.push_back({int16_t(path_y[i] - 240), path_x[i], path_y[i]});
    for (const View& view : views) {
        SCOPED_TRACE("view at " + std::to_string(view.left) + "," + std::to_string(view.top));
        scroll_y = view.rotation_scroll_y;
        rotate_gradient_8086();
        const uint8_t* dac = machine.vga().dac();
        int board = 0;
        for (int s = 0; s < kScreenHeight; ++s) {
            for (int x = view.left; x < view.left + kScreenWidth; ++x) {
                const uint8_t v = p.at(x, view.top + s);
                if (v >= kGradientColours) { ++board; continue; }
                for (int component = 0; component < 3; ++component) {
                    ASSERT_EQ(dac[3 * v + component], gradient_8086[3 * s + component])
                        << "screen row " << s << ", index " << int(v);
                }
            }
        }
        EXPECT_GE(board, kScreenWidth * kScreenHeight / 20) << "a view of bare backdrop";
    }
    scroll_y = 0;
}

// The perspective floor and the cogs: what their colour cycles need of the pictures. The scene
// moves a band's colours one entry down a frame, so a floor pixel's entry must grow with depth
// (up the screen) for the stripes to come at the viewer; the turning cog's map must leave its
// library's slots 32-141 to the rows.
TEST(ScenePictures, PerspectiveFloorEntriesGrowWithDepth) {
    const Picture p = picture_of("3_persp");
    ASSERT_FALSE(p.pixels.empty());
    int steps = 0;
    // The road's middle lane, from the bottom of the screen up to where the haze begins.
    for (int x : {130, 190}) {
        for (int y = 238; y > 140; --y) {
            const uint8_t near = p.at(x, y + 1), far = p.at(x, y);
            ASSERT_LT(near, 160) << x << "," << y;
            ASSERT_EQ(near / 32, far / 32) << "a lane line crossed at " << x << "," << y;
            const int step = (far % 32 - near % 32 + 32) % 32;
            EXPECT_LT(step, 4) << "depth must grow upwards at " << x << "," << y;
            steps += step;
        }
    }
    EXPECT_GT(steps, 32) << "the road must show more than one period of stripes";
}

TEST(ScenePictures, CogPicturesKeepTheirTileBudgets) {
    for (const char* name : {"3_persp", "6_cog2d", "7_cog3d"}) {
        const Tmx map = read_tmx(data_dir() / (std::string("maps/") + name + ".tmx"));
        EXPECT_EQ(map.width, 21) << name;
        EXPECT_EQ(map.height, 16) << name;
        const std::set<int> tiles(map.values.begin(), map.values.end());
        EXPECT_LE(tiles.size(), 224u) << name;
        if (std::string(name) == "7_cog3d") {
            for (int v : tiles) EXPECT_TRUE(v <= 32 || v > 142) << "slot " << v - 1 << " belongs to the row library";
        }
    }
}
