// Compiled frames run on the machine's CPU, the animation counters, and the backgrounds kept
// under moving sprites.
#include <gtest/gtest.h>

#include <cstring>

#include "sprites/sprite_frames.h"
#include "sprites/sprite_machine.h"

namespace {

// Works by comparison: the tests draw through compiled code into the machine's planes, build the
// same picture in a snapshot with plain loops, and compare the two.
class SpriteDrawTest : public SpriteMachineTest {
protected:
    // Compiles the frame for rows 84 bytes apart into a block as large as sprite_code_bound allows
    // for its size. The block stays allocated: neither this helper nor the tests calling it free
    // it.
    FarPtr place(const TestFrame& frame) {
        const std::vector<uint8_t> input = frame.cut();
        FarPtr block = far_calloc(sprite_code_bound(uint16_t(frame.size)), 1);
        EXPECT_TRUE(block);
        sprite_compile(84, input.data(), far_bytes(block));
        return block;
    }

    // What drawing the frame at (x, row) must leave: its opaque pixels over `video`.
    void rasterise(std::vector<uint8_t>& video, const TestFrame& frame, unsigned x, unsigned row) {
        for (int r = 0; r < frame.size; ++r) {
            for (int c = 0; c < frame.size; ++c) {
                // Colour 0 is transparent, so the pixel already in `video` has to stay.
                if (frame.at(r, c) != 0) pixel(video, x + unsigned(c), row + unsigned(r)) = frame.at(r, c);
            }
        }
    }
};

TEST_F(SpriteDrawTest, RoutinesDrawExactlyTheOpaquePixelsAtEveryPlaneAlignment) {
    uint32_t seed = 1;
    for (const TestFrame& frame : varied_frames()) {
        const FarPtr code = place(frame);
        // From row 779 on the frame runs past the end of the plane, and its stores wrap to the
        // start as the 16-bit offsets do (at bytes 40 to 48 of the row, no word store straddles
        // offset 0xFFFF).
        for (unsigned row : {300u, 779u}) {
            for (unsigned x : {160u, 161u, 162u, 163u}) {
                fill_video(seed++);
                // Taken after the fill and before the draw, so a stray write anywhere in the four
                // planes shows up, not just a wrong pixel inside the frame.
                std::vector<uint8_t> expected = video_snapshot();
                rasterise(expected, frame, x, row);
                sprite_draw_frame(uint16_t(x), uint16_t(row), code);
                const std::vector<uint8_t> actual = video_snapshot();
                ASSERT_TRUE(actual == expected) << differences(actual, expected) << " size " << frame.size << " x " << x << " row " << row << " seed " << seed - 1;
            }
        }
    }
}

TEST_F(SpriteDrawTest, RoutinesKeepEveryRegisterButAlSiAndFlags) {
    std::mt19937 random(77);
    for (const TestFrame& frame : varied_frames()) {
        const FarPtr code = place(frame);
        for (unsigned x = 0; x < 4; ++x) {
            Registers in;
            in.bx = uint16_t(random());
            in.cx = uint16_t(random());
            in.di = uint16_t(random());
            in.bp = uint16_t(random());
            in.es = uint16_t(random());
            // AL carries the mask of the starting plane, as the routine expects on entry; AH is
            // random so that a routine using all of AX would be caught.
            in.ax = uint16_t((random() & 0xFF00) | sprite_plane_masks[x]);
            in.dx = 0x3C5;
            in.ds = 0xA000;
            // SI points 128 bytes past the byte of the first pixel, here byte 10 of row 260,
            // because the routines address their stores from SI - 128.
            in.si = uint16_t(128 + 84 * 260 + 10);
            // Selects sequencer register 2, the map mask, and sets its first value. The index
            // stays selected, so a routine changes plane by writing a mask to port 3C5h, already
            // in DX.
            outpw(0x3C4, uint16_t(sprite_plane_masks[x] << 8 | 0x02));
            Registers out = in;
            far_call(code, out);
            EXPECT_EQ(out.bx, in.bx);
            EXPECT_EQ(out.cx, in.cx);
            EXPECT_EQ(out.dx, in.dx);
            EXPECT_EQ(out.di, in.di);
            EXPECT_EQ(out.bp, in.bp);
            EXPECT_EQ(out.ds, in.ds);
            EXPECT_EQ(out.es, in.es);
            // Only the upper half is compared, since AL may come back changed.
            EXPECT_EQ(out.ax >> 8, in.ax >> 8) << "AH";
        }
    }
}

TEST_F(SpriteDrawTest, PlaneStepFromTheLastPlaneMovesToTheNextByte) {
    // At x AND 3 = 3 column 1 belongs to plane 0 of the byte after column 0.
    TestFrame frame(8);
    frame.at(0, 0) = 0x31;
    frame.at(0, 1) = 0x32;
    fill_video(5);
    // 103 = 4 * 25 + 3, so column 0 goes to plane 3 of byte 25, and column 1, at x 104, to plane 0
    // of byte 26.
    sprite_draw_frame(103, 250, place(frame));
    EXPECT_EQ(plane(3)[84 * 250 + 25], 0x31);
    EXPECT_EQ(plane(0)[84 * 250 + 26], 0x32);
}

// A sheet of `count` 16-pixel frames side by side, frame i painted in colour 10 + i.
class SpriteSheetTest : public SpriteDrawTest {
protected:
    std::string solid_frames(int count) {
        const int width = 16 * count;
        std::vector<uint8_t> pixels(size_t(width * 16));
        for (int row = 0; row < 16; ++row) {
            // Columns 0 to 15 get colour 10, columns 16 to 31 get 11, and so on. No pixel is 0, so
            // one pixel read back from the screen tells which frame was drawn.
            for (int column = 0; column < width; ++column) pixels[size_t(row * width + column)] = uint8_t(10 + column / 16);
        }
        return write_sheet("frames.bmp", width, 16, pixels);
    }
};

TEST_F(SpriteSheetTest, AnimationHoldsTheFirstFrameOneDrawLonger) {
    sprite_load(solid_frames(4).c_str(), 4, 16);
    SpriteSlot& slot = sprite_slot(4);
    slot.x = 100;
    slot.y = 50;
    sprite_set_animation(4, 0, 4, 8);
    std::vector<int> shown;
    // With delay 8 frame 0 stays for 9 draws and each later frame for 8. The 65 draws cover two
    // full rounds, which shows that the extra draw is not repeated when the animation returns to
    // frame 0.
    for (int draw = 0; draw < 9 + 8 * 3 + 8 * 4; ++draw) {
        sprite_draw(4);
        // The slot's y counts from row 240 of video memory, so y 50 is drawn on row 290, which is
        // also what drawn_y records.
        const uint8_t colour = pixel(100, 290);
        ASSERT_EQ(colour, 10 + slot.current_frame) << "the frame drawn is the one recorded";
        shown.push_back(colour - 10);
    }
    std::vector<int> expected;
    for (auto [frame, draws] : {std::pair{0, 9}, {1, 8}, {2, 8}, {3, 8}, {0, 8}, {1, 8}, {2, 8}, {3, 8}}) {
        expected.insert(expected.end(), size_t(draws), frame);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(slot.drawn_x, 100);
    EXPECT_EQ(slot.drawn_y, 290);
}

TEST_F(SpriteSheetTest, DelayZeroAdvancesOnceAndStays) {
    sprite_load(solid_frames(3).c_str(), 5, 16);
    sprite_slot(5).x = 20;
    sprite_slot(5).y = 10;
    sprite_set_animation(5, 1, 2, 0);  // frames 1 and 2
    std::vector<int> shown;
    // The counter goes up once per draw and is not reset here. 300 draws take it beyond 255, so a
    // counter of one byte would have wrapped and could have advanced the frame again.
    for (int draw = 0; draw < 300; ++draw) {
        sprite_draw(5);
        shown.push_back(pixel(20, 250) - 10);
    }
    std::vector<int> expected(300, 2);
    expected[0] = 1;
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(sprite_slot(5).anim_tick, 300);
}

TEST_F(SpriteSheetTest, SetAnimationKeepsTheRunningCounters) {
    sprite_load(solid_frames(4).c_str(), 4, 16);
    sprite_set_animation(4, 0, 4, 2);
    // With delay 2 the first frame takes three draws, so the fourth is on index 1. A nonzero index
    // is needed, or a reset by the second call would go unnoticed.
    for (int draw = 0; draw < 4; ++draw) sprite_draw(4);
    const uint16_t index = sprite_slot(4).anim_index, tick = sprite_slot(4).anim_tick;
    ASSERT_EQ(index, 1);
    sprite_set_animation(4, 1, 3, 5);
    EXPECT_EQ(sprite_slot(4).anim_index, index);
    EXPECT_EQ(sprite_slot(4).anim_tick, tick);
    EXPECT_EQ(sprite_slot(4).anim_first, 1);
    EXPECT_EQ(sprite_slot(4).anim_count, 3);
    EXPECT_EQ(sprite_slot(4).anim_delay, 5);
}

TEST_F(SpriteSheetTest, AFrameBeyondTheSheetDrawsNothing) {
    sprite_load(solid_frames(2).c_str(), 4, 16);
    sprite_slot(4).x = 60;
    sprite_slot(4).y = 30;
    sprite_set_animation(4, 1, 4, 1);  // frames 1 to 4 of a sheet of two
    fill_video(9);
    const std::vector<uint8_t> before = video_snapshot();
    sprite_draw(4);  // frame 1, twice with delay 1
    sprite_draw(4);
    EXPECT_EQ(pixel(60, 270), 11);
    // The same seed gives the same picture as `before`, wiping out the two draws of frame 1, so
    // the third draw is judged by itself.
    fill_video(9);
    sprite_draw(4);  // frame 2: the table has no entry for it
    EXPECT_TRUE(video_snapshot() == before);
    EXPECT_EQ(sprite_slot(4).drawn_x, 60);
}

// Moves a sprite of each save size through a run of positions (every x AND 3, the window
// area through a negative y) and restores the last background: video memory must come back
// exactly, save for the slot's own save area.
TEST_F(SpriteDrawTest, BackgroundSaveAndRestoreLeaveVideoMemoryAsItWas) {
    struct Case {
        uint16_t slot;
        int size;
    };
    std::mt19937 random(3);
    for (Case c : {Case{2, 8}, Case{4, 16}, Case{9, 32}}) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        std::vector<uint8_t> pixels(size_t(c.size * c.size * 2));
        // About a third of the pixels are transparent; the rest take colours 1 to 255.
        for (uint8_t& p : pixels) p = uint8_t(random() % 3 == 0 ? 0 : 1 + random() % 255);
        sprite_load(write_sheet("moving.bmp", 2 * c.size, c.size, pixels).c_str(), c.slot, uint8_t(c.size));
        sprite_set_animation(c.slot, 0, 2, 1);
        fill_video(c.slot);
        const std::vector<uint8_t> before = video_snapshot();
        SpriteSlot& slot = sprite_slot(c.slot);
        // The y of -240 is stored as 65296 and, with 240 added, wraps to row 0. At x 311 the
        // widest sprite covers bytes 77 to 85 of an 84-byte row, so its rectangle runs into the
        // start of the next row.
        const std::pair<uint16_t, uint16_t> path[] = {{100, 60}, {101, 61}, {103, 59}, {102, 80},
                                                      {7, uint16_t(-240)}, {311, 200}, {150, 150}};
        for (auto [x, y] : path) {
            slot.x = x;
            slot.y = y;
            // Must come before the draw: it puts back what lay under the old place and saves the
            // new one while that is still free of the sprite. In the other order the sprite's own
            // pixels would be saved as background.
            sprite_update_background(c.slot);
            sprite_draw(c.slot);
        }
        sprite_update_background(c.slot);  // restores the last place and saves the same again
        std::vector<uint8_t> after = video_snapshot();
        const unsigned area = sprite_save_areas[c.slot];
        const unsigned area_bytes = unsigned(c.size * (c.size / 4 + 1));
        // The save area lies in the same video memory and rightly holds new data, so it is left
        // out of the comparison. It takes size * (size / 4 + 1) bytes in each plane, for size 32
        // that is 32 * 9 = 288.
        for (int k = 0; k < 4; ++k) {
            for (unsigned i = area; i < area + area_bytes; ++i) after[size_t(k) * 65536 + i] = before[size_t(k) * 65536 + i];
        }
        EXPECT_TRUE(after == before) << differences(after, before);
        EXPECT_EQ(slot.background_saved, 1);
    }
}

TEST_F(SpriteDrawTest, SaveAreaHoldsTheRectangleRowsBackToBack) {
    std::vector<uint8_t> pixels(32 * 32, 0);
    sprite_load(write_sheet("big.bmp", 32, 32, pixels).c_str(), 10, 32);
    SpriteSlot& slot = sprite_slot(10);
    slot.x = 123;  // x AND 3 = 3: the rectangle starts at byte 30 and spans 9 bytes
    slot.y = 17;
    fill_video(11);
    const std::vector<uint8_t> video = video_snapshot();
    sprite_update_background(10);
    for (int k = 0; k < 4; ++k) {
        for (unsigned r = 0; r < 32; ++r) {
            for (unsigned b = 0; b < 9; ++b) {
                // Rows are 84 bytes apart on screen but 9 apart in the save area. y 17 is row 257,
                // and x 123 = 4 * 30 + 3 gives byte 30.
                ASSERT_EQ(plane(k)[sprite_save_areas[10] + 9 * r + b], video[size_t(k) * 65536 + 84 * (257 + r) + 30 + b])
                    << "plane " << k << " row " << r << " byte " << b;
            }
        }
    }
    // Selects the bit mask register of the graphics controller. A bit left clear there would make
    // later ordinary writes take that bit from the latches instead of from the CPU.
    outp(0x3CE, 0x08);
    EXPECT_EQ(inp(0x3CF), 0xFF) << "bit mask back to all bits";
}

// A load clears background_saved, so the stale drawn_x and drawn_y must not be used: a restore
// would copy the save area over the screen at (40, 300).
TEST_F(SpriteDrawTest, FirstUpdateAfterALoadOnlySaves) {
    std::vector<uint8_t> pixels(16 * 16, 0);
    const std::string sheet = write_sheet("still.bmp", 16, 16, pixels);
    sprite_load(sheet.c_str(), 6, 16);
    SpriteSlot& slot = sprite_slot(6);
    slot.drawn_x = 40;  // a stale place from an earlier sprite in this slot
    slot.drawn_y = 300;
    slot.x = 200;
    slot.y = 100;
    fill_video(12);
    std::vector<uint8_t> before = video_snapshot();
    sprite_update_background(6);
    std::vector<uint8_t> after = video_snapshot();
    for (int k = 0; k < 4; ++k) {
        // 80 = 16 rows of 5 bytes, the one part of each plane that the save may change.
        for (unsigned i = 0; i < 80; ++i) after[size_t(k) * 65536 + sprite_save_areas[6] + i] = before[size_t(k) * 65536 + sprite_save_areas[6] + i];
    }
    EXPECT_TRUE(after == before);
}

TEST_F(SpriteDrawTest, WideBlockPaintsFourPixelsPerStoredByte) {
    uint8_t* buffer = far_bytes(tile_sheet_buffer);
    const uint16_t source = 5000;
    // Values repeat every 251 bytes, which is no multiple of the 24-byte row, so neighbouring rows
    // differ and a wrong row step would show.
    for (unsigned i = 0; i < 78 * 24; ++i) buffer[source + i] = uint8_t(1 + i % 251);
    fill_video(13);
    std::vector<uint8_t> expected = video_snapshot();
    for (unsigned r = 0; r < 78; ++r) {
        // Each of the 24 bytes in a row covers four pixels, 96 in all; pixels 0 to 3 take byte 0,
        // pixels 4 to 7 byte 1.
        for (unsigned i = 0; i < 96; ++i) pixel(expected, 64 + i, 240 + 30 + r) = buffer[source + 24 * r + i / 4];
    }
    draw_wide_block(64, 30, source);
    EXPECT_TRUE(video_snapshot() == expected);
}

}  // namespace
