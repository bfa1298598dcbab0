// The map loader: the TMX text read in chunks with the layer tag as the seventh, the CSV values
// scanned with "%i," (octal and hex prefixes, value minus 1 in 8 bits), and the first screen
// drawn into the window area or the play page.
#include "tiles_machine.h"

namespace {

class MapTest : public TilesMachineTest {
protected:
    void SetUp() override {
        TilesMachineTest::SetUp();
        fill_tile_store();
    }

    // A width x height map whose value at cell i is 1 + (i * 37 + 11) mod 256, so that the slot
    // drawn for cell i is (i * 37 + 11) mod 256.
    static TmxFixture numbered_map(int width, int height) {
        TmxFixture tmx;
        tmx.width = width;
        tmx.height = height;
        std::vector<int> values;
        for (int i = 0; i < width * height; ++i) values.push_back(1 + (i * 37 + 11) % 256);
        return tmx.with_values(values);
    }
    static int slot_of_cell(int i) { return (i * 37 + 11) % 256; }
};

TEST_F(MapTest, ValuesAreScannedWithBasePrefixesAndKeptMinusOneInEightBits) {
    TmxFixture tmx;
    tmx.width = 12;
    tmx.values = {"0", "1", "256", "0400", "010", "0x10", "0X1f", "0xff", "+5", "  7", "\n9", "08"};
    // "08" is an octal 0 followed by a decimal 8: the last two cells of a 13-cell row.
    tmx.values.back() = "08";
    tmx.width = 13;
    tmx.write("maps/values.tmx");
    load_map("maps/values.tmx", 1);
    EXPECT_EQ(map_width, 13);
    EXPECT_EQ(map_height, 1);
    const uint8_t expected[13] = {255, 0, 255, 255, 7, 15, 30, 254, 4, 6, 8, 255, 7};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(map_cells[i], expected[i]) << "cell " << i;
}

// A value names a slot only while a sheet's tile is there: the scene sheet's from slot 0, the
// window's from slot 224, both at the tile base they were stored at; 0 is Tiled's empty cell.
TEST_F(MapTest, EveryCellNamesASlotThatHoldsATile) {
    picture_fixture(32, 32, scrambled).write("maps/four.bmp");
    picture_fixture(256, 32, scrambled).write("maps/win.bmp");
    scene_tiles = window_tiles = 0;
    struct Case {
        int value;
        bool loads;
    };
    auto expect_maps = [&](const char* after, std::initializer_list<Case> cases) {
        for (const Case c : cases) {
            SCOPED_TRACE(std::string(after) + ", value " + std::to_string(c.value));
            TmxFixture tmx;
            tmx.with_values({c.value}).write("maps/one.tmx");
            std::string console;
            const int status = run_expecting_exit([] { load_map("maps/one.tmx", 1); }, console);
            EXPECT_EQ(status, c.loads ? 0 : 1);
            if (c.loads) continue;
            EXPECT_EQ(console, "maps/one.tmx: has a cell past its tile sheet\n");
            set_mode_x();
            tile_sheet_buffer = far_calloc(kTileSheetBufferAllocation, 1);
        }
    };
    expect_maps("nothing loaded", {{0, true}, {1, false}, {225, false}});
    load_tile_sheet("maps/win.bmp", 1);
    load_tile_sheet("maps/four.bmp", 0);
    expect_maps("window and four tiles", {{0, true}, {1, true}, {4, true}, {5, false}, {224, false}, {225, true},
                                          {256, true}, {257, false}, {-1, false}});
    scene_state = 27;  // the credits store begins at 0xBBB0, where the window's tiles are not
    load_tile_sheet("maps/four.bmp", 0);
    expect_maps("four tiles at the credits' base", {{4, true}, {225, false}});
    scene_state = 29;  // the restart puts the window back at the scene base
    load_tile_sheet("maps/win.bmp", 1);
    expect_maps("the window after the credits", {{1, false}, {225, true}});
}

TEST_F(MapTest, LinesOf127CharactersOrMoreCountAsMoreThanOneChunk) {
    // The layer tag must be the seventh chunk: with one 127-character line before it, it is on
    // the sixth line; a 126-character line (127 with its newline) is still one chunk.
    const std::string line126 = "<!--" + std::string(119, 'x') + "-->\n";
    const std::string line127 = "<!--" + std::string(120, 'x') + "-->\n";
    ASSERT_EQ(line126.size(), 127u);
    ASSERT_EQ(line127.size(), 128u);
    struct Case {
        std::string before;
        bool loads;
    };
    const std::string short_line = "<a/>\n";
    const Case cases[] = {
        {short_line + line127 + short_line + short_line + short_line, true},
        {short_line + line127 + short_line + short_line + short_line + short_line, false},
        {short_line + line126 + short_line + short_line + short_line + short_line, true},
        {short_line + line126 + short_line + short_line + short_line, false},
    };
    for (const Case& c : cases) {
        TmxFixture tmx = numbered_map(3, 2);
        tmx.before_layer = c.before;
        tmx.write("maps/chunks.tmx");
        std::string console;
        const int status = run_expecting_exit([] { load_map("maps/chunks.tmx", 1); }, console);
        if (c.loads) {
            EXPECT_EQ(status, 0) << console;
            EXPECT_EQ(map_width, 3);
            EXPECT_EQ(map_cells[5], slot_of_cell(5));
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_NE(console.find("maps/chunks.tmx: "), std::string::npos) << console;
            // The failure path shut the machine down: start again for the next case.
            set_mode_x();
            tile_sheet_buffer = far_calloc(kTileSheetBufferAllocation, 1);
        }
    }
}

TEST_F(MapTest, LayerTagIsMatchedByPatternNotByXml) {
    struct Case {
        std::string tag;
        int width, height;
    };
    const Case cases[] = {
        {"<layer id=\"3\" name=\"a\" width=\"2\" height=\"3\">\n", 2, 3},
        {"\t  <layer id=\"0x1\"   name=\"twenty-four characters..\"width=\"2\"height=\"3\" opacity=\"0.5\">\n", 2, 3},
        {" <layer id=\"1\" name=\"x\" width=\"02\" height=\"0x3\"/>\n", 2, 3},
    };
    for (const Case& c : cases) {
        TmxFixture tmx = numbered_map(c.width, c.height);
        tmx.layer_tag = c.tag;
        tmx.write("maps/tag.tmx");
        load_map("maps/tag.tmx", 1);
        EXPECT_EQ(map_width, c.width) << c.tag;
        EXPECT_EQ(map_height, c.height) << c.tag;
        EXPECT_EQ(map_cells[c.width * c.height - 1], slot_of_cell(c.width * c.height - 1)) << c.tag;
    }
}

TEST_F(MapTest, WindowMapFillsTheWindowAreaAndTouchesNothingOfThePlayPage) {
    numbered_map(30, 20).write("maps/win.tmx");
    scroll_x = 52;
    scroll_y = -240;
    map_y_offset = 240;
    wrap_column = 7;
    std::memset(palette, 9, sizeof palette);
    const std::vector<uint8_t> dac(machine.vga().dac(), machine.vga().dac() + 768);
    fill_video(3);
    fill_tile_store();
    const std::vector<uint8_t> before = video_snapshot();
    load_map("maps/win.tmx", 1);

    for (int r = 0; r < 15; ++r) {
        for (int c = 0; c < 21; ++c) {
            ASSERT_EQ(tile_at(uint16_t(84 * 16 * r + 4 * c)), slot_of_cell(30 * r + c)) << "row " << r << " column " << c;
        }
    }
    for (uint32_t offset : changed_offsets(before, video_snapshot())) ASSERT_LT(offset, 240u * 84) << offset;
    EXPECT_EQ(scroll_x, 52);
    EXPECT_EQ(scroll_y, -240);
    EXPECT_EQ(map_y_offset, 240);
    EXPECT_EQ(wrap_column, 7);
    EXPECT_EQ(map_cursor, 0);
    EXPECT_EQ(std::vector<uint8_t>(machine.vga().dac(), machine.vga().dac() + 768), dac);
    // Every blitter leaves all planes enabled and the bit mask open.
    EXPECT_EQ(machine.vga().sequencer(2) & 0x0F, 0x0F);
    EXPECT_EQ(machine.vga().graphics(8), 0xFF);
}

TEST_F(MapTest, PlayPageMapDrawsTheFirstScreenResetsTheScrollAndUploadsThePalette) {
    struct Case {
        uint16_t state;
        uint16_t phase;
        int first_row;         // map row drawn at the top of the page
        uint8_t y_offset;
        bool uploads;
    };
    for (const Case c : {Case{3, 0, 0, 0, true}, Case{1, 0, 15, 240, true}, Case{2, 3, 0, 0, false},
                         Case{1, 3, 15, 240, false}}) {
        numbered_map(40, 40).write("maps/play.tmx");
        scene_state = c.state;
        scene_phase = c.phase;
        scroll_x = 100;
        scroll_y = -37;
        edge_x = edge_y = 48;
        last_edge_x = 160;
        last_edge_y = -32;
        wrap_column = 1;
        map_y_offset = 240 - c.y_offset;
        map_cursor = 99;
        for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i * 5) & 63);
        outp(0x3C8, 0);
        for (int i = 0; i < 768; ++i) outp(0x3C9, 1);
        fill_video(5);
        fill_tile_store();
        const std::vector<uint8_t> before = video_snapshot();
        load_map("maps/play.tmx", 0);

        for (int c16 = 0; c16 < 21; ++c16) {
            for (int n = 0; n < 16; ++n) {
                ASSERT_EQ(tile_at(uint16_t(84 * (240 + 16 * n) + 4 * c16)), slot_of_cell(40 * (c.first_row + n) + c16))
                    << "state " << c.state << " column " << c16 << " tile " << n;
            }
        }
        for (uint32_t offset : changed_offsets(before, video_snapshot())) {
            ASSERT_TRUE(offset >= 240u * 84 && offset < (240u + 256) * 84) << offset;
        }
        EXPECT_EQ(scroll_x, 0);
        EXPECT_EQ(scroll_y, 0);
        EXPECT_EQ(edge_x, 0);
        EXPECT_EQ(edge_y, 0);
        EXPECT_EQ(last_edge_x, 160) << "not the loader's to reset";
        EXPECT_EQ(last_edge_y, -32);
        EXPECT_EQ(wrap_column, 21);
        EXPECT_EQ(map_cursor, 0);
        EXPECT_EQ(map_y_offset, c.y_offset);
        const std::vector<uint8_t> dac(machine.vga().dac(), machine.vga().dac() + 768);
        EXPECT_EQ(dac, c.uploads ? std::vector<uint8_t>(palette, palette + 768) : std::vector<uint8_t>(768, 1))
            << "state " << c.state << " phase " << c.phase;
    }
}

TEST_F(MapTest, CellsPastTheMapKeepWhatTheyHeld) {
    numbered_map(20, 3).write("maps/big.tmx");
    load_map("maps/big.tmx", 1);
    TmxFixture small;
    small.width = 2;
    small.with_values({5, 6});
    small.write("maps/small.tmx");
    load_map("maps/small.tmx", 1);
    EXPECT_EQ(map_cells[0], 4);
    EXPECT_EQ(map_cells[1], 5);
    EXPECT_EQ(map_cells[2], slot_of_cell(2));
    EXPECT_EQ(map_cells[59], slot_of_cell(59));
}

}  // namespace
