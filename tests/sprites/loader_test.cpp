// The sheet loader: the BMP subset it reads, the cut frames, the slot's fields, sharing and
// freeing, and the ends it comes to on a sheet it cannot use or a heap without room.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "pc/bios.h"
#include "pc/memory.h"
#include "sprites/sprite_machine.h"

namespace {

// Top-down pixels of a sheet, each pixel a function of its place so that every frame differs.
std::vector<uint8_t> numbered_sheet(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width * height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // The result lies between 1 and 255, so no pixel is transparent and a drawn frame can
            // be compared with its sheet pixel for pixel. Row 16, column 0 gives 112 + 1 = 113.
            pixels[size_t(row * width + column)] = uint8_t((row * 7 + column * 3) % 255 + 1);
        }
    }
    return pixels;
}

// Checks a load at both ends: cut_frame reads the intermediate frames from the buffer and
// drawn_square runs the compiled code, and both return the layout expected_frame builds from the
// sheet.
class SpriteLoaderTest : public SpriteMachineTest {
protected:
    // The configuration is passed through so that a derived fixture can start the machine with a
    // different heap.
    explicit SpriteLoaderTest(const pc::MachineConfig& config = {}) : SpriteMachineTest(config) {}

    // The cut frame i as the loader leaves it in tile_sheet_buffer.
    std::vector<uint8_t> cut_frame(int i, int size) {
        // Each frame takes two size bytes and then its pixels row by row, with no gap between
        // frames: at size 8, frame 2 starts 2 * 66 = 132 bytes after kCutFramesOffset.
        const uint8_t* at = far_bytes(tile_sheet_buffer) + kCutFramesOffset + i * (size * size + 2);
        return {at, at + size * size + 2};
    }

    // The frame at (fx, fy) of a top-down sheet, in the cut layout.
    static std::vector<uint8_t> expected_frame(const std::vector<uint8_t>& sheet, int width, int fx, int fy, int size) {
        std::vector<uint8_t> frame{uint8_t(size), uint8_t(size)};
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) frame.push_back(sheet[size_t((fy + r) * width + fx + c)]);
        }
        return frame;
    }

    // Draws frame i of `slot` at (x, row) over a cleared screen and reads the square back.
    std::vector<uint8_t> drawn_square(uint16_t slot, uint16_t i, unsigned x, unsigned row, int size) {
        for (int k = 0; k < 4; ++k) std::fill(plane(k), plane(k) + 65536, 0);
        sprite_draw_frame(uint16_t(x), uint16_t(row), far_cast<FarPtr>(sprite_slot(slot).frame_code)[i]);
        std::vector<uint8_t> square{uint8_t(size), uint8_t(size)};
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) square.push_back(pixel(x + unsigned(c), row + unsigned(r)));
        }
        return square;
    }

    // The failure path shut the machine down: mode X and the buffers again for the next case.
    void restart_after_exit() {
        bios_set_video_mode(0x13);
        // Has to follow the mode set, which turns chain-4 addressing on again. Sequencer register
        // 4 with value 6 switches it off, so that the map mask selects the planes.
        outpw(0x3C4, 0x0604);
        // Allocates only what the shutdown released; replacing a pointer that is still set would
        // lose its block.
        if (!tile_sheet_buffer) tile_sheet_buffer = far_calloc(kTileSheetBufferSize, 1);
        if (!sprite_slots) sprite_slots = far_calloc(kSpriteSlotCount, sizeof(SpriteSlot));
    }

    // The largest block the far heap can still give.
    size_t largest_free_block() {
        size_t low = 0, high = 640 * 1024;
        while (low < high) {
            // Rounds up so that the range shrinks each time. With low 5 and high 6 it tries 6;
            // rounding down would try 5, succeed and leave the range unchanged for ever.
            const size_t mid = (low + high + 1) / 2;
            FarPtr block = far_calloc(mid, 1);
            if (block) {
                far_free(block);
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        return low;
    }
};

// One sheet and the corners its frames must be cut from. The length of `frames` is also the frame
// count the slot must report.
struct CutCase {
    int width, height, size;
    std::vector<std::pair<int, int>> frames;  // the (fx, fy) of frames 0, 1, ...
};

TEST_F(SpriteLoaderTest, CutsFramesAlongRowsOfFramesTopToBottom) {
    const CutCase cases[] = {
        {64, 32, 32, {{0, 0}, {32, 0}}},
        {16, 64, 16, {{0, 0}, {0, 16}, {0, 32}, {0, 48}}},
        {24, 16, 8, {{0, 0}, {8, 0}, {16, 0}, {0, 8}, {8, 8}, {16, 8}}},
    };
    // The 24 x 16 sheet settles the order: it has two rows of three frames, so frame 3 comes from
    // (0, 8), below frame 0.
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<uint8_t> sheet = numbered_sheet(c.width, c.height);
        sprite_load(write_sheet("cut.bmp", c.width, c.height, sheet).c_str(), 9, uint8_t(c.size));
        const SpriteSlot& slot = sprite_slot(9);
        ASSERT_EQ(slot.frame_count, c.frames.size());
        EXPECT_EQ(slot.width, c.size);
        EXPECT_EQ(slot.height, c.size);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const std::vector<uint8_t> expected = expected_frame(sheet, c.width, c.frames[i].first, c.frames[i].second, c.size);
            EXPECT_EQ(cut_frame(int(i), c.size), expected) << "frame " << i;
            // x 81 is one past a multiple of 4, so the frame starts in plane 1 and its columns
            // cross byte boundaries at other places than in the sheet.
            EXPECT_EQ(drawn_square(9, uint16_t(i), 81, 300, c.size), expected) << "frame " << i << " drawn";
        }
        // The sheet itself lies top row first from offset 0.
        EXPECT_TRUE(std::equal(sheet.begin(), sheet.end(), far_bytes(tile_sheet_buffer)));
        // Gives back this case's blocks before the next case loads the same slot.
        sprite_free(9);
    }
}

TEST_F(SpriteLoaderTest, EachCodeBlockIsShrunkToItsRoutine) {
    std::vector<uint8_t> sheet(32 * 16, 0);
    sheet[0] = 5;  // frame 0: one pixel, 5 bytes of code; frame 1 empty, RETF alone
    sprite_load(write_sheet("two.bmp", 32, 16, sheet).c_str(), 4, 16);
    const FarPtr* table = far_cast<FarPtr>(sprite_slot(4).frame_code);
    // The first four bytes are a single store of colour 5 at SI - 128, the displacement 80h being
    // signed, and CB is the far return. A pixel in the starting plane needs no plane switch before
    // it.
    EXPECT_EQ(std::vector<uint8_t>(far_bytes(table[0]), far_bytes(table[0]) + 5), (std::vector<uint8_t>{0xC6, 0x44, 0x80, 0x05, 0xCB}));
    EXPECT_EQ(far_bytes(table[1])[0], 0xCB);
}

TEST_F(SpriteLoaderTest, ColourTableHasTheCountTheHeaderGives) {
    for (uint32_t colours : {0u, 16u}) {
        SCOPED_TRACE(colours);
        SpriteSlot& slot = sprite_slot(8);
        // EEh is 238, more than the 63 a six-bit colour value can reach, so an entry the loader
        // leaves alone cannot be mistaken for one it wrote.
        std::memset(slot.sheet_palette, 0xEE, sizeof slot.sheet_palette);
        const std::vector<uint8_t> sheet = numbered_sheet(16, 16);
        sprite_load(write_sheet("pal.bmp", 16, 16, sheet, colours).c_str(), 8, 16);
        // A count of 0 in the header stands for the full 256 entries of an 8-bit BMP.
        const unsigned entries = colours == 0 ? 256 : colours;
        for (unsigned i = 0; i < 256; ++i) {
            // The fixture's colour i is blue 3i, green 2i, red i in 8 bits.
            const std::array<uint8_t, 3> expected = i < entries
                ? std::array<uint8_t, 3>{uint8_t(uint8_t(i) >> 2), uint8_t(uint8_t(2 * i) >> 2), uint8_t(uint8_t(3 * i) >> 2)}
                : std::array<uint8_t, 3>{0xEE, 0xEE, 0xEE};
            ASSERT_EQ((std::array<uint8_t, 3>{slot.sheet_palette[i][0], slot.sheet_palette[i][1], slot.sheet_palette[i][2]}), expected) << i;
        }
        // The pixels follow the table at once, whatever its length.
        EXPECT_EQ(cut_frame(0, 16), expected_frame(sheet, 16, 0, 0, 16));
        sprite_free(8);
    }
}

// Every field is given a value other than its fresh one, so that those the load resets can be told
// from those it keeps. The animation's delay and count survive, though its first frame and both
// counters are cleared.
TEST_F(SpriteLoaderTest, LoadStartsTheSlotAfreshAndKeepsThePlacing) {
    SpriteSlot& slot = sprite_slot(9);
    slot.background_saved = 1;
    slot.current_frame = 3;
    slot.animated = 1;
    slot.anim_tick = 4;
    slot.anim_index = 2;
    slot.anim_first = 5;
    slot.anim_delay = 6;
    slot.anim_count = 7;
    slot.x = 11;
    slot.y = 12;
    slot.drawn_x = 13;
    slot.drawn_y = 14;
    sprite_load(write_sheet("fresh.bmp", 32, 32, numbered_sheet(32, 32)).c_str(), 9, 32);
    EXPECT_EQ(slot.background_saved, 0);
    EXPECT_EQ(slot.current_frame, 0);
    EXPECT_EQ(slot.animated, 0);
    EXPECT_EQ(slot.anim_tick, 0);
    EXPECT_EQ(slot.anim_index, 0);
    EXPECT_EQ(slot.anim_first, 0);
    EXPECT_EQ((std::array<uint16_t, 6>{slot.anim_delay, slot.anim_count, slot.x, slot.y, slot.drawn_x, slot.drawn_y}),
              (std::array<uint16_t, 6>{6, 7, 11, 12, 13, 14}));
    EXPECT_EQ(slot.save_groups, 4);
    // A 32-pixel row starting at x AND 3 = 3 reaches over 35 pixels, hence 32 / 4 + 1 = 9 bytes.
    // The skip of 84 - 9 = 75 leads to the next screen row.
    EXPECT_EQ(slot.save_row_bytes, 9);
    EXPECT_EQ(slot.save_row_skip, 75);
}

TEST_F(SpriteLoaderTest, LoadingBarFitsSlotZero) {
    std::vector<uint8_t> sheet = numbered_sheet(8, 8);
    sprite_load(write_sheet("bar.bmp", 8, 8, sheet).c_str(), 0, 8);
    EXPECT_EQ(sprite_slot(0).frame_count, 1);
    EXPECT_EQ(sprite_slot(0).save_groups, 1);
    // The same sums for size 8: 8 / 4 + 1 = 3 bytes a row and a skip of 84 - 3 = 81.
    EXPECT_EQ(sprite_slot(0).save_row_bytes, 3);
    EXPECT_EQ(sprite_slot(0).save_row_skip, 81);
}

// A sheet is read as the other BMP loaders read theirs: every byte it promises must be there,
// and the pixels where the header puts them.
TEST_F(SpriteLoaderTest, ShortOrMisplacedSheetsEndWithTheirFault) {
    struct Case {
        const char* what;
        size_t length;          // the file cut to this many bytes, 0 to keep it whole
        uint32_t colours_used;  // biClrUsed as stored
        int height;
        const char* fault;
    };
    // With 16 colours the pixels start at 54 + 16 * 4 = 118. The cuts at 30 and 84 bytes fall
    // before that, and the one at 278 leaves ten of the sixteen rows. A count of 8 would put the
    // pixels at 86 instead, and a negative height is how a BMP marks rows stored from the top.
    const Case cases[] = {
        {"cut inside the header", 30, 16, 16, "is truncated"},
        {"cut inside the colour table", 54 + 30, 16, 16, "is truncated"},
        {"cut inside the pixels", 54 + 16 * 4 + 16 * 10, 16, 16, "is truncated"},
        {"a colour count other than the table's", 0, 8, 16, "does not have its pixels where this loader reads them"},
        {"rows stored top-down", 0, 16, -16, "stores its rows top-down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpFixture bmp;
        bmp.height = c.height;
        bmp.with_colours(16);
        // Set after with_colours so that this value is the one written, even where it disagrees
        // with the 16 entries in the table.
        bmp.colours_used = c.colours_used;
        bmp.pixels.assign(16 * 16, 7);
        const std::string name = (directory / "short.bmp").string();
        bmp.write(name);
        if (c.length) std::filesystem::resize_file(name, c.length);
        // The console log goes on growing from case to case, so only what is added from here on
        // belongs to this one.
        const size_t log_start = machine.bios().console_log().size();
        // run_program returns the exit status of the program that ends inside it, which lets the
        // test go on after the loader gives up.
        EXPECT_EQ(run_program([&] { sprite_load(name.c_str(), 4, 16); }), 1);
        EXPECT_EQ(machine.bios().console_log().substr(log_start), name + ": " + c.fault + "\n");
        EXPECT_TRUE(machine.vga().text_mode());
        restart_after_exit();
    }
}

TEST_F(SpriteLoaderTest, ShareGivesTheSameCodeAndLeavesTheRest) {
    sprite_load(write_sheet("share.bmp", 32, 16, numbered_sheet(32, 16)).c_str(), 4, 16);
    // Slot 5 gets its own palette, delay and place first, to show that sharing leaves them alone,
    // and two flags set that sharing must clear.
    SpriteSlot& shared = sprite_slot(5);
    shared.sheet_palette[1][0] = 0x2A;
    shared.anim_delay = 3;
    shared.x = 224;
    shared.y = 112;
    shared.background_saved = 1;
    shared.animated = 1;
    sprite_share_frames(5, 4);
    // The table pointer itself is equal: both slots use one set of code blocks, and no second copy
    // is made.
    EXPECT_EQ(shared.frame_code, sprite_slot(4).frame_code);
    EXPECT_EQ(shared.frame_count, 2);
    EXPECT_EQ(shared.width, 16);
    EXPECT_EQ(shared.save_row_bytes, 5);
    EXPECT_EQ(shared.save_row_skip, 79);
    EXPECT_EQ(shared.save_groups, 2);
    EXPECT_EQ(shared.background_saved, 0);
    EXPECT_EQ(shared.animated, 0);
    EXPECT_EQ(shared.sheet_palette[1][0], 0x2A);
    EXPECT_EQ(shared.anim_delay, 3);
    EXPECT_EQ(shared.x, 224);
    EXPECT_EQ(shared.y, 112);
}

TEST_F(SpriteLoaderTest, LoadFreeCyclesGiveTheHeapBack) {
    const std::string big = write_sheet("big.bmp", 224, 128, numbered_sheet(224, 128));
    const std::string small = write_sheet("small.bmp", 64, 48, numbered_sheet(64, 48));
    // Two measures are taken: the total of free bytes would show a leak, and the largest block
    // would show a heap broken into pieces.
    const size_t before = largest_free_block();
    const size_t free_before = machine.memory().free_bytes();
    for (int cycle = 0; cycle < 40; ++cycle) {
        sprite_load(big.c_str(), 9, 32);
        sprite_load(small.c_str(), 4, 16);
        // Slot 5 borrows the blocks of slot 4 and is not freed in this loop. Freeing slot 4 alone
        // has to return them all, and freeing both would hand the same blocks back twice.
        sprite_share_frames(5, 4);
        sprite_free(9);
        sprite_free(4);
    }
    EXPECT_EQ(largest_free_block(), before);
    EXPECT_EQ(machine.memory().free_bytes(), free_before);
    EXPECT_FALSE(sprite_slot(4).frame_code);
    // 64 x 48 pixels make 4 * 3 = 12 frames of size 16.
    EXPECT_EQ(sprite_slot(4).frame_count, 12) << "the count survives the free";
    EXPECT_EQ(sprite_slot(4).background_saved, 0);
}

TEST_F(SpriteLoaderTest, AReloadedSlotDrawsItsNewCode) {
    // The new sheet's code blocks land where the old ones were: the CPU must run the bytes now
    // in memory, not what it ran there before.
    const std::vector<uint8_t> first = numbered_sheet(32, 32);
    std::vector<uint8_t> second = first;
    // Makes every pixel differ from the first sheet: odd colours become transparent, and even ones
    // turn odd, 10 into 245 for example. Any old code still being run would therefore show in the
    // square.
    for (uint8_t& p : second) p = uint8_t(p % 2 ? 0 : 255 - p);
    sprite_load(write_sheet("first.bmp", 32, 32, first).c_str(), 9, 32);
    EXPECT_EQ(drawn_square(9, 0, 60, 260, 32), expected_frame(first, 32, 0, 0, 32));
    // Noted before the free, which clears the slot's table pointer; it serves only the failure
    // message.
    const FarPtr old_code = far_cast<FarPtr>(sprite_slot(9).frame_code)[0];
    sprite_free(9);
    sprite_load(write_sheet("second.bmp", 32, 32, second).c_str(), 9, 32);
    const FarPtr new_code = far_cast<FarPtr>(sprite_slot(9).frame_code)[0];
    EXPECT_EQ(drawn_square(9, 0, 60, 260, 32), expected_frame(second, 32, 0, 0, 32))
        << "old code at " << old_code.segment << ", new at " << new_code.segment;
}

TEST_F(SpriteLoaderTest, FreeingAFreedSlotFreesNothingMore) {
    sprite_load(write_sheet("twice.bmp", 16, 16, numbered_sheet(16, 16)).c_str(), 4, 16);
    sprite_free(4);
    // The freed slot keeps its count while its table pointer is null, and 0000:0000 is the
    // interrupt vector table: fill it as a PC's would be, with pointers, one of them to a live
    // block.
    FarPtr kept = far_calloc(100, 1);
    // The sheet gave one frame, so a free that trusted the count would read one entry of a table
    // at 0000:0000, and this is the entry it would find.
    far_cast<FarPtr>(FarPtr{})[0] = kept;
    // Measured with `kept` already allocated, so the second free has to leave exactly this much.
    const size_t before = largest_free_block();
    sprite_free(4);
    EXPECT_EQ(largest_free_block(), before);
    // Clears the entry before its block goes, so that no pointer to freed memory is left in the
    // vector table.
    far_cast<FarPtr>(FarPtr{})[0] = FarPtr{};
    far_free(kept);
}

// `colours` is only the count written in the header; the file's table has 16 entries in every
// case.
struct RefusedSheet {
    const char* what;
    int width, height, size;
    uint32_t colours;
};

TEST_F(SpriteLoaderTest, SheetsOutsideTheLimitsEndWithOneLineNamingTheFile) {
    // Each sheet is meant to break one limit. 248 x 136 is 33728 pixels, over 32768. 240 x 136 is
    // 32640 and passes that, but its 510 frames of 66 bytes need 33660 bytes after
    // kCutFramesOffset. The 24 x 24 sheet divides evenly by 12, which leaves the frame size itself
    // as the fault.
    const RefusedSheet sheets[] = {
        {"frame size 12", 24, 24, 12, 16},
        {"width not a multiple", 40, 16, 16, 16},
        {"height not a multiple", 16, 20, 8, 16},
        {"empty sheet", 0, 16, 16, 16},
        {"side of 256", 256, 16, 16, 16},
        {"more than 32768 pixels", 248, 136, 8, 16},
        {"frames past offset 65535", 240, 136, 8, 16},
        {"more than 256 colours", 16, 16, 16, 300},
    };
    for (const RefusedSheet& s : sheets) {
        SCOPED_TRACE(s.what);
        BmpFixture bmp;
        bmp.width = s.width;
        bmp.height = s.height;
        bmp.with_colours(16);
        bmp.colours_used = s.colours;
        bmp.pixels.assign(size_t(s.width * s.height), 1);
        const std::string name = (directory / "refused.bmp").string();
        bmp.write(name);
        const size_t log_start = machine.bios().console_log().size();
        EXPECT_EQ(run_program([&] { sprite_load(name.c_str(), 9, uint8_t(s.size)); }), 1);
        const std::string message = machine.bios().console_log().substr(log_start);
        ASSERT_FALSE(message.empty());
        EXPECT_NE(message.find(name), std::string::npos) << message;
        // The message may or may not end in a newline, but there must be none inside it, so the
        // count has to be 1 or 0 to match its last character.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), message.back() == '\n' ? 1 : 0) << message;
        EXPECT_TRUE(machine.vga().text_mode());
        // The next case needs mode X and the buffers, which this failed load has taken down.
        restart_after_exit();
    }
}

TEST_F(SpriteLoaderTest, MissingSheetEndsWithOneLineNamingTheFile) {
    const std::string name = (directory / "absent.bmp").string();
    // The file is not created, so the load fails at opening it. Nothing was loaded before, so the
    // whole console log can be searched.
    EXPECT_EQ(run_program([&] { sprite_load(name.c_str(), 9, 32); }), 1);
    EXPECT_NE(machine.bios().console_log().find(name), std::string::npos);
    EXPECT_TRUE(machine.vga().text_mode());
}

class SmallHeapTest : public SpriteLoaderTest {
protected:
    // The tile buffer, the slot table and a few kilobytes to spare.
    static pc::MachineConfig small_heap() {
        pc::MachineConfig config;
        config.far_heap_kb = 80;
        return config;
    }
    // small_heap is static because it runs before the base class is constructed, when there is no
    // object yet to call it on.
    SmallHeapTest() : SpriteLoaderTest(small_heap()) {}
};

TEST_F(SmallHeapTest, FramesWithoutRoomEndTheProgramAfterThreeSeconds) {
    // 28 frames of size 32 with no transparent pixel, so the code needs a store for each part of
    // every frame and outgrows the small heap.
    const std::string name = write_sheet("huge.bmp", 224, 128, numbered_sheet(224, 128));
    const size_t log_start = machine.bios().console_log().size();
    const pc::Nanos start = machine.now();
    EXPECT_EQ(run_program([&] { sprite_load(name.c_str(), 9, 32); }), 1);
    // The whole output is compared: unlike the loader's other failures, this message has no file
    // name and no newline.
    EXPECT_EQ(machine.bios().console_log().substr(log_start), "Not enough RAM to allocate sprite frames");
    // Time is read from the machine's own clock. The upper bound leaves up to a second for the
    // loading that comes before the wait.
    EXPECT_GE(machine.now() - start, 3 * pc::kSecond);
    EXPECT_LT(machine.now() - start, 4 * pc::kSecond);
    EXPECT_TRUE(machine.vga().text_mode());
    EXPECT_FALSE(tile_sheet_buffer) << "shut down released the buffers";
}

TEST_F(SmallHeapTest, NoRoomForTheFrameTableEndsWithOneLineNamingTheFile) {
    const std::string name = write_sheet("table.bmp", 32, 32, numbered_sheet(32, 32));
    // Takes the largest block there is, so the load already fails at the table of frame pointers.
    // That must give a message with the file name, not the one for frames without room.
    FarPtr rest = far_calloc(largest_free_block(), 1);
    ASSERT_TRUE(rest);
    const size_t log_start = machine.bios().console_log().size();
    EXPECT_EQ(run_program([&] { sprite_load(name.c_str(), 9, 32); }), 1);
    const std::string message = machine.bios().console_log().substr(log_start);
    EXPECT_NE(message.find(name), std::string::npos) << message;
    EXPECT_EQ(message.find("Not enough RAM"), std::string::npos) << message;
    EXPECT_TRUE(machine.vga().text_mode());
}

TEST_F(SmallHeapTest, FramesFitOnlyBecauseEachBlockIsShrunk) {
    // Three frames with a handful of pixels: three unshrunk blocks would not fit the heap.
    std::vector<uint8_t> sheet(96 * 32, 0);
    // Frame f gets one pixel, in its row f and column 0. For frame 2 the index is 64 + 192 = 256,
    // which is row 2, column 64 of the sheet.
    for (int frame = 0; frame < 3; ++frame) sheet[size_t(32 * frame + 96 * frame)] = uint8_t(1 + frame);
    const std::string name = write_sheet("sparse.bmp", 96, 32, sheet);
    // A precondition of the test: if three full-size blocks did fit, the load would succeed
    // without shrinking and prove nothing.
    ASSERT_LT(largest_free_block(), 3u * sprite_code_bound(32));
    EXPECT_EQ(run_program([&] { sprite_load(name.c_str(), 9, 32); }), 0);
    ASSERT_EQ(sprite_slot(9).frame_count, 3);
    for (uint16_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> expected(2 + 32 * 32, 0);
        expected[0] = expected[1] = 32;
        // Past the two size bytes, row i of the frame starts at 32 * i, so the pixel of frame 2 is
        // at 2 + 64 = 66.
        expected[size_t(2 + 32 * i)] = uint8_t(1 + i);
        EXPECT_EQ(drawn_square(9, i, 40, 300, 32), expected) << "frame " << i;
    }
}

// The intro's loading bar from the generated data set, stamped one pixel further right on each
// of 120 steps as the intro does, compared with the sheet's own pixels.
TEST_F(SpriteLoaderTest, LoadingBarStampsTheSheetOntoThePlayPage) {
    const std::string name = std::string(ZOBRAVINE_DATA_DIR) + "/sprites/loadbar.bmp";
    std::ifstream file(name, std::ios::binary);
    ASSERT_TRUE(file) << name;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 54u);
    // Puts a little-endian value together. The top byte is widened to unsigned first, since
    // shifting an int of 128 or more by 24 would reach the sign bit.
    auto u32 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24); };
    const uint32_t data = u32(10), width = u32(18), height = u32(22);
    ASSERT_EQ(width, 8u);
    // Also rules out a top-down sheet, whose negative height would read here as a huge number; the
    // row order used below depends on it.
    ASSERT_EQ(height, 8u);
    // Rows of 8 bytes are already a multiple of 4, so the BMP has no padding and the pixels take
    // exactly 64 bytes.
    ASSERT_GE(bytes.size(), data + 64);
    int opaque = 0;
    // A sheet with nothing but colour 0 would pass the final comparison even if nothing were
    // drawn.
    for (uint32_t i = 0; i < 64; ++i) opaque += bytes[data + i] != 0;
    ASSERT_GT(opaque, 0) << "the bar has something to show";

    sprite_load(name.c_str(), 0, 8);
    SpriteSlot& bar = sprite_slot(0);
    fill_video(21);
    std::vector<uint8_t> expected = video_snapshot();
    bar.x = 88;
    bar.y = 136;
    // No background is restored between the steps, so the stamps pile up, and `expected` gathers
    // them in the same order. The bar goes from x 88 to x 207 and passes through all four plane
    // alignments.
    for (unsigned stamp = 0; stamp < 120; ++stamp) {
        sprite_draw(0);
        for (uint32_t r = 0; r < 8; ++r) {
            for (uint32_t c = 0; c < 8; ++c) {
                const uint8_t colour = bytes[data + (7 - r) * 8 + c];  // stored bottom row first
                if (colour != 0) pixel(expected, bar.x + c, 240 + 136 + r) = colour;
            }
        }
        // Moves the bar only after `expected` has been painted, because the loops above read bar.x
        // as well.
        bar.x = uint16_t(88 + stamp + 1);
    }
    EXPECT_TRUE(video_snapshot() == expected);
    sprite_free(0);
}

}  // namespace
