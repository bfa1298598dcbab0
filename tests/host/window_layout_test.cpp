#include <gtest/gtest.h>

#include <chrono>

#include "host/pacer.h"
#include "host/window.h"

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

TEST(PacerTest, FarBehindTiesTheClocksAnew) {
    host::Pacer pacer;
    const auto start = host::Pacer::Clock::now();
    pacer.due(0, start);
    const auto late = start + 2s;  // a long load: 2 s of wall time for 16.7 ms of virtual time
    EXPECT_EQ(pacer.due(16'700'000, late), late);
    EXPECT_EQ(pacer.due(33'400'000, late + 1ms), late + 16700us);
}

}  // namespace
