// The inspector's panel, drawn from snapshots of the machine without a window: the plane views
// show the bytes of video memory, the marks sit where the CRTC reads, the DAC grid outlines the
// entries written this frame.
#include "host/study/inspector.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/machine.h"
#include "pc/vga.h"
#include "test_program.h"

namespace {

using host::HardwareState;
using host::PlaneView;

// A byte that differs between planes and along and across rows.
uint8_t pattern(int plane, uint32_t offset) { return static_cast<uint8_t>(offset * 7 + (offset >> 8) * 13 + plane * 61); }

struct PlanesFixture {
    std::array<std::vector<uint8_t>, 4> planes;
    std::vector<uint8_t> dac = std::vector<uint8_t>(768, 0);
    HardwareState state;

    PlanesFixture() {
        for (int k = 0; k < 4; ++k) {
            planes[k].resize(65536);
            for (uint32_t offset = 0; offset < 65536; ++offset) planes[k][offset] = pattern(k, offset);
            state.planes[k] = planes[k].data();
        }
        state.dac = dac.data();
        state.row_bytes = 84;
    }
};

TEST(InspectorPlanesTest, EachStripShowsEveryByteOfItsPlane) {
    PlanesFixture fixture;
    // Outside 256-colour mode a byte is shown as its own grey level: the panel can be read back.
    fixture.state.dac_indexed_planes = false;
    const host::Image panel = host::draw_inspector(fixture.state, PlaneView::Planes);
    ASSERT_EQ(panel.width, host::kPanelWidth);
    ASSERT_EQ(panel.height, host::kPanelHeight);
    int wrong = 0;
    for (int k = 0; k < 4; ++k) {
        for (uint32_t offset = 0; offset < 65536; ++offset) {
            const host::PanelPoint at = host::plane_byte_position(fixture.state, PlaneView::Planes, k, static_cast<uint16_t>(offset));
            if (panel.at(at.x, at.y) != uint32_t{pattern(k, offset)} * 0x010101u) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Strips of 80 bytes a row, side by side, plane 0 to 3 from the left.
    const auto first = host::plane_byte_position(fixture.state, PlaneView::Planes, 0, 0);
    EXPECT_EQ(host::plane_byte_position(fixture.state, PlaneView::Planes, 0, 80).y, first.y + 1);
    EXPECT_EQ(host::plane_byte_position(fixture.state, PlaneView::Planes, 0, 79).x, first.x + 79);
    EXPECT_GT(host::plane_byte_position(fixture.state, PlaneView::Planes, 1, 0).x, first.x + 79);
}

TEST(InspectorPlanesTest, ThePixelViewInterleavesThePlanesInTheCrtcsRows) {
    PlanesFixture fixture;
    fixture.state.dac_indexed_planes = true;
    // A DAC where every entry has a colour of its own: red the low six bits, green the top two.
    for (int entry = 0; entry < 256; ++entry) {
        fixture.dac[3 * entry] = static_cast<uint8_t>(entry & 63);
        fixture.dac[3 * entry + 1] = static_cast<uint8_t>((entry >> 6) * 16);
    }
    auto colour_of = [](uint8_t entry) {
        auto widen = [](uint32_t v) { return (v << 2) | (v >> 4); };
        return (widen(entry & 63u) << 16) | (widen((entry >> 6) * 16u) << 8);
    };
    const host::Image panel = host::draw_inspector(fixture.state, PlaneView::Pixels);
    int wrong = 0;
    for (int k = 0; k < 4; ++k) {
        for (uint32_t offset = 0; offset < 65536; ++offset) {
            const host::PanelPoint at = host::plane_byte_position(fixture.state, PlaneView::Pixels, k, static_cast<uint16_t>(offset));
            if (panel.at(at.x, at.y) != colour_of(pattern(k, offset))) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Pixel x of a row is plane x mod 4; a row is the 84 bytes of mode X's 336-pixel line.
    const auto origin = host::plane_byte_position(fixture.state, PlaneView::Pixels, 0, 0);
    EXPECT_EQ(host::plane_byte_position(fixture.state, PlaneView::Pixels, 3, 1).x, origin.x + 7);
    EXPECT_EQ(host::plane_byte_position(fixture.state, PlaneView::Pixels, 0, 84).y, origin.y + 1);
    EXPECT_EQ(host::plane_byte_position(fixture.state, PlaneView::Pixels, 0, 84).x, origin.x);
}

// The test program's picture lies in the planes as mode X puts it: the strips show it.
TEST(InspectorPlanesTest, AProgramsPictureDrawnIntoThePlanesShowsInTheStrips) {
    pc::Machine machine;
    pc::install_machine(&machine);
    test_program::set_mode_x();
    for (int k = 0; k < 15; ++k) test_program::set_dac(static_cast<uint8_t>(test_program::kStripeBase + k), test_program::stripe_colour(k));
    test_program::draw();
    pc::install_machine(nullptr);

    pc::Frame frame;
    frame.graphics = true;
    frame.line_compare = 0x3FF;
    const HardwareState state = host::capture_hardware(machine, frame, machine.vga().register_file());
    const host::Image panel = host::draw_inspector(state, PlaneView::Planes);
    int wrong = 0;
    for (int y = test_program::kSplitRow; y < test_program::kHeight; ++y) {
        for (int x = 0; x < test_program::kWidth; ++x) {
            const uint16_t offset = static_cast<uint16_t>(y * (test_program::kWidth / 4) + x / 4);
            const host::PanelPoint at = host::plane_byte_position(state, PlaneView::Planes, x % 4, offset);
            const int stripe = (y - test_program::kSplitRow) / test_program::kStripeHeight;
            if (panel.at(at.x, at.y) != test_program::rgb(test_program::stripe_colour(stripe))) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(InspectorCaptureTest, MarksWhatTheCrtcShowsAboveAndBelowTheSplit) {
    pc::Machine machine;
    pc::install_machine(&machine);
    test_program::set_mode_x();  // 480 lines, rows of 2 lines, offset 40 words: 80 bytes a row
    pc::install_machine(nullptr);

    struct Case {
        uint16_t start, line_compare;
        host::MemorySpan shown, window_shown;
    };
    const Case cases[] = {
        // No split: 240 rows of 80 bytes from the start address; the window shows nothing.
        {0x4EC0, 0x3FF, {0x4EC0, 239 * 80 + 80}, {0, 0}},
        // Split at line 199: 100 rows above it, 140 below from offset 0.
        {0x4EC0, 199, {0x4EC0, 99 * 80 + 80}, {0, 139 * 80 + 80}},
        // Split at the top line: all but the first row is the window.
        {0x1000, 0, {0x1000, 80}, {0, 239 * 80 + 80}},
    };
    for (const Case& c : cases) {
        pc::Frame frame;
        frame.graphics = true;
        frame.start = c.start;
        frame.line_compare = c.line_compare;
        const HardwareState state = host::capture_hardware(machine, frame, machine.vga().register_file());
        EXPECT_EQ(state.shown.begin, c.shown.begin) << c.line_compare;
        EXPECT_EQ(state.shown.length, c.shown.length) << c.line_compare;
        EXPECT_EQ(state.window_shown.length, c.window_shown.length) << c.line_compare;
        EXPECT_EQ(state.window_area.length, 239u * 80 + 80) << c.line_compare;
        EXPECT_EQ(state.row_bytes, 80) << c.line_compare;
    }
}

TEST(InspectorCaptureTest, TheDacGridOutlinesTheEntriesWrittenThisFrame) {
    pc::Machine machine;
    pc::install_machine(&machine);
    test_program::set_mode_x();
    test_program::wait_retrace();  // the mode set loaded every entry: a frame later, none is new
    test_program::wait_retrace();
    for (uint8_t entry : {5, 6, 7, 200}) test_program::set_dac(entry, {63, 0, 0});
    pc::install_machine(nullptr);

    pc::Frame frame;
    frame.graphics = true;
    const HardwareState state = host::capture_hardware(machine, frame, machine.vga().register_file());
    std::bitset<256> expected;
    for (int entry : {5, 6, 7, 200}) expected.set(entry);
    EXPECT_EQ(state.dac_written, expected);

    // A written cell has a white rim; the same cell unwritten has none.
    HardwareState unwritten = state;
    unwritten.dac_written.reset();
    const host::Image with = host::draw_inspector(state, PlaneView::Planes);
    const host::Image without = host::draw_inspector(unwritten, PlaneView::Planes);
    int differing = 0, white = 0;
    for (size_t i = 0; i < with.pixels.size(); ++i) {
        if (with.pixels[i] == without.pixels[i]) continue;
        ++differing;
        if (with.pixels[i] == host::ink::kWhite) ++white;
    }
    EXPECT_GT(differing, 4 * 4 * 16);  // four rims of at least a cell's perimeter
    EXPECT_GE(white, 4 * 4 * 15);
}

TEST(InspectorCaptureTest, TheWidenedPictureIsTheFrameAtTwiceItsSizeWithThePanelBeside) {
    std::vector<uint32_t> pixels(640 * 480);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    pc::Frame frame;
    frame.width = 640;
    frame.height = 480;
    frame.pixels = pixels.data();
    host::Image panel(host::kPanelWidth, host::kPanelHeight, 0x123456);
    const host::Image widened = host::widened_picture(frame, panel);
    ASSERT_EQ(widened.width, host::kWidenedWidth);
    ASSERT_EQ(widened.height, host::kWidenedHeight);
    int wrong = 0;
    for (int y = 0; y < host::kWidenedHeight; ++y) {
        for (int x = 0; x < host::kWidenedPictureWidth; ++x) {
            if (widened.at(x, y) != pixels[static_cast<size_t>(y / 2) * 640 + x / 2]) ++wrong;
        }
        for (int x = host::kWidenedPictureWidth; x < host::kWidenedWidth; ++x) {
            if (widened.at(x, y) != 0x123456u) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
