// The sound core behind the card: the samples it hands out, rendered in the caller's thread or
// on a thread of its own.
#include "pc/opl_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using pc::kSecond;
using pc::Nanos;
using pc::OplCore;
using pc::OplSynth;

// What a program does to the card, as the machine passes it on: register writes at their time,
// time passing (the machine moving on), and the host taking the sound so far.
struct Step {
    enum Kind { Write, TimePasses, Take } kind;
    Nanos time;
    uint8_t index = 0;
    uint8_t value = 0;
};

// A few seconds of notes on all nine channels, changing instruments, rhythm mode and waveforms,
// with the time passing in small steps and the sound taken at irregular moments (twice at the
// same time, once at a time already taken).
std::vector<Step> score() {
    std::vector<Step> steps;
    auto write = [&](Nanos t, uint8_t index, uint8_t value) { steps.push_back({Step::Write, t, index, value}); };
    write(0, 0x01, 0x20);
    Nanos t = 0;
    for (int k = 0; k < 60; ++k) {
        const auto channel = static_cast<uint8_t>(k % 9);
        const auto op = static_cast<uint8_t>(channel % 3 + 8 * (channel / 3));
        t += 37'000'000 + (k % 7) * 3'100'017;
        write(t, 0x20 + op, 0x21);
        write(t + 1'000, 0x40 + op, static_cast<uint8_t>(0x10 + k % 8));
        write(t + 2'000, 0x60 + op, 0xF2);
        write(t + 3'000, 0x80 + op, 0x74);
        write(t + 4'000, 0x23 + op, 0x01);
        write(t + 5'000, 0xE0 + op, static_cast<uint8_t>(k % 4));
        write(t + 6'000, 0xA0 + channel, static_cast<uint8_t>(0x50 + 3 * k));
        write(t + 7'000, 0xB0 + channel, (k % 2) ? 0x31 : 0x11);
        write(t + 8'000, 0xBD, (k % 3) ? 0xC0 : static_cast<uint8_t>(0x20 | (k % 31)));
        // Time comes up to just before the next note's writes.
        for (Nanos passed = t + 9'000; passed < t + 37'000'000; passed += 1'234'567) {
            steps.push_back({Step::TimePasses, passed});
        }
        steps.push_back({Step::TimePasses, t + 37'000'000 - 1});
        steps.push_back({Step::Take, t + 16'700'000 + (k % 5) * 777'777});
        if (k % 10 == 3) steps.push_back({Step::Take, steps.back().time});
        if (k % 10 == 6) steps.push_back({Step::Take, t});
    }
    steps.push_back({Step::Take, t + kSecond});
    return steps;
}

// The samples handed out, as the card would drive the synth: a write is heard from the sample
// due at its time, or from the first not yet handed out.
std::vector<int16_t> play(OplSynth& synth, const std::vector<Step>& steps, bool with_time) {
    std::vector<int16_t> sound;
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Write:
            synth.write(std::max(pc::samples_due(step.time), synth.samples_handed_out()), step.index, step.value);
            break;
        case Step::TimePasses:
            if (with_time) synth.time_passes(step.time);
            break;
        case Step::Take: {
            const size_t before = sound.size();
            synth.render_until(step.time, sound);
            EXPECT_EQ(synth.samples_handed_out(), static_cast<int64_t>(sound.size()));
            if (before != sound.size()) {
                EXPECT_EQ(static_cast<int64_t>(sound.size()), pc::samples_due(step.time));
            }
            break;
        }
        }
    }
    return sound;
}

TEST(OplSynthTest, OnlyTheNukedCoreTakesAThreadOfItsOwn) {
    EXPECT_TRUE(OplSynth(OplCore::Nuked, true).has_own_thread());
    EXPECT_FALSE(OplSynth(OplCore::Nuked, false).has_own_thread());
    EXPECT_FALSE(OplSynth(OplCore::Mame, true).has_own_thread());
    EXPECT_FALSE(OplSynth(OplCore::Woody, true).has_own_thread());
}

TEST(OplSynthTest, TheNukedCoreSoundsTheSameHoweverItsSamplesAreCutIntoCalls) {
    // What its own thread relies on: it renders as far as time has come, in other calls than
    // the ones the takes would make.
    const std::vector<Step> steps = score();
    std::vector<Step> cut_finer;
    for (const Step& step : steps) {
        if (step.kind == Step::TimePasses) cut_finer.push_back({Step::Take, step.time});
        if (step.kind != Step::TimePasses) cut_finer.push_back(step);
    }
    OplSynth as_taken(OplCore::Nuked, false), finer(OplCore::Nuked, false);
    const std::vector<int16_t> sound = play(as_taken, steps, false);
    EXPECT_TRUE(play(finer, cut_finer, false) == sound);
    EXPECT_TRUE(std::any_of(sound.begin(), sound.end(), [](int16_t s) { return s != 0; }));
}

TEST(OplSynthTest, OnItsOwnThreadTheSynthHandsOutTheSameSamples) {
    const std::vector<Step> steps = score();
    OplSynth here(OplCore::Nuked, false), threaded(OplCore::Nuked, true);
    const std::vector<int16_t> sound = play(here, steps, true);
    ASSERT_EQ(sound.size(), static_cast<size_t>(pc::samples_due(steps.back().time)));
    EXPECT_TRUE(play(threaded, steps, true) == sound);
    // And when nobody says that time passes, it renders only once the sound is taken.
    OplSynth untold(OplCore::Nuked, true);
    EXPECT_TRUE(play(untold, steps, false) == sound);
}

}  // namespace
