// The latched blitters and the three scrolls, on video memory: where each writes, which cells it
// takes, and the carried scroll state.
#include "tiles_machine.h"

namespace {

class BlittersTest : public TilesMachineTest {
protected:
    void SetUp() override {
        TilesMachineTest::SetUp();
        fill_video(21);
        fill_tile_store();
        // Cell i holds slot (i * 37 + 11) mod 199, so a drawn tile tells which cell it came from;
        // slots 0-198 end below offset 64192, where the looped scroll's wrapped row lands.
        for (int i = 0; i < 65536; ++i) map_cells[i] = uint8_t(slot_of_cell(uint16_t(i)));
        map_width = 40;
        map_height = 40;
    }
    static int slot_of_cell(uint16_t i) { return (i * 37 + 11) % 199; }

    // The video offsets a snapshot taken before the call has kept.
    std::vector<uint32_t> changes_since(const std::vector<uint8_t>& before) {
        return changed_offsets(before, video_snapshot());
    }

    // The offsets a tile written at d covers.
    static std::vector<uint32_t> tile_offsets(std::vector<uint16_t> starts) {
        std::vector<uint32_t> offsets;
        for (uint16_t d : starts) {
            for (uint16_t y = 0; y < 16; ++y) {
                for (uint16_t j = 0; j < 4; ++j) offsets.push_back(uint16_t(d + 84 * y + j));
            }
        }
        std::sort(offsets.begin(), offsets.end());
        return offsets;
    }

    static std::vector<uint16_t> column_starts(uint16_t d, int tiles) {
        std::vector<uint16_t> starts;
        for (int n = 0; n < tiles; ++n) starts.push_back(uint16_t(d + 1344 * n));
        return starts;
    }
    static std::vector<uint16_t> row_starts(uint16_t d) {
        std::vector<uint16_t> starts;
        for (int n = 0; n < 21; ++n) starts.push_back(uint16_t(d + 4 * n));
        return starts;
    }

    void expect_column(uint16_t d, uint16_t cell, int tiles) {
        for (int n = 0; n < tiles; ++n) {
            ASSERT_EQ(tile_at(uint16_t(d + 1344 * n)), slot_of_cell(uint16_t(cell + n * map_width))) << "tile " << n;
        }
    }
    void expect_row(uint16_t d, uint16_t cell) {
        for (int n = 0; n < 21; ++n) ASSERT_EQ(tile_at(uint16_t(d + 4 * n)), slot_of_cell(uint16_t(cell + n))) << n;
    }
    void expect_registers_left_for_single_writes() {
        EXPECT_EQ(machine.vga().sequencer(2) & 0x0F, 0x0F);
        EXPECT_EQ(machine.vga().graphics(8), 0xFF);
    }
};

TEST_F(BlittersTest, RowAtXZeroFillsExactlyItsSixteenLines) {
    for (uint16_t line : {uint16_t(0), uint16_t(240), uint16_t(300)}) {
        fill_tile_store();
        const std::vector<uint8_t> before = video_snapshot();
        draw_tile_row(0, line, 100);
        expect_row(uint16_t(84 * line), 100);
        const std::vector<uint32_t> changed = changes_since(before);
        std::vector<uint32_t> span;
        for (uint32_t o = 84u * line; o < 84u * line + 1344; ++o) span.push_back(o);
        // A pattern byte may equal what was there; none may change outside the span.
        for (uint32_t o : changed) ASSERT_TRUE(o >= span.front() && o <= span.back()) << o;
        EXPECT_GT(changed.size(), 1300u);
        expect_registers_left_for_single_writes();
    }
}

TEST_F(BlittersTest, RowAtLineMinus16WrapsToTheTopOfVideoMemory) {
    const std::vector<uint8_t> before = video_snapshot();
    draw_tile_row(0, uint16_t(-16), 0);
    expect_row(64192, 0);
    for (uint32_t o : changes_since(before)) ASSERT_GE(o, 64192u);
}

TEST_F(BlittersTest, ColumnsStepDownTheMapAndLandOnFourPixelBoundaries) {
    struct Case {
        uint16_t x, line, cell;
        int tiles;
    };
    for (const Case c : {Case{16, 240, 5, 16}, Case{338, 250, 1599, 16}, Case{336 + 320, 300, 7, 11}, Case{0, 0, 0, 11}}) {
        fill_tile_store();
        const std::vector<uint8_t> before = video_snapshot();
        if (c.tiles == 16) {
            draw_tile_column(c.x, c.line, c.cell);
        } else {
            draw_short_tile_column(c.x, c.line, c.cell);
        }
        const uint16_t d = uint16_t(84 * c.line + (c.x >> 2));
        expect_column(d, c.cell, c.tiles);
        EXPECT_EQ(changes_since(before), tile_offsets(column_starts(d, c.tiles))) << "x " << c.x;
        expect_registers_left_for_single_writes();
    }
}

TEST_F(BlittersTest, TileBlockReadsEightyLinesOfTwentyFourBytesFromSlotModulo256) {
    const std::vector<uint8_t> before = video_snapshot();
    copy_tile_block(32, 250, 300);
    const uint16_t source = uint16_t(tile_base + 64 * 44);
    const uint16_t d = 84 * 250 + 8;
    for (int k = 0; k < 4; ++k) {
        for (int r = 0; r < 80; ++r) {
            for (int b = 0; b < 24; ++b) {
                ASSERT_EQ(plane(k)[uint16_t(d + 84 * r + b)], before[k * 65536 + uint16_t(source + 24 * r + b)])
                    << "plane " << k << " line " << r << " byte " << b;
            }
        }
    }
    for (uint32_t o : changes_since(before)) {
        ASSERT_TRUE(o >= d && o < d + 84u * 79 + 24 && (o - d) % 84 < 24) << o;
    }
    expect_registers_left_for_single_writes();
}

// ---- scroll_map_edges

struct EdgeMove {
    uint16_t from_x;
    int16_t from_y;
    uint16_t to_x;
    int16_t to_y;
    // What is expected: a column at (x, line) from cell, a row likewise; x < 0 for none.
    int column_x, column_line, column_cell;
    int row_x, row_line, row_cell;
};

TEST_F(BlittersTest, EdgeScrollDrawsTheUncoveredColumnOrRowOnly) {
    // The map is 40 wide; edge_y is scroll_y + 240 on tile boundaries.
    const EdgeMove moves[] = {
        // right by 16: the column 20 tiles right of the view's left, at edge_x + 320
        {0, 0, 16, 0, 16 + 320, 240, 1 + 20, -1, 0, 0},
        // left by 1 across a boundary: the new left column at edge_x
        {32, 0, 31, 0, 16, 240, 1, -1, 0, 0},
        // right by 17: crosses two boundaries but draws one column (x 352, cell 22)
        {0, 0, 33, 0, 32 + 320, 240, 2 + 20, -1, 0, 0},
        // down by 16: the row 15 tiles down at edge_y + 240
        {0, 0, 0, 16, -1, 0, 0, 0, 256 + 240, 40 + 15 * 40},
        // up by 5 across a boundary: the new top row at edge_y
        {48, 32, 48, 27, -1, 0, 0, 48, 256, 40 + 3},
        // both at once: the column first (from the new view cell), then the row
        {0, 0, 16, 16, 16 + 320, 256, 41 + 20, 16, 256 + 240, 41 + 15 * 40},
        // a move inside one tile draws nothing
        {17, 3, 30, 14, -1, 0, 0, -1, 0, 0},
    };
    for (const EdgeMove& m : moves) {
        fill_video(m.to_x + 1000u * uint16_t(m.to_y));
        SCOPED_TRACE("from (" + std::to_string(m.from_x) + ", " + std::to_string(m.from_y) + ") to (" +
                     std::to_string(m.to_x) + ", " + std::to_string(m.to_y) + ")");
        scroll_x = m.from_x;
        scroll_y = m.from_y;
        map_y_offset = 0;
        last_edge_x = int16_t(m.from_x & ~15);
        last_edge_y = int16_t((m.from_y + 240) & ~15);
        fill_tile_store();
        const std::vector<uint8_t> before = video_snapshot();
        scroll_x = m.to_x;
        scroll_y = m.to_y;
        scroll_map_edges();
        std::vector<uint16_t> starts;
        if (m.column_x >= 0) {
            const uint16_t d = uint16_t(84 * m.column_line + (m.column_x >> 2));
            expect_column(d, uint16_t(m.column_cell), 16);
            starts = column_starts(d, 16);
        }
        if (m.row_x >= 0) {
            const uint16_t d = uint16_t(84 * m.row_line + (m.row_x >> 2));
            expect_row(d, uint16_t(m.row_cell));
            for (uint16_t s : row_starts(d)) starts.push_back(s);
        }
        std::vector<uint32_t> expected = tile_offsets(starts);
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(changes_since(before), expected);
        EXPECT_EQ(last_edge_x, int16_t(m.to_x & ~15));
        EXPECT_EQ(last_edge_y, int16_t((m.to_y + 240) & ~15));
    }
}

TEST_F(BlittersTest, EdgeScrollAddsTheMapYOffsetOfThe8086Scene) {
    map_y_offset = 240;
    scroll_x = 0;
    scroll_y = 0;
    last_edge_x = 0;
    last_edge_y = 240;
    scroll_y = 16;
    scroll_map_edges();
    // The view's top map row is (240 + 16) / 16 = 16; the new row is 15 further down.
    EXPECT_EQ(map_cursor, 16 * 40);
    expect_row(uint16_t(84 * (256 + 240)), uint16_t(16 * 40 + 15 * 40));
}

TEST_F(BlittersTest, EdgeStateCarriedFromAnotherSceneRedrawsOnceAtTheView) {
    // The loader resets edge_x, not last_edge_x: a view at 0 after a scene that ended at 160
    // counts as a move left and redraws the left column with what is already there.
    last_edge_x = 160;
    last_edge_y = 240;
    scroll_x = 0;
    scroll_y = 0;
    scroll_map_edges();
    expect_column(84 * 240, 0, 16);
    const std::vector<uint8_t> before = video_snapshot();
    scroll_map_edges();
    EXPECT_TRUE(changes_since(before).empty());
}

// ---- scroll_map_columns_wrapped

TEST_F(BlittersTest, WrappedScrollOverWidth40DrawsColumns21To39Then0Onwards) {
    map_width = 40;
    wrap_column = 1;
    scroll_x = 0;
    scroll_y = 0;
    last_edge_x = 0;
    std::vector<int> drawn;
    for (int step = 1; step <= 24; ++step) {
        scroll_x = uint16_t(16 * step);
        scroll_map_columns_wrapped(2);
        const uint16_t d = uint16_t(84 * 240 + ((16 * step + 320) >> 2));
        const int expected_column = (20 + step) % 40;
        expect_column(d, uint16_t(expected_column + 2 * 40), 16);
        drawn.push_back(expected_column);
    }
    EXPECT_EQ(wrap_column, 25);
    EXPECT_EQ(drawn.front(), 21);
    EXPECT_EQ(drawn[18], 39);
    EXPECT_EQ(drawn[19], 0);

    // Leftward and vertical moves draw nothing; only last_edge_x follows.
    const std::vector<uint8_t> before = video_snapshot();
    last_edge_y = 1234;
    scroll_x = 300;
    scroll_map_columns_wrapped(2);
    scroll_y = 64;
    scroll_map_columns_wrapped(2);
    EXPECT_TRUE(changes_since(before).empty());
    EXPECT_EQ(last_edge_x, 288);
    EXPECT_EQ(last_edge_y, 1234);
    EXPECT_EQ(edge_y, 304);
    EXPECT_EQ(wrap_column, 25);
}

TEST_F(BlittersTest, WrappedScrollDrawsElevenTilesInTheLandRunner) {
    scene_state = 6;
    map_width = 30;
    wrap_column = 1;
    last_edge_x = 0;
    scroll_x = 16;
    const std::vector<uint8_t> before = video_snapshot();
    scroll_map_columns_wrapped(0);
    const uint16_t d = uint16_t(84 * 240 + (336 >> 2));
    expect_column(d, 21, 11);
    EXPECT_EQ(changes_since(before), tile_offsets(column_starts(d, 11)));
}

// ---- scroll_map_rows_looped

TEST_F(BlittersTest, LoopedRowsDrawEachCrossingTwiceAcrossTwoCalls) {
    map_width = 20;
    map_cursor = 40;
    row_draw_phase = 0;
    scroll_y = -100;
    last_edge_y = int16_t(-100 & ~15);  // -112
    scroll_y = -90;                     // crosses to -96
    std::vector<uint8_t> before = video_snapshot();
    scroll_map_rows_looped();
    const uint16_t first = uint16_t(84 * (-96 + 224));
    expect_row(first, 40);
    EXPECT_EQ(changes_since(before), tile_offsets(row_starts(first)));
    EXPECT_EQ(row_draw_phase, 2);

    // Next call, no crossing: the second row, 20 cells on, at the bottom of the page.
    before = video_snapshot();
    scroll_y = -89;
    scroll_map_rows_looped();
    const uint16_t second = uint16_t(84 * (-96 + 480));
    expect_row(second, 60);
    EXPECT_EQ(changes_since(before), tile_offsets(row_starts(second)));
    EXPECT_EQ(map_cursor, 60);
    EXPECT_EQ(row_draw_phase, 0);

    before = video_snapshot();
    scroll_map_rows_looped();
    EXPECT_TRUE(changes_since(before).empty());
}

TEST_F(BlittersTest, LoopedRowsWrapTheCursorFrom1200BeforeDrawing) {
    map_cursor = 1180;
    row_draw_phase = 0;
    last_edge_y = -32;
    scroll_y = -16;
    scroll_map_rows_looped();  // first row: cells 1180..
    expect_row(uint16_t(84 * (-16 + 224)), 1180);
    scroll_map_rows_looped();  // second row: cells 1200.. past the map, cursor 1200
    expect_row(uint16_t(84 * (-16 + 480)), 1200);
    EXPECT_EQ(map_cursor, 1200);

    // The jump back by 240: edge -240, the first row goes to line -16 (offsets 64192 on) and is
    // taken from cell 0, not 1200.
    scroll_y = -240;
    const std::vector<uint8_t> before = video_snapshot();
    scroll_map_rows_looped();
    EXPECT_EQ(map_cursor, 0);
    expect_row(64192, 0);
    for (uint32_t o : changes_since(before)) ASSERT_GE(o, 64192u);
}

}  // namespace
