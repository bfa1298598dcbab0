// Who plays the song, the timer interrupt or the runner's music_step, in each call of each of the
// fourteen runners, as the sequencer's table of runners gives it, and how each loader hands it
// over: one table, one case a scene, each run from the state the scene before leaves the song in,
// over the generated data set. The OPL2 data writes tell who played: the timer handler runs with
// interrupts disabled, a runner's music_step with them enabled. The interval timer's divisor
// tells a loader's calls: 19886 (0xAE, 0x4D) hands the song to the interrupt, 65535 takes it back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// The OPL2 data writes, told apart by who made them, and the bytes written to the interval
// timer's channel 0. Attached to a machine for its lifetime.
class MusicBus {
public:
    explicit MusicBus(pc::Machine& machine) : machine_(machine) {
        machine_.set_port_monitor([this](const pc::Machine::PortAccess& access) {
            if (!access.write) return;
            if (access.port == kOplDataPort) ++(machine_.interrupts_enabled() ? main_line : handler);
            if (access.port == kPitChannel0) divisor_bytes.push_back(access.value);
        });
    }
    ~MusicBus() { machine_.set_port_monitor(nullptr); }
    MusicBus(const MusicBus&) = delete;
    MusicBus& operator=(const MusicBus&) = delete;

    static constexpr uint16_t kOplDataPort = 0x389, kPitChannel0 = 0x40;
    long main_line = 0;
    long handler = 0;
    std::vector<uint8_t> divisor_bytes;

private:
    pc::Machine& machine_;
};

// What a loader does with the song, by the divisors it writes.
const std::vector<uint8_t> kNothing = {}, kUnhook = {0xFF, 0xFF}, kHook = {0xAE, 0x4D},
                           kHookThenUnhook = {0xAE, 0x4D, 0xFF, 0xFF};

// Who plays the song during one runner call.
enum class Player {
    kTimer,                   // the interrupt: the runner makes no step, the handler installed after the call
    kRunner,                  // one music_step, the handler not installed
    kRunnerTwice,             // two phase blocks in the call, a music_step each
    kPartlyTimerThenRunner,   // the interrupt for a part of the call, then one music_step off it
    kPartlyTimer,             // the interrupt through a blocking step and back, no step
};

struct MusicCase {
    const char* name;
    uint16_t scene;
    std::vector<const char*> generated;  // the scene's files from the generated data set
    bool arrives_on_the_timer;            // as the scene before leaves the song
    const std::vector<uint8_t>* loader;  // the divisors its loader writes
    size_t calls;
    Player (*player)(uint16_t call);
};

void PrintTo(const MusicCase& c, std::ostream* out) { *out << c.name; }

Player stepped(uint16_t) { return Player::kRunner; }
Player on_the_timer(uint16_t) { return Player::kTimer; }

// The view rests on the timer; from call 70 the runner steps the song while the view moves, twice
// where two phase blocks run (119, 902), until the return hands it back at 997.
Player player_8086(uint16_t c) {
    if (c < 70) return Player::kTimer;
    if (c == 70) return Player::kPartlyTimerThenRunner;
    if (c == 119 || c == 902) return Player::kRunnerTwice;
    return c < 997 ? Player::kRunner : Player::kTimer;
}

// The road's rows are drawn on the timer on calls 60 to 69, and the window picture at call 1000.
Player player_land(uint16_t c) {
    if (c >= 60 && c < 70) return Player::kPartlyTimerThenRunner;
    return c == 1000 ? Player::kPartlyTimer : Player::kRunner;
}

// Stepped while the window opens and closes; the busy middle from call 60 on the timer, and the
// window picture's reload at call 1000.
Player player_ship(uint16_t c) {
    if (c < 60 || c > 1000) return Player::kRunner;
    return c == 1000 ? Player::kPartlyTimer : Player::kTimer;
}

// The first phase on the timer; the roll from call 80 steps the song every frame.
Player player_credits(uint16_t c) {
    if (c < 80) return Player::kTimer;
    return c == 80 ? Player::kPartlyTimerThenRunner : Player::kRunner;
}

const MusicCase kCases[] = {
    {"The8086Scene", kScene8086, {}, true, &kNothing, 1062, &player_8086},
    {"Persp", kScenePersp, {"maps/3_persp.bmp", "maps/3_persp.tmx"}, true, &kUnhook, 662, &stepped},
    {"Land", kSceneLand, {"maps/4_land.bmp", "maps/4_land.tmx", "sprites/van.bmp"}, false, &kHookThenUnhook, 1062,
     &player_land},
    {"Homer", kSceneHomer, {"maps/5_homer.bmp", "maps/5_homer.tmx", "sprites/h_cloud.bmp"}, false, &kHookThenUnhook,
     1062, &stepped},
    {"Cog2d", kSceneCog2d, {"maps/6_cog2d.bmp", "maps/6_cog2d.tmx"}, false, &kHookThenUnhook, 662, &stepped},
    {"Cog3d", kSceneCog3d, {"maps/7_cog3d.bmp", "maps/7_cog3d.tmx"}, false, &kHookThenUnhook, 1062, &stepped},
    {"Lisa", kSceneLisa, {"maps/8_lisa.bmp", "maps/8_lisa.tmx"}, false, &kHookThenUnhook, 662, &stepped},
    {"Plasma", kScenePlasma, {"maps/9_plasma.bmp", "maps/9_plasma.tmx"}, false, &kHook, 1062, &on_the_timer},
    {"Tower", kSceneTower, {"maps/10_tower.bmp", "maps/10_tower.tmx", "sprites/bat.bmp"}, true, &kNothing, 1062,
     &on_the_timer},
    {"Rotozoom", kSceneRotozoom, {"maps/11_rotoz.bmp"}, true, &kNothing, 662, &on_the_timer},
    {"Chip", kSceneChip, {"maps/12_chip.bmp", "maps/12_chip.tmx", "sprites/chipspr.bmp", "sprites/chipspr2.bmp"}, true,
     &kUnhook, 862, &stepped},
    {"Ship", kSceneShip, {"maps/13_ship.bmp", "maps/13_ship.tmx"}, false, &kHookThenUnhook, 1062, &player_ship},
    {"Parallax", kSceneParallax, {"maps/14_parlx.bmp", "maps/14_parlx.tmx", "sprites/rkt_ani.bmp"}, false,
     &kHookThenUnhook, 1262, &stepped},
    {"Credits", kSceneCredits, {"maps/15_cred.bmp", "maps/15_cred.tmx"}, false, &kHook, 5000, &player_credits},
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
    std::vector<uint8_t> loader_divisors;
    run([&] {
        power_on_to_intro();
        close_window_as_the_intro_does();
        if (!scene.arrives_on_the_timer) music_unhook();
        MusicBus opl(machine);
        load_scene(scene.scene);
        loader_divisors = opl.divisor_bytes;
        long runner_before = opl.main_line, handler_before = opl.handler;
        run_runner(scene.calls + 10, [&](const RunnerCall& call) {
            calls.push_back({opl.main_line - runner_before, opl.handler - handler_before, call.frames.size(), call.hooked});
            runner_before = opl.main_line;
            handler_before = opl.handler;
        });
    });
    EXPECT_EQ(loader_divisors, *scene.loader);
    ASSERT_EQ(calls.size(), scene.calls);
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
        case Player::kPartlyTimerThenRunner:
            ASSERT_EQ(call.runner, 1);
            ASSERT_FALSE(call.hooked_after);
            break;
        case Player::kPartlyTimer:
            ASSERT_EQ(call.runner, 0);
            ASSERT_FALSE(call.hooked_after);
            break;
        }
    }
    // On the timer the song plays a tick every 1/60 s, about one a frame of 59.7 Hz.
    if (timer_frames > 0) {
        EXPECT_NEAR(double(timer_writes), double(timer_frames), 2 + timer_frames / 50.0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRunner, RunnerMusicTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

}  // namespace
