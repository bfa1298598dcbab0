// Rules the scenes' pictures keep so that they read as drawn once the demo moves them: stated
// over the generated files, never as copies of the art.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/data_files.h"
#include "display/display.h"
#include "pc/vga.h"
#include "scenes/cog3d.h"
#include "scenes/ship.h"
#include "scenes/wave.h"
#include "support/machine_test.h"

using namespace data_files;

namespace {

constexpr uint8_t kTextBlue = 250;

}  // namespace

// The intro prints its pages on consecutive 8-line text rows: every glyph cell keeps its last
// line in the cell's blue, so that one row's letters and shadows never touch the next row's.
TEST(TextRows, EveryGlyphCellKeepsItsBottomLineClear) {
    const Bmp font = read_bmp(data_dir() / "maps/0_font.bmp");
    ASSERT_FALSE(font.pixels.empty());
    ASSERT_EQ(font.height % 8, 0u);
    for (uint32_t y = 7; y < font.height; y += 8) {
        for (uint32_t x = 0; x < font.width; ++x) {
            ASSERT_EQ(font.at(x, y), kTextBlue) << "glyph " << char(32 + (y / 8) * (font.width / 8) + x / 8) << " at line 7";
        }
    }
}

// The perspective floor: the scene moves each 32-entry band one entry a frame, and its patterns'
// narrowest stripes are two entries wide. Down every column, a floor pixel's entry may fall
// from the floor pixel above it (of the same band, past the haze dots between) by at most two
// entries a row, so that every stripe lies on some row at every frame and steps down the rows
// as a band instead of blinking on and off dot by dot near the horizon.
TEST(PerspectiveFloor, DepthRunsAtMostTwoEntriesARowSoStripesStepAsBands) {
    const Picture p = picture_of("3_persp");
    ASSERT_FALSE(p.pixels.empty());
    constexpr int kHorizon = 96, kFloorEntries = 160, kBand = 32;
    int compared = 0;
    for (int x = 0; x < p.width; ++x) {
        int above_y = -1, above = -1;
        for (int y = kHorizon; y < p.height; ++y) {
            const int v = p.at(x, y);
            if (v >= kFloorEntries) continue;  // haze, which the cycle leaves alone
            if (above >= 0 && above / kBand == v / kBand) {
                const int fall = ((above - v) % kBand + kBand) % kBand;
                ASSERT_LE(fall, 2 * (y - above_y)) << "column " << x << ", rows " << above_y << " to " << y;
                ++compared;
            }
            above_y = y;
            above = v;
        }
    }
    EXPECT_GT(compared, p.width * 100) << "the floor must be seen";
}

// The tower's first bat is never erased: every image it draws stays where it was drawn, under
// the later ones. Followed along its path through the whole scene as the runner moves and
// animates it, what its earlier images leave must be only the colours its frames show at their
// edges (the ribbon), never its bat, which each next image covers; and the ribbon must leave
// the sky inside its loops.
TEST(TowerTrail, FirstBatLeavesOnlyItsEdgesAndTheLoopsOpen) {
    const Bmp bats = read_bmp(data_dir() / "sprites/bat.bmp");
    ASSERT_EQ(bats.width, 128u);
    auto pixel = [&](int frame, int x, int y) { return bats.at(uint32_t(32 * frame + x), uint32_t(y)); };
    std::set<uint8_t> edges;
    for (int f = 0; f < 4; ++f) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (pixel(f, x, y) == 0) continue;
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= 32 || ny >= 32 || pixel(f, nx, ny) == 0) edges.insert(pixel(f, x, y));
                }
            }
        }
    }
    // The scene's runner: draw at the place set the frame before, then move by the wave; the
    // animation holds each of frames 0-3 for 8 draws. It draws on every call, 1062 of them.
    constexpr int kWidth = 336, kHeight = 256, kCalls = 1062;
    std::vector<int> trail(std::size_t(kWidth) * kHeight, -1);
    int x = wave_table[0] + 8, y = wave_table[0] + 64, wave1 = 0, wave2 = 60, frame = 0, tick = 0, last = 0;
    std::vector<int> last_image;
    for (int call = 0; call < kCalls; ++call) {
        last = frame;
        if (tick == 8) {
            tick = 0;
            frame = (frame + 1) % 4;
        }
        ++tick;
        last_image.assign(trail.size(), 0);
        for (int py = 0; py < 32; ++py) {
            for (int px = 0; px < 32; ++px) {
                const uint8_t v = pixel(last, px, py);
                if (v == 0) continue;
                trail[std::size_t(y + py) * kWidth + x + px] = v;
                last_image[std::size_t(y + py) * kWidth + x + px] = 1;
            }
        }
        x = wave_table[wave1] + 8;
        y = wave_table[wave2] + 64;
        wave2 = (wave2 + 2) % 140;
        wave1 = (wave1 + 1) % 140;
    }
    int ribbon = 0, sky_in_loops = 0;
    const int left = wave_table[105] + 8 + 16, right = wave_table[35] + 8 + 16;  // the path's ends, in x
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const int v = trail[std::size_t(py) * kWidth + px];
            if (v < 0) {
                // Untouched between the ribbon's sides on its row: sky seen through a loop.
                bool drawn_left = false, drawn_right = false;
                for (int k = left - 8; k < px; ++k) drawn_left |= trail[std::size_t(py) * kWidth + k] >= 0;
                for (int k = px + 1; k <= right + 8; ++k) drawn_right |= trail[std::size_t(py) * kWidth + k] >= 0;
                sky_in_loops += px > left && px < right && drawn_left && drawn_right;
                continue;
            }
            if (last_image[std::size_t(py) * kWidth + px]) continue;
            ++ribbon;
            ASSERT_TRUE(edges.count(uint8_t(v))) << "colour " << v << " left behind at " << px << "," << py;
        }
    }
    EXPECT_GT(ribbon, 600) << "the trail must be seen";
    EXPECT_GE(sky_in_loops, 40) << "the ribbon fills its own loops";
}

// ---- The ship: its 96 x 80 block between the wave lines the scene draws round it.

namespace {

constexpr int kShipPictures = 7, kShipWidth = 96, kShipHeight = 80;

// Picture p as the block copy rebuilds it from the sheet: 80 lines of 24 bytes a plane read on
// from slot 29 + 30p, byte n of a plane byte n mod 64 of slot n / 64, byte 4y + j of a slot's
// plane k its tile's pixel (4j + k, y).
std::vector<uint8_t> ship_picture(const Bmp& sheet, int p) {
    std::vector<uint8_t> picture(kShipWidth * kShipHeight);
    for (int line = 0; line < kShipHeight; ++line) {
        for (int byte = 0; byte < 24; ++byte) {
            const int n = 24 * line + byte;
            const int slot = 29 + 30 * p + n / 64, y = (n % 64) / 4, j = n % 4;
            for (int k = 0; k < 4; ++k) {
                picture[std::size_t(kShipWidth * line + 4 * byte + k)] =
                    sheet.at(uint32_t(16 * (slot % 16) + 4 * j + k), uint32_t(16 * (slot / 16) + y));
            }
        }
    }
    return picture;
}

// The first line at or below `from` of a column (given line by line) that is not the sea above
// the water: where the water starts.
template <class At>
int water_top(At at, int from, int to) {
    for (int y = from; y < to; ++y) {
        if (at(y) != kSeaAboveColour) return y;
    }
    return to;
}

}  // namespace

class ShipOnTheMachine : public MachineTest {};

// The scene paints the sea with the wave lines round the ship's block, which it copies in at
// w(39) + 10: at every frame from the waves' second lap on the picture's water must start where the scene's does at the
// block's two edges (byte 26 left of it, byte 51 right of it), give or take the two lines the
// bow's spray and the wake's foam take up, and its bottom rows must be the water's own colour,
// so that the block's edges read as the ship's wash instead of as steps.
TEST_F(ShipOnTheMachine, WaterMeetsTheWavesAtTheBlocksEdgesAtEveryFrame) {
    const Bmp sheet = read_bmp(data_dir() / "maps/13_ship.bmp");
    ASSERT_EQ(sheet.height, 240u);
    std::vector<std::vector<uint8_t>> pictures;
    for (int p = 0; p < kShipPictures; ++p) pictures.push_back(ship_picture(sheet, p));
    struct Edge {
        int frame, picture, byte, inside_top, scene_top;
        bool water_below;
    };
    std::vector<Edge> edges;
    const uint8_t* sea = machine.vga().plane(0);
    const int status = machine.run([&] {
        set_mode_x();
        outpw(kSequencerIndex, 0x0F02);
        // The empty sea of the scene's frame 60, then its frames 61-950.
        for (uint16_t a = 0; a < 15120; ++a) video_write(a, a < 8400 ? kSeaAboveColour : kSeaWaterColour);
        int wave = 0, step = 8, held = 0;
        for (int t = 0; t < 951; ++t) {
            if (t > 60) {
                const int top = wave_table[wave + 39] + 10;
                for (const ShipWaveLine& l : ship_wave_lines) {
                    draw_line(l.x1, uint16_t(wave_table[wave + l.wave1] + l.base1), l.x2,
                              uint16_t(wave_table[wave + l.wave2] + l.base2), l.colour);
                }
                const int p = ship_frame_order[step];
                for (const auto& [outside, column] : {std::pair{26, 0}, std::pair{51, kShipWidth - 1}}) {
                    auto inside = [&](int y) { return pictures[std::size_t(p)][std::size_t(kShipWidth * y + column)]; };
                    Edge e{t, p, outside, water_top(inside, 55, kShipHeight),
                           water_top([&](int y) { return sea[84 * (top + y) + outside]; }, 55, kShipHeight), true};
                    for (int y = e.inside_top + 8; y < kShipHeight; ++y) e.water_below &= inside(y) == kSeaWaterColour;
                    edges.push_back(e);
                }
                wave = (wave + 1) % 140;
            }
            if (++held == 10) {
                held = 0;
                step = (step + 1) % 14;
            }
        }
        return 0;
    });
    ASSERT_EQ(status, 0);
    ASSERT_EQ(edges.size(), 2u * 890);
    for (const Edge& e : edges) {
        if (e.frame < 61 + 140) continue;  // the waves' first lap, while they sweep frame 60's flat fill
        SCOPED_TRACE("frame " + std::to_string(e.frame) + ", picture " + std::to_string(e.picture) + ", byte " +
                     std::to_string(e.byte));
        EXPECT_LE(std::abs(e.inside_top - e.scene_top), 3) << "the picture's water starts at line " << e.inside_top
                                                             << ", the scene's at " << e.scene_top;
        EXPECT_TRUE(e.water_below) << "the picture's edge below its crest";
    }
}

// When the scene's sea sinks away at its end the page's own sea shows below the split line
// until the window closes: it is the same sea, the colour the scene's has above its water with
// swells in the crest and water colours, and the ship gone from it.
TEST(ShipPage, SeaBelowTheSplitIsTheScenesSeaWithSwells) {
    const Picture page = picture_of("13_ship");
    ASSERT_EQ(page.height, 256);
    int crest = 0, above = 0;
    for (int y = 102; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t v = page.at(x, y);
            ASSERT_TRUE(v == kSeaAboveColour || v == kSeaCrestColour || v == kSeaWaterColour) << x << "," << y;
            crest += v == kSeaCrestColour;
            above += v == kSeaAboveColour;
        }
    }
    EXPECT_GT(above, 320 * 138 * 9 / 10) << "a calm sea round the swells";
    EXPECT_GE(crest, 320) << "an empty sea";
}

// ---- The turning cog: its backdrop, and its outline frame after frame.

namespace {

constexpr uint8_t kCogBackdrop = 80;  // the entry after the 80 cycled shades

// The library's row k, pixel x, as the tile store holds it from slot 32: byte n of a plane is
// byte n mod 64 of slot 32 + n / 64, byte 4y + j of a slot's plane k its tile's pixel (4j + k, y).
uint8_t library_pixel(const Bmp& sheet, int row, int x) {
    const int n = kCogLineBytes * row + x / 4, slot = kCogLibraryFirstSlot + n / 64, y = (n % 64) / 4, j = n % 4;
    return sheet.at(uint32_t(16 * (slot % 16) + 4 * j + x % 4), uint32_t(16 * (slot / 16) + y));
}

}  // namespace

// Round the cog, in its box and in the window about the box, is one colour that the shade cycle
// never writes, darker than the cog's darkest shade and of another hue: the dark flanks of the
// teeth stand against it, and the box's edges cannot be seen.
TEST(TurningCog, StandsOnADarkBlueTheCycleLeavesAlone) {
    const Picture p = picture_of("7_cog3d");
    const Bmp sheet = read_bmp(data_dir() / "maps/7_cog3d.bmp");
    ASSERT_FALSE(p.pixels.empty());
    const std::array<uint8_t, 3> blue = six_bit(p.table.at(kCogBackdrop));
    int darkest = 63;
    for (int i = 0; i < kCogShadesBytes; ++i) darkest = std::min(darkest, int(cog3d_shades[i]));
    EXPECT_LT(blue[0] + blue[1] + blue[2], 3 * darkest) << "darker than the cog's darkest shade";
    EXPECT_GE(blue[2], blue[0] + 6) << "a blue, not a grey";
    constexpr int kBoxX = 112, kBoxY = 44, kMargin = 10;
    for (int y = kBoxY - kMargin; y < kBoxY + kCogLines + kMargin; ++y) {
        for (int x = kBoxX - kMargin; x < kBoxX + 80 + kMargin; ++x) {
            if (x >= kBoxX && x < kBoxX + 80 && y >= kBoxY && y < kBoxY + kCogLines) continue;
            ASSERT_EQ(p.at(x, y), kCogBackdrop) << "the window round the box at " << x << "," << y;
        }
    }
    int backdrop = 0;
    for (int k = 0; k < kCogLibraryRows; ++k) {
        for (int x = 0; x < 80; ++x) {
            const uint8_t v = library_pixel(sheet, k, x);
            ASSERT_LE(v, kCogBackdrop) << "library row " << k << ", pixel " << x;
            backdrop += v == kCogBackdrop;
        }
    }
    EXPECT_GT(backdrop, kCogLibraryRows * 80 / 8) << "the rows carry the backdrop round the cog";
}

// Frame by frame, as the table puts the library's rows together: the cog's outline against the
// backdrop has no splinters, no pixel of the cog with backdrop both above and below it nor any of
// the backdrop with the cog on both sides of it on its line.
TEST(TurningCog, OutlineHasNoSplintersInAnyFrame) {
    const Bmp sheet = read_bmp(data_dir() / "maps/7_cog3d.bmp");
    ASSERT_GE(sheet.height, 144u);
    int worst = 0, worst_frame = 0;
    for (int f = 0; f < kCogFrames; ++f) {
        auto at = [&](int x, int y) {
            const int row = (cog3d_rows[f * kCogLines + y] - kCogLibraryStart) / kCogLineBytes;
            return library_pixel(sheet, row, x) == kCogBackdrop;
        };
        int splinters = 0;
        for (int y = 1; y + 1 < kCogLines; ++y) {
            for (int x = 1; x + 1 < 80; ++x) {
                const bool back = at(x, y);
                splinters += (!back && at(x, y - 1) && at(x, y + 1)) || (back && !at(x - 1, y) && !at(x + 1, y));
            }
        }
        if (splinters > worst) worst = splinters, worst_frame = f;
    }
    EXPECT_LE(worst, 0) << "frame " << worst_frame;
}

// The flat cogs turn in a well cut into a plate: every pixel beside the line over a cog's tooth
// tops (band 128-159, its outermost ring, which shows the background blue between the teeth)
// that the cycle leaves alone is that blue too, so the teeth turn without a seam round them
// whatever the plate is.
TEST(FlatCogs, TeethMeetTheWellsFloorInTheirOwnBackground) {
    const Picture p = picture_of("6_cog2d");
    ASSERT_FALSE(p.pixels.empty());
    const std::array<uint8_t, 3> background{11, 12, 18};
    constexpr int kToothTops = 128, kCycled = 160;
    int seen = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t v = p.at(x, y);
            if (v < kToothTops || v >= kCycled) continue;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                if (x + dx < 0 || y + dy < 0 || x + dx >= p.width || y + dy >= p.height) continue;
                const uint8_t n = p.at(x + dx, y + dy);
                if (n < kCycled) continue;
                ASSERT_EQ(six_bit(p.table.at(n)), background) << "beside the teeth at " << x + dx << "," << y + dy;
                ++seen;
            }
        }
    }
    EXPECT_GT(seen, 500) << "the cogs' edges must be seen";
}

// The homer scene's two clouds share one 16 x 16 frame. It reads as a cloud: one line of its
// own darkest colour all round it; and it keeps to the sky: the second cloud holds screen line
// 112 while the sky's ramp puts the far trees' dark line (ramp colour 121) at screen line 120,
// so the cloud ends on that line.
TEST(HomerClouds, OutlinedAllRoundAndAboveTheFarTrees) {
    const Bmp cloud = read_bmp(data_dir() / "sprites/h_cloud.bmp");
    ASSERT_EQ(cloud.width, 16u);
    ASSERT_EQ(cloud.height, 16u);
    constexpr uint32_t kSecondCloudLine = 112, kFarTreesLine = 121 - 1;
    auto opaque = [&](int x, int y) { return x >= 0 && y >= 0 && x < 16 && y < 16 && cloud.at(uint32_t(x), uint32_t(y)) != 0; };
    std::set<uint8_t> rim, inside;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!opaque(x, y)) continue;
            EXPECT_LE(kSecondCloudLine + uint32_t(y), kFarTreesLine) << "below the far trees at line " << y;
            const bool edge = !opaque(x - 1, y) || !opaque(x + 1, y) || !opaque(x, y - 1) || !opaque(x, y + 1);
            (edge ? rim : inside).insert(cloud.at(uint32_t(x), uint32_t(y)));
        }
    }
    ASSERT_EQ(rim.size(), 1u) << "one outline colour";
    ASSERT_FALSE(inside.empty());
    auto light = [&](uint8_t v) { return cloud.table.at(v).r + cloud.table.at(v).g + cloud.table.at(v).b; };
    for (uint8_t v : inside) EXPECT_LT(light(*rim.begin()), light(v)) << "the outline is the cloud's darkest colour";
    EXPECT_GE(inside.size(), 3u) << "lit tops, body and underside";
}

// ---- The credit roll.

namespace {

// The roll's pixel rows on screen when the scene cuts to the restart: it shows rows 0-239 while
// the window opens, starts its hardware scroll at runner call 80 and moves a line every second
// call from call 81, and its 5000th call is the last one presented.
constexpr int kRollLines = 960, kCutTop = ((5000 - 1 - 81) / 2 + 1) % kRollLines;

}  // namespace

// The cut lands on a closing picture: the screen then shows whole lines (its first and last
// four lines, between the side chains, are the background only: the colours of the roll's
// commonest tile), and among them the roll's largest lettering, strokes of the flow 20 lines
// tall.
TEST(CreditRoll, CutLandsOnAClosingPicture) {
    const Picture p = picture_of("15_cred");
    const Tmx map = read_tmx(data_dir() / "maps/15_cred.tmx");
    ASSERT_EQ(p.height, 16 * 61);
    ASSERT_EQ(kCutTop, 540);
    std::map<int, int> uses;
    for (int v : map.values) ++uses[v];
    const auto commonest = std::max_element(uses.begin(), uses.end(), [](auto& a, auto& b) { return a.second < b.second; });
    const int cell = int(std::find(map.values.begin(), map.values.end(), commonest->first) - map.values.begin());
    std::set<int> background;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) background.insert(p.at(16 * (cell % map.width) + x, 16 * (cell / map.width) + y));
    }
    constexpr int kChains = 16;  // the side chains' tile columns
    for (int y : {kCutTop, kCutTop + 1, kCutTop + 2, kCutTop + 3, kCutTop + 236, kCutTop + 237, kCutTop + 238, kCutTop + 239}) {
        for (int x = kChains; x < 320 - kChains; ++x) {
            ASSERT_TRUE(background.count(p.at(x, y % kRollLines))) << "cut through at line " << y - kCutTop << ", x " << x;
        }
    }
    int tallest = 0;
    for (int x = kChains; x < 320 - kChains; ++x) {
        int run = 0;
        for (int y = kCutTop; y < kCutTop + 240; ++y) {
            run = p.at(x, y % kRollLines) < 64 ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
    }
    EXPECT_GE(tallest, 20) << "the closing picture's big lettering";
}
