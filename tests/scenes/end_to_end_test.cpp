// The built program with the generated data set, headless, with the two keys the read-me
// pages wait for: the intro's phases and the 8086 scene's timeline as its trace shows them,
// the hand-over to the next scene, and the same run twice giving the same trace.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using scenes_test::expected_timers;
using scenes_test::view_after;

constexpr long long kSecondKey = 800;
constexpr size_t kTraceRecords = 2900;

class EndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        trace_text = new std::string(traced_run(kTraceRecords));
        trace = new std::vector<TraceRecord>(read_trace(*trace_text));
    }
    static void TearDownTestSuite() {
        delete trace;
        delete trace_text;
        trace = nullptr;
        trace_text = nullptr;
    }

    static long long scene_start() { return runner_start(*trace, 2); }
    static long long first_frame_reaching(long long state, long long from) {
        return ::first_frame_reaching(*trace, state, from);
    }
    // The scene's frames by scene_timer: the runner's calls.
    static std::map<long long, std::vector<TraceRecord>> calls() { return runner_calls(*trace, 2); }

    static inline std::string* trace_text = nullptr;
    static inline std::vector<TraceRecord>* trace = nullptr;
};

TEST_F(EndToEndTest, PlaysTheIntroPhasesFromTheSecondKeyAndHandsOverToTheScene) {
    ASSERT_EQ(trace->size(), kTraceRecords);
    const std::vector<uint16_t> timers = expected_timers();
    const size_t loading = size_t(kSecondKey + 1);
    for (size_t k = 0; k < timers.size(); ++k) {
        ASSERT_EQ((*trace)[loading + k].scene_timer, timers[k]) << "frame " << loading + k;
    }
    for (size_t n = 0; n < loading; ++n) ASSERT_EQ((*trace)[n].scene_timer, 0) << "frame " << n;
    // The first scene's runner presents its first frame right after the intro's last.
    EXPECT_EQ(scene_start(), (long long)(loading + timers.size()));
}

TEST_F(EndToEndTest, RunsTheSceneTimelineAndHandsOverToTheNextScene) {
    const std::map<long long, std::vector<TraceRecord>> by_call = calls();
    ASSERT_EQ(by_call.size(), 1062u);
    EXPECT_EQ(by_call.begin()->first, 0);
    EXPECT_EQ(by_call.rbegin()->first, 1061);
    for (const auto& [c, frames] : by_call) {
        EXPECT_EQ(frames.size(), c == 70 || c == 997 || c == 1061 ? 2u : 1u) << "call " << c;
    }
    // A frame shows the start address and panning the call before it presented.
    for (long long c = 60; c < 1061; ++c) {
        const TraceRecord& next = by_call.at(c + 1).front();
        const auto [x, y] = view_after(uint16_t(c));
        EXPECT_EQ(next.start, 84 * (y + 240) + x / 4) << "after call " << c;
        EXPECT_EQ(next.pan, 2 * (x & 3)) << "after call " << c;
        const long long window = c <= 1000 ? 480 : 480 - 8 * (c - 1000);
        EXPECT_EQ(next.line_compare, window) << "after call " << c;
    }
    // Call 70's first frame still shows the play page, its second the jump to video row 0.
    EXPECT_EQ(by_call.at(70)[1].start, 0);
    EXPECT_EQ(by_call.at(70)[0].start, play_page);
    // The perspective scene's loader (state 3) runs within a frame, under the closed window.
    const long long next = first_frame_reaching(3, scene_start());
    EXPECT_EQ(next, scene_start() + 1065) << "1062 calls, three of them two frames long";
    EXPECT_NEAR(double(next), 2750, 10);
    EXPECT_EQ((*trace)[size_t(next)].line_compare, 0) << "the window closed over the next loader";
}

TEST_F(EndToEndTest, GivesTheSameTraceTwice) {
    ASSERT_FALSE(trace_text->empty());
    EXPECT_TRUE(traced_run(kTraceRecords) == *trace_text);
}

// Without the card music_hook and music_step do nothing, and every phase keeps its frames.
TEST_F(EndToEndTest, ShowsTheSameFramesWithoutASoundCard) {
    const std::vector<std::string> with_card = shown_frames(*trace_text);
    const std::vector<std::string> without_card = shown_frames(traced_run(kTraceRecords, {"--no-adlib"}));
    ASSERT_GT(with_card.size(), 2700u);
    ASSERT_EQ(without_card.size(), with_card.size());
    for (size_t k = 0; k < with_card.size(); ++k) ASSERT_EQ(without_card[k], with_card[k]);
}

}  // namespace
