// The credits chosen on the command line, as the built program plays them with the generated
// data set, headless: the runner's 5000 frames, the split's course, the roll's start addresses
// and the colour steps as the trace shows them, the restart, and the 8086 scene after it, which
// shows what it shows after the intro; and the same frames without a sound card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/trace_records.h"

namespace {

constexpr long long kCreditsFrames = 5000;
constexpr long long kRollStart = 80;
constexpr long long kFirstColourStep = 84;
constexpr long long k8086Frames = 1065;  // 1062 calls, three of them two frames long
constexpr long long kFrames = 7800;      // the intro, the credits, the restart, the 8086 scene

class CreditsEndToEndTest : public ::testing::Test {
protected:
    static const std::string& credits_trace() {
        static const std::string text = traced_run(kFrames, {"13"});
        return text;
    }
    static const std::vector<TraceRecord>& frames() {
        static const std::vector<TraceRecord> parsed = read_trace(credits_trace());
        return parsed;
    }
};

TEST_F(CreditsEndToEndTest, PlaysTheCreditsThenRestartsIntoThe8086Scene) {
    const std::vector<TraceRecord>& trace = frames();
    ASSERT_EQ(trace.size(), size_t(kFrames));
    const long long first = first_frame_reaching(trace, 28);
    ASSERT_GT(first, 1000) << "after the intro";
    ASSERT_LT(first + kCreditsFrames + 1 + k8086Frames, kFrames);
    for (long long k = 0; k < kCreditsFrames; ++k) {
        SCOPED_TRACE("credits frame " + std::to_string(k));
        const TraceRecord& f = trace[size_t(first + k)];
        ASSERT_EQ(f.scene_state, 28);
        ASSERT_EQ(f.scene_timer, k + 1) << "the timer moves before the present";
        ASSERT_EQ(f.line_compare, std::min(480LL, 8 * (k + 1))) << "the window opens before each present";
        ASSERT_EQ(f.max_scan, 1);
        // A frame shows the start address the call before it wrote: the window area after the
        // intro's close, the play page while the window opens, then the roll's upper copy, one
        // line every two frames, never the lower copy's top.
        const long long start = k == 0 ? 0 : k <= kRollStart ? 240 * 84 : 84 * (((k - kRollStart) / 2) % 240);
        ASSERT_EQ(f.start, start);
        ASSERT_EQ(f.pan, 0);
        if (k > 0) {
            // A colour step every fourth frame from 84; the first writes what the sheet has there.
            const bool step = k > kFirstColourStep && (k - kFirstColourStep) % 4 == 0;
            ASSERT_EQ(f.dac != trace[size_t(first + k - 1)].dac, step);
        }
        if (k >= kFirstColourStep + 256) {
            ASSERT_EQ(f.dac, trace[size_t(first + k - 256)].dac) << "64 steps make a turn";
        }
    }
    // The restart presents once, with the window still hidden; its loader never presents; the
    // first scene follows, never the scene the command line chose.
    const TraceRecord& restart = trace[size_t(first + kCreditsFrames)];
    EXPECT_EQ(restart.scene_state, 29);
    EXPECT_EQ(restart.line_compare, 480);
    const long long scene_0 = first + kCreditsFrames + 1;
    EXPECT_EQ(trace[size_t(scene_0)].scene_state, 2);
    EXPECT_EQ(trace[size_t(scene_0)].line_compare, 0) << "the window closed over the screen";
    EXPECT_EQ(trace[size_t(scene_0)].scene_timer, 0);
    for (size_t i = size_t(scene_0); i < trace.size(); ++i) {
        ASSERT_TRUE(trace[i].scene_state >= 2 && trace[i].scene_state < 27) << "frame " << trace[i].frame;
    }
    EXPECT_EQ(first_frame_reaching(trace, 3, scene_0), scene_0 + k8086Frames);
}

// After the restart's window picture and font the 8086 scene shows every frame as after the
// intro, but for its first (the start address of what came before) and its opening window,
// which after the intro still carries the intro's "LOADING".
TEST_F(CreditsEndToEndTest, The8086SceneAfterTheRestartShowsWhatItShowsAfterTheIntro) {
    const std::vector<TraceRecord>& after_restart = frames();
    const std::vector<TraceRecord> after_intro = read_trace(traced_run(2900));
    const long long a = runner_start(after_intro, 2);
    const long long b = runner_start(after_restart, 2, first_frame_reaching(after_restart, 29));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_LE(size_t(a + k8086Frames), after_intro.size());
    ASSERT_LE(size_t(b + k8086Frames), after_restart.size());
    int pictures = 0;
    for (long long k = 0; k < k8086Frames; ++k) {
        SCOPED_TRACE("8086 frame " + std::to_string(k));
        const TraceRecord& x = after_intro[size_t(a + k)];
        const TraceRecord& y = after_restart[size_t(b + k)];
        ASSERT_EQ(x.scene_state, y.scene_state);
        ASSERT_EQ(x.scene_timer, y.scene_timer);
        ASSERT_EQ(x.line_compare, y.line_compare);
        ASSERT_EQ(x.max_scan, y.max_scan);
        ASSERT_EQ(x.dac, y.dac);
        if (k > 0) {
            ASSERT_EQ(x.start, y.start);
            ASSERT_EQ(x.pan, y.pan);
        }
        // Open, and from the close on: "LOADING" printed with the font into the window picture.
        if (x.line_compare == 480 || x.scene_timer > 1000) {
            ASSERT_EQ(x.picture, y.picture);
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 1000);
}

// Without the card music_hook, music_unhook and music_step do nothing, and every frame of the
// credits and of the restart keeps its place.
TEST_F(CreditsEndToEndTest, ShowsTheSameFramesWithoutASoundCard) {
    const std::vector<std::string> with_card = shown_frames(credits_trace());
    const std::vector<std::string> without_card = shown_frames(traced_run(kFrames, {"--no-adlib", "13"}));
    ASSERT_GT(with_card.size(), size_t(kCreditsFrames + k8086Frames));
    ASSERT_EQ(without_card.size(), with_card.size());
    for (size_t k = 0; k < with_card.size(); ++k) ASSERT_EQ(without_card[k], with_card[k]);
}

}  // namespace
