// The perspective scene on the machine with its generated picture: the five bands' rotation as
// each frame showed it, the music on the interrupt until the loader when the demo starts at this
// scene, and its timeline in the built program's trace.
#include <gtest/gtest.h>

#include "scenes/persp.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

class PerspTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        use_generated({"maps/3_persp.bmp", "maps/3_persp.tmx"});
    }

};

// "Frame k" is the frame the k-th runner call presented, its DAC as it was handed over: the
// first shows the patterns from entry 0.
TEST_F(PerspTest, ShowsEveryBandOneEntryOnEachFrameAndTheSameAfter32) {
    std::vector<RunnerCall> calls;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = run_scene(kScenePersp, 40);
    });
    ASSERT_EQ(calls.size(), 40u);
    EXPECT_EQ(calls[0].shown().dac, calls[32].shown().dac) << "frames 1 and 33";
    EXPECT_NE(calls[0].shown().dac, calls[1].shown().dac);
    EXPECT_EQ(dac_entry(calls[0].shown().dac, 30), (std::array<uint8_t, 3>{4, 30, 5}));
    EXPECT_EQ(dac_entry(calls[0].shown().dac, 29), (std::array<uint8_t, 3>{53, 63, 53}));
    EXPECT_EQ(dac_entry(calls[1].shown().dac, 29), (std::array<uint8_t, 3>{4, 30, 5}));
    // On frame k band g's entry i shows its pattern's entry (k - 1 + i) mod 32; the still
    // colours keep the sheet's.
    for (size_t k = 0; k < calls.size(); ++k) {
        const std::array<uint8_t, 768>& dac = calls[k].shown().dac;
        for (int g = 0; g < 5; ++g) {
            for (int i = 0; i < 32; ++i) {
                const uint8_t* expected = &persp_ramps[size_t(g)][3 * ((k + size_t(i)) % 32)];
                ASSERT_EQ(dac_entry(dac, 32 * g + i), (std::array<uint8_t, 3>{expected[0], expected[1], expected[2]}))
                    << "frame " << k + 1 << ", band " << g << ", entry " << i;
            }
        }
        ASSERT_TRUE(std::equal(dac.begin() + 3 * 160, dac.end(), calls[0].shown().dac.begin() + 3 * 160));
    }
}

// Started at scene 1 the sequencer goes from the intro straight to this loader: the intro's hook
// is still in force while it loads, and its unhook hands the song to the runner.
TEST_F(PerspTest, StartedAtScene1TheMusicStaysOnTheInterruptUntilTheLoaderUnhooksIt) {
    press_at(400, ' ');
    press_at(800, ' ');
    press_at(3000, 27);  // in case the scene never comes
    size_t escape_at = 0;
    set_frame_check([&](const SceneFrame& f) {
        // The intro's close counts scene_state through 4 too, but never with scene_timer 0.
        if (f.scene_state == 4 && f.scene_timer == 0 && escape_at == 0) {
            escape_at = f.number + 5;
            press_at(escape_at, 27);
        }
    });
    run([&] {
        char program[] = "zobravine", scene[] = "1";
        char* argv[] = {program, scene, nullptr};
        demo_main(2, argv);
    });
    ASSERT_NE(escape_at, 0u) << "the scene never started";
    // From the intro's hook to the runner's first frame the song is on the interrupt; in the
    // runner it is stepped.
    const auto runner = std::find_if(frames.begin(), frames.end(),
                                     [](const SceneFrame& f) { return f.scene_state == 4 && f.scene_timer == 0; });
    const auto hooked = std::find_if(frames.begin(), frames.end(), [](const SceneFrame& f) { return f.music_hooked; });
    ASSERT_LT(hooked, runner);
    for (auto f = hooked; f != runner; ++f) EXPECT_TRUE(f->music_hooked) << "frame " << f->number;
    for (auto f = runner; f != frames.end(); ++f) EXPECT_FALSE(f->music_hooked) << "frame " << f->number;
    EXPECT_EQ(scene_state, 4) << "Escape during the runner";
}

TEST(PerspTimeline, OpensClosesAfter600AndHandsOverToState5) {
    expect_still_runner(read_trace(traced_run(2400, {"1"})), 4, 600);
}

}  // namespace
