// Colour runs for the sheets of the scenes that cycle bands of colours through the DAC: the
// sheets' tables show each cycled band at its first phase, as the scene's first frame does.
#pragma once

#include <initializer_list>
#include <vector>

#include "palette.h"

namespace data {

struct ColourRun {
    int count;
    Colour6 colour;
};

inline std::vector<Colour6> from_runs(std::initializer_list<ColourRun> runs) {
    std::vector<Colour6> out;
    for (const ColourRun& run : runs) out.insert(out.end(), std::size_t(run.count), run.colour);
    return out;
}

// The five near bands the parallax landscape's hedge and the tower's grass are painted in, 16
// colours each: a round-topped dark green shape in black outline on teal, row by row.
constexpr Colour6 kNearTeal{18, 46, 55}, kNearBlack{0, 0, 0}, kNearGreen{0, 24, 6};
inline std::vector<std::vector<Colour6>> near_band_colours() {
    const Colour6 t = kNearTeal, k = kNearBlack, g = kNearGreen;
    return {from_runs({{5, t}, {6, k}, {5, t}}),
            from_runs({{3, t}, {2, k}, {6, g}, {2, k}, {3, t}}),
            from_runs({{2, t}, {1, k}, {10, g}, {1, k}, {2, t}}),
            from_runs({{1, t}, {1, k}, {12, g}, {1, k}, {1, t}}),
            from_runs({{1, k}, {14, g}, {1, k}})};
}

}  // namespace data
