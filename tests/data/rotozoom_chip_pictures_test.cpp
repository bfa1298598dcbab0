// The rotozoom texture and the chip scene's board and sprites, read back from the generated
// files: what the two scenes rely on in each of them.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "scenes/chip.h"

using namespace data_files;

namespace {

// ---- The texture, as the scene addresses it: texel t is buffer row t >> 8 (row 0 the picture's
// bottom line), column t & 255, and offsets wrap at 65536.

struct Texture {
    Bmp bmp;
    uint8_t texel(uint32_t t) const {
        t &= 0xFFFF;
        return bmp.at(t & 255, 255 - (t >> 8));
    }
};

Texture texture() { return {read_bmp(data_dir() / "maps/11_rotoz.bmp")}; }

// A step right from column 255 lands in column 0 of the next buffer row, and a step down from
// the last row in the first: across those steps the texture must change no more often than it
// does across any other step the same way, or the wrap shows as a seam.
TEST(RotozoomTexture, MeetsItselfAcrossBothWraps) {
    const Texture tex = texture();
    ASSERT_EQ(tex.bmp.width, 256u);
    ASSERT_EQ(tex.bmp.height, 256u);
    ASSERT_EQ(tex.bmp.pixel_offset, 1078u);
    for (const uint32_t step : {1u, 256u}) {
        int changes = 0, seam_changes = 0, seam_steps = 0;
        for (uint32_t t = 0; t < 65536; ++t) {
            const bool changed = tex.texel(t) != tex.texel(t + step);
            changes += changed;
            const bool across = step == 1 ? (t & 255) == 255 : t >= 65536 - 256;
            if (across) {
                ++seam_steps;
                seam_changes += changed;
            }
        }
        const double rate = changes / 65536.0, seam_rate = double(seam_changes) / seam_steps;
        EXPECT_LE(seam_rate, 2 * rate + 0.02) << "step " << step << ": " << seam_changes << " of " << seam_steps
                                             << " change across the wrap";
    }
}

// The loader reads 65535 bytes and the demo keeps the 65536th 0: the file carries 0 there too,
// so the texel looks as the picture meant it.
TEST(RotozoomTexture, HoldsEntryZeroAtTheTexelTheLoaderLeavesOut) { EXPECT_EQ(texture().texel(65535), 0); }

// Bold and strongly contrasted: a handful of colours used over large areas, dark against light.
TEST(RotozoomTexture, IsBoldColoursInStrongContrast) {
    const Texture tex = texture();
    std::array<int, 256> counts{};
    for (uint8_t v : tex.bmp.pixels) ++counts[v];
    int used = 0;
    double darkest = 1, lightest = 0;
    for (int i = 0; i < 256; ++i) {
        if (counts[size_t(i)] == 0) continue;
        ++used;
        if (counts[size_t(i)] < 65536 / 100) continue;  // the small details
        const Rgb c = tex.bmp.table[size_t(i)];
        const double luma = (0.30 * c.r + 0.59 * c.g + 0.11 * c.b) / 255;
        darkest = std::min(darkest, luma);
        lightest = std::max(lightest, luma);
    }
    EXPECT_LE(used, 250);
    EXPECT_GE(used, 8);
    EXPECT_GE(lightest - darkest, 0.6) << "the large areas' lightest and darkest colours";
}

// ---- The chip board.

// The scene uploads entries 0-15 from the light's table every frame, from position 0 first;
// the sheet's entries 0-15 are those colours, so the first frame looks like the ones after it.
TEST(ChipBoard, StartsItsTableWithTheLightAtPositionZero) {
    const Picture board = picture_of("12_chip");
    ASSERT_GE(board.table.size(), 16u);
    for (int j = 0; j < kChipCycleColours; ++j) {
        const std::array<uint8_t, 3> want{chip_colours[3 * j], chip_colours[3 * j + 1], chip_colours[3 * j + 2]};
        EXPECT_EQ(six_bit(board.table[size_t(j)]), want) << "entry " << j;
    }
}

// The loader draws columns 0-20 and the scroll goes on with column 41 mod the width: a 40-wide
// map of two equal halves makes that column 1 = 21, right after 20, and so on round the map.
TEST(ChipBoard, IsTwoEqualHalvesOfTwentyColumns) {
    const Tmx map = read_tmx(data_dir() / "maps/12_chip.tmx");
    ASSERT_EQ(map.width, 40);
    ASSERT_GE(map.height, 16) << "the scroll draws 16-tile columns";
    for (int r = 0; r < map.height; ++r) {
        for (int c = 0; c < 20; ++c) {
            ASSERT_EQ(map.values[size_t(r * 40 + c)], map.values[size_t(r * 40 + c + 20)]) << "row " << r << " column " << c;
        }
    }
    const std::set<int> tiles(map.values.begin(), map.values.end());
    EXPECT_LE(tiles.size(), 224u);
}

// The light runs along the traces: wherever two pixels of entries 0-15 touch, their entries are
// the same or next to each other (round 16), across the map's wrap too; every entry is painted
// well, and the traces are a good part of what is seen.
TEST(ChipBoard, PaintsItsTracesWithEntries0To15InOrderAlongThem) {
    const Picture board = picture_of("12_chip");
    ASSERT_FALSE(board.pixels.empty());
    const int seen_rows = 240;
    std::array<int, 16> counts{};
    int light = 0;
    for (int y = 0; y < board.height; ++y) {
        for (int x = 0; x < board.width; ++x) {
            const int v = board.at(x, y);
            if (v >= 16) continue;
            if (y < seen_rows) {
                ++light;
                ++counts[size_t(v)];
            }
            const auto apart = [v](int w) { return std::min((v - w + 16) % 16, (w - v + 16) % 16); };
            const int right = board.at((x + 1) % board.width, y);
            if (right < 16) {
                ASSERT_LE(apart(right), 1) << x << ", " << y;
            }
            if (y + 1 < board.height && board.at(x, y + 1) < 16) {
                ASSERT_LE(apart(board.at(x, y + 1)), 1) << x << ", " << y;
            }
        }
    }
    EXPECT_GE(light, board.width * seen_rows / 25) << "the traces hardly show";
    for (int j = 0; j < 16; ++j) EXPECT_GE(counts[size_t(j)], light / 32) << "entry " << j;
}

// ---- The sprites.

// Sheets the loader can cut (sides multiples of the frame, below 256, at most 32768 pixels) of
// 28 frames each; drawn with their indices as they are, they keep off the cycled entries 1-15
// (0 is transparent), use only colours the board's table gives them, and move from frame to
// frame.
TEST(ChipSprites, Are28FramesInTheBoardsColoursOffTheLight) {
    const Picture board = picture_of("12_chip");
    struct Sheet {
        const char* name;
        uint32_t frame;
    };
    for (const Sheet s : {Sheet{"sprites/chipspr.bmp", 32}, Sheet{"sprites/chipspr2.bmp", 16}}) {
        SCOPED_TRACE(s.name);
        const Bmp bmp = read_bmp(data_dir() / s.name);
        ASSERT_FALSE(bmp.pixels.empty());
        EXPECT_EQ(bmp.width % s.frame, 0u);
        EXPECT_EQ(bmp.height % s.frame, 0u);
        EXPECT_LT(bmp.width, 256u);
        EXPECT_LT(bmp.height, 256u);
        EXPECT_LE(bmp.width * bmp.height, 32768u);
        const uint32_t across = bmp.width / s.frame;
        ASSERT_GE(across * (bmp.height / s.frame), 28u);
        std::vector<std::vector<uint8_t>> frames;
        for (uint32_t f = 0; f < 28; ++f) {
            std::vector<uint8_t> pixels;
            for (uint32_t y = 0; y < s.frame; ++y) {
                for (uint32_t x = 0; x < s.frame; ++x) {
                    const uint8_t v = bmp.at((f % across) * s.frame + x, (f / across) * s.frame + y);
                    pixels.push_back(v);
                    if (v == 0) continue;
                    ASSERT_GE(v, 16) << "frame " << f << " uses a cycled entry";
                    ASSERT_LT(v, board.table.size());
                    EXPECT_EQ(bmp.table.at(v), board.table[v]) << "entry " << int(v);
                }
            }
            EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v != 0; }), int(s.frame))
                << "frame " << f;
            if (!frames.empty()) {
                EXPECT_NE(pixels, frames.back()) << "frame " << f << " repeats the one before";
            }
            frames.push_back(pixels);
        }
    }
}

}  // namespace
