#include "scenes/near_bands.h"

#include "display/display.h"
#include "scenes/colour_runs.h"
#include "tiles/tiles.h"

namespace {

constexpr uint8_t kTicksPerStep = 2;
constexpr uint16_t kColourBytes = 3;
constexpr uint16_t kFirstPhase = 3 * kNearBandColours;  // 48: the second copy's first entry

constexpr ColourRun teal(uint8_t n) { return {n, 18, 46, 55}; }
constexpr ColourRun black(uint8_t n) { return {n, 0, 0, 0}; }
constexpr ColourRun green(uint8_t n) { return {n, 0, 24, 6}; }

}  // namespace

const std::array<uint8_t, 6 * kNearBandColours> parallax_near_1 =
    cycled_colours<kNearBandColours>({teal(5), black(6), teal(5)});
const std::array<uint8_t, 6 * kNearBandColours> parallax_near_2 =
    cycled_colours<kNearBandColours>({teal(3), black(2), green(6), black(2), teal(3)});
const std::array<uint8_t, 6 * kNearBandColours> parallax_near_3 =
    cycled_colours<kNearBandColours>({teal(2), black(1), green(10), black(1), teal(2)});
const std::array<uint8_t, 6 * kNearBandColours> parallax_near_4 =
    cycled_colours<kNearBandColours>({teal(1), black(1), green(12), black(1), teal(1)});
const std::array<uint8_t, 6 * kNearBandColours> parallax_near_5 =
    cycled_colours<kNearBandColours>({black(1), green(14), black(1)});

uint16_t cycle_tick = 0;

void write_near_bands() {
    for (const auto* table : {&parallax_near_1, &parallax_near_2, &parallax_near_3, &parallax_near_4, &parallax_near_5}) {
        write_dac(table->data() + cycle_count, kColourBytes * kNearBandColours);
    }
}

bool advance_near_bands() {
    if (++cycle_tick != kTicksPerStep) return false;
    cycle_tick = 0;
    cycle_count = static_cast<uint16_t>(cycle_count - kColourBytes);
    if (cycle_count == 0) cycle_count = kFirstPhase;
    return true;
}
