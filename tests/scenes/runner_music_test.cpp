// The runners that hand the song between the timer interrupt and their own music_step during
// the scene (the 8086 scene and the credits), call by call: who plays it on each call, told by
// the OPL2 data writes made with interrupts on (the runner) and off (the handler).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "scenes/credits.h"
#include "scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// Who plays the song during one runner call.
enum class Player {
    kTimer,             // the interrupt: the runner makes no step, the handler is installed after the call
    kRunner,            // one music_step, the handler not installed
    kRunnerTwice,       // two phase blocks in the call, a music_step each
    kUnhookThenRunner,  // the call that takes the song off the interrupt and steps it once
};

struct MusicCase {
    const char* name;
    uint16_t loader_state;
    SceneOperation load, run;
    std::vector<const char*> generated;  // the scene's files from the generated data set
    bool arrives_on_the_timer;            // as the scene before leaves the song
    size_t calls;
    Player (*player)(uint16_t call);
};

void PrintTo(const MusicCase& c, std::ostream* out) { *out << c.name; }

// The view rests on the timer; from call 70 the runner steps the song while the view moves, twice
// where two phase blocks run (119, 902), until the return hands it back at 997.
Player player_8086(uint16_t c) {
    if (c < 70) return Player::kTimer;
    if (c == 70) return Player::kUnhookThenRunner;
    if (c == 119 || c == 902) return Player::kRunnerTwice;
    return c < 997 ? Player::kRunner : Player::kTimer;
}

// The first phase on the timer; the roll from call 80 steps the song every frame.
Player player_credits(uint16_t c) {
    if (c < 80) return Player::kTimer;
    return c == 80 ? Player::kUnhookThenRunner : Player::kRunner;
}

const MusicCase kCases[] = {
    {"The8086Scene", 1, &load_8086, &run_8086, {}, true, 1062, &player_8086},
    {"Credits", 27, &load_credits, &run_credits, {"maps/15_cred.bmp", "maps/15_cred.tmx"}, false, 5000, &player_credits},
};

class RunnerMusicTest : public SceneTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(RunnerMusicTest, HandsTheSongBetweenTheTimerAndTheRunnerOnItsCalls) {
    const MusicCase& scene = GetParam();
    for (const char* name : scene.generated) use_generated({name});
    write_counting_song();
    struct Played {
        long runner = 0, handler = 0;
        size_t frames = 0;
        bool hooked_after = false;
    };
    std::vector<Played> calls;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        if (!scene.arrives_on_the_timer) music_unhook();
        OplWriteCount opl(machine);
        long runner_before = 0, handler_before = 0;
        run_scene_calls(machine, frames, scene.load, scene.run, scene.loader_state, scene.calls + 10,
                        [&](const RunnerCall& call) {
                            calls.push_back({opl.main_line - runner_before, opl.handler - handler_before, call.frames,
                                             call.hooked});
                            runner_before = opl.main_line;
                            handler_before = opl.handler;
                        });
    });
    ASSERT_EQ(calls.size(), scene.calls);
    EXPECT_EQ(scene_state, scene.loader_state + 2);
    long timer_writes = 0;
    size_t timer_frames = 0;
    for (uint16_t c = 0; c < calls.size(); ++c) {
        SCOPED_TRACE("call " + std::to_string(c));
        const Played& call = calls[c];
        switch (scene.player(c)) {
        case Player::kTimer:
            ASSERT_EQ(call.runner, 0) << "no step of the runner's";
            ASSERT_TRUE(call.hooked_after);
            timer_writes += call.handler;
            timer_frames += call.frames;
            break;
        case Player::kRunner:
        case Player::kRunnerTwice:
            ASSERT_EQ(call.runner, scene.player(c) == Player::kRunner ? 1 : 2);
            ASSERT_EQ(call.handler, 0) << "off the interrupt";
            ASSERT_FALSE(call.hooked_after);
            break;
        case Player::kUnhookThenRunner:
            ASSERT_EQ(call.runner, 1);
            ASSERT_FALSE(call.hooked_after);
            break;
        }
    }
    // On the timer the song plays a tick every 1/60 s, about one a frame of 59.7 Hz.
    ASSERT_GT(timer_frames, 0u);
    EXPECT_NEAR(double(timer_writes), double(timer_frames), 2 + timer_frames / 50.0);
}

INSTANTIATE_TEST_SUITE_P(Runners, RunnerMusicTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

}  // namespace
