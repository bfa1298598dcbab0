// The built program with the generated data set, headless and without a sound card, from
// power-on through two whole passes of the sequence and into the third: every state's frames,
// and the second pass showing the first one frame for frame, but for what the demo carries from
// one pass to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "display/display.h"
#include "support/trace_records.h"

namespace {

// What a state presents in one pass. A runner with close limit L makes L + 62 calls, one frame
// each, but its last (the closed window's step presents once more); the credits make 5000 calls
// without a close; a loader presents nothing, but for the two zooms; the restart presents once.
struct StatePresents {
    long long state;
    long long calls;        // runner calls; 0 for a loader or the restart
    long long frames;       // frames shown while scene_state has this value
    long long silent_calls; // calls that present nothing
};
constexpr long long runner_frames(long long close_limit) { return close_limit + 63; }
constexpr StatePresents kPass[] = {
    {2, 1062, runner_frames(1000) + 2, 0},  // the 8086 scene: calls 70 and 997 present twice too
    {4, 662, runner_frames(600), 0},        // persp
    {6, 1062, runner_frames(1000), 0},      // land
    {8, 1062, runner_frames(1000), 0},      // homer
    {10, 662, runner_frames(600), 0},       // cog2d
    {12, 1062, runner_frames(1000), 0},     // cog3d
    {14, 662, runner_frames(600), 0},       // lisa
    {16, 1062, runner_frames(1000), 0},     // plasma
    {18, 1062, runner_frames(1000), 0},     // tower
    {19, 0, 25, 0},                         // the rotozoom's loader zooms in
    {20, 662, runner_frames(600), 0},       // rotozoom
    {21, 0, 25, 0},                         // the chip's loader zooms out
    {22, 862, runner_frames(800), 0},       // chip
    {24, 1062, runner_frames(1000) - 16, 16},  // ship: the sea fill (call 60) and calls 986-1000
    {26, 1262, runner_frames(1200), 0},     // parallax
    {28, 5000, 5000, 0},                    // credits
    {29, 0, 1, 0},                          // the restart
};

constexpr long long pass_frames() {
    long long frames = 0;
    for (const StatePresents& s : kPass) frames += s.frames;
    return frames;
}
constexpr long long kPassFrames = pass_frames();
static_assert(kPassFrames == 17256);

// The intro (about 1690 frames with the keys at 400 and 800), two passes, and the third's start.
constexpr long long kThirdPassFrames = 100;
constexpr size_t kTraceRecords = 1800 + 2 * kPassFrames + kThirdPassFrames;

constexpr long long kPlayPageTop = play_page;
// The intro's close prints "LOADING" on text row 6 of the window area, pixel rows 48-55.
constexpr long long kIntroLoadingRow = 48;
constexpr long long kLisaRunner = 14, kParallaxRunner = 26;

class LoopEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { trace = new std::vector<TraceRecord>(read_trace(traced_run(kTraceRecords, {"--no-adlib"}))); }
    static void TearDownTestSuite() {
        delete trace;
        trace = nullptr;
    }

    // The first frames of the three passes: the 8086 scene's first runner frame each time.
    static std::vector<long long> pass_starts() {
        std::vector<long long> starts = {runner_start(*trace, 2)};
        for (int k = 0; k < 2 && starts.back() >= 0; ++k) starts.push_back(runner_start(*trace, 2, starts.back() + 1));
        return starts;
    }
    static const TraceRecord& at(long long frame) { return (*trace)[size_t(frame)]; }

    static inline std::vector<TraceRecord>* trace = nullptr;
};

TEST_F(LoopEndToEndTest, EveryStateShowsItsFramesInBothPasses) {
    ASSERT_EQ(trace->size(), kTraceRecords);
    const std::vector<long long> starts = pass_starts();
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_GT(starts[0], 1600) << "after the intro";
    EXPECT_EQ(starts[1] - starts[0], kPassFrames);
    EXPECT_EQ(starts[2] - starts[1], kPassFrames);
    ASSERT_LE(size_t(starts[2] + kThirdPassFrames), trace->size());

    const std::vector<StateRun> runs = state_runs(*trace, starts[0]);
    const size_t states = std::size(kPass);
    ASSERT_EQ(runs.size(), 2 * states + 1) << "two passes and the third's first scene";
    for (size_t k = 0; k < 2 * states; ++k) {
        const StatePresents& want = kPass[k % states];
        const StateRun& run = runs[k];
        SCOPED_TRACE("pass " + std::to_string(k / states + 1) + ", state " + std::to_string(want.state));
        ASSERT_EQ(run.state, want.state);
        EXPECT_EQ(run.frames, want.frames);
        if (want.calls == 0) continue;
        // Its calls as scene_timer shows them at the presents, the last under the closed window;
        // the credits count the frame before they present and leave the window open.
        std::set<long long> calls;
        for (long long f = run.first; f < run.first + run.frames; ++f) calls.insert(at(f).scene_timer);
        const bool credits = want.state == 28;
        EXPECT_EQ(static_cast<long long>(calls.size()), want.calls - want.silent_calls);
        EXPECT_EQ(*calls.begin(), credits ? 1 : 0);
        EXPECT_EQ(*calls.rbegin(), credits ? want.calls : want.calls - 1);
        EXPECT_EQ(at(run.first + run.frames - 1).line_compare, credits ? 480 : 0);
    }
    EXPECT_EQ(runs.back().state, 2);
    // Two scan lines a pixel row but around the rotozoom: its loader stretches the closed window
    // to eight in 25 retraces, its runner keeps eight, the chip's loader brings two back.
    for (const StateRun& run : runs) {
        for (long long k = 0; k < run.frames; ++k) {
            const long long zoom_in = std::min(7LL, 1 + k / 4), zoom_out = std::max(1LL, 7 - k / 4);
            const long long want = run.state == 19 ? zoom_in : run.state == 20 ? 7 : run.state == 21 ? zoom_out : 1;
            ASSERT_EQ(at(run.first + k).max_scan, want) << "state " << run.state << ", frame " << k;
        }
    }
}

// The fields of a frame the trace gives.
enum Field { kStart, kPan, kLineCompare, kMaxScan, kState, kTimer, kDac, kPicture, kFields };
constexpr const char* kFieldNames[kFields] = {"start", "pan", "line_compare", "max_scan",
                                              "scene_state", "scene_timer", "dac", "picture"};

std::set<Field> differing(const TraceRecord& x, const TraceRecord& y) {
    std::set<Field> fields;
    if (x.start != y.start) fields.insert(kStart);
    if (x.pan != y.pan) fields.insert(kPan);
    if (x.line_compare != y.line_compare) fields.insert(kLineCompare);
    if (x.max_scan != y.max_scan) fields.insert(kMaxScan);
    if (x.scene_state != y.scene_state) fields.insert(kState);
    if (x.scene_timer != y.scene_timer) fields.insert(kTimer);
    if (x.dac != y.dac) fields.insert(kDac);
    if (x.picture != y.picture) fields.insert(kPicture);
    return fields;
}

std::string names(const std::set<Field>& fields) {
    std::string text;
    for (Field f : fields) text += std::string(text.empty() ? "" : ", ") + kFieldNames[f];
    return text.empty() ? "none" : text;
}

// What a frame of the second pass shows otherwise than the first, by what the first pass's
// frame is: the fields that must differ and those that may besides.
struct Differences {
    std::set<Field> must, may;
};
Differences carried_over(const TraceRecord& first_pass) {
    const long long state = first_pass.scene_state, call = first_pass.scene_timer;
    // The 8086 scene's first frame shows the start address of the frame before: the window area
    // where the intro's close left the view, the play page that the restart presented. Its
    // opening window still carries the intro's "LOADING" after the intro, a clean picture after
    // the restart, for as long as the window shows the row it was printed on.
    if (state == 2 && call < 60) {
        Differences d;
        if (call == 0) d.must = {kStart, kPicture};
        if ((480 - first_pass.line_compare) / 2 > kIntroLoadingRow) d.may = {kPicture};
        return d;
    }
    // The lisa ticker's message set is never reset: five switches a pass, so every pass starts on
    // the other message, and every frame of the scene has other colours.
    if (state == kLisaRunner) return {{kDac}, {kPicture}};
    // parallax_tick is never reset: 1262 ticks a pass put it two ahead, so the far colours step
    // two calls earlier and show another phase on calls 2 and 3 of every four. cycle_tick, which
    // the tower shares, makes 1062 + 1262 ticks a pass and comes back to where it was.
    if (state == kParallaxRunner && call % 4 >= 2) return {{kDac}, {kPicture}};
    return {};
}

TEST_F(LoopEndToEndTest, EachPassShowsThePassBeforeFrameForFrameButWhatItCarriesOver) {
    ASSERT_EQ(trace->size(), kTraceRecords);
    const std::vector<long long> starts = pass_starts();
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_EQ(starts[1] - starts[0], kPassFrames);
    EXPECT_EQ(at(starts[0]).start, 0) << "the window area, as the intro's close left the view";
    EXPECT_EQ(at(starts[1]).start, kPlayPageTop) << "the play page, as the restart presented it";
    long long lisa_frames = 0, parallax_frames = 0;
    for (long long k = 0; k < kPassFrames; ++k) {
        const TraceRecord& x = at(starts[0] + k);
        const TraceRecord& y = at(starts[1] + k);
        const Differences expected = carried_over(x);
        const std::set<Field> found = differing(x, y);
        SCOPED_TRACE("pass frame " + std::to_string(k) + ": state " + std::to_string(x.scene_state) + ", call " +
                     std::to_string(x.scene_timer) + ", differs in " + names(found));
        for (Field f : expected.must) ASSERT_TRUE(found.count(f)) << kFieldNames[f] << " should differ";
        for (Field f : found) ASSERT_TRUE(expected.must.count(f) || expected.may.count(f)) << kFieldNames[f] << " should not differ";
        lisa_frames += x.scene_state == kLisaRunner;
        parallax_frames += found.count(kDac) && x.scene_state == kParallaxRunner;
    }
    EXPECT_EQ(lisa_frames, 663);
    EXPECT_EQ(parallax_frames, 630) << "calls 2 and 3 of every four, of 1262";
    // What the 8086 scene shows otherwise after the intro comes from the intro: after the second
    // restart it starts exactly as after the first, its first frame and opening window included.
    ASSERT_LE(size_t(starts[2] + kThirdPassFrames), trace->size());
    for (long long k = 0; k < kThirdPassFrames; ++k) {
        const std::set<Field> found = differing(at(starts[1] + k), at(starts[2] + k));
        EXPECT_TRUE(found.empty()) << "third pass frame " << k << " differs in " << names(found);
    }
}

}  // namespace
