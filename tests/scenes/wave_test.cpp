// The shared sine wave: its values by the rule and at the places the scenes lean on.
#include <gtest/gtest.h>

#include <cmath>

#include "scenes/wave.h"

namespace {

TEST(WaveTableTest, HoldsTheRoundedSineTwice) {
    for (uint16_t i = 0; i <= kWavePeriod; ++i) {
        const double w = std::floor(16 + 16 * std::sin(2 * M_PI * i / kWavePeriod) + 0.5);
        EXPECT_EQ(wave_table[i], w) << "W[" << i << "]";
        EXPECT_EQ(wave_table[kWavePeriod + 1 + i], w) << "second copy of W[" << i << "]";
    }
}

TEST(WaveTableTest, PeaksAQuarterTurnInAndRepeatsSixteenAtTheJoin) {
    EXPECT_EQ(wave_table[35], 32);
    EXPECT_EQ(wave_table[105], 0);
    EXPECT_EQ(wave_table[140], 16);
    EXPECT_EQ(wave_table[141], 16);
    EXPECT_EQ(wave_table[kWaveTableSize - 1], 16);
}

}  // namespace
