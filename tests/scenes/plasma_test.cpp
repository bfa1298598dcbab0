// The plasma scene: its colour table, the cycle through the DAC, the runner with the song left
// on the timer interrupt, and the built program's timeline.
#include <gtest/gtest.h>

#include <vector>

#include "scenes/plasma.h"
#include "scenes/plasma_colours.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

constexpr uint16_t kPlasmaLoader = 15, kPlasmaRunner = 16;
constexpr int kCalls = 1062;  // close limit 1000

// ---- The table.

TEST(PlasmaColours, HoldsTheCycleTwiceThroughItsTellingEntries) {
    struct Entry {
        int index;
        uint8_t r, g, b;
    };
    // The ends of the cycle, its turns and the dark line at 121.
    for (const Entry e : {Entry{0, 17, 17, 63}, Entry{36, 53, 51, 56}, Entry{50, 44, 28, 53}, Entry{119, 62, 59, 40},
                          Entry{121, 38, 37, 23}, Entry{151, 49, 61, 45}, Entry{175, 9, 32, 13}, Entry{191, 19, 42, 20},
                          Entry{204, 30, 49, 28}, Entry{207, 24, 41, 22}}) {
        EXPECT_EQ(plasma_colours[3 * e.index], e.r) << "entry " << e.index;
        EXPECT_EQ(plasma_colours[3 * e.index + 1], e.g) << "entry " << e.index;
        EXPECT_EQ(plasma_colours[3 * e.index + 2], e.b) << "entry " << e.index;
    }
    EXPECT_EQ(plasma_colours.size(), 1248u);
    EXPECT_TRUE(std::equal(plasma_colours.begin(), plasma_colours.begin() + 624, plasma_colours.begin() + 624));
    EXPECT_TRUE(std::all_of(plasma_colours.begin(), plasma_colours.end(), [](uint8_t v) { return v < 64; }));
    // Neighbours differ little but at the wrap and the dark line: the bands flow, they do not flicker.
    for (int i = 0; i < 207; ++i) {
        if (i == 119 || i == 120 || i == 121) continue;
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(std::abs(plasma_colours[3 * (i + 1) + c] - plasma_colours[3 * i + c]), 6) << "entry " << i;
        }
    }
}

// ---- The cycle, call by call.

class PlasmaCycleTest : public SceneTest {};

TEST_F(PlasmaCycleTest, MovesTheColoursOneEntryTowardsEntryZeroEachFrameAndRepeatsEvery208) {
    std::vector<std::array<uint8_t, 768>> dacs;
    run([&] {
        mark_dac();
        cycle_pos = 0;
        for (int n = 0; n < 420; ++n) {
            cycle_palette_plasma();
            dacs.emplace_back();
            std::copy(machine.vga().dac(), machine.vga().dac() + 768, dacs.back().begin());
        }
    });
    for (size_t n = 0; n < dacs.size(); ++n) {
        for (int i = 0; i < 192; ++i) {
            const int k = int((n + size_t(i)) % kPlasmaCycleColours);
            ASSERT_TRUE(std::equal(dacs[n].begin() + 3 * i, dacs[n].begin() + 3 * i + 3, plasma_colours.begin() + 3 * k))
                << "call " << n << ", entry " << i;
        }
        ASSERT_TRUE(std::all_of(dacs[n].begin() + 576, dacs[n].end(), [](uint8_t v) { return v == kDacMarker; }))
            << "call " << n << ": entries 192-255 untouched";
    }
    // Frames 1 and 209 alike; frame 2's entry 0 is frame 1's entry 1.
    EXPECT_EQ(dacs[0], dacs[208]);
    EXPECT_NE(dacs[0], dacs[207]);
    EXPECT_TRUE(std::equal(dacs[1].begin(), dacs[1].begin() + 3, dacs[0].begin() + 3));
    EXPECT_EQ(cycle_pos, 3 * (420 % 208));
}

// ---- The runner on the machine.

class PlasmaSceneTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture([](int t, int x, int y) { return (5 * t + x + 2 * y) % 192; },
                      [](int i) { return std::array<uint8_t, 3>{uint8_t(i), 0, 0}; })
            .write("maps/9_plasma.bmp");
        map_fixture(21, 16, 3).write("maps/9_plasma.tmx");
    }
};

TEST_F(PlasmaSceneTest, LeavesTheSongOnTheTimerInterruptFromTheLoaderToTheEnd) {
    write_counting_song();
    std::vector<bool> hooked_after_call;
    long steps = 0, handler_writes = 0;
    uint16_t frames_before = 0;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        music_unhook();  // as a scene that steps the song leaves it
        scene_state = kPlasmaLoader;
        load_plasma();
        EXPECT_EQ(machine.vector(kTimerTickInterrupt), &music_timer_handler) << "the loader hooks the song";
        EXPECT_EQ(scene_timer, 0);
        EXPECT_EQ(cycle_pos, 0);
        ++scene_state;
        frames_before = uint16_t(frames.size());
        OplWriteCount opl(machine);
        while (scene_state == kPlasmaRunner && hooked_after_call.size() < 1100) {
            run_plasma();
            hooked_after_call.push_back(machine.vector(kTimerTickInterrupt) == &music_timer_handler);
        }
        steps = opl.main_line;
        handler_writes = opl.handler;
    });
    ASSERT_EQ(hooked_after_call.size(), size_t(kCalls));
    EXPECT_EQ(scene_state, kPlasmaRunner + 1);
    EXPECT_TRUE(std::all_of(hooked_after_call.begin(), hooked_after_call.end(), [](bool h) { return h; }));
    EXPECT_EQ(steps, 0) << "no music_step from the runner";
    // The interrupt plays a tick every 1/60 s, about one a frame.
    const long scene_frames = long(frames.size()) - frames_before;
    EXPECT_NEAR(double(handler_writes), double(scene_frames), scene_frames / 50.0);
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
