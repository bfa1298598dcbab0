// The raw-picture loader: the colour table into palette, the pixels from offset 1078 into
// tile_sheet_buffer unchanged, 65535 bytes for the 256 x 256 texture, and the rotozoom's
// screen preparation.
#include "tiles_machine.h"

namespace {

class BitmapTest : public TilesMachineTest {};

// Pins the pixel start at 1078 whatever the size of the colour table, so a 16-colour picture is
// read from the same place as a 256-colour one.
BmpFixture raw_picture(int width, int height, uint32_t colours) {
    BmpFixture bmp = picture_fixture(width, height, scrambled, colours);
    bmp.pixel_offset = 1078;
    return bmp;
}

TEST_F(BitmapTest, PixelsAreReadFrom1078InFileOrder) {
    struct Case {
        int width, height;
        uint32_t colours;
        size_t bytes_read;
    };
    // 24 x 390 gives 9360 bytes, below the limit; 256 x 256 gives 65536, one more than is read, so
    // the count stops at 65535. A colour count of 0 stands for 256 entries.
    for (const Case c : {Case{24, 390, 16, 9360}, Case{256, 256, 0, 65535}, Case{64, 8, 256, 512}}) {
        BmpFixture bmp = raw_picture(c.width, c.height, c.colours);
        bmp.write("sprites/picture.bmp");
        // The filler shows where reading stopped; the last byte gets its own value, so a 65536th
        // byte read would show unless it was 0.
        std::memset(sheet(), 0xEE, 65535);
        sheet()[65535] = 0;
        std::memset(palette, 0x3F, sizeof palette);
        load_bitmap("sprites/picture.bmp");
        EXPECT_EQ(image_width, c.width);
        EXPECT_EQ(image_height, c.height);
        for (size_t i = 0; i < c.bytes_read; ++i) {
            ASSERT_EQ(sheet()[i], bmp.pixels[i]) << "byte " << i;
        }
        // Past what was read the buffer keeps what it held; its last byte stays 0.
        if (c.bytes_read < 65535) {
            EXPECT_EQ(sheet()[c.bytes_read], 0xEE);
        }
        EXPECT_EQ(sheet()[65535], 0);
        const unsigned entries = c.colours == 0 ? 256 : c.colours;
        for (unsigned i = 0; i < 256; ++i) {
            // The cast wraps before the shift: for entry 100 the third component is 300, which
            // wraps to 44 and becomes 11.
            ASSERT_EQ(palette[3 * i], i < entries ? uint8_t(i) >> 2 : 0x3F) << i;
            ASSERT_EQ(palette[3 * i + 2], i < entries ? uint8_t(3 * i) >> 2 : 0x3F) << i;
        }
    }
}

TEST_F(BitmapTest, OnlyTheRotozoomLoaderUploadsThePaletteAndClearsLines240To299) {
    raw_picture(32, 32, 16).write("maps/11_rotoz.bmp");
    for (uint16_t state : {uint16_t(19), uint16_t(25), uint16_t(20)}) {
        scene_state = state;
        fill_video(state);
        outp(0x3C8, 0);
        for (int i = 0; i < 768; ++i) outp(0x3C9, 5);
        // Leaves only planes 0 and 1 writable, so clearing all four needs the loader to set the
        // map mask itself.
        outpw(0x3C4, 0x0302);
        const std::vector<uint8_t> before = video_snapshot();
        const std::vector<uint8_t> dac(machine.vga().dac(), machine.vga().dac() + 768);
        load_bitmap("maps/11_rotoz.bmp");
        const std::vector<uint8_t> after = video_snapshot();
        const std::vector<uint8_t> new_dac(machine.vga().dac(), machine.vga().dac() + 768);
        if (state == 19) {
            EXPECT_EQ(new_dac, std::vector<uint8_t>(palette, palette + 768));
            for (uint32_t o : changed_offsets(before, after)) ASSERT_TRUE(o >= 20160 && o < 25200) << o;
            for (int k = 0; k < 4; ++k) {
                for (uint32_t o = 20160; o < 25200; ++o) ASSERT_EQ(after[k * 65536 + o], 0) << k << " " << o;
            }
            EXPECT_EQ(machine.vga().sequencer(2) & 0x0F, 0x0F);
        } else {
            EXPECT_EQ(after, before) << "state " << state;
            EXPECT_EQ(new_dac, dac) << "state " << state;
        }
    }
}

}  // namespace
