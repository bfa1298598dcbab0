// The built program run as a user runs it, headless: the messages on its standard output, the
// trace of its first frames, the frame limit, the out-of-memory exits and Escape from the keyboard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_support.h"
#include "support/trace_records.h"

namespace {

using host_test::ProcessResult;
using host_test::run_process;

const std::string kCardMessage = "\nAdLib card not detected.\nSound is disabled.\n";

ProcessResult run_demo(std::vector<std::string> options) {
    std::vector<std::string> command = {ZOBRAVINE_BINARY, "--headless", "--no-adlib", "--data", ZOBRAVINE_DATA_DIR};
    command.insert(command.end(), options.begin(), options.end());
    return run_process(command);
}

TEST(ProgramTest, ShowsTheTextScreenFadesItAndPresentsThePlayPage) {
    TestFolder dir;
    const ProcessResult result = run_demo({"--frames", "300", "--trace", dir / "t.jsonl", "99"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Debug - Selected scene 13.\nProgram will run it after the intro.\n\nLoading...\r" + kCardMessage);
    const std::vector<TraceRecord> frames = read_trace(host_test::read_file(dir / "t.jsonl"));
    ASSERT_EQ(frames.size(), 300u);
    size_t text_frames = 0;
    while (text_frames < frames.size() && !frames[text_frames].graphics) ++text_frames;
    // Two seconds of the card message at 70 Hz, then the twenty frames of the fade.
    EXPECT_NEAR(static_cast<double>(text_frames), 140 + 20, 3);
    ASSERT_LT(text_frames + 1, frames.size());
    for (size_t k = text_frames + 1; k < frames.size(); ++k) {
        ASSERT_TRUE(frames[k].graphics) << "frame " << k;
        ASSERT_EQ(frames[k].start, 20160) << "frame " << k;
    }
    EXPECT_EQ(frames.back().scene_state, 0) << "the intro's first page waits for a key";
}

struct MemoryCase {
    const char* heap_kb;
    const char* message;
};

class ProgramMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(ProgramMemoryTest, EndsWithTheMessageAndStatusOne) {
    const ProcessResult result = run_demo({"--memory", GetParam().heap_kb});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "\nLoading...\r" + kCardMessage + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Heaps, ProgramMemoryTest,
                         ::testing::Values(MemoryCase{"40", "Not enough RAM to allocate tiles"},
                                           MemoryCase{"100", "Not enough RAM to allocate music"}));

TEST(ProgramTest, FramesEndsAfterExactlyThatManyFrames) {
    // Through the card message's whole-second waits too, which hold dozens of frames each.
    TestFolder dir;
    const std::string trace = dir / "t.jsonl";
    for (int frames = 1; frames <= 60; ++frames) {
        const ProcessResult result = run_demo({"--frames", std::to_string(frames), "--trace", trace});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<TraceRecord> records = read_trace(host_test::read_file(trace));
        ASSERT_EQ(records.size(), static_cast<size_t>(frames)) << "--frames " << frames;
        EXPECT_EQ(records.back().frame, frames - 1) << "--frames " << frames;
    }
}

TEST(ProgramTest, EscapeFromTheKeyboardEndsTheDemo) {
    // Escape at the intro's first key wait only turns the page; in the first scene it ends the
    // demo within a frame or two.
    TestFolder dir;
    const ProcessResult result =
        run_demo({"--frames", "4000", "--keys", "400:esc,800:space,2200:esc", "--trace", dir / "t.jsonl"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<TraceRecord> frames = read_trace(host_test::read_file(dir / "t.jsonl"));
    ASSERT_FALSE(frames.empty());
    EXPECT_LT(frames.back().frame, 2210) << "ended soon after the key, not at the frame limit";
    EXPECT_GE(frames.back().frame, 2199);
    EXPECT_EQ(frames[2100].scene_state, 2) << "the 8086 scene was running";
}

}  // namespace
