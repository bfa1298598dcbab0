// start_up, shut_down and the two failure paths: out of memory at start-up and a data file the
// demo cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "display/frame_log.h"
#include "driver/driver_fixture.h"
#include "pc/bios.h"
#include "pc/pit.h"
#include "sprites/sprites.h"

namespace {

using StartUpTest = DriverTest;

uint32_t linear(FarPtr pointer) { return pointer.segment * 16u + pointer.offset; }

// The text screen's 80 x 25 characters (plane 0 holds a cell's character at offset 2i).
std::string text_screen(pc::Machine& machine) {
    std::string text;
    for (size_t cell = 0; cell < 80 * 25; ++cell) text.push_back(static_cast<char>(machine.vga().plane(0)[2 * cell]));
    return text;
}

TEST_F(StartUpTest, LeavesModeXBlackAtThePlayPageWithThreeSeparateZeroedBuffers) {
    std::memset(palette, 9, sizeof palette);
    scroll_x = 7;
    scroll_y = -240;
    start_up();
    EXPECT_FALSE(machine.vga().text_mode());
    EXPECT_EQ(machine.vga().sequencer(0x04), 0x06);
    EXPECT_EQ(machine.vga().crtc(0x0C) << 8 | machine.vga().crtc(0x0D), play_page);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, 0);
    EXPECT_TRUE(std::all_of(palette, palette + 768, [](uint8_t v) { return v == 0; }));
    const uint8_t* dac = machine.vga().dac();
    EXPECT_TRUE(std::all_of(dac, dac + 768, [](uint8_t v) { return v == 0; }));

    ASSERT_TRUE(tile_sheet_buffer);
    ASSERT_TRUE(sprite_slots);
    ASSERT_TRUE(music_buffer);
    struct Block {
        uint32_t begin, end;
    } blocks[] = {
        {linear(tile_sheet_buffer), linear(tile_sheet_buffer) + 65536},
        {linear(sprite_slots), linear(sprite_slots) + kSpriteSlotCount * uint32_t{sizeof(SpriteSlot)}},
        {linear(music_buffer), linear(music_buffer) + kMusicBufferSize},
    };
    for (const Block& a : blocks) {
        for (const Block& b : blocks) {
            if (&a != &b) {
                EXPECT_TRUE(a.end <= b.begin || b.end <= a.begin) << "buffers overlap";
            }
        }
    }
    // A 16-bit index into the sheet buffer never leaves it, and finds 0 at its very end.
    const uint8_t* tiles = far_bytes(tile_sheet_buffer);
    EXPECT_TRUE(std::all_of(tiles, tiles + 65536, [](uint8_t v) { return v == 0; }));
    const uint8_t* slots = far_bytes(sprite_slots);
    EXPECT_TRUE(std::all_of(slots, slots + kSpriteSlotCount * sizeof(SpriteSlot), [](uint8_t v) { return v == 0; }));
    const uint8_t* music = far_bytes(music_buffer);
    EXPECT_TRUE(std::all_of(music, music + kMusicBufferSize, [](uint8_t v) { return v == 0; }));
    shut_down();
}

TEST_F(StartUpTest, ShutDownReleasesEverythingAndShowsTheCursor) {
    music_mode = 2;  // music on the timer interrupt, as during a scene
    saved_timer_vector = get_vector(0x1C);
    start_up();
    music_hook();
    ASSERT_EQ(get_vector(0x1C), &music_timer_handler);
    shut_down();
    music_mode = 0;
    EXPECT_EQ(get_vector(0x1C), saved_timer_vector) << "the music is off the timer";
    EXPECT_EQ(machine.pit().divisor(), 65535u);
    EXPECT_FALSE(tile_sheet_buffer);
    EXPECT_FALSE(sprite_slots);
    EXPECT_FALSE(music_buffer);
    expect_text_mode_with_visible_cursor();
    const pc::Vga& vga = machine.vga();
    EXPECT_EQ(vga.crtc(0x18) | (vga.crtc(0x07) & 0x10) | (vga.crtc(0x09) & 0x40), 0) << "line compare 0";
    EXPECT_NE(vga.attribute(0x10) & 0x20, 0) << "pixel panning mode";
    // All three blocks are back: the heap has room for them again.
    EXPECT_TRUE(far_calloc(kTileSheetBufferAllocation, 1));
    EXPECT_TRUE(far_calloc(kSpriteSlotCount, sizeof(SpriteSlot)));
    EXPECT_TRUE(far_calloc(kMusicBufferSize, 1));
}

TEST_F(StartUpTest, DataFileErrorShutsDownWithOneLineAndStatusOne) {
    const int status = machine.run([]() -> int {
        start_up();
        data_file_error("maps/6_cog2d.bmp", "not an 8-bit uncompressed BMP");
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(machine.bios().console_log(), "maps/6_cog2d.bmp: not an 8-bit uncompressed BMP\n");
    EXPECT_EQ(text_screen(machine).substr(0, 48), "maps/6_cog2d.bmp: not an 8-bit uncompressed BMP ");
    EXPECT_FALSE(tile_sheet_buffer);
    EXPECT_FALSE(sprite_slots);
    expect_text_mode_with_visible_cursor();
}

// ---- Out of memory: a heap too small for the first, the second or the third buffer.

struct OutOfMemoryCase {
    unsigned heap_kb;
    const char* message;
    int allocated_before;  // buffers that fitted before the one that did not
};

class OutOfMemoryTest : public DriverTest, public ::testing::WithParamInterface<OutOfMemoryCase> {
protected:
    OutOfMemoryTest() : DriverTest(GetParam().heap_kb) {}
};

TEST_P(OutOfMemoryTest, ShowsTheMessageForTwoSecondsClearsTheScreenAndEndsWithStatusOne) {
    const OutOfMemoryCase& c = GetParam();
    const std::string message = c.message;
    // Count the frames that show the message on the text screen.
    std::vector<pc::Nanos> showing;
    machine.set_frame_listener([&](const pc::Frame& frame) {
        if (!frame.graphics && text_screen(machine).find(message) != std::string::npos) showing.push_back(frame.time);
    });
    const int status = machine.run([] {
        start_up();
        return 0;
    });
    machine.set_frame_listener(nullptr);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(machine.bios().console_log(), message) << "no line break after the message";
    ASSERT_GE(showing.size(), 2u);
    const double period = double(showing.back() - showing.front()) / double(showing.size() - 1);
    EXPECT_NEAR(showing.size() * period, 2e9, 2 * period) << showing.size() << " frames";
    EXPECT_EQ(text_screen(machine), std::string(80 * 25, ' ')) << "cleared after the wait";
    EXPECT_EQ(machine.bios().cursor_row(), 0);
    expect_text_mode_with_visible_cursor();
    EXPECT_FALSE(tile_sheet_buffer);
    EXPECT_FALSE(sprite_slots);
    EXPECT_FALSE(music_buffer);
    // What had been allocated is released: it fits again in the same small heap.
    if (c.allocated_before >= 1) {
        EXPECT_TRUE(far_calloc(kTileSheetBufferAllocation, 1));
    }
    if (c.allocated_before >= 2) {
        EXPECT_TRUE(far_calloc(kSpriteSlotCount, sizeof(SpriteSlot)));
    }
}

INSTANTIATE_TEST_SUITE_P(Buffers, OutOfMemoryTest,
                         ::testing::Values(OutOfMemoryCase{40, "Not enough RAM to allocate tiles", 0},
                                           OutOfMemoryCase{70, "Not enough RAM to allocate sprites", 1},
                                           OutOfMemoryCase{100, "Not enough RAM to allocate music", 2}));

}  // namespace
