// The split-screen window: the line compare and panning mode, the open and close steps with
// their "LOADING", the window picture, and the vertical zooms.
#include "tiles/tiles_machine.h"
#include "window/window.h"

namespace {

class WindowTest : public TilesMachineTest {
protected:
    uint16_t line_compare() {
        const pc::Vga& vga = machine.vga();
        return uint16_t(vga.crtc(0x18) | (vga.crtc(0x07) & 0x10) << 4 | (vga.crtc(0x09) & 0x40) << 3);
    }
    void SetUp() override {
        TilesMachineTest::SetUp();
        machine.set_frame_listener([this](const pc::Frame& frame) {
            ++frames_handed_over;
            if (on_frame) on_frame(frame);
        });
    }
    void TearDown() override {
        on_frame = nullptr;
        TilesMachineTest::TearDown();
    }
    uint64_t retraces() const { return frames_handed_over; }

    uint64_t frames_handed_over = 0;
    std::function<void(const pc::Frame&)> on_frame;

    // A tiny font whose glyph for 'L' we can recognise: every glyph byte is its number + 1.
    void fill_glyph_store() {
        for (unsigned g = 0; g < 64; ++g) {
            for (unsigned i = 0; i < 16; ++i) {
                for (int k = 0; k < 4; ++k) plane(k)[uint16_t(font_base + 16 * g + i)] = uint8_t(g + 1);
            }
        }
    }
};

TEST_F(WindowTest, SplitLineSetsAllTenBitsAndUnpannedBottomKeepingOtherBits) {
    for (uint16_t rows : {uint16_t(0), uint16_t(120), uint16_t(200), uint16_t(300), uint16_t(511)}) {
        // Other bits of the overflow and maximum scan line registers belong to the mode.
        // (CRTC 0x11 bit 7 protects 0x00-0x07 but for the line compare's bit 8, which the
        // split line writes with the protection on.)
        outpw(0x3D4, 0x2C11);
        outpw(0x3D4, 0xEF07);
        outpw(0x3D4, 0x8E11);
        outpw(0x3D4, 0xBF09);
        set_split_line(rows);
        EXPECT_EQ(line_compare(), uint16_t(2 * rows) & 0x3FF) << rows;
        EXPECT_EQ(machine.vga().crtc(0x07) & ~0x10, 0xEF);
        EXPECT_EQ(machine.vga().crtc(0x09) & ~0x40, 0xBF);
        EXPECT_TRUE(machine.vga().attribute(0x10) & 0x20);
        EXPECT_TRUE(machine.interrupts_enabled());
    }
}

TEST_F(WindowTest, ApplyWindowLineWritesNineBitsAndLeavesBitNine) {
    set_split_line(300);  // bit 9 set
    for (uint16_t line : {uint16_t(480), uint16_t(0), uint16_t(256), uint16_t(240)}) {
        window_line = line;
        apply_window_line();
        EXPECT_EQ(line_compare(), line | 0x200);
    }
}

TEST_F(WindowTest, OpenStepsLeaveTheWindowAreaAndStopAt480) {
    // A scene with open limit 80, called from a closed window with the view in the window area.
    window_line = 0;
    scroll_y = -240;
    set_split_line(0);
    for (int call = 1; call <= 80; ++call) {
        window_open_step();
        EXPECT_EQ(scroll_y, 0);
        EXPECT_EQ(window_line, std::min(8 * call, 480)) << "call " << call;
        EXPECT_EQ(line_compare(), window_line);
        EXPECT_TRUE(machine.interrupts_enabled());
    }
    // Once open, a step leaves the view where the scene put it.
    scroll_y = -7;
    window_open_step();
    EXPECT_EQ(scroll_y, -7);
}

TEST_F(WindowTest, CloseTakesSixtyStepsAndTheSixtyFirstEndsTheScene) {
    fill_glyph_store();
    fill_video(4);
    fill_glyph_store();
    set_split_line(0);
    scene_state = 8;
    scroll_x = 77;
    scroll_y = 13;
    const std::vector<uint8_t> before = video_snapshot();
    window_line = 480;
    window_close_step();
    // "LOADING" at column 0, row 6 of the window area: glyph bytes are glyph number + 1.
    const char* word = "LOADING";
    for (int i = 0; i < 7; ++i) EXPECT_EQ(plane(1)[uint16_t(4032 + 84 * 3 + 2 * i + 1)], word[i] - 32 + 1) << i;
    const std::vector<uint32_t> changed = changed_offsets(before, video_snapshot());
    ASSERT_FALSE(changed.empty());
    EXPECT_GE(changed.front(), 4032u);
    EXPECT_LT(changed.back(), 4032u + 84 * 8);

    const std::vector<uint8_t> printed = video_snapshot();
    for (int call = 2; call <= 60; ++call) {
        window_close_step();
        EXPECT_EQ(window_line, 480 - 8 * call);
        EXPECT_EQ(line_compare(), window_line);
    }
    EXPECT_EQ(video_snapshot(), printed) << "printed once only";
    EXPECT_EQ(scene_state, 8);
    EXPECT_EQ(scroll_x, 77);

    const uint64_t frames = retraces();
    window_close_step();
    EXPECT_EQ(scene_state, 9);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, -240);
    EXPECT_EQ(window_line, 0);
    EXPECT_EQ(line_compare(), 0);
    EXPECT_EQ(retraces(), frames + 1) << "presents once more";
    // The display now starts in the window area.
    EXPECT_EQ(machine.vga().crtc(0x0C) << 8 | machine.vga().crtc(0x0D), 0);
    window_close_step();
    EXPECT_EQ(scene_state, 10) << "every call with the window closed ends the scene again";
}

TEST_F(WindowTest, RotozoomCloseRunnerPrintsNothing) {
    fill_glyph_store();
    scene_state = 20;
    window_line = 480;
    const std::vector<uint8_t> before = video_snapshot();
    window_close_step();
    EXPECT_EQ(video_snapshot(), before);
    EXPECT_EQ(window_line, 472);
}

TEST_F(WindowTest, ZoomsStepTheRowRepeatEveryFourRetracesFor25Each) {
    std::vector<int> shown;
    on_frame = [&](const pc::Frame& frame) { shown.push_back(frame.max_scan); };
    outpw(0x3D4, 0xE109);  // row repeat 1 with other bits set: the zoom writes the register whole
    const uint64_t start = retraces();
    vertical_zoom_in();
    EXPECT_EQ(retraces(), start + 25);
    EXPECT_EQ(machine.vga().crtc(0x09), 7);
    EXPECT_EQ(machine.vga().crtc(0x11), 0x8E);
    vertical_zoom_out();
    EXPECT_EQ(retraces(), start + 50);
    EXPECT_EQ(machine.vga().crtc(0x09), 1);
    on_frame = nullptr;

    std::vector<int> expected;
    for (int m = 1; m <= 6; ++m) expected.insert(expected.end(), 4, m);
    expected.push_back(7);
    for (int m = 7; m >= 2; --m) expected.insert(expected.end(), 4, m);
    expected.push_back(1);
    ASSERT_GE(shown.size(), 50u);
    EXPECT_EQ(std::vector<int>(shown.end() - 50, shown.end()), expected);
}

TEST_F(WindowTest, LoadWindowHidesTheWindowAndDrawsItsPicture) {
    // The window sheet's tiles are 224-255; the map fills 21 x 15 cells with values 225..256.
    const BmpFixture sheet = picture_fixture(256, 256, scrambled, 6);
    sheet.write("maps/0_win.bmp");
    TmxFixture map;
    map.width = 21;
    map.height = 15;
    std::vector<int> values;
    for (int i = 0; i < 21 * 15; ++i) values.push_back(225 + i % 32);
    map.with_values(values).write("maps/0_win.tmx");
    set_split_line(300);
    window_line = 0;
    scene_state = 28;
    load_window();
    EXPECT_EQ(window_line, 480);
    EXPECT_EQ(line_compare(), 480);
    for (int r = 0; r < 15; ++r) {
        for (int c = 0; c < 21; ++c) {
            const int tile = 224 + (21 * r + c) % 32;
            // The tile's top-left pixel (plane 0, first byte) and its bottom-right (plane 3).
            ASSERT_EQ(plane(0)[uint16_t(84 * 16 * r + 4 * c)], scrambled(16 * (tile % 16), 16 * (tile / 16)));
            ASSERT_EQ(plane(3)[uint16_t(84 * (16 * r + 15) + 4 * c + 3)],
                      scrambled(16 * (tile % 16) + 15, 16 * (tile / 16) + 15));
        }
    }
}

TEST_F(WindowTest, SplitAt240ShowsTheWindowAreaInTheLowerHalf) {
    // Window area pixels are 1, play page pixels 2, in every plane.
    for (int k = 0; k < 4; ++k) {
        std::memset(plane(k), 1, 240 * 84);
        std::memset(plane(k) + 240 * 84, 2, 65536 - 240 * 84);
    }
    outp(0x3C8, 1);
    for (int c : {63, 0, 0, 0, 63, 0}) outp(0x3C9, uint8_t(c));
    set_split_line(0);
    window_line = 240;
    apply_window_line();
    std::vector<uint32_t> picture;
    int width = 0;
    on_frame = [&](const pc::Frame& frame) {
        if (frame.pixels != nullptr) {
            picture.assign(frame.pixels, frame.pixels + frame.width * frame.height);
            width = frame.width;
        }
    };
    present_frame();
    present_frame();
    on_frame = nullptr;
    ASSERT_EQ(width, 640);
    // Monitor lines are scan lines: 0-239 the play page (green), 240-479 the window (red).
    EXPECT_EQ(picture[100 * 640 + 320], 0x00FF00u);
    EXPECT_EQ(picture[239 * 640 + 10], 0x00FF00u);
    EXPECT_EQ(picture[241 * 640 + 10], 0xFF0000u);
    EXPECT_EQ(picture[479 * 640 + 630], 0xFF0000u);
}

}  // namespace
