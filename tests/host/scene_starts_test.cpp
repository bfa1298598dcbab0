// Where the keys that go to a scene take the machine: the scene starts as the frames pass (the
// intro's closing steps are the intro's), the scene before the one on screen, a scene by its
// number back or ahead; and F5's number as it is typed.
#include "host/session/scene_starts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/session/scene_prompt.h"

namespace {

using host::SceneStarts;

struct Shown {
    uint64_t from_frame;  // shows this from here until the next entry's frame
    uint16_t state, timer;
};

// The frames of `shown` noted one by one, the timer counting on within each entry, up to `end`.
SceneStarts noted(const std::vector<Shown>& shown, uint64_t end) {
    SceneStarts starts;
    for (size_t k = 0; k < shown.size(); ++k) {
        const uint64_t last = std::min(k + 1 < shown.size() ? shown[k + 1].from_frame : end, end);
        for (uint64_t frame = shown[k].from_frame; frame < last; ++frame) {
            const bool runner = shown[k].state % 2 == 0 && shown[k].state != 0;
            starts.note(frame, shown[k].state,
                        static_cast<uint16_t>(shown[k].timer + (runner ? frame - shown[k].from_frame : 0)));
        }
    }
    return starts;
}

// As the demo plays from power-on past its read-me pages: the intro (state 0), its closing
// steps counting scene_state up to 7 on the intro's own timer, then the 8086 scene's runner
// from scene_timer 0, the persp's, the land's.
const std::vector<Shown> kFromPowerOn = {
    {0, 0, 0},      {1674, 1, 122}, {1676, 2, 123}, {1678, 3, 124}, {1680, 4, 125}, {1682, 5, 126},
    {1684, 6, 127}, {1686, 7, 128}, {1687, 2, 0},   {2752, 4, 0},   {3415, 6, 0},
};

TEST(SceneStartsTest, TheIntrosClosingStepsAreTheIntros) {
    EXPECT_FALSE(noted(kFromPowerOn, 1687).latest()) << "no scene before the first runner's own timer";
    const SceneStarts starts = noted(kFromPowerOn, 3500);
    ASSERT_TRUE(starts.latest());
    EXPECT_EQ(starts.latest()->frame, 3415u);
    EXPECT_EQ(starts.latest()->scene, 2);
}

TEST(SceneStartsTest, WhereEachKeyGoes) {
    struct Case {
        uint64_t now;   // the frame on screen
        int scene;      // F5's number; -1 for F7
        std::optional<uint64_t> replay_to;
        int forward_to;
    };
    const Case cases[] = {
        {3500, -1, 2752, -1},           // F7 in the land: the persp's start
        {2800, -1, 1687, -1},           // in the persp: the 8086's
        {2000, -1, 0, -1},              // in the first scene: power-on
        {1000, -1, 0, -1},              // in the intro: power-on
        {3500, 0, 1687, -1},            // F5 0: back in this pass
        {3500, 2, 3415, -1},            // the scene on screen: back to its start
        {3500, 7, std::nullopt, 7},     // not yet reached: ahead
        {1000, 0, std::nullopt, 0},     // from the intro, ahead
    };
    for (const Case& c : cases) {
        const SceneStarts starts = noted(kFromPowerOn, c.now + 1);
        if (c.scene < 0) {
            EXPECT_EQ(starts.before_current().frame, *c.replay_to) << c.now;
            continue;
        }
        const host::SceneTarget target = starts.go_to(c.scene);
        EXPECT_EQ(target.replay_to, c.replay_to) << c.now << ", scene " << c.scene;
        EXPECT_EQ(target.forward_to, c.forward_to) << c.now << ", scene " << c.scene;
    }
    // Started at a later scene (SCENE 5), an earlier one lies ahead, through the restart.
    const SceneStarts later = noted({{0, 0, 0}, {1674, 1, 122}, {1686, 7, 128}, {1687, 12, 0}}, 1800);
    EXPECT_EQ(later.go_to(3).forward_to, 3);
    EXPECT_EQ(later.before_current().frame, 0u);
}

TEST(ScenePromptTest, ANumberNoDigitCanExtendGoesAtOnce) {
    struct Case {
        std::string keys;  // typed in order; 'E' Enter, 'X' Escape
        host::ScenePrompt::Outcome outcome;
        int scene;
    };
    using Outcome = host::ScenePrompt::Outcome;
    const Case cases[] = {
        {"4", Outcome::Chosen, 4},   {"0", Outcome::Chosen, 0},   {"1", Outcome::Open, 0},
        {"1E", Outcome::Chosen, 1},  {"12", Outcome::Chosen, 12}, {"13", Outcome::Chosen, 13},
        {"14", Outcome::Open, 0},    // no scene 14: the 4 is not taken
        {"1a3", Outcome::Chosen, 13},  // a key it has no use for changes nothing
        {"E", Outcome::Open, 0},     {"1X", Outcome::Left, 0},
    };
    for (const Case& c : cases) {
        host::ScenePrompt prompt;
        Outcome outcome = Outcome::Open;
        for (const char key : c.keys) {
            const uint8_t ascii = key == 'E' ? 13 : key == 'X' ? 27 : static_cast<uint8_t>(key);
            outcome = prompt.type({ascii, 0});
            if (outcome != Outcome::Open) break;
        }
        EXPECT_EQ(outcome, c.outcome) << c.keys;
        if (outcome == Outcome::Chosen) {
            EXPECT_EQ(prompt.chosen(), c.scene) << c.keys;
        }
    }
}

}  // namespace
