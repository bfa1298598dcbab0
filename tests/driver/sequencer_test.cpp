// The scene sequencer: the command-line scene, the dispatch on scene_state, Escape, and the
// restart state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "display/frame_log.h"
#include "driver/driver_fixture.h"
#include "tiles/tiles.h"

namespace {

using SequencerTest = DriverTest;

struct ArgumentCase {
    const char* text;
    uint16_t scene;
};

class SceneArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(SceneArgumentTest, SelectsTheScene) {
    EXPECT_EQ(scene_from_argument(GetParam().text), GetParam().scene) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SceneArgumentTest,
    ::testing::Values(ArgumentCase{"5", 5}, ArgumentCase{"99", 13}, ArgumentCase{"-1", 13},
                      ArgumentCase{"abc", 0}, ArgumentCase{"  +7x", 7}, ArgumentCase{"", 0},
                      ArgumentCase{"13", 13}, ArgumentCase{"14", 13}, ArgumentCase{"\t 12", 12},
                      ArgumentCase{"-", 0}, ArgumentCase{"+-3", 0}, ArgumentCase{"3 4", 3},
                      // Only the low 16 bits count: 65541 is 5, -65535 is 1.
                      ArgumentCase{"65541", 5}, ArgumentCase{"-65535", 1},
                      ArgumentCase{"99999999999999999999", 13}));

// ---- The loop.

TEST_F(SequencerTest, EscapeDuringARunnerEndsTheLoopAfterThatCall) {
    fake_every_scene();
    fake_action = [this] {
        if (fake_calls.size() == 3) press(kEscape);
        present_frame();
    };
    scene_state = 4;
    run_sequencer();
    EXPECT_EQ(fake_calls, (std::vector<uint16_t>{4, 4, 4}));
    EXPECT_EQ(scene_state, 4);
}

TEST_F(SequencerTest, EscapeDuringALoaderIsSeenAfterTheLoaderAndTheAdvance) {
    fake_every_scene();
    fake_action = [this] {
        if (scene_state == 9) press(kEscape);
    };
    scene_state = 9;
    run_sequencer();
    EXPECT_EQ(fake_calls, (std::vector<uint16_t>{9})) << "the runner is never called";
    EXPECT_EQ(scene_state, 10);
}

TEST_F(SequencerTest, EscapeBehindAnotherKeyEndsTheLoopOneFrameLater) {
    fake_every_scene();
    fake_action = [this] {
        if (fake_calls.size() == 1) {
            press('a');
            press(kEscape);
        }
        present_frame();
    };
    scene_state = 2;
    FrameLog log(machine);
    run_sequencer();
    EXPECT_EQ(fake_calls, (std::vector<uint16_t>{2, 2}));
    EXPECT_EQ(log.frames.size(), 2u);
    EXPECT_TRUE(machine.keyboard().empty());
}

TEST_F(SequencerTest, LoadersRunOnceAndRunnersUntilTheyAdvance) {
    fake_every_scene();
    // A runner that ends its scene on its second call, as its last window close step would.
    fake_action = [this] {
        const size_t call = fake_calls.size();
        if (call == 3) ++scene_state;
        if (call == 5) press(kEscape);
    };
    scene_state = 25;
    run_sequencer();
    EXPECT_EQ(fake_calls, (std::vector<uint16_t>{25, 26, 26, 27, 28}));
}

TEST_F(SequencerTest, StatesWithoutAnOperationDispatchNothingAndEscapeStillWorks) {
    fake_every_scene();
    scene_dispatch[6 - 1] = nullptr;
    scene_dispatch[7 - 1] = nullptr;
    for (const uint16_t state : {0, 6, 7, 30, 0xFFFF}) {
        fake_calls.clear();
        scene_state = state;
        press(kEscape);
        run_sequencer();
        EXPECT_TRUE(fake_calls.empty()) << "state " << state;
        EXPECT_EQ(scene_state, state) << "an empty loader slot does not advance";
    }
}

TEST_F(SequencerTest, KeysOtherThanEscapeAreReadAndIgnoredOnePerPass) {
    fake_every_scene();
    fake_action = [this] {
        if (fake_calls.size() == 1) {
            for (const char key : std::string("qwer")) press(static_cast<uint8_t>(key));
        }
        if (fake_calls.size() == 4) {
            EXPECT_EQ(machine.keyboard().size(), 1u) << "three read so far";
        }
        if (fake_calls.size() == 6) press(kEscape);
    };
    scene_state = 2;
    run_sequencer();
    EXPECT_EQ(fake_calls.size(), 6u);
}

// ---- The restart state.

TEST_F(SequencerTest, RestartGoesBackToTheFirstLoaderWithoutTheIntro) {
    start_up();
    // As the credits leave things: their tiles over the font, their picture in the window area,
    // the window open.
    for (int plane = 0; plane < 4; ++plane) {
        std::fill_n(machine.vga().plane(plane), 0xFFF0, uint8_t{0});
    }
    tile_base = credits_tile_base;
    window_line = 480;
    apply_window_line();
    std::memset(palette, 0, sizeof palette);
    fake_every_scene();
    fake_action = [this] {
        if (scene_state == 2) press(kEscape);
    };
    scene_var1 = 11;
    scene_var2 = 22;
    scene_var3 = 33;
    scene_var4 = 44;
    scroll_x = 17;
    scroll_y = -240;
    scene_timer = 5000;
    scene_phase = 1;
    outp(kDacWriteIndex, 0);
    for (int c = 0; c < 768; ++c) outp(kDacData, 40);
    // Keys typed during the credits: the restart throws them away. Were it not to, the loop
    // would read 'x' and then this Escape before the first runner.
    press('x');
    press(kEscape);

    scene_state = kRestartState;
    run_sequencer();
    EXPECT_EQ(fake_calls, (std::vector<uint16_t>{1, 2})) << "state 1 runs next, then its runner";
    EXPECT_EQ(scene_var1 | scene_var2 | scene_var3 | scene_var4, 0);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, 0);
    EXPECT_EQ(machine.vga().crtc(0x0C) << 8 | machine.vga().crtc(0x0D), play_page) << "presented at 0, 0";
    EXPECT_EQ(scene_timer, 5000) << "left for the loader";
    EXPECT_EQ(scene_phase, 1);
    const uint8_t* dac = machine.vga().dac();
    EXPECT_TRUE(std::all_of(dac, dac + 768, [](uint8_t v) { return v == 0; })) << "blanked";

    // The window closed over the whole screen, its picture and the font drawn again.
    EXPECT_EQ(window_line, 0);
    EXPECT_EQ(machine.vga().crtc(0x18), 0);
    EXPECT_EQ(machine.vga().crtc(0x07) & 0x10, 0);
    EXPECT_EQ(tile_base, scene_tile_base);
    const auto any_set = [&](uint16_t from, uint16_t to) {
        for (int plane = 0; plane < 4; ++plane) {
            const uint8_t* bytes = machine.vga().plane(plane);
            if (std::any_of(bytes + from, bytes + to, [](uint8_t v) { return v != 0; })) return true;
        }
        return false;
    };
    EXPECT_TRUE(any_set(window_area, play_page)) << "window picture";
    EXPECT_TRUE(any_set(font_base, font_base + 16 * 70)) << "font";
    EXPECT_TRUE(std::any_of(palette + 3 * 250, palette + 768, [](uint8_t v) { return v != 0; })) << "text colours";
    shut_down();
}

TEST_F(SequencerTest, RestartHandsTheMusicToTheTimerInterrupt) {
    start_up();
    music_mode = 2;  // as the card test leaves it with a card
    saved_timer_vector = get_vector(0x1C);
    fake_every_scene();
    InterruptHandler during_loader = nullptr;
    fake_action = [&] {
        during_loader = get_vector(0x1C);
        press(kEscape);
    };
    scene_state = kRestartState;
    run_sequencer();
    EXPECT_EQ(during_loader, &music_timer_handler);
    shut_down();
    music_mode = 0;
    EXPECT_EQ(get_vector(0x1C), saved_timer_vector);
}

}  // namespace
