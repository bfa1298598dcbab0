// The speaker: its fades where the host stops and starts the sound (no jump, so no click), the
// feed that hands the device whole frames of its own format, and the listener's volume.
#include "host/desktop/audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "pc/machine.h"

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

// ---- What the device gets: whole frames of its own format, whatever that is.

struct FormatCase {
    const char* name;
    int rate;
    int channels;
    SDL_AudioFormat format;
};

// One sample of a frame, as a number from -1 to 1.
double decode(const uint8_t* at, SDL_AudioFormat format) {
    switch (format) {
    case AUDIO_U8: return (at[0] - 128) / 128.0;
    case AUDIO_S8: return static_cast<int8_t>(at[0]) / 128.0;
    case AUDIO_S16SYS: {
        int16_t v;
        std::memcpy(&v, at, 2);
        return v / 32768.0;
    }
    case AUDIO_S32SYS: {
        int32_t v;
        std::memcpy(&v, at, 4);
        return v / 2147483648.0;
    }
    case AUDIO_F32SYS: {
        float v;
        std::memcpy(&v, at, 4);
        return v;
    }
    default: throw std::logic_error("no decoder for this format");
    }
}

class DeviceFeedFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DeviceFeedFormatTest, TheDeviceHearsTheToneInWholeFramesOfItsFormat) {
    const FormatCase c = GetParam();
    const uint8_t silence = c.format == AUDIO_U8 ? 0x80 : 0;
    const host::DeviceFormat device{c.rate, c.channels, c.format, silence};
    const size_t frame = static_cast<size_t>(device.frame_bytes());
    constexpr int kPeriod = 512;
    host::DeviceFeed feed(device, kPeriod);

    // A 441 Hz tone at half scale, in pieces of many sizes (a frame's worth is about 833), odd
    // ones among them: the sizes alone never decide where a device frame begins.
    constexpr double kHz = 441, kLevel = 16384;
    std::vector<uint8_t> heard;
    size_t made = 0;
    const std::vector<size_t> pieces{833, 834, 1, 0, 417, 833, 3, 1249, 833, 833, 7, 829};
    for (int round = 0; round < 6; ++round) {
        for (const size_t piece : pieces) {
            std::vector<int16_t> samples(piece);
            for (int16_t& s : samples) {
                s = static_cast<int16_t>(std::lround(kLevel * std::sin(2 * std::numbers::pi * kHz * made++ / pc::kOplSampleRate)));
            }
            feed.add(samples);
            // The device asks for a period at a time, and takes it whole or not at all.
            while (feed.frames_held() >= feed.start_frames()) {
                std::vector<uint8_t> period(kPeriod * frame);
                feed.fill(period.data(), static_cast<int>(period.size()));
                heard.insert(heard.end(), period.begin(), period.end());
            }
        }
    }
    ASSERT_GT(heard.size(), frame * static_cast<size_t>(c.rate) / 2) << "half a second at least";
    EXPECT_EQ(feed.underruns(), 0u);

    // Every frame holds the same sample in every channel (the mono tone), and the samples make
    // the tone: nothing was split across frames, nothing lost between the pieces.
    std::vector<double> tone;
    for (size_t at = 0; at < heard.size(); at += frame) {
        const double first = decode(&heard[at], c.format);
        for (int channel = 1; channel < c.channels; ++channel) {
            ASSERT_NEAR(decode(&heard[at + channel * (frame / c.channels)], c.format), first, 0.02)
                << "frame " << at / frame << ", channel " << channel;
        }
        tone.push_back(first);
    }
    // Its level and its period: a sine of the right frequency has neighbours that correlate as
    // cos(2 pi f / rate), and that many zero crossings.
    double energy = 0, neighbours = 0;
    size_t crossings = 0;
    for (size_t i = 1; i < tone.size(); ++i) {
        energy += tone[i] * tone[i];
        neighbours += tone[i] * tone[i - 1];
        if ((tone[i] >= 0) != (tone[i - 1] >= 0)) ++crossings;
    }
    const double rms = std::sqrt(energy / static_cast<double>(tone.size() - 1));
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(neighbours / energy, std::cos(2 * std::numbers::pi * kHz / c.rate), 0.002);
    const double seconds = static_cast<double>(tone.size()) / c.rate;
    EXPECT_NEAR(static_cast<double>(crossings), 2 * kHz * seconds, 4.0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DeviceFeedFormatTest,
    ::testing::Values(FormatCase{"card_rate_mono_16", pc::kOplSampleRate, 1, AUDIO_S16SYS},
                      FormatCase{"card_rate_stereo_16", pc::kOplSampleRate, 2, AUDIO_S16SYS},
                      FormatCase{"48000_stereo_16", 48000, 2, AUDIO_S16SYS},
                      FormatCase{"44100_stereo_float", 44100, 2, AUDIO_F32SYS},
                      FormatCase{"44100_mono_32", 44100, 1, AUDIO_S32SYS},
                      FormatCase{"22050_mono_unsigned_8", 22050, 1, AUDIO_U8},
                      FormatCase{"96000_stereo_32", 96000, 2, AUDIO_S32SYS},
                      FormatCase{"11025_stereo_signed_8", 11025, 2, AUDIO_S8}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A device of the card's own format, whose held frames are easy to count.
host::DeviceFormat card_format() { return {pc::kOplSampleRate, 1, AUDIO_S16SYS, 0}; }

std::vector<int16_t> level(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

TEST(DeviceFeedTest, SilenceUntilEnoughIsHeldThenTheSoundThenAnUnderrunWhenItRunsDry) {
    host::DeviceFeed feed(card_format(), 1024);
    std::vector<int16_t> out(1024);
    auto ask = [&] { feed.fill(reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2)); };

    feed.add(level(feed.start_frames() - 1, 1000));
    ask();
    EXPECT_EQ(out, level(1024, 0)) << "not yet enough to ride over a late frame";
    EXPECT_EQ(feed.underruns(), 0u) << "waiting to start is no gap";

    feed.add(level(1, 1000));
    while (feed.frames_held() >= 1024) {
        ask();
        EXPECT_EQ(out, level(1024, 1000));
    }
    // Asked for more than is left: what there is, silence after it, and one underrun.
    const size_t left = feed.frames_held();
    ask();
    EXPECT_EQ(out[left - 1], 1000);
    EXPECT_EQ(out[left], 0);
    EXPECT_EQ(feed.underruns(), 1u);
    // It flows again only once there is enough again.
    feed.add(level(100, 2000));
    ask();
    EXPECT_EQ(out, level(1024, 0));
    EXPECT_EQ(feed.underruns(), 1u);
}

TEST(DeviceFeedTest, ADrainIsPlayedToItsEndAndRunningDryAfterItIsNoUnderrun) {
    // A pause and an F6 step: one frame's sound and its fade, less than the start level.
    host::DeviceFeed feed(card_format(), 2048);
    feed.add(level(833 + host::Declicker::kFadeSamples, 500));
    feed.drain();
    std::vector<int16_t> out(2048);
    feed.fill(reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2));
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[833 + host::Declicker::kFadeSamples - 1], 500);
    EXPECT_EQ(out[833 + host::Declicker::kFadeSamples], 0);
    EXPECT_EQ(feed.underruns(), 0u);
}

TEST(DeviceFeedTest, ADeviceThatStallsForAMomentLosesNothing) {
    // Its server held up for 200 ms: twelve frames' sound come while it takes none, and then it
    // takes them all.
    host::DeviceFeed feed(card_format(), 1024);
    const size_t before = feed.start_frames() + 2000;
    feed.add(level(before, 1));
    for (int frame = 0; frame < 12; ++frame) feed.add(level(833, 2));
    EXPECT_EQ(feed.frames_held(), before + 12 * 833);
}

TEST(DeviceFeedTest, ADeviceThatFallsBehindForGoodLosesTheOldestSoundNotTheNewest) {
    host::DeviceFeed feed(card_format(), 1024);
    std::vector<int16_t> out(1024);
    auto ask = [&] { feed.fill(reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2)); };
    // A second and more of asking with 40 ms too many always held: the excess goes.
    const size_t lagging = feed.start_frames() + feed.slack_frames() + 500;
    feed.add(level(lagging, 1));
    bool dropped = false;
    for (int period = 0; period < 60 && !dropped; ++period) {
        feed.add(level(1024, 2));
        const size_t held = feed.frames_held();
        ask();
        dropped = feed.frames_held() + 1024 < held;
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(feed.drops(), 1u);
    EXPECT_LE(feed.frames_held(), feed.start_frames());
    EXPECT_EQ(out.back(), 2) << "the newest is what is kept";
    EXPECT_EQ(feed.underruns(), 0u);
    // And a quarter of a second too much at once goes at once.
    feed.add(level(feed.most_frames() + 1, 3));
    EXPECT_EQ(feed.frames_held(), feed.start_frames());
}

TEST(DeviceFeedTest, APartOfAFrameIsNeverGiven) {
    // A stereo 16-bit device asking for 4 frames and 3 bytes: the last 3 bytes are silence.
    host::DeviceFeed feed({pc::kOplSampleRate, 2, AUDIO_S16SYS, 0}, 4);
    feed.add(level(feed.start_frames() + 10, 1234));
    std::vector<uint8_t> out(4 * 4 + 3, 0xEE);
    feed.fill(out.data(), static_cast<int>(out.size()));
    int16_t last_sample;
    std::memcpy(&last_sample, &out[4 * 4 - 2], 2);
    EXPECT_EQ(last_sample, 1234);
    EXPECT_EQ(out[16], 0);
    EXPECT_EQ(out[18], 0);
}

TEST(RateTrimTest, UntrimmedTheSamplesPassAsTheyAreHoweverTheyAreCut) {
    host::RateTrim trim;
    std::vector<int16_t> all, out;
    int16_t next = 0;
    for (const size_t piece : {833u, 1u, 0u, 834u, 7u}) {
        std::vector<int16_t> samples(piece);
        for (int16_t& s : samples) s = next++;
        trim.pass(samples, 1.0, out);
        EXPECT_EQ(out, samples);
    }
}

TEST(RateTrimTest, TrimmedTheToneKeepsItsShapeAndTheCountFollowsTheRatio) {
    host::RateTrim trim;
    std::vector<int16_t> out, heard;
    constexpr double kRatio = 1.003, kHz = 441;
    size_t made = 0;
    for (int piece = 0; piece < 120; ++piece) {
        std::vector<int16_t> samples(833);
        for (int16_t& s : samples) s = static_cast<int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * kHz * made++ / pc::kOplSampleRate)));
        trim.pass(samples, kRatio, out);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    EXPECT_NEAR(static_cast<double>(heard.size()), made / kRatio, 2.0);
    // The same tone a hair higher: every sample where the faster sine puts it.
    for (size_t n = 0; n < heard.size(); n += 97) {
        const double expected = 16000 * std::sin(2 * std::numbers::pi * kHz * (n * kRatio) / pc::kOplSampleRate);
        ASSERT_NEAR(heard[n], expected, 40.0) << n;
    }
}

// A device whose clock runs `drift` fast (or slow) against the wall clock, asking for `period`
// frames at its pace while the session adds a frame's sound every 16.75 ms, for two minutes.
struct DriftRun {
    uint64_t underruns, drops;
    size_t lowest, highest;  // held after an add, past the first 20 s
};

DriftRun run_with_drift(double drift) {
    constexpr int kPeriod = 768;
    host::DeviceFeed feed(card_format(), kPeriod);
    const double add_every = 833.0 / pc::kOplSampleRate;
    const double fill_every = kPeriod / (pc::kOplSampleRate * (1 + drift));
    std::vector<int16_t> out(kPeriod);
    DriftRun run{0, 0, SIZE_MAX, 0};
    double next_add = 0, next_fill = 0;
    while (next_add < 120) {
        if (next_add <= next_fill) {
            feed.add(level(833, 100));
            if (next_add > 20) {
                run.lowest = std::min(run.lowest, feed.frames_held());
                run.highest = std::max(run.highest, feed.frames_held());
            }
            next_add += add_every;
        } else {
            feed.fill(reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2));
            next_fill += fill_every;
        }
    }
    run.underruns = feed.underruns();
    run.drops = feed.drops();
    return run;
}

TEST(DeviceFeedTest, ADeviceWhoseClockDriftsIsNeitherStarvedNorFlooded) {
    // 600 parts per million either way, as a private PulseAudio's null sink was seen to run, and
    // 0.3%, far beyond any sound card.
    for (const double drift : {0.0, 0.0006, -0.0006, 0.003, -0.003}) {
        SCOPED_TRACE(drift);
        const DriftRun run = run_with_drift(drift);
        EXPECT_EQ(run.underruns, 0u);
        EXPECT_EQ(run.drops, 0u);
        host::DeviceFeed feed(card_format(), 768);
        // Within the trim's dead band (20 ms) and a frame's sound of the start level: no drop,
        // no growing delay.
        constexpr size_t kDeadBand = pc::kOplSampleRate * 20 / 1000, kFrame = 833;
        EXPECT_GT(run.lowest, feed.start_frames() - 2 * kDeadBand);
        EXPECT_LT(run.highest, feed.start_frames() + 2 * kDeadBand + kFrame);
    }
}

// ---- The listener's volume

TEST(VolumeTest, StepsOfTenBetweenSilenceAndFullAndAMuteThatKeepsTheLevel) {
    host::Volume volume(100);
    volume.louder();
    EXPECT_EQ(volume.percent(), 100) << "no louder than full";
    for (int step = 0; step < 3; ++step) volume.quieter();
    EXPECT_EQ(volume.percent(), 70);
    volume.toggle_mute();
    EXPECT_TRUE(volume.muted());
    EXPECT_EQ(volume.gain(), 0);
    volume.louder();  // lifts the mute, at the level kept
    EXPECT_FALSE(volume.muted());
    EXPECT_EQ(volume.percent(), 70);
    for (int step = 0; step < 12; ++step) volume.quieter();
    EXPECT_EQ(volume.percent(), 0) << "no quieter than silence";
    EXPECT_EQ(host::Volume(140).percent(), 100);
}

TEST(VolumeTest, TheLevelFollowsTheDesktopsCurveSoEveryStepSoundsAlike) {
    struct Point {
        int percent;
        double db;
    };
    // The cube of the level: 20 log10(p^3).
    for (const Point point : {Point{100, 0.0}, Point{90, -2.75}, Point{50, -18.06}, Point{10, -60.0}}) {
        const double db = 20 * std::log10(host::Volume(point.percent).gain() / double(host::Volume::kUnity));
        EXPECT_NEAR(db, point.db, 0.1) << point.percent << "%";
    }
    EXPECT_EQ(host::Volume(0).gain(), 0);
}
