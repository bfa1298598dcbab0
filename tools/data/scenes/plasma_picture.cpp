// The plasma scene's picture: a soft field of 192 levels that the scene's 208-colour cycle sets
// flowing.
//
// DAC entry i shows cycle colour (p + i) mod 208 with p going up by one a frame, so each colour
// moves one level down a frame: the bands well out of the field's crests and sink into its
// hollows. The levels are spread by rank over 0..191, so that every colour of the cycle covers
// the same share of the screen and the bands keep an even width as they travel; within a
// level, an ordered pattern eases the step into the next.
//
// The field is a sum of plane waves, some bent by others, whose wave numbers are whole numbers
// of turns across 256 x 224 pixels: it repeats every 16 x 14 tiles, which are all the picture
// needs (224, the sheet's limit), and the 21 x 16 tiles the first screen draws join up without
// a seam.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "scenes/plasma_colours.h"
#include "tiled_picture.h"

namespace data {
namespace {

constexpr int kWidth = 336, kHeight = 256;             // the first screen: 21 x 16 tiles
constexpr int kPeriodX = 256, kPeriodY = 224;          // 16 x 14 tiles
constexpr int kLevels = 192;                           // DAC entries 0..191

double field(int x, int y) {
    const double u = 2 * M_PI * x / kPeriodX, v = 2 * M_PI * y / kPeriodY;
    return std::sin(u + 1.4 * std::sin(v + 0.6)) + 0.9 * std::sin(2 * v - u + 1.1 + 0.8 * std::sin(u + 2.0)) +
           0.7 * std::sin(u + v + 2.3 + 0.9 * std::sin(2 * u - v)) + 0.45 * std::sin(2 * u + 3 * v + 0.4);
}

// Level of every pixel of one period, by the rank of its field value.
std::vector<uint8_t> period_levels() {
    std::vector<double> values(std::size_t(kPeriodX) * kPeriodY);
    for (int y = 0; y < kPeriodY; ++y) {
        for (int x = 0; x < kPeriodX; ++x) values[std::size_t(y) * kPeriodX + x] = field(x, y);
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    // Between two levels, a 4 x 4 ordered pattern (whose period divides the field's) by the
    // rank's fraction, so that a wide band fades into the next instead of ending in a step.
    std::vector<uint8_t> levels(values.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const std::size_t at = order[rank];
        const double level = double(rank) * (kLevels - 1) / double(order.size());
        const int x = int(at % kPeriodX), y = int(at / kPeriodX);
        levels[at] = uint8_t(int(level) + (level - std::floor(level) > bayer_threshold(Bayer::four, x, y) ? 1 : 0));
    }
    return levels;
}

void write_plasma(const std::filesystem::path& root) {
    // The colours of the scene's first frame: cycle entries 0..191 at DAC entries 0..191.
    Palette palette;
    for (int i = 0; i < kLevels; ++i) {
        palette.entries.push_back({plasma_colours[3 * i], plasma_colours[3 * i + 1], plasma_colours[3 * i + 2]});
    }
    const std::vector<uint8_t> levels = period_levels();
    Canvas picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) picture.set(x, y, levels[std::size_t(y % kPeriodY) * kPeriodX + x % kPeriodX]);
    }
    write_tiled_picture(root, "maps/9_plasma", picture, palette, TileSlots::scene);
}

}  // namespace

const WriterRegistration plasma_files("maps/9_plasma", write_plasma);

}  // namespace data
