// The speaker's fades where the host stops and starts the sound: no jump, so no click.
#include "host/desktop/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

int largest_step(const std::vector<int16_t>& samples) {
    int largest = 0;
    for (size_t i = 1; i < samples.size(); ++i) largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

TEST(DeclickerTest, APauseAndAStepFadeOutAndInWithoutAJump) {
    // A held level is the worst case: cut off, it jumps by all of it.
    constexpr int16_t kLevel = 30000;
    host::Declicker declicker;
    std::vector<int16_t> heard;  // what the speaker gets, silence from the device included
    auto play = [&](size_t count) {
        std::vector<int16_t> samples(count, kLevel);
        declicker.pass(samples);
        heard.insert(heard.end(), samples.begin(), samples.end());
    };
    auto pause = [&] {
        const std::vector<int16_t> fade = declicker.stop();
        heard.insert(heard.end(), fade.begin(), fade.end());
        heard.insert(heard.end(), 1000, 0);
    };
    play(2000);   // from power-on
    pause();      // Pause
    play(833);    // F6: one frame's sound
    pause();
    play(2000);   // Pause again: on it goes
    pause();      // a seek
    EXPECT_LE(largest_step(heard), kLevel / host::Declicker::kFadeSamples + 1);
    // The sound between the fades is the machine's, untouched.
    EXPECT_EQ(heard[host::Declicker::kFadeSamples + 10], kLevel);
    // A second stop has nothing left to fade.
    EXPECT_TRUE(declicker.stop().empty());
}

}  // namespace
