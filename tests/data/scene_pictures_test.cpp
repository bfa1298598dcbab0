// The scenes' pictures, read back from the generated files: what the intro, the 8086, lisa,
// plasma and homer scenes rely on in each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "display/display.h"
#include "scenes/cog3d.h"
#include "scenes/credits.h"
#include "scenes/homer.h"
#include "scenes/intro.h"
#include "scenes/path.h"
#include "scenes/plasma_colours.h"
#include "scenes/scene_8086.h"
#include "pc/vga.h"
#include "support/demo_test.h"

using namespace data_files;

namespace {

constexpr int kScreenWidth = 320, kScreenHeight = 240;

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
class EightySixOnTheMachine : public DemoTest {};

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
}

// ---- The credit roll. The looped scroll steps 20 cells a map row and wraps after 60 rows, but
// its draw after row 59 takes cells 1200 to 1219: the 61st row, the first again.
TEST(CreditRoll, IsTwentyTilesWideAndRepeatsItsFirstRowAfterTheSixtieth) {
    const Tmx map = read_tmx(data_dir() / "maps/15_cred.tmx");
    ASSERT_EQ(map.width, 20);
    ASSERT_EQ(map.height, 61);
    ASSERT_EQ(map.values.size(), 1220u);
    EXPECT_TRUE(std::equal(map.values.begin(), map.values.begin() + 20, map.values.begin() + 1200));
    // Slot 255 (an empty cell) and slots 252 on lie where the scroll's scratch row lands.
    for (int v : map.values) ASSERT_TRUE(v >= 1 && v <= 252) << v;
    EXPECT_LE(std::set<int>(map.values.begin(), map.values.end()).size(), 224u);
}

// The first colour step writes the pattern's first phase to entries 0-63: the sheet's own.
TEST(CreditRoll, SheetColours0To63AreTheCyclesFirstStep) {
    const Picture p = picture_of("15_cred");
    ASSERT_GE(p.table.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        const std::array<uint8_t, 3> first_step{credits_colours[192 + 3 * i], credits_colours[192 + 3 * i + 1],
                                                credits_colours[192 + 3 * i + 2]};
        EXPECT_EQ(six_bit(p.table[std::size_t(i)]), first_step) << "entry " << i;
    }
}

// Every stroke in the cycled entries carries its row's index of one flow, so the colours move
// up the whole roll together, and on across the join (960 rows are 15 turns of the 64); the
// rest (the background's pattern, the shadows, the still lettering) lies in entries the cycle
// leaves alone. Every screenful of the loop shows lettering.
TEST(CreditRoll, StrokesFlowThroughTheCycledEntriesAndFillEveryScreen) {
    const Picture p = picture_of("15_cred");
    ASSERT_EQ(p.height, 976);
    std::set<int> phases;
    std::vector<int> strokes_on_row(960, 0);
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = p.at(x, y);
            if (v < 64) {
                phases.insert((v + y) % 64);
                ++strokes_on_row[std::size_t(y)];
            }
        }
    }
    EXPECT_EQ(phases.size(), 1u) << "one flow";
    for (int top = 0; top < 960; top += 8) {
        int strokes = 0;
        for (int s = 0; s < 240; ++s) strokes += strokes_on_row[std::size_t((top + s) % 960)];
        EXPECT_GE(strokes, 320 * 240 / 20) << "a screen from roll row " << top << " is nearly bare";
    }
}

// ---- The lisa, plasma and homer pictures.

namespace {

constexpr int kLisaCells = 210;  // DAC entries 0-209: 5 rows of 42 lamps

// The lamps of one board: the bounding box of each cell's pixels, by DAC entry.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, pixels = 0;
};

}  // namespace

TEST(ScenePictures, LisaPlasmaAndHomerFitTheTileStoreAndTheFirstScreen) {
    for (const char* name : {"8_lisa", "9_plasma", "5_homer"}) {
        SCOPED_TRACE(name);
        const Tmx map = read_tmx(data_dir() / (std::string("maps/") + name + ".tmx"));
        EXPECT_GE(map.width, 21);
        EXPECT_EQ(map.height, 16) << "the wrapped columns and the bob stay in the 16 rows drawn";
        const std::set<int> tiles(map.values.begin(), map.values.end());
        EXPECT_LE(tiles.size(), 224u);
        EXPECT_GE(*tiles.begin(), 1);
    }
}

// Cell (r, i) of a board is painted with entry 42 r + i, a lamp of 4 x 4 less its corners, one
// pixel apart, left to right and top to bottom, so that the text moving towards the higher
// entries runs left to right and reads the right way round. Everything else is in 210-249.
TEST(ScenePictures, LisaBoardsCarryTheTickerCellsInRowOrder) {
    const Picture p = picture_of("8_lisa");
    ASSERT_FALSE(p.pixels.empty());
    ASSERT_EQ(p.width % 336, 0) << "boards every 336 pixels";
    const int boards = p.width / 336;
    std::vector<std::array<Box, kLisaCells>> cells(static_cast<std::size_t>(boards));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = p.at(x, y);
            if (v >= kLisaCells) {
                ASSERT_LT(v, 250) << "a scene colour at " << x << "," << y;
                continue;
            }
            Box& b = cells[std::size_t(x / 336)][v];
            b.left = std::min(b.left, x), b.right = std::max(b.right, x);
            b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            ++b.pixels;
        }
    }
    for (int board = 0; board < boards; ++board) {
        const Box& first = cells[std::size_t(board)][0];
        for (int e = 0; e < kLisaCells; ++e) {
            const Box& b = cells[std::size_t(board)][std::size_t(e)];
            ASSERT_EQ(b.pixels, 12) << "board " << board << ", cell " << e;
            EXPECT_EQ(b.left, first.left + 5 * (e % 42)) << "board " << board << ", cell " << e;
            EXPECT_EQ(b.top, first.top + 5 * (e / 42)) << "board " << board << ", cell " << e;
            EXPECT_EQ(b.right - b.left, 3);
            EXPECT_EQ(b.bottom - b.top, 3);
        }
        EXPECT_EQ(first.left, cells[0][0].left + 336 * board) << "the boards lie 21 tiles apart, on the same tiles";
        EXPECT_EQ(first.top, cells[0][0].top);
    }
}

// As the picture scrolls 2 pixels a frame for the 662 frames of the scene, wrapping at its
// width, most of a board is always in view.
TEST(ScenePictures, LisaKeepsABoardInViewAllAlongTheScroll) {
    const Picture p = picture_of("8_lisa");
    ASSERT_FALSE(p.pixels.empty());
    int fewest = kLisaCells;
    for (int s = 0; s <= 1322; s += 2) {
        std::array<int, kLisaCells> seen{};
        for (int y = 0; y < 240; ++y) {
            for (int sx = 0; sx < 320; ++sx) {
                const uint8_t v = p.at((s + sx) % p.width, y);
                if (v < kLisaCells) ++seen[v];
            }
        }
        // A cell counts when one whole lamp of it is on screen.
        fewest = std::min(fewest, int(std::count_if(seen.begin(), seen.end(), [](int n) { return n >= 12; })));
    }
    EXPECT_GE(fewest, 180) << "cells whole in the worst view";
}

// The plasma sheet starts in the colours of the scene's first frame; its field uses only the
// cycled entries 0-191, every one of them about as much over one repeat of the field (16 x 14
// tiles), and flows: neighbouring pixels, across tiles and across the repeat too, lie a level
// or two apart, a few more only where the field is steepest.
TEST(ScenePictures, PlasmaIsASmoothFieldOfTheCycledLevels) {
    const Picture p = picture_of("9_plasma");
    ASSERT_FALSE(p.pixels.empty());
    for (int i = 0; i < 192; ++i) {
        const std::array<uint8_t, 3> stored = six_bit(p.table.at(std::size_t(i)));
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), plasma_colours.begin() + 3 * i)) << "entry " << i;
    }
    constexpr int kRepeatW = 256, kRepeatH = 224;
    std::array<int, 256> counts{};
    int pairs = 0, gentle = 0, steepest = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = p.at(x, y);
            ASSERT_EQ(v, p.at(x % kRepeatW, y % kRepeatH)) << "the field repeats, at " << x << "," << y;
            if (x < kRepeatW && y < kRepeatH) ++counts[v];
            for (const auto& [nx, ny] : {std::pair{x + 1, y}, std::pair{x, y + 1}}) {
                if (nx >= p.width || ny >= p.height) continue;
                const int step = std::abs(p.at(nx, ny) - v);
                ++pairs;
                gentle += step <= 4;
                steepest = std::max(steepest, step);
            }
        }
    }
    EXPECT_GE(gentle, pairs * 9 / 10);
    EXPECT_LE(steepest, 16);
    const int share = kRepeatW * kRepeatH / 192;
    for (int v = 0; v < 256; ++v) {
        if (v < 192) {
            // The two end levels are dithered with one neighbour only.
            const int expected = v == 0 || v == 191 ? share / 2 : share;
            EXPECT_NEAR(counts[std::size_t(v)], expected, share / 4) << "level " << v;
        } else {
            EXPECT_EQ(counts[std::size_t(v)], 0) << "entry " << v << " is not cycled";
        }
    }
}

// Homer: the background of map row y is index y + 1 down to row 190, the lake and everything on
// it in 208-249 (which the ramp never writes); the sheet starts in the ramp at rest.
TEST(ScenePictures, HomerBackgroundFollowsItsRow) {
    const Picture p = picture_of("5_homer");
    ASSERT_FALSE(p.pixels.empty());
    int foreground = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t v = p.at(x, y);
            if (v >= 208) {
                ASSERT_LT(v, 250) << x << "," << y;
                ++foreground;
                continue;
            }
            ASSERT_LE(y, 190) << "background below the rows the ramp always covers, at " << x << "," << y;
            ASSERT_EQ(v, y + 1) << "background at " << x << "," << y;
        }
    }
    EXPECT_GE(foreground, p.width * p.height / 5) << "a picture, not only its sky";
    EXPECT_LE(foreground, p.width * p.height * 3 / 5) << "the sky must be seen";
    for (int i = 0; i < 192; ++i) {
        const std::array<uint8_t, 3> stored = six_bit(p.table.at(std::size_t(i)));
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), plasma_colours.begin() + 3 * i)) << "entry " << i;
    }
}

// The cloud is painted in the homer sheet's colours, in entries 208-255 only (0 transparent):
// the ramp rewrites 0-207 as the view bobs.
TEST(ScenePictures, HomerCloudKeepsOutOfTheRamp) {
    const Bmp cloud = read_bmp(data_dir() / "sprites/h_cloud.bmp");
    const Bmp sheet = read_bmp(data_dir() / "maps/5_homer.bmp");
    ASSERT_EQ(cloud.width, 16u);
    ASSERT_EQ(cloud.height, 16u);
    EXPECT_TRUE(cloud.table == sheet.table);
    int opaque = 0;
    for (uint8_t v : cloud.pixels) {
        EXPECT_TRUE(v == 0 || v >= 208) << int(v);
        opaque += v != 0;
    }
    EXPECT_GE(opaque, 60) << "a cloud that reads at a glance";
}

// On the machine, through the scene's own ramp write, at every step of the bob: each background
// pixel seen on screen row r shows ramp colour r + 1, give or take the line the ramp lags.
class HomerOnTheMachine : public DemoTest {};

TEST_F(HomerOnTheMachine, SkyAndFieldsKeepStillWhileThePictureBobs) {
    const Picture p = picture_of("5_homer");
    ASSERT_FALSE(p.pixels.empty());
    for (int c = 0; c < kHomerWaveLength; ++c) {
        const int s = homer_wave[c], before = homer_wave[(c + kHomerWaveLength - 1) % kHomerWaveLength];
        SCOPED_TRACE("bob " + std::to_string(s) + " after " + std::to_string(before));
        scroll_y = int16_t(before);
        cycle_palette_homer();
        const uint8_t* dac = machine.vga().dac();
        for (int r = 0; r < 240; ++r) {
            const int ramp = r + 1 + s - before;
            for (int x = 0; x < 320; ++x) {
                const uint8_t v = p.at(x, r + s);
                if (v >= 208) continue;
                ASSERT_TRUE(std::equal(dac + 3 * v, dac + 3 * v + 3, plasma_colours.begin() + 3 * ramp))
                    << "screen " << x << "," << r;
            }
        }
    }
}

// The perspective floor, over the whole screen the scene shows (the picture never scrolls): the
// floor is the cycled entries 0-159, five bands of 32. The scene moves each band's colours one
// entry towards the band's first entry a frame, so wherever a floor pixel has one of its own band
// right above it (a row farther away), that one's entry is the same or a few on (mod 32), never
// behind: the stripes come at the viewer in every column. Some column of the floor is deep enough
// to show more than one turn of its pattern.
TEST(ScenePictures, PerspectiveFloorEntriesGrowWithDepthEverywhere) {
    constexpr int kFloorEntries = 160, kBandEntries = 32;
    const Picture p = picture_of("3_persp");
    ASSERT_FALSE(p.pixels.empty());
    const auto floor = [&](int x, int y) { return p.at(x, y) < kFloorEntries; };
    int deepest = 0;
    for (int x = 0; x < kScreenWidth; ++x) {
        int turn = 0;
        for (int y = kScreenHeight - 1; y > 0; --y) {
            const uint8_t near = p.at(x, y), far = p.at(x, y - 1);
            if (!floor(x, y) || !floor(x, y - 1) || near / kBandEntries != far / kBandEntries) continue;
            const int step = (far % kBandEntries - near % kBandEntries + kBandEntries) % kBandEntries;
            ASSERT_LT(step, kBandEntries / 2) << "the stripes run away from the viewer at " << x << "," << y;
            turn += step;
        }
        deepest = std::max(deepest, turn);
    }
    EXPECT_GT(deepest, kBandEntries) << "the floor must show more than one period of its stripes";
}

// The turning cog's picture outside its box (80 x 132 from (112, 44)), over the whole screen: the
// shade cycle rewrites DAC entries 0-79 every frame, so there the picture uses only entries above
// 79 and those whose level every shade set gives alike, which stand still. Round the box, wider
// than it all round, it is the colour the box shows behind the cog (its corner, where no frame
// draws the cog), so that the box's edges cannot be seen.
TEST(ScenePictures, TurningCogsPictureStandsStillOutsideTheBoxAndIsTheBackdropRoundIt) {
    const Picture p = picture_of("7_cog3d");
    ASSERT_FALSE(p.pixels.empty());
    constexpr int kBoxX = 112, kBoxY = 44, kBoxWidth = 80, kBoxHeight = 132, kMargin = 10;
    std::array<bool, kCogShades> still{};
    for (int e = 0; e < kCogShades; ++e) {
        still[size_t(e)] = true;
        for (int s = 1; s < kCogShadeSets; ++s) {
            still[size_t(e)] = still[size_t(e)] && cog3d_shades[size_t(kCogShades * s + e)] == cog3d_shades[size_t(e)];
        }
    }
    const std::array<uint8_t, 3> backdrop = six_bit(p.table.at(p.at(kBoxX, kBoxY)));
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (x >= kBoxX && x < kBoxX + kBoxWidth && y >= kBoxY && y < kBoxY + kBoxHeight) continue;
            const uint8_t v = p.at(x, y);
            ASSERT_TRUE(v >= kCogShades || still[v]) << "entry " << int(v) << " flickers with the shades at " << x << "," << y;
            const bool round_the_box = x >= kBoxX - kMargin && x < kBoxX + kBoxWidth + kMargin && y >= kBoxY - kMargin &&
                                       y < kBoxY + kBoxHeight + kMargin;
            if (round_the_box) {
                ASSERT_EQ(six_bit(p.table.at(v)), backdrop) << x << "," << y;
            }
        }
    }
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
