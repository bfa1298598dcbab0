// Mode X as set_mode_x leaves the VGA: the register program, the raster it gives, and where a
// pixel of each area of video memory shows up.
#include <gtest/gtest.h>

#include "display/display.h"
#include "display/frame_log.h"
#include "pc/vga.h"
#include "support/demo_test.h"

namespace {

class ModeXTest : public DemoTest {
protected:
    ModeXTest() {
        machine.set_picture_wanted(false);
        scroll_x = 0;
        scroll_y = 0;
    }

    void set_dac_entry(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue) {
        outp(kDacWriteIndex, entry);
        outp(kDacData, red);
        outp(kDacData, green);
        outp(kDacData, blue);
    }

    void write_pixel(uint16_t x, uint16_t row, uint8_t colour) {
        outpw(kSequencerIndex, static_cast<uint16_t>((1 << (x & 3)) << 8 | 0x02));
        video_write(static_cast<uint16_t>(row * kRowBytes + (x >> 2)), colour);
    }
};

TEST_F(ModeXTest, LeavesTheUnchainedRegisterProgram) {
    set_mode_x();
    const pc::Vga& vga = machine.vga();
    EXPECT_FALSE(vga.text_mode());
    EXPECT_EQ(vga.sequencer(0x04), 0x06) << "chain-4 and odd/even off";
    EXPECT_EQ(vga.sequencer(0x02) & 0x0F, 0x0F) << "every plane enabled";
    const struct {
        uint8_t index;
        uint8_t value;
    } expected[] = {
        {0x14, 0x00}, {0x17, 0xE3}, {0x06, 0x0D}, {0x07, 0x3E}, {0x10, 0xEA}, {0x11, 0x8E},
        {0x12, 0xDF}, {0x15, 0xE7}, {0x16, 0x06}, {0x13, 0x2A},
        {0x09, 0x41},  // mode 0x13's two scan lines per row, kept
    };
    for (const auto& reg : expected) {
        EXPECT_EQ(vga.crtc(reg.index), reg.value) << "CRTC 0x" << std::hex << int(reg.index);
    }
}

TEST_F(ModeXTest, RasterRunsAt59Point7HzOver527Lines) {
    // The vertical timing only takes if it was written while CRTC 0x00-0x07 were unprotected;
    // mode 0x13's own 449 lines would give 70 Hz.
    set_mode_x();
    wait_retrace();
    const pc::Nanos first = machine.now();
    wait_retrace();
    const double period = static_cast<double>(machine.now() - first);
    EXPECT_NEAR(period, 800.0 * 527 * 1e9 / 25'175'000, 5'000.0);
}

TEST_F(ModeXTest, PlayPageAndWindowAreaShowWhereTheMapPutsThem) {
    FrameLog log(machine);
    log.keep_pictures = true;
    machine.set_picture_wanted(true);
    set_mode_x();
    set_dac_entry(1, 63, 0, 0);
    set_dac_entry(2, 0, 63, 0);
    write_pixel(0, 240, 1);    // first byte of the play page
    write_pixel(319, 239, 2);  // last shown pixel of the window area
    EXPECT_EQ(machine.vga().plane(0)[play_page], 1);
    EXPECT_EQ(machine.vga().plane(3)[20155], 2);

    present_frame();
    wait_retrace();
    const FrameRecord& play = log.last();
    EXPECT_EQ(play.start, play_page);
    EXPECT_EQ(log.pixel(play, 0, 0), 0xFF0000u);
    EXPECT_EQ(log.pixel(play, 1, 1), 0xFF0000u) << "a pixel is two dots wide and two lines high";
    EXPECT_EQ(log.pixel(play, 2, 0), 0x000000u) << "x = 1 lies in plane 1";

    scroll_y = -240;
    present_frame();
    wait_retrace();
    const FrameRecord& window = log.last();
    EXPECT_EQ(window.start, window_area);
    EXPECT_EQ(log.pixel(window, 639, 479), 0x00FF00u);
    EXPECT_EQ(log.pixel(window, 637, 479), 0x000000u);
}

}  // namespace
