// The flat cogs on the machine with their generated picture: the five patterns' shared phase,
// the release of the homer scene's clouds, the music calls, and the timeline from the trace.
#include <gtest/gtest.h>

#include "pc/memory.h"
#include "scenes/cog2d.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

class Cog2dTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        use_generated({"maps/6_cog2d.bmp", "maps/6_cog2d.tmx"});
    }
};

TEST_F(Cog2dTest, TurnsAllFiveBandsInOnePhaseThatRepeatsAfter32Frames) {
    std::vector<RunnerCall> calls;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = run_scene_calls(machine, frames, &load_cog2d, &run_cog2d, 9, 34);
    });
    ASSERT_EQ(calls.size(), 34u);
    EXPECT_EQ(calls[0].dac, calls[32].dac) << "frames 1 and 33";
    EXPECT_NE(calls[0].dac, calls[1].dac);
    for (size_t k = 0; k < calls.size(); ++k) {
        for (int i = 0; i < 32; ++i) {
            const size_t at = (k + size_t(i)) % 32;
            for (int g = 0; g < 3; ++g) {
                const uint8_t level = cog2d_grey_ramps[size_t(g)][at];
                ASSERT_EQ(dac_entry(calls[k].dac, 32 * g + i), (std::array<uint8_t, 3>{level, level, level}))
                    << "frame " << k + 1 << ", grey " << g << ", entry " << i;
            }
            for (int g = 0; g < 2; ++g) {
                const uint8_t* rgb = &cog2d_colour_ramps[size_t(g)][3 * at];
                ASSERT_EQ(dac_entry(calls[k].dac, 96 + 32 * g + i), (std::array<uint8_t, 3>{rgb[0], rgb[1], rgb[2]}))
                    << "frame " << k + 1 << ", colour " << g << ", entry " << i;
            }
        }
        ASSERT_TRUE(std::equal(calls[k].dac.begin() + 3 * 160, calls[k].dac.end(), calls[0].dac.begin() + 3 * 160));
    }
}

// The homer scene leaves its clouds in slot 4; this loader is the one that gives them back.
TEST_F(Cog2dTest, LoaderReleasesTheCloudsInSlot4) {
    size_t free_before = 0;
    run([&] {
        power_on_to_intro();
        free_before = machine.memory().free_bytes();
        sprite_load("sprites/loadbar.bmp", 4, 8);
        ASSERT_LT(machine.memory().free_bytes(), free_before);
        close_window_as_the_intro_does();
        scene_state = 9;
        load_cog2d();
    });
    EXPECT_EQ(machine.memory().free_bytes(), free_before);
    EXPECT_FALSE(bool(sprite_slot(4).frame_code));
}

// The loader hands the song to the timer (divisor 19886 on channel 0) and takes it back (65535)
// around its files; the runner then steps it once a call.
TEST_F(Cog2dTest, LoadsUnderTheInterruptThenStepsTheSongOnceACallFor662Calls) {
    write_counting_song();
    std::vector<RunnerCall> calls;
    std::vector<uint8_t> divisor_bytes;
    run([&] {
        power_on_to_intro();
        music_load("music/atwist.imf");  // stepped by the scene before, off the interrupt
        window_line = 0;
        apply_window_line();
        machine.set_port_monitor([&](const pc::Machine::PortAccess& a) {
            if (a.write && a.port == 0x40) divisor_bytes.push_back(a.value);
        });
        calls = run_scene_calls(machine, frames, &load_cog2d, &run_cog2d, 9, 700);
        machine.set_port_monitor(nullptr);
    });
    EXPECT_EQ(divisor_bytes, (std::vector<uint8_t>{0xAE, 0x4D, 0xFF, 0xFF}));
    ASSERT_EQ(calls.size(), 662u);
    EXPECT_EQ(scene_state, 11);
    for (const RunnerCall& call : calls) {
        EXPECT_FALSE(call.hooked) << "call " << call.timer;
        EXPECT_EQ(call.music_ticks, 1) << "call " << call.timer;
    }
}

TEST(Cog2dTimeline, OpensClosesAfter600AndHandsOverToTheTurningCog) {
    expect_still_runner(read_trace(traced_run(2400, {"4"})), 10, 600);
}

}  // namespace
