#include <gtest/gtest.h>

#include <chrono>

#include "host/study/inspector.h"
#include "host/desktop/pacer.h"
#include "host/desktop/window.h"

namespace {

using namespace std::chrono_literals;

TEST(ViewportTest, FourThreeAreaCentredInWholeMultiplesWhereThereIsRoom) {
    struct Case {
        int window_width, window_height;
        host::Viewport expected;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {320, 60, 1280, 960}},  // 1080 rows hold two 480s, not 2.25
        {1000, 1000, {180, 260, 640, 480}},  // width-bound: 750 rows cut to 480
        {2000, 1000, {360, 20, 1280, 960}},  // height-bound
        {600, 400, {33, 0, 533, 400}},       // smaller than one multiple: fill it
        {320, 480, {0, 120, 320, 240}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::fit_viewport(c.window_width, c.window_height), c.expected)
            << c.window_width << " x " << c.window_height;
    }
}

TEST(ViewportTest, TheWindowOpensAtTheLargestMultipleThatFitsFourFifthsOfTheDesktop) {
    struct Case {
        int desktop_width, desktop_height, scale;
    };
    const Case cases[] = {
        {1920, 1080, 1},  // 864 rows of 80% hold one 480, not two
        {2560, 1440, 2}, {3840, 2160, 3}, {1280, 1024, 1},
        {800, 600, 1},    // too small for one: still one
        {7680, 4320, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::scale_for_desktop(c.desktop_width, c.desktop_height), c.scale)
            << c.desktop_width << " x " << c.desktop_height;
    }
}

TEST(ViewportTest, ThePanelWidensTheWindowAndThePictureKeepsItsPlaceAndScale) {
    struct Case {
        host::Viewport picture;  // as shown without the panel
        host::WindowSize with_panel;
    };
    const Case cases[] = {
        {{0, 0, 640, 480}, {640 + 960, 960}},     // the panel is taller than a 1x picture
        {{0, 0, 1280, 960}, {1280 + 960, 960}},   // 1:1 with the widened screenshot
        {{0, 0, 1920, 1440}, {1920 + 960, 1440}},
        {{0, 0, 2560, 1920}, {2560 + 1920, 1920}},  // two panel dots for one
    };
    for (const Case& c : cases) {
        const host::WindowSize size = host::size_with_panel(c.picture);
        EXPECT_EQ(size, c.with_panel) << c.picture.width;
        const host::PanelLayout layout = host::panel_layout(size.width, size.height);
        EXPECT_EQ(layout.picture, c.picture) << c.picture.width;
        EXPECT_EQ(layout.panel.x, c.picture.width) << c.picture.width;
        EXPECT_EQ(layout.panel.width * host::kPanelHeight, layout.panel.height * host::kPanelWidth);
    }
}

TEST(ViewportTest, ANarrowWindowShrinksThePanelBeforeThePicture) {
    const host::PanelLayout layout = host::panel_layout(800, 600);
    EXPECT_EQ(layout.panel, (host::Viewport{400, 0, 400, 400}));
    EXPECT_EQ(layout.picture, (host::Viewport{0, 0, 400, 300}));
}

TEST(PacerTest, FramesAreDueAtTheirVirtualTimeFromTheFirstHandOver) {
    host::Pacer pacer;
    const auto start = host::Pacer::Clock::now();
    EXPECT_EQ(pacer.due(5'000'000, start), start);
    // A frame 16.7 ms of virtual time later is due 16.7 ms of wall time later, however soon
    // the host got there.
    EXPECT_EQ(pacer.due(21'700'000, start + 1ms), start + 16700us);
    // Slightly late: due in the past, so no sleep, and the clocks stay tied.
    EXPECT_EQ(pacer.due(38'400'000, start + 100ms), start + 33400us);
    EXPECT_EQ(pacer.due(55'100'000, start + 101ms), start + 50100us);
}

TEST(PacerTest, AFrameMoreThanOneRefreshLateIsDropped) {
    host::Pacer pacer;
    const auto start = host::Pacer::Clock::now();
    pacer.due(0, start);
    EXPECT_FALSE(pacer.late()) << "the clocks are tied at the first frame";
    struct Case {
        pc::Nanos frame_time;
        std::chrono::microseconds came;  // after start
        bool late;
    };
    // Mode X frames 16.7 ms apart, then a 14.3 ms frame of text mode.
    const Case cases[] = {
        {16'700'000, 10ms, false},       // early
        {33'400'000, 50'000us, false},   // 16.6 ms late, within one refresh
        {50'100'000, 66'900us, true},    // 16.8 ms late
        {64'400'000, 78'800us, true},    // 14.4 ms late: the text frame's refresh is 14.3 ms
        {78'700'000, 78'800us, false},   // on time again
    };
    for (const Case& c : cases) {
        pacer.due(c.frame_time, start + c.came);
        EXPECT_EQ(pacer.late(), c.late) << "frame at " << c.frame_time;
    }
    // Behind by more than kMaxLag: late, and the clocks are tied anew at it.
    const auto after_a_load = start + 2s;
    EXPECT_EQ(pacer.due(95'400'000, after_a_load), after_a_load);
    EXPECT_TRUE(pacer.late());
    pacer.due(112'100'000, after_a_load + 16ms);
    EXPECT_FALSE(pacer.late());
}

TEST(PacerTest, FarBehindTiesTheClocksAnew) {
    host::Pacer pacer;
    const auto start = host::Pacer::Clock::now();
    pacer.due(0, start);
    const auto late = start + 2s;  // a long load: 2 s of wall time for 16.7 ms of virtual time
    EXPECT_EQ(pacer.due(16'700'000, late), late);
    EXPECT_EQ(pacer.due(33'400'000, late + 1ms), late + 16700us);
}

}  // namespace
