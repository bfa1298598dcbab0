// present_frame and wait_retrace: the scroll position as start address and panning, shown on one
// frame, and the wait that makes the retrace the frame clock.
#include <gtest/gtest.h>

#include "display/display.h"
#include "display/frame_log.h"
#include "pc/vga.h"
#include "support/demo_test.h"

namespace {

class PresentTest : public DemoTest {
protected:
    PresentTest() : log(machine) {
        machine.set_picture_wanted(false);
        set_mode_x();
        scroll_x = 0;
        scroll_y = 0;
        pan_value = 0;
    }

    bool in_retrace() { return (inp(kInputStatus) & kVerticalRetrace) != 0; }

    FrameLog log;
};

struct ScrollCase {
    uint16_t x;
    int16_t y;
    uint16_t start;
    uint8_t pan;
};

class PresentScrollTest : public PresentTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(PresentScrollTest, StartAddressAndPanningChangeOnTheSameFrame) {
    const ScrollCase& c = GetParam();
    // Start from a position that differs in both halves, so that either one lagging shows.
    scroll_x = 2;
    scroll_y = 1;
    present_frame();
    wait_retrace();
    const FrameRecord before = log.last();
    ASSERT_EQ(before.start, 20160 + 84);
    ASSERT_EQ(before.pan, 4);

    scroll_x = c.x;
    scroll_y = c.y;
    present_frame();
    EXPECT_TRUE(in_retrace()) << "returns inside the retrace it waited for";
    EXPECT_EQ(machine.vga().crtc(0x0C), c.start >> 8);
    EXPECT_EQ(machine.vga().crtc(0x0D), c.start & 0xFF);
    EXPECT_EQ(machine.vga().attribute(0x13), c.pan);
    EXPECT_EQ(pan_value, c.pan);
    EXPECT_EQ(log.last().start, before.start) << "the frame that just ended still had the old view";
    EXPECT_EQ(log.last().pan, before.pan);

    wait_retrace();
    EXPECT_EQ(log.last().start, c.start);
    EXPECT_EQ(log.last().pan, c.pan);
}

INSTANTIATE_TEST_SUITE_P(ScrollPositions, PresentScrollTest,
                         ::testing::Values(ScrollCase{0, 0, 20160, 0}, ScrollCase{5, 0, 20161, 2},
                                           ScrollCase{319, 0, 20239, 6}, ScrollCase{0, -240, 0, 0},
                                           ScrollCase{0, 240, 40320, 0},
                                           // 16-bit arithmetic: (543 + 240) x 84 wraps past 65535, and the shift of
                                           // scroll_x is unsigned.
                                           ScrollCase{0x8003, 543, 0x20EC, 6}));

TEST_F(PresentTest, CalledInsideARetraceWaitsForTheNextOne) {
    wait_retrace();
    wait_retrace();
    ASSERT_TRUE(in_retrace());
    const pc::Nanos period = log.frames.back().time - log.frames[log.frames.size() - 2].time;
    const size_t frames = log.frames.size();
    const pc::Nanos begun = machine.now();
    present_frame();
    EXPECT_EQ(log.frames.size(), frames + 1);
    EXPECT_GT(machine.now() - begun, period * 9 / 10);
}

TEST_F(PresentTest, WaitRetraceReturnsAtTheStartOfARetrace) {
    for (int i = 0; i < 3; ++i) {
        wait_retrace();
        EXPECT_TRUE(in_retrace());
        // A few status reads of 1 us each at most separate the retrace's start from the return.
        EXPECT_LT(machine.now() - log.last().time, 10 * pc::kMicrosecond);
    }
}

TEST_F(PresentTest, AttributeIndexIsSelectedAgainAfterThePanningWrite) {
    // Select index 0x11 (overscan colour) with the display-on bit, as another routine might
    // have left the attribute controller.
    inp(kInputStatus);
    outp(kAttributePort, 0x31);
    scroll_x = 3;
    present_frame();
    EXPECT_EQ(machine.vga().attribute(0x13), 6);
    EXPECT_EQ(inp(kAttributePort), 0x31);
    // The restore was an index write, so the next write to 0x3C0 is data for index 0x11.
    outp(kAttributePort, 0x2A);
    EXPECT_EQ(machine.vga().attribute(0x11), 0x2A);
    EXPECT_EQ(machine.vga().attribute(0x13), 6);
}

}  // namespace
