#include <gtest/gtest.h>

#include <chrono>
#include <optional>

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

TEST(ViewportTest, PictureAndPanelSideBySideAtOneHeightAsTheWidenedScreenshotIs) {
    struct Case {
        int window_width, window_height;
        host::Viewport picture, panel;
    };
    const Case cases[] = {
        {2240, 960, {0, 0, 1280, 960}, {1280, 0, 960, 960}},     // the screenshot, dot for dot
        {3360, 1440, {0, 0, 1920, 1440}, {1920, 0, 1440, 1440}}, // the picture at 3x, the panel at 1.5x
        {3840, 2000, {240, 280, 1920, 1440}, {2160, 280, 1440, 1440}},  // 1481 rows cut to a multiple of 480
        {2560, 1400, {160, 220, 1280, 960}, {1440, 220, 960, 960}},
        {1600, 960, {2, 138, 912, 684}, {914, 138, 684, 684}},   // width-bound, below the panel's size: shrunk
        {917, 393, {0, 0, 524, 393}, {524, 0, 393, 393}},
        {1000, 1000, {3, 287, 568, 426}, {571, 287, 426, 426}},
    };
    for (const Case& c : cases) {
        const host::PanelLayout layout = host::panel_layout(c.window_width, c.window_height);
        EXPECT_EQ(layout.picture, c.picture) << c.window_width << " x " << c.window_height;
        EXPECT_EQ(layout.panel, c.panel) << c.window_width << " x " << c.window_height;
    }
}

TEST(ViewportTest, TheWindowWithThePanelFitsNineTenthsOfTheDesktop) {
    struct Case {
        int desktop_width, desktop_height;
        std::optional<int> scale;
        host::WindowSize window;
    };
    const Case cases[] = {
        {1024, 600, std::nullopt, {917, 393}},    // shrunk together
        {1366, 740, std::nullopt, {1225, 525}},
        {1920, 1050, std::nullopt, {1722, 738}},
        {2560, 1400, std::nullopt, {2240, 960}},  // the panel at its size, the picture at 2x
        {3840, 2130, std::nullopt, {3360, 1440}}, // the picture at 3x, as the window opens without the panel
        {3840, 2130, 2, {2240, 960}},             // --scale 2
        {1366, 740, 2, {1225, 525}},              // --scale 2 does not fit: fitted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::window_with_panel(c.desktop_width, c.desktop_height, c.scale), c.window)
            << c.desktop_width << " x " << c.desktop_height;
        // And the layout in that window leaves nothing over.
        const host::PanelLayout layout = host::panel_layout(c.window.width, c.window.height);
        EXPECT_EQ(layout.picture.width + layout.panel.width, c.window.width);
        EXPECT_EQ(layout.picture.height, c.window.height);
    }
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
