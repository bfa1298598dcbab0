// The flat cogs on the machine with their generated picture: the five patterns' shared phase as
// each frame showed it, the release of the homer scene's clouds, and the timeline from the trace.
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

// Frame k, as the k-th runner call presented it: every pattern g shows its entry
// (k - 1 + i) mod 32 at DAC entry 32 g + i.
TEST_F(Cog2dTest, ShowsAllFiveBandsInOnePhaseThatRepeatsAfter32Frames) {
    std::vector<RunnerCall> calls;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        calls = run_scene(kSceneCog2d, 34);
    });
    ASSERT_EQ(calls.size(), 34u);
    EXPECT_EQ(calls[0].shown().dac, calls[32].shown().dac) << "frames 1 and 33";
    EXPECT_NE(calls[0].shown().dac, calls[1].shown().dac);
    for (size_t k = 0; k < calls.size(); ++k) {
        const std::array<uint8_t, 768>& dac = calls[k].shown().dac;
        for (int i = 0; i < 32; ++i) {
            const size_t at = (k + size_t(i)) % 32;
            for (int g = 0; g < 3; ++g) {
                const uint8_t level = cog2d_grey_ramps[size_t(g)][at];
                ASSERT_EQ(dac_entry(dac, 32 * g + i), (std::array<uint8_t, 3>{level, level, level}))
                    << "frame " << k + 1 << ", grey " << g << ", entry " << i;
            }
            for (int g = 0; g < 2; ++g) {
                const uint8_t* rgb = &cog2d_colour_ramps[size_t(g)][3 * at];
                ASSERT_EQ(dac_entry(dac, 96 + 32 * g + i), (std::array<uint8_t, 3>{rgb[0], rgb[1], rgb[2]}))
                    << "frame " << k + 1 << ", colour " << g << ", entry " << i;
            }
        }
        ASSERT_TRUE(std::equal(dac.begin() + 3 * 160, dac.end(), calls[0].shown().dac.begin() + 3 * 160));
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
        load_scene(kSceneCog2d);
    });
    EXPECT_EQ(machine.memory().free_bytes(), free_before);
    EXPECT_FALSE(bool(sprite_slot(4).frame_code));
}

TEST(Cog2dTimeline, OpensClosesAfter600AndHandsOverToTheTurningCog) {
    expect_still_runner(read_trace(traced_run(2400, {"4"})), 10, 600);
}

}  // namespace
