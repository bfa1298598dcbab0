// The card's output stage: a coupling capacitor's high-pass of a few hertz between the chip and
// the jack. A step of DC dies away with the corner's time constant, the music above it passes
// as it is, and the card's jack gives the chip's samples through exactly that stage.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "pc/adlib.h"
#include "pc/machine.h"

namespace {

// The corner the card's coupling is built for: a few microfarads into a line input.
constexpr double kCornerHz = 3.86;
constexpr double kRate = pc::kOplSampleRate;

TEST(OutputStageTest, TheCornerIsAFewHertz) { EXPECT_NEAR(pc::OutputStage::corner_hz(), kCornerHz, 0.01); }

TEST(OutputStageTest, AStepOfDcDiesAwayAsTheCornerSays) {
    constexpr int16_t kStep = 10000;
    std::vector<int16_t> samples(static_cast<size_t>(kRate / 2), kStep);
    pc::OutputStage stage;
    stage.pass(samples.data(), samples.size());
    // A first-order high-pass: the step passes whole, then falls as exp(-2 pi f t).
    EXPECT_EQ(samples[0], kStep);
    for (const double seconds : {0.010, 0.0412, 0.100, 0.200, 0.400}) {
        const double expected = kStep * std::exp(-2 * std::numbers::pi * kCornerHz * seconds);
        EXPECT_NEAR(samples[static_cast<size_t>(seconds * kRate)], expected, 2.0 + 0.002 * expected) << seconds << " s";
    }
}

double amplitude_db_after(double hz) {
    constexpr double kLevel = 10000;
    const size_t count = static_cast<size_t>(2 * kRate);
    std::vector<int16_t> samples(count);
    for (size_t n = 0; n < count; ++n) {
        samples[n] = static_cast<int16_t>(std::lround(kLevel * std::sin(2 * std::numbers::pi * hz * n / kRate)));
    }
    pc::OutputStage stage;
    stage.pass(samples.data(), samples.size());
    // The second second, after the stage has settled: the peak of the sine that came through.
    int peak = 0;
    for (size_t n = count / 2; n < count; ++n) peak = std::max(peak, std::abs(int{samples[n]}));
    return 20 * std::log10(peak / kLevel);
}

TEST(OutputStageTest, MusicAboveTheCornersOctavesPassesUntouched) {
    // E1, the lowest string of a bass, three and a half octaves above the corner; then the
    // middle of the range.
    EXPECT_NEAR(amplitude_db_after(41.2), 0.0, 0.1);
    EXPECT_NEAR(amplitude_db_after(440.0), 0.0, 0.01);
    // One octave above the corner it has begun to cut, as a first-order stage does (-1 dB).
    EXPECT_NEAR(amplitude_db_after(2 * kCornerHz), -0.97, 0.1);
}

TEST(OutputStageTest, FullScaleSwingsAreHeldToTheSamplesRange) {
    // A square wave from full-scale negative to full-scale positive overshoots after each edge
    // once the stage has moved its charge: the jack clips instead of wrapping round.
    std::vector<int16_t> samples;
    for (int half = 0; half < 8; ++half) samples.insert(samples.end(), 2000, half % 2 ? INT16_MAX : INT16_MIN);
    pc::OutputStage stage;
    stage.pass(samples.data(), samples.size());
    for (size_t n = 2000; n < samples.size(); n += 2000) {
        EXPECT_EQ(samples[n], n / 2000 % 2 ? INT16_MAX : INT16_MIN) << "edge at " << n;
    }
}

TEST(CardJackTest, TheJackIsTheChipThroughTheStage) {
    // A note on a half sine (one-sided, so full of DC), taken from two cards alike but for the
    // stage, in pieces of different sizes.
    auto sound = [](bool stage_in_circuit) {
        pc::Machine machine;
        pc::install_machine(&machine);
        machine.adlib()->set_output_stage(stage_in_circuit);
        std::vector<int16_t> out;
        auto write = [&](uint8_t reg, uint8_t value) {
            machine.out(pc::AdLib::kIndexPort, reg);
            machine.out(pc::AdLib::kDataPort, value);
        };
        write(0x01, 0x20);
        write(0x23, 0x21);
        write(0x43, 0x00);
        write(0x63, 0xF0);
        write(0xE3, 0x01);
        write(0x40, 0x3F);
        write(0xA0, 0x44);
        write(0xB0, 0x32);
        for (int piece = 1; piece <= 20; ++piece) {
            machine.advance(piece * pc::kSecond / 400);
            machine.take_audio(out);
        }
        pc::install_machine(nullptr);
        return out;
    };
    std::vector<int16_t> chip = sound(false);
    const std::vector<int16_t> jack = sound(true);
    ASSERT_EQ(chip.size(), jack.size());
    pc::OutputStage stage;
    stage.pass(chip.data(), chip.size());
    EXPECT_EQ(chip, jack);
}

}  // namespace
