// The five near bands, their upload and their step, shared by the parallax and tower cycles.
#include "scenes/near_bands.h"

#include "display/display.h"
#include "scenes/cycled_colours.h"
#include "tiles/tiles.h"

namespace {

constexpr uint8_t kTicksPerStep = 2;
constexpr uint16_t kFirstPhase = kColourBytes * kNearBandColours;  // 48: the second copy's first entry

}  // namespace

// Teal (18, 46, 55), black and a dark green (0, 24, 6).
constinit const std::array<uint8_t, 6 * kNearBandColours> parallax_near_1 = cycled_colours<kNearBandColours>(
    {ColourRun{0, 4, 18, 46, 55}, ColourRun{5, 10, 0, 0, 0}, ColourRun{11, 15, 18, 46, 55}});
constinit const std::array<uint8_t, 6 * kNearBandColours> parallax_near_2 = cycled_colours<kNearBandColours>(
    {ColourRun{0, 2, 18, 46, 55}, ColourRun{3, 4, 0, 0, 0}, ColourRun{5, 10, 0, 24, 6}, ColourRun{11, 12, 0, 0, 0},
     ColourRun{13, 15, 18, 46, 55}});
constinit const std::array<uint8_t, 6 * kNearBandColours> parallax_near_3 = cycled_colours<kNearBandColours>(
    {ColourRun{0, 1, 18, 46, 55}, ColourRun{2, 2, 0, 0, 0}, ColourRun{3, 12, 0, 24, 6}, ColourRun{13, 13, 0, 0, 0},
     ColourRun{14, 15, 18, 46, 55}});
constinit const std::array<uint8_t, 6 * kNearBandColours> parallax_near_4 = cycled_colours<kNearBandColours>(
    {ColourRun{0, 0, 18, 46, 55}, ColourRun{1, 1, 0, 0, 0}, ColourRun{2, 13, 0, 24, 6}, ColourRun{14, 14, 0, 0, 0},
     ColourRun{15, 15, 18, 46, 55}});
constinit const std::array<uint8_t, 6 * kNearBandColours> parallax_near_5 = cycled_colours<kNearBandColours>(
    {ColourRun{0, 0, 0, 0, 0}, ColourRun{1, 14, 0, 24, 6}, ColourRun{15, 15, 0, 0, 0}});

uint16_t cycle_tick = 0;

void write_near_bands() {
    for (const auto* table : {&parallax_near_1, &parallax_near_2, &parallax_near_3, &parallax_near_4, &parallax_near_5}) {
        write_dac(table->data() + cycle_count, kColourBytes * kNearBandColours);
    }
}

bool advance_near_bands() {
    if (++cycle_tick != kTicksPerStep) return false;
    cycle_tick = 0;
    cycle_count -= kColourBytes;
    if (cycle_count == 0) cycle_count = kFirstPhase;
    return true;
}
