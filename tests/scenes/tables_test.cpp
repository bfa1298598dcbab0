// The scenes' constant tables against the values their design gives, one row a table: a CRC-32
// of the pattern as the design spells it out, taken once from its text (colours red, green,
// blue, grey levels and bytes once each, in entry order, words low byte first), and, where the
// table holds its pattern twice so that a window from any phase is contiguous, the second copy
// the same as the first. The turning cog's tables are given only for frame 0 and shade sets 0
// and 1; the rest comes with its sheet. (The intro's text and flash colours are checked line by
// line in its own test.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scenes/chip.h"
#include "scenes/cog2d.h"
#include "scenes/cog3d.h"
#include "scenes/credits.h"
#include "scenes/homer.h"
#include "scenes/land.h"
#include "scenes/lisa.h"
#include "scenes/near_bands.h"
#include "scenes/parallax.h"
#include "scenes/persp.h"
#include "scenes/plasma_colours.h"
#include "scenes/ship.h"
#include "scenes/tower.h"

namespace {

using Bytes = std::span<const uint8_t>;

struct TableCase {
    std::string name;
    Bytes pattern;      // the pattern once, as the demo holds it
    uint32_t told_crc;  // of the pattern as the design gives it
    Bytes second_copy;  // the pattern again right after it, where the table stores it twice
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

template <class T, size_t N>
Bytes bytes_of(const std::array<T, N>& table) {
    return {reinterpret_cast<const uint8_t*>(table.data()), sizeof table};
}

// A table holding its pattern twice in a row.
template <class T, size_t N>
TableCase twice(std::string name, const std::array<T, N>& table, uint32_t told_crc) {
    const Bytes all = bytes_of(table);
    return {std::move(name), all.first(all.size() / 2), told_crc, all.last(all.size() / 2)};
}

template <class T, size_t N>
TableCase once(std::string name, const std::array<T, N>& table, uint32_t told_crc) {
    return {std::move(name), bytes_of(table), told_crc, {}};
}

// Each row of a lisa set is its 42 lamps twice over; the design gives the rows once.
Bytes lisa_rows_once(int set) {
    static const std::array<std::vector<uint8_t>, 2> rows = [] {
        std::array<std::vector<uint8_t>, 2> once_each;
        for (int s = 0; s < 2; ++s) {
            for (int row = 0; row < kLisaRows; ++row) {
                const uint8_t* r = lisa_text_ramps.data() + s * kLisaSetBytes + row * kLisaRowBytes;
                once_each[size_t(s)].insert(once_each[size_t(s)].end(), r, r + kLisaColumns);
            }
        }
        return once_each;
    }();
    return rows[size_t(set)];
}

std::vector<TableCase> told_tables() {
    const Bytes rows = bytes_of(cog3d_rows), shades = bytes_of(cog3d_shades);
    std::vector<TableCase> cases = {
        twice("persp_ramps_0", persp_ramps[0], 0x405A762D),
        twice("persp_ramps_1", persp_ramps[1], 0x5BB81500),
        twice("persp_ramps_2", persp_ramps[2], 0x6C2F796F),
        twice("persp_ramps_3", persp_ramps[3], 0x11296766),
        twice("persp_ramps_4", persp_ramps[4], 0xEE10E372),
        twice("cog2d_grey_ramps_0", cog2d_grey_ramps[0], 0xF910CB65),
        twice("cog2d_grey_ramps_1", cog2d_grey_ramps[1], 0x008DC603),
        twice("cog2d_grey_ramps_2", cog2d_grey_ramps[2], 0x8AED4C2C),
        twice("cog2d_colour_ramps_0", cog2d_colour_ramps[0], 0xDC3834AB),
        twice("cog2d_colour_ramps_1", cog2d_colour_ramps[1], 0x917D906F),
        {"cog3d_rows_frame_0", rows.first(2 * kCogLines), 0x1A9B5F1A, {}},
        {"cog3d_shades_set_0", shades.first(kCogShades), 0x9500CB27, {}},
        {"cog3d_shades_set_1", shades.subspan(kCogShades, kCogShades), 0xE96092D0, {}},
        twice("plasma_colours", plasma_colours, 0x57C71EDD),
        twice("credits_colours", credits_colours, 0x8CF06725),
        twice("chip_colours", chip_colours, 0xEA9CCA62),
        twice("land_colours_0", land_colours_0, 0xCCB6C8CF),
        twice("land_colours_16", land_colours_16, 0xC02D8DF1),
        twice("land_colours_32", land_colours_32, 0x7EE55B97),
        twice("parallax_far_1", parallax_far_1, 0xBFF38778),
        twice("parallax_far_2", parallax_far_2, 0xD8741066),
        twice("parallax_near_1", parallax_near_1, 0xD194708F),
        twice("parallax_near_2", parallax_near_2, 0x17C8D91B),
        twice("parallax_near_3", parallax_near_3, 0x23699605),
        twice("parallax_near_4", parallax_near_4, 0x2D554EFE),
        twice("parallax_near_5", parallax_near_5, 0x318C6D75),
        twice("tower_band_1", tower_band_1, 0x4A847FCC),
        twice("tower_band_2", tower_band_2, 0x591ECD24),
        twice("tower_band_3", tower_band_3, 0xCB97520A),
        twice("tower_band_4", tower_band_4, 0x5996177B),
        once("homer_wave", homer_wave, 0x7AEA9B61),
        once("van_bob", van_bob, 0xB7682C3B),
        once("ship_frame_order", ship_frame_order, 0x78121593),
        once("ship_wave_lines", ship_wave_lines, 0x915348EA),
        once("rocket_frame_offsets", rocket_frame_offsets, 0x17470273),
        {"lisa_text_ramps_set_0", lisa_rows_once(0), 0x003E338A, {}},
        {"lisa_text_ramps_set_1", lisa_rows_once(1), 0xC2026B0E, {}},
    };
    return cases;
}

class ToldTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(ToldTableTest, HoldsThePatternItsSceneGives) {
    const TableCase& c = GetParam();
    EXPECT_EQ(crc32_z(0, c.pattern.data(), c.pattern.size()), c.told_crc);
    if (!c.second_copy.empty()) {
        ASSERT_EQ(c.second_copy.size(), c.pattern.size());
        EXPECT_TRUE(std::equal(c.pattern.begin(), c.pattern.end(), c.second_copy.begin())) << "the second copy";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ToldTableTest, ::testing::ValuesIn(told_tables()),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

TEST(LisaTextRamps, HoldEveryRowTwiceOver) {
    for (int set = 0; set < 2; ++set) {
        for (int row = 0; row < kLisaRows; ++row) {
            const uint8_t* r = lisa_text_ramps.data() + set * kLisaSetBytes + row * kLisaRowBytes;
            EXPECT_TRUE(std::equal(r, r + kLisaColumns, r + kLisaColumns)) << "set " << set << ", row " << row;
        }
    }
}

}  // namespace
