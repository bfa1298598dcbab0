// The entry point end to end, up to the first scene operation: the messages, the fade of the
// text screen, mode X, the scene the command line selects, and the way back to DOS on Escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/frame_log.h"
#include "driver/driver_fixture.h"
#include "pc/bios.h"

namespace {

constexpr const char* kLoading = "\nLoading...\r";
// Entries 250 to 255: the window blue, white, three greys and black.
constexpr uint8_t kTextColours[18] = {23, 23, 63, 63, 63, 63, 49, 49, 49, 35, 35, 35, 17, 17, 17, 0, 0, 0};
constexpr const char* kNoCard = "\nAdLib card not detected.\nSound is disabled.\n";

class EntryTest : public DriverTest {
protected:
    // Runs the demo with `arguments` after the program name; every scene operation does
    // `action`, by default a press of Escape. A space every 40 frames takes the intro past its
    // two key waits; none is pressed once the sequencer runs (scene_state is 0 only before).
    int run_demo(std::vector<std::string> arguments, std::function<void()> action = nullptr,
                 FrameLog* log = nullptr) {
        arguments.insert(arguments.begin(), "zobravine");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        fake_every_scene();
        fake_action = action ? std::move(action) : [this] { press(kEscape); };
        const auto type_through_intro = [this](const pc::Frame& frame) {
            if (scene_state == 0 && frame.number % 40 == 39) press(' ');
        };
        if (log) {
            log->after_each = type_through_intro;
        } else {
            machine.set_frame_listener(type_through_intro);
        }
        return machine.run([&] { return demo_main(static_cast<int>(arguments.size()), argv.data()); });
    }
};

struct CommandLineCase {
    std::vector<std::string> arguments;
    const char* debug_message;  // empty without an argument
    uint16_t first_state;
};

class CommandLineTest : public EntryTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, PrintsTheChosenSceneAndStartsAtItsLoader) {
    const CommandLineCase& c = GetParam();
    EXPECT_EQ(run_demo(c.arguments), 0);
    EXPECT_EQ(machine.bios().console_log(), std::string(c.debug_message) + kLoading + kNoCard);
    EXPECT_EQ(fake_calls, std::vector<uint16_t>{c.first_state});
    EXPECT_EQ(scene_timer, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        CommandLineCase{{}, "", 1},
        CommandLineCase{{"5"}, "Debug - Selected scene 5.\nProgram will run it after the intro.\n", 11},
        CommandLineCase{{"99"}, "Debug - Selected scene 13.\nProgram will run it after the intro.\n", 27},
        CommandLineCase{{"-1"}, "Debug - Selected scene 13.\nProgram will run it after the intro.\n", 27},
        CommandLineCase{{"abc"}, "Debug - Selected scene 0.\nProgram will run it after the intro.\n", 1},
        CommandLineCase{{"  +7x"}, "Debug - Selected scene 7.\nProgram will run it after the intro.\n", 15},
        // Only the first argument is looked at.
        CommandLineCase{{"3", "9"}, "Debug - Selected scene 3.\nProgram will run it after the intro.\n", 7}));

TEST_F(EntryTest, FadesTheTextScreenThenPresentsThePlayPageInModeX) {
    FrameLog log(machine);
    ASSERT_EQ(run_demo({"2"}, [this] {
                  for (int frame = 0; frame < 3; ++frame) present_frame();
                  press(kEscape);
              }, &log),
              0);
    const std::vector<FrameRecord>& frames = log.frames;
    const auto first_graphics =
        std::find_if(frames.begin(), frames.end(), [](const FrameRecord& f) { return f.graphics; });
    ASSERT_NE(first_graphics, frames.end());
    const ptrdiff_t text_frames = first_graphics - frames.begin();
    ASSERT_GE(text_frames, 20 + 130) << "about 2 s of the card message, then the fade";
    // The fade's twenty steps, the brightest text colour falling from 63 to 23.
    for (int step = 1; step <= 20; ++step) {
        EXPECT_EQ(frames[static_cast<size_t>(text_frames - 21 + step)].dac[45], 63 - 2 * step) << "step " << step;
    }
    // The frame during which the mode changed still had the text start address; the ones after
    // it show the top of the play page, where the intro's first page is faded in.
    ASSERT_GE(frames.end() - first_graphics, 100);
    for (auto frame = first_graphics + 1; frame != first_graphics + 100; ++frame) {
        EXPECT_TRUE(frame->graphics);
        EXPECT_EQ(frame->start, play_page) << "frame " << frame->number;
    }
}

TEST_F(EntryTest, ReachesTheFirstSceneUnderTheClosedWindowWithTheFontLoaded) {
    bool checked = false;
    ASSERT_EQ(run_demo({}, [&] {
                  checked = true;
                  EXPECT_EQ(window_line, 0) << "the intro leaves the window over the screen";
                  EXPECT_EQ(machine.vga().crtc(0x18), 0);
                  EXPECT_EQ(scroll_y, -240);
                  EXPECT_TRUE(std::equal(palette + 3 * 250, palette + 768, std::begin(kTextColours)))
                      << "the text colours";
                  const uint8_t* glyphs = machine.vga().plane(0) + font_base;
                  EXPECT_TRUE(std::any_of(glyphs, glyphs + 16 * 70, [](uint8_t v) { return v != 0; }));
                  const uint8_t* window = machine.vga().plane(0) + window_area;
                  EXPECT_TRUE(std::any_of(window, window + play_page, [](uint8_t v) { return v != 0; }));
                  press(kEscape);
              }),
              0);
    EXPECT_TRUE(checked);
}

TEST_F(EntryTest, EscapeLeavesTextModeWithTheCursorVisibleAndTheBuffersReleased) {
    ASSERT_EQ(run_demo({}), 0);
    expect_text_mode_with_visible_cursor();
    EXPECT_FALSE(tile_sheet_buffer);
    EXPECT_FALSE(sprite_slots);
    EXPECT_FALSE(music_buffer);
}

TEST_F(EntryTest, LetsTheHostWatchTheSequencer) {
    ASSERT_EQ(run_demo({}), 0);
    const auto& watches = machine.watches();
    const auto find = [&](const std::string& name) {
        return std::find_if(watches.begin(), watches.end(), [&](const auto& w) { return w.name == name; });
    };
    ASSERT_NE(find("scene_state"), watches.end());
    ASSERT_NE(find("scene_timer"), watches.end());
    EXPECT_EQ(find("scene_state")->value, &scene_state);
    EXPECT_EQ(find("scene_timer")->value, &scene_timer);
    EXPECT_FALSE(find("scene_state")->is_signed);
}

}  // namespace
