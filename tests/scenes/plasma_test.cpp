// The plasma scene: the cycle as each frame of the runner showed it, and the built program's
// timeline. Its table is checked with the scenes' other tables, its music calls with the other
// runners'.
#include <gtest/gtest.h>

#include <vector>

#include "scenes/plasma.h"
#include "scenes/plasma_colours.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

constexpr uint16_t kPlasmaRunner = 16;
constexpr int kCalls = 1062;  // close limit 1000

// The fixture sheet's colours, told apart from every cycle colour by their blue of 0.
std::array<uint8_t, 3> sheet_colour(int i) { return {uint8_t(i), 0, 0}; }

class PlasmaSceneTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture([](int t, int x, int y) { return (5 * t + x + 2 * y) % 192; }, sheet_colour)
            .write("maps/9_plasma.bmp");
        map_fixture(21, 16, 3).write("maps/9_plasma.tmx");
    }
};

// Frame n (the frame call n presented, from 0) shows cycle entry (n + i) mod 208 at DAC entry i
// for entries 0-191: the colours move one entry towards entry 0 a frame and come round every 208
// frames; entries 192-255 keep the sheet's colours.
TEST_F(PlasmaSceneTest, ShowsTheCycleOneEntryOnEachFrame) {
    std::vector<RunnerCall> calls;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = run_scene(kScenePlasma, 420);
    });
    ASSERT_EQ(calls.size(), 420u);
    for (size_t n = 0; n < calls.size(); ++n) {
        const std::array<uint8_t, 768>& dac = calls[n].shown().dac;
        for (int i = 0; i < 192; ++i) {
            const int k = int((n + size_t(i)) % kPlasmaCycleColours);
            ASSERT_TRUE(std::equal(dac.begin() + 3 * i, dac.begin() + 3 * i + 3, plasma_colours.begin() + 3 * k))
                << "frame " << n << ", entry " << i;
        }
        for (int i = 192; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(dac[size_t(3 * i + c)], sheet_colour(i)[size_t(c)] >> 2) << "frame " << n << ", entry " << i;
        }
    }
    // Frames 1 and 209 alike; frame 2's entry 0 is frame 1's entry 1.
    EXPECT_EQ(calls[0].shown().dac, calls[208].shown().dac);
    EXPECT_NE(calls[0].shown().dac, calls[207].shown().dac);
    EXPECT_TRUE(std::equal(calls[1].shown().dac.begin(), calls[1].shown().dac.begin() + 3, calls[0].shown().dac.begin() + 3));
}

// ---- The built program, started at the plasma scene.

TEST(PlasmaTimeline, CyclesFor1062CallsWithAStillPictureThenHandsOverToTheTower) {
    const std::vector<TraceRecord> trace = read_trace(traced_run(2900, {"7"}));
    const auto calls = runner_calls(trace, kPlasmaRunner);
    expect_runner_course(calls, kCalls, 1000, [](long long) { return std::pair{20160LL, 0LL}; });
    if (HasFatalFailure()) return;
    // The palette comes round every 208 frames and moves every frame.
    for (long long c = 0; c + 208 < kCalls; c += 13) {
        EXPECT_EQ(calls.at(c).front().dac, calls.at(c + 208).front().dac) << "call " << c;
        EXPECT_NE(calls.at(c).front().dac, calls.at(c + 1).front().dac) << "call " << c;
    }
    const long long end = calls.at(kCalls - 1).back().frame;
    EXPECT_EQ(first_frame_reaching(trace, 17, end), end + 1) << "the tower's loader is next";
}

}  // namespace
