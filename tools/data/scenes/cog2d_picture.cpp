// The flat cogs' picture: a train of meshing cogs that the colour cycle turns.
//
// The scene rotates five 32-entry patterns one entry a frame, all in one phase: DAC entry
// 32g + i shows entry (p + i) mod 32 of pattern g at phase p. Every pixel of a cog is painted by
// its angle round the cog's centre: entry = band base + (angle x 16 T / turn + offset) mod 32 for
// a cog of T teeth, so a turn spans 16 T entries and one pattern period (32 entries) two teeth.
// One entry a frame then turns a cog by 1/16 of a tooth a frame whatever its size: the teeth of
// neighbours pass their point of contact at the same speed, as meshing teeth do. Each cog counts
// its angle the other way round from the cog it meshes with, so neighbours turn in opposite
// senses, and its offset puts a gap of its own where its neighbour's tooth reaches in.
//
// From the axle out: a jewel bearing in its gold setting, the hub (grey 1), a ring of slots
// (grey 2: lit bars and black slots), the web (grey 0, a sheen that goes round), the rim (grey
// 1), the teeth (colour 0: teeth, their black flanks and the background blue between them) and
// the line over the tooth tops (colour 1: black over a tooth, background between). The middle
// cogs are wheels instead: their webs are spokes in the teeth's band, with the background
// between them. Where two cogs' rings overlap the pixel goes to the cog whose pitch circle is
// nearer, so the teeth meet on the pitch line.
//
// The cycled colours are the tables' steel greys; the colour is in what stands still. The
// train turns in a well cut into a brass plate, a watch movement's, finished in diagonal
// stripes: the well's floor is the background blue the teeth show between them, so the cogs'
// edges meet it without a seam, and its cut edge is lit along the bottom and in shade along the
// top. The jewels, the settings and the plate are round or still, so they need not turn.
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
constexpr int kBandEntries = 32;
constexpr double kModule = 5;  // pitch radius = teeth x module / 2

// The scene's patterns at phase 0, as its tables give them: the sheet's entries 0-159.
constexpr std::array<std::array<uint8_t, 32>, 3> kGreyPatterns{{
    {40, 41, 41, 42, 43, 44, 44, 45, 46, 47, 47, 48, 49, 50, 51, 51, 51, 51, 50, 49, 48, 47, 47, 46, 45, 44, 44, 43, 42, 41, 41, 40},
    {43, 42, 41, 40, 39, 37, 36, 35, 34, 33, 32, 31, 29, 28, 27, 26, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43},
    {0, 26, 25, 24, 24, 23, 22, 21, 20, 0, 0, 0, 0, 0, 0, 0, 0, 16, 16, 17, 18, 18, 19, 20, 21, 0, 0, 0, 0, 0, 0, 0},
}};
struct Run {
    int first, last;
    Colour6 colour;
};
constexpr Colour6 kBackground{11, 12, 18}, kBlack{0, 0, 0};
constexpr Colour6 grey(uint8_t level) { return {level, level, level}; }
const std::array<std::vector<Run>, 2> kColourPatterns{{
    {{0, 0, kBlack}, {1, 1, grey(26)}, {2, 2, grey(25)}, {3, 4, grey(24)}, {5, 5, grey(23)}, {6, 6, grey(22)},
     {7, 7, grey(21)}, {8, 8, grey(20)}, {9, 9, kBlack}, {10, 15, kBackground}, {16, 16, kBlack}, {17, 18, grey(16)},
     {19, 19, grey(17)}, {20, 21, grey(18)}, {22, 22, grey(19)}, {23, 23, grey(20)}, {24, 24, grey(21)},
     {25, 25, kBlack}, {26, 31, kBackground}},
    {{0, 0, kBackground}, {1, 8, kBlack}, {9, 16, kBackground}, {17, 24, kBlack}, {25, 31, kBackground}},
}};
constexpr double kToothCentre = 4.5;  // entries 1-8 of colour 0; its gaps are centred 8 further on

enum Band : uint8_t { kWeb = 0, kHubAndRim = 1, kSlots = 2, kTeeth = 3, kToothTops = 4 };

struct Inks {
    uint8_t background, hole, outline;
    uint8_t jewel;   // 3: dark, ruby, its glint
    uint8_t gold;    // 2: the setting, its light
    uint8_t brass;   // kBrassShades, dark to light: the plate's stripes
    uint8_t edge;    // 2: the well's cut edge in shade, and lit
};
constexpr int kBrassShades = 4;

Palette cog2d_palette(Inks& inks) {
    Palette palette;
    for (const auto& levels : kGreyPatterns) {
        std::vector<Colour6> band;
        for (uint8_t level : levels) band.push_back(grey(level));
        palette.add(band);
    }
    for (const auto& pattern : kColourPatterns) {
        std::vector<Colour6> band(kBandEntries);
        for (const Run& run : pattern) {
            for (int e = run.first; e <= run.last; ++e) band[std::size_t(e)] = run.colour;
        }
        palette.add(band);
    }
    inks.background = palette.add({kBackground});
    inks.hole = palette.add({{3, 3, 7}});
    inks.outline = palette.add({{5, 5, 9}});
    inks.jewel = palette.add({{24, 2, 10}, {50, 6, 18}, {63, 44, 52}});
    inks.gold = palette.add({{38, 26, 6}, {58, 46, 16}});
    inks.brass = palette.add(hue_shifted_ramp({.hue = 40, .saturation = 0.5, .dark = 0.27, .light = 0.37, .shift = 0.15}, kBrassShades));
    inks.edge = palette.add({{14, 9, 3}, {60, 52, 30}});
    return palette;
}

struct Cog {
    double x, y;
    int teeth;
    int sense;  // +1 or -1: which way round its angle is counted
    double offset = 0;  // entries
    bool spoked = false;  // a wheel: spokes in the teeth's band for a web
    double pitch() const { return teeth * kModule / 2; }
    double tip() const { return pitch() + kModule; }
    double root() const { return pitch() - 1.25 * kModule; }
    // Entries along its angle at (px, py), before the modulo.
    double entries_at(double px, double py) const {
        const double turn = std::atan2(py - y, px - x) / (2 * M_PI);
        return sense * turn * 16 * teeth + offset;
    }
};

// Each cog after the first meshes with the one `with` names, at `angle` degrees from it.
struct Placement {
    int with;
    double angle;
    int teeth;
};

std::vector<Cog> cog_train() {
    std::vector<Cog> cogs{{118, 132, 28, +1}};
    const std::array<Placement, 4> train{{{0, -32, 16}, {1, 38, 12}, {2, 84, 20}, {0, -146, 12}}};
    for (const Placement& p : train) {
        const Cog& a = cogs[std::size_t(p.with)];
        Cog b{0, 0, p.teeth, -a.sense};
        const double distance = a.pitch() + b.pitch(), radians = p.angle * M_PI / 180;
        b.x = a.x + distance * std::cos(radians);
        b.y = a.y + distance * std::sin(radians);
        // At the contact point the neighbour shows the middle of a gap where `a` shows a tooth's.
        const double cx = a.x + a.pitch() * std::cos(radians), cy = a.y + a.pitch() * std::sin(radians);
        b.offset = a.entries_at(cx, cy) + 8 - b.entries_at(cx, cy);
        cogs.push_back(b);
    }
    // The first cog's offset puts a tooth's middle at its top: only the relative phases matter.
    (void)kToothCentre;
    // The two middle-sized cogs are wheels.
    for (Cog& cog : cogs) cog.spoked = cog.teeth == 16 || cog.teeth == 20;
    return cogs;
}

// The bearing at the axle: a ruby lit from the upper left in a gold setting, round and still.
uint8_t jewel(const Cog& cog, double px, double py, const Inks& inks) {
    const double r = 0.16 * cog.pitch(), dx = px - cog.x, dy = py - cog.y, d = std::hypot(dx, dy);
    if (d > r - 1.2) return uint8_t(inks.gold + (dx + dy < 0 ? 1 : 0));
    if (std::hypot(dx + 0.35 * r, dy + 0.35 * r) < 0.25 * r) return uint8_t(inks.jewel + 2);
    return uint8_t(inks.jewel + (dx + dy < 0.3 * r ? 1 : 0));
}

uint8_t cog_pixel(const Cog& cog, double px, double py, const Inks& inks) {
    const double d = std::hypot(px - cog.x, py - cog.y), r = cog.pitch();
    const int entry = int(std::floor(cog.entries_at(px, py))) & (kBandEntries - 1);
    auto band = [&](Band b) { return uint8_t(kBandEntries * b + entry); };
    if (d < 0.16 * r) return jewel(cog, px, py, inks);
    if (d < 0.28 * r) return band(kHubAndRim);
    if (d < 0.31 * r) return inks.outline;
    if (cog.spoked) {
        if (d < 0.34 * r) return band(kHubAndRim);
        if (d < cog.root() - 5) return band(kTeeth);
        if (d < cog.root() - 3) return inks.outline;
        if (d < cog.root()) return band(kHubAndRim);
        if (d < cog.tip()) return band(kTeeth);
        return band(kToothTops);
    }
    if (d < 0.6 * r) return band(kSlots);
    if (d < 0.63 * r) return inks.outline;
    if (d < cog.root() - 3) return band(kWeb);
    if (d < cog.root()) return band(kHubAndRim);
    if (d < cog.tip()) return band(kTeeth);
    return band(kToothTops);
}

// The plate round the well: how far (x, y) lies outside the well, which runs kWellMargin
// pixels beyond every cog's tooth tops.
constexpr double kWellMargin = 4;

double outside_well(const std::vector<Cog>& cogs, double px, double py) {
    double nearest = 1e9;
    for (const Cog& cog : cogs) nearest = std::min(nearest, std::hypot(px - cog.x, py - cog.y) - cog.tip() - kWellMargin);
    return nearest;
}

uint8_t plate_pixel(const std::vector<Cog>& cogs, int x, int y, const Inks& inks) {
    const double px = x + 0.5, py = y + 0.5, out = outside_well(cogs, px, py);
    if (out < 0) return inks.background;
    if (out < 2) {
        // The cut edge: which way it faces, from the well's outline a pixel further on.
        const double below = outside_well(cogs, px, py + 1.5);
        return below < out ? uint8_t(inks.edge) : uint8_t(inks.edge + 1);
    }
    // Diagonal stripes 16 pixels apart, each lit across its width, blended by a 4 x 4 dither.
    const double across = ((x + y) % 16) / 16.0;
    const double t = 0.5 + 0.5 * std::sin(2 * M_PI * across);
    return dithered_shade(inks.brass, kBrassShades, t, Bayer::four, x, y);
}

void write_cog2d(const std::filesystem::path& root) {
    Inks inks{};
    const Palette palette = cog2d_palette(inks);
    const std::vector<Cog> cogs = cog_train();
    Canvas picture(kWidth, kHeight, inks.background);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // The cog whose pitch circle is nearest, if the pixel is within its tooth-top line.
            const Cog* owner = nullptr;
            double nearest = 0;
            for (const Cog& cog : cogs) {
                const double from_pitch = std::hypot(px - cog.x, py - cog.y) - cog.pitch();
                if (from_pitch < kModule + 1.2 && (!owner || from_pitch < nearest)) {
                    owner = &cog;
                    nearest = from_pitch;
                }
            }
            if (owner) {
                picture.set(x, y, cog_pixel(*owner, px, py, inks));
                continue;
            }
            picture.set(x, y, plate_pixel(cogs, x, y, inks));
        }
    }
    write_tiled_picture(root, "maps/6_cog2d", picture, palette, TileSlots::scene);
}

}  // namespace

const WriterRegistration cog2d_files("maps/6_cog2d", write_cog2d);

}  // namespace data
