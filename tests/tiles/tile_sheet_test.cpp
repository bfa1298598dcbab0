// The tile-sheet loader: the colour table into palette, the pixels repacked plane by plane into
// the tile store, the 240-tile and 256 x 256 rules, the window's slots, tile_base and the
// colour-cycle positions.
#include "tiles_machine.h"

namespace {

class TileSheetTest : public TilesMachineTest {
protected:
    // Slot s byte 4y + j of plane k must be the picture's pixel (16c + 4j + k, 16r + y) of the
    // tile it was cut from, with the picture's top-left at (0, top).
    void expect_tile(unsigned slot, const BmpFixture& bmp, unsigned c, unsigned r, int top,
                     const std::function<uint8_t(int, int)>& value) {
        for (unsigned y = 0; y < 16; ++y) {
            for (unsigned j = 0; j < 4; ++j) {
                for (unsigned k = 0; k < 4; ++k) {
                    const int x = int(16 * c + 4 * j + k), row = int(top + 16 * r + y);
                    ASSERT_EQ(plane(int(k))[uint16_t(tile_base + 64 * slot + 4 * y + j)], value(x, row))
                        << "slot " << slot << " line " << y << " pixel " << x << " of a " << bmp.width << " x "
                        << bmp.height << " sheet";
                }
            }
        }
    }
};

TEST_F(TileSheetTest, ColourTableReplacesOnlyItsEntriesConvertedToSixBits) {
    struct Case {
        uint32_t colours_used;
        unsigned entries_replaced;
    };
    for (const Case c : {Case{16, 16}, Case{0, 256}, Case{1, 1}, Case{250, 250}}) {
        std::memset(palette, 0x2A, sizeof palette);
        picture_fixture(16, 16, scrambled, c.colours_used).write("maps/sheet.bmp");
        load_tile_sheet("maps/sheet.bmp", 0);
        for (unsigned i = 0; i < 256; ++i) {
            // The fixture's colour i is red i, green 2i, blue 3i in 8 bits.
            const bool replaced = i < c.entries_replaced;
            EXPECT_EQ(palette[3 * i], replaced ? uint8_t(i) >> 2 : 0x2A) << "entry " << i << ", biClrUsed " << c.colours_used;
            EXPECT_EQ(palette[3 * i + 1], replaced ? uint8_t(2 * i) >> 2 : 0x2A) << "entry " << i;
            EXPECT_EQ(palette[3 * i + 2], replaced ? uint8_t(3 * i) >> 2 : 0x2A) << "entry " << i;
        }
    }
}

TEST_F(TileSheetTest, TilesAreNumberedRowByRowFromTheTopLeftAndStoredPlanar) {
    const BmpFixture bmp = picture_fixture(48, 32, scrambled);
    bmp.write("maps/sheet.bmp");
    const std::vector<uint8_t> dac(machine.vga().dac(), machine.vga().dac() + 768);
    load_tile_sheet("maps/sheet.bmp", 0);
    EXPECT_EQ(image_width, 48);
    EXPECT_EQ(image_height, 32);
    for (unsigned r = 0; r < 2; ++r) {
        for (unsigned c = 0; c < 3; ++c) expect_tile(3 * r + c, bmp, c, r, 0, scrambled);
    }
    // The repack leaves plane 3 selected, and the loader never writes the DAC.
    EXPECT_EQ(machine.vga().sequencer(2) & 0x0F, 0x08);
    EXPECT_EQ(std::vector<uint8_t>(machine.vga().dac(), machine.vga().dac() + 768), dac);
}

TEST_F(TileSheetTest, SheetOf240TilesIsReadWholeAnd256By256ReadsOneByteShort) {
    // 320 x 192: the top line's last pixel is byte 61439 of the file's pixels, and read.
    auto marked = [](int x, int y) { return x == 319 && y == 0 ? uint8_t(0xAB) : scrambled(x, y); };
    const BmpFixture wide = picture_fixture(320, 192, marked);
    wide.write("maps/wide.bmp");
    load_tile_sheet("maps/wide.bmp", 0);
    expect_tile(19, wide, 19, 0, 0, marked);
    expect_tile(220, wide, 0, 11, 0, marked);

    // 256 x 256: 65535 bytes are read, so the top line's last pixel (the file's last byte)
    // comes out as 0 while the one before it is read.
    auto top_right = [](int x, int y) { return y == 0 && x >= 254 ? uint8_t(0xCD) : scrambled(x, y); };
    const BmpFixture square = picture_fixture(256, 256, top_right, 0);
    square.write("maps/square.bmp");
    load_tile_sheet("maps/square.bmp", 0);
    expect_tile(255, square, 15, 15, 0, top_right);
    auto unread = [&](int x, int y) { return x == 255 && y == 0 ? uint8_t(0) : top_right(x, y); };
    expect_tile(15, square, 15, 0, 0, unread);
    EXPECT_EQ(plane(2)[uint16_t(tile_base + 64 * 15 + 3)], 0xCD);  // pixel 254
    EXPECT_EQ(plane(3)[uint16_t(tile_base + 64 * 15 + 3)], 0);     // pixel 255, not read
}

TEST_F(TileSheetTest, SizesNotMultiplesOf16LoseTheTopLinesAndRightColumns) {
    // 20 x 40: one tile a row (the right 4 columns dropped), two tile rows from file row 31
    // down, so the picture's top 8 lines are lost; rows stay 20 bytes long.
    const BmpFixture bmp = picture_fixture(20, 40, scrambled);
    bmp.write("maps/odd.bmp");
    fill_video(7);
    const std::vector<uint8_t> before = video_snapshot();
    load_tile_sheet("maps/odd.bmp", 0);
    expect_tile(0, bmp, 0, 0, 8, scrambled);
    expect_tile(1, bmp, 0, 1, 8, scrambled);
    for (uint32_t offset : changed_offsets(before, video_snapshot())) {
        ASSERT_TRUE(offset >= tile_base && offset < tile_base + 128u) << "wrote offset " << offset;
    }
}

TEST_F(TileSheetTest, WindowSheetFillsOnlySlots224To255FromItsBottom32Lines) {
    const BmpFixture bmp = picture_fixture(256, 256, scrambled, 6);
    bmp.write("maps/0_win.bmp");
    fill_video(11);
    const std::vector<uint8_t> before = video_snapshot();
    load_tile_sheet("maps/0_win.bmp", 1);
    for (unsigned t = 224; t < 256; ++t) expect_tile(t, bmp, t % 16, t / 16, 0, scrambled);
    for (uint32_t offset : changed_offsets(before, video_snapshot())) {
        ASSERT_TRUE(offset >= tile_base + 64u * 224 && offset < tile_base + 64u * 256) << "wrote offset " << offset;
    }
}

TEST_F(TileSheetTest, TileBaseAndColourCyclesFollowTheSceneBeingLoaded) {
    struct Case {
        uint16_t state;
        uint8_t window_flag;
        uint16_t base;
        uint16_t cycle_pos;
    };
    // Two tile rows, as a window sheet must have.
    const BmpFixture bmp = picture_fixture(16, 32, scrambled);
    bmp.write("maps/sheet.bmp");
    for (const Case c : {Case{0, 0, 0xBFF0, 0}, Case{27, 0, 0xBBB0, 192}, Case{26, 0, 0xBFF0, 0},
                         Case{28, 0, 0xBFF0, 0}, Case{13, 0, 0xBFF0, 42}, Case{13, 1, 0xBFF0, 42},
                         Case{27, 1, 0xBBB0, 192}, Case{5, 1, 0xBFF0, 0}}) {
        scene_state = c.state;
        cycle_pos = cycle_count = cycle_step = 999;
        load_tile_sheet("maps/sheet.bmp", c.window_flag);
        EXPECT_EQ(tile_base, c.base) << "state " << c.state;
        EXPECT_EQ(cycle_pos, c.cycle_pos) << "state " << c.state;
        EXPECT_EQ(cycle_count, 48);
        EXPECT_EQ(cycle_step, 0);
        if (!c.window_flag) expect_tile(0, bmp, 0, 0, 0, scrambled);
    }
}

}  // namespace
