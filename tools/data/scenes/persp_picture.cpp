// The perspective scene's picture: a green speedway running to a dusk horizon.
//
// The scene rotates each of five 32-colour bands one entry a frame: DAC entry 32g + i shows
// entry (p + i) mod 32 of pattern g at phase p, so a colour moves from entry i + 1 to entry i.
// Every floor pixel is painted with its band's base plus its depth modulo 32, depth growing
// away from the viewer: a stripe so steps from greater depth to smaller one entry a frame, and
// the stripes run at the viewer, spreading as they come as perspective has them. The depth of
// floor row y is kDepthScale / (y - horizon), in entries; every band shares it, so the road,
// its lines and the fields move as one ground.
//
// The floor is cut into lanes by lines through the vanishing point (road, centre line, edge
// lines, verges, fields), so each tile row holds a few plain tiles and the tiles the lane lines
// cross. Towards the horizon a row of true perspective would span more entries than the
// patterns' narrowest stripes (two entries): a stripe would land on some frames between two
// rows and vanish, and the far rows would flicker dot by dot. So the depth grows by at most
// kMostEntriesARow a row: every stripe is on some row at every frame and steps from row to row
// as a band, and the floor fades into a still haze through an ordered dither before the
// foreshortening shows. Sky, sun, hills and haze use entries 160 and up, which the cycle leaves
// alone.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "tiled_picture.h"

namespace data {
namespace {

constexpr int kWidth = 336, kHeight = 256;
constexpr int kHorizon = 96;          // first floor row
constexpr double kVanishingX = 160;   // the middle of the 320 columns seen
constexpr double kDepthScale = 3600;  // entries x rows
constexpr double kMostEntriesARow = 2;
constexpr int kBandEntries = 32;

// The scene's five patterns, entry ranges and colours as the scene's tables give them: the
// sheet's entries 0-159 are phase 0, what the first frame shows.
struct Run {
    int first, last;
    Colour6 colour;
};
constexpr Colour6 kPale{53, 63, 53}, kLight{23, 52, 20}, kMid{13, 46, 10}, kGreen{4, 30, 5}, kOlive{6, 23, 2},
    kDark{3, 15, 0}, kBlack{0, 0, 0};
const std::array<std::vector<Run>, 5> kPatterns{{
    {{0, 29, kPale}, {30, 31, kGreen}},
    {{0, 3, kPale}, {4, 5, kLight}, {6, 25, kMid}, {26, 27, kGreen}, {28, 29, kOlive}, {30, 31, kDark}},
    {{0, 1, kPale}, {2, 3, kLight}, {4, 25, kGreen}, {26, 29, kDark}, {30, 31, kBlack}},
    {{0, 1, kPale}, {2, 3, kGreen}, {4, 29, kDark}, {30, 31, kBlack}},
    {{0, 1, kPale}, {2, 3, kOlive}, {4, 5, kDark}, {6, 11, kBlack}, {12, 15, kDark}, {16, 23, kBlack}, {24, 25, kDark},
     {26, 27, kBlack}, {28, 29, kDark}, {30, 31, kBlack}},
}};

// The bands by what they paint.
enum Band : uint8_t { kLines = 0, kFields = 1, kVerges = 2, kRoad = 3, kFarFields = 4 };

// The lanes, by |x - vanishing x| / (y - horizon), the tangent of the lane line's angle.
struct Lane {
    double out_to;
    Band band;
    double phase;  // entries added to the depth, so that neighbouring lanes' stripes interleave
};
const std::array<Lane, 6> kLanes{{{0.045, kLines, 0},
                                  {0.95, kRoad, 0},
                                  {1.06, kLines, 16},
                                  {1.45, kVerges, 8},
                                  {2.7, kFields, 0},
                                  {1e9, kFarFields, 20}}};

struct Inks {
    uint8_t sky;        // 14 shades, zenith to horizon
    uint8_t sun;        // 6, top to bottom
    uint8_t hills;      // 3, far to near
    uint8_t haze;       // 3, the horizon's own colour down into the floor's
};
constexpr int kSkyShades = 14, kSunShades = 6;

Palette persp_palette(Inks& inks) {
    Palette palette;
    for (const auto& pattern : kPatterns) {
        std::vector<Colour6> band(kBandEntries);
        for (const Run& run : pattern) {
            for (int e = run.first; e <= run.last; ++e) band[std::size_t(e)] = run.colour;
        }
        palette.add(band);
    }
    // Dusk: deep violet at the zenith through rose to a warm glow on the horizon.
    std::vector<Colour6> sky = linear_ramp({6, 3, 20}, {30, 10, 34}, 7);
    const std::vector<Colour6> low = linear_ramp({38, 13, 33}, {62, 42, 24}, 7);
    sky.insert(sky.end(), low.begin(), low.end());
    inks.sky = palette.add(sky);
    inks.sun = palette.add(linear_ramp({63, 60, 30}, {62, 24, 30}, kSunShades));
    inks.hills = palette.add({{16, 6, 28}, {11, 5, 22}, {6, 4, 14}});
    inks.haze = palette.add({{34, 20, 30}, {20, 24, 20}, {8, 20, 8}});
    return palette;
}

double bayer4(int x, int y) { return bayer_threshold(Bayer::four, x, y); }

void draw_sky(Canvas& c, const Inks& inks) {
    for (int y = 0; y < kHorizon; ++y) {
        const double t = double(y) / (kHorizon - 1);
        for (int x = 0; x < kWidth; ++x) c.set(x, y, dithered_shade(inks.sky, kSkyShades, t, Bayer::four, x, y));
    }
    // The setting sun: a disc cut by bands that thicken towards the horizon.
    constexpr int kSunRadius = 46, kSunTop = kHorizon - kSunRadius;
    for (int y = kSunTop; y < kHorizon; ++y) {
        const int from_top = y - kSunTop;
        const int band = std::max(0, from_top - 16);
        if (band > 0 && band % 8 >= 8 - band / 5) continue;  // the cut lines, widening downwards
        const double dy = kHorizon - 0.5 - y;
        const double half = std::sqrt(std::max(0.0, double(kSunRadius * kSunRadius) - dy * dy));
        const double t = double(from_top) / kSunRadius;
        for (int x = int(std::ceil(kVanishingX - half)); x < kVanishingX + half; ++x) {
            c.set(x, y, dithered_shade(inks.sun, kSunShades, t, Bayer::four, x, y));
        }
    }
    // Two ranges of hills on either side of the sun, the nearer one darker and lower.
    auto ridge = [](double x, double peak_x, double height, double width) {
        return height * std::max(0.0, 1 - std::fabs(x - peak_x) / width);
    };
    for (int x = 0; x < kWidth; ++x) {
        const double far = std::max({ridge(x, 20, 30, 70), ridge(x, 78, 20, 40), ridge(x, 262, 26, 60),
                                     ridge(x, 318, 34, 54)});
        const double near = std::max({ridge(x, 0, 18, 60), ridge(x, 50, 10, 36), ridge(x, 290, 14, 46),
                                      ridge(x, 336, 20, 40)});
        for (int y = kHorizon - int(far); y < kHorizon; ++y) c.set(x, y, uint8_t(inks.hills));
        for (int y = kHorizon - int(near); y < kHorizon; ++y) c.set(x, y, uint8_t(inks.hills + 1));
        if (near > 0) c.set(x, kHorizon - int(near), uint8_t(inks.hills));  // a lit crest
    }
    for (int x = 0; x < kWidth; ++x) c.set(x, kHorizon - 1, uint8_t(inks.hills + 2));
}

// The depth, in entries, of the floor `rows` rows below the horizon: kDepthScale / rows where a
// row spans at most kMostEntriesARow entries of it, and nearer the horizon on at that rate.
double floor_depth(double rows) {
    const double steep = std::sqrt(kDepthScale / kMostEntriesARow);  // where d/dr (S / r) = -k
    return rows >= steep ? kDepthScale / rows : kDepthScale / steep + kMostEntriesARow * (steep - rows);
}

void draw_floor(Canvas& c, const Inks& inks) {
    constexpr double kHazeFrom = 30, kHazeTo = 3;  // rows below the horizon: clear, all haze
    for (int y = kHorizon; y < kHeight; ++y) {
        const double rows = y - kHorizon + 0.5;
        const double depth = floor_depth(rows);
        const double haze = std::clamp((kHazeFrom - rows) / (kHazeFrom - kHazeTo), 0.0, 1.0);
        for (int x = 0; x < kWidth; ++x) {
            if (haze > bayer4(x, y)) {
                // The haze itself goes from the horizon's colour into the floor's green.
                const int shade = std::min(2, int((1 - haze) * 3));
                c.set(x, y, uint8_t(inks.haze + shade));
                continue;
            }
            const double slope = std::fabs(x + 0.5 - kVanishingX) / rows;
            const Lane* lane = &kLanes.front();
            while (slope > lane->out_to) ++lane;
            const int entry = int(std::floor(depth + lane->phase)) % kBandEntries;
            c.set(x, y, uint8_t(kBandEntries * lane->band + entry));
        }
    }
}

void write_persp(const std::filesystem::path& root) {
    Inks inks{};
    const Palette palette = persp_palette(inks);
    Canvas picture(kWidth, kHeight, inks.sky);
    draw_sky(picture, inks);
    draw_floor(picture, inks);
    write_tiled_picture(root, "maps/3_persp", picture, palette, TileSlots::scene);
}

}  // namespace

const WriterRegistration persp_files("maps/3_persp", write_persp);

}  // namespace data
