// The turning cog: a 3-D spur gear of twelve teeth with a recessed web, a hub boss and its axle, seen almost edge-on and turning through one tooth in 60 frames of 80 x 132 pixels,
// rebuilt by the scene line by line from a library of 352 rows; and the riveted steel panel
// whose window it turns in.
//
// The scene copies frame f's line y from the library row that cog3d_rows names and lights the
// rows' pixels, shade indices 0-79, with shade set f mod 30 of cog3d_shades. Frame 0's row
// choices and shade sets 0 and 1 are given; this file renders the cog (its frames in grey
// levels, as the shades can show them), continues the shade sets, and chooses the library rows
// and the other 59 frames' choices by a vector quantisation of all 7 920 frame lines, frame 0's
// choices held (row_library.h). One run of it serves both outputs: the sheet (the rows in slots
// 32-141 in the order the scene reads them, the panel in the slots left) and the C++ source of
// the two tables, so they always agree.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "row_library.h"
#include "tiled_picture.h"
#include "tiler.h"

namespace data {
namespace {

constexpr int kFrames = 60, kLines = 132, kLineWidth = 80;
constexpr int kShadeSets = 30, kShades = 80;
constexpr int kLibraryRows = 352, kLibraryFirstSlot = 32;
constexpr int kLibraryStart = 0xC7F0, kLibraryRowBytes = 20;
constexpr int kBoxX = 112, kBoxY = 44;  // the cog's box on the 336 x 256 picture

// ---- What is given.

// Frame 0's library rows, lines 0 to 131.
constexpr std::array<int, kLines> kFrame0Rows{
    240, 240, 241, 242, 64,  49,  50,  50,  51,  52,  52,  53,  54,  54,  55,  40,  41,  41,  42,  43,
    43,  44,  45,  45,  30,  31,  31,  144, 161, 162, 163, 164, 181, 183, 184, 185, 202, 203, 204, 205,
    222, 223, 288, 289, 290, 290, 291, 292, 292, 293, 294, 294, 295, 296, 296, 297, 298, 298, 299, 300,
    300, 285, 286, 286, 287, 0,   0,   1,   1,   1,   2,   2,   3,   3,   4,   4,   20,  21,  21,  22,
    22,  22,  23,  23,  24,  24,  25,  25,  25,  26,  26,  27,  27,  27,  28,  28,  29,  29,  30,  30,
    30,  31,  31,  318, 319, 239, 239, 238, 237, 236, 236, 219, 218, 217, 217, 216, 215, 214, 214, 197,
    196, 196, 195, 194, 193, 193, 192, 64,  67,  87,  90,  110};

using ShadeSet = std::array<int, kShades>;
constexpr ShadeSet kShadeSet0{23, 22, 22, 22, 22, 22, 33, 33, 29, 29, 32, 32, 32, 32, 29, 29, 33, 23, 22, 22,
                              22, 21, 17, 15, 13, 9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  16,
                              22, 33, 33, 33, 29, 29, 29, 32, 32, 32, 32, 32, 32, 29, 29, 29, 33, 9,  9,  9,
                              9,  9,  9,  9,  13, 15, 15, 17, 19, 21, 22, 22, 22, 22, 23, 33, 29, 32, 32, 29};
constexpr ShadeSet kShadeSet1{23, 22, 22, 22, 22, 33, 33, 29, 29, 32, 32, 32, 32, 29, 29, 33, 23, 22, 22, 22,
                              21, 17, 15, 13, 9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  17, 33,
                              33, 33, 29, 29, 29, 32, 32, 32, 32, 32, 32, 29, 29, 29, 33, 33, 9,  9,  9,  9,
                              9,  9,  9,  9,  13, 15, 17, 19, 21, 22, 22, 22, 22, 23, 33, 29, 32, 32, 29, 33};

// ---- The shade sets.
//
// From set 0 to set 1 the entries move in runs: 1-38 one entry towards the start, 39-56 two,
// 65-79 one; 0, 57-63 and 64 stay. Sets 2-29 carry on the same way, each run a window sliding
// along a course of levels: set s shows course position j + speed x s at its entry j. After 30
// sets every window must be back at set 0's levels, so a course goes on, past what set 1 shows,
// into set 0's levels again (30 x speed positions on); where a window is longer than that
// (entries 1-38), the levels it holds on both counts turn from the one to the other a little
// each set.
struct Run {
    int first, length, speed;
    std::vector<int> bridge;  // the course between set 1's last level and set 0's first again
};

std::vector<ShadeSet> shade_sets() {
    const std::array<Run, 3> runs{{
        {1, 38, 1, {}},
        // A tooth of light and its gap a half course long, again and again.
        {39, 18, 2, {9, 9, 9, 9, 9, 9, 9, 11, 13, 15, 16, 22, 33, 33, 33, 29, 29, 29, 32, 32, 32, 32, 32, 32, 29, 29, 29,
                     33, 33, 9, 9, 9, 9, 9, 9, 9, 9, 11, 13, 15}},
        // After the last tooth the light falls away to the run's first level.
        {65, 15, 1, {23, 22, 22, 21, 19, 17, 15, 13, 13, 13, 13, 13, 13, 13}},
    }};
    std::vector<ShadeSet> sets(kShadeSets, kShadeSet0);
    sets[1] = kShadeSet1;
    for (const Run& run : runs) {
        const int span = kShadeSets * run.speed;  // positions a window moves in a whole cycle
        // Course positions: set 0's window, then what set 1 adds, the bridge, then set 0 again.
        auto known = [&](int p) -> int {
            if (p < run.length) return kShadeSet0[std::size_t(run.first + p)];
            return kShadeSet1[std::size_t(run.first + p - run.speed)];
        };
        const int known_end = run.length + run.speed;
        if (known_end + int(run.bridge.size()) < span) throw std::logic_error("a shade run's bridge is short");
        for (int s = 2; s < kShadeSets; ++s) {
            for (int j = 0; j < run.length; ++j) {
                const int p = j + run.speed * s;
                int level;
                if (p >= span && p < known_end) {
                    // Shown on both counts: from set 1's level to set 0's, a step each set.
                    const double t = double(s - 1) / (kShadeSets - 1);
                    level = int(std::lround(known(p) + (kShadeSet0[std::size_t(run.first + p - span)] - known(p)) * t));
                } else if (p >= span) {
                    level = kShadeSet0[std::size_t(run.first + p - span)];
                } else if (p < known_end) {
                    level = known(p);
                } else {
                    level = run.bridge[std::size_t(p - known_end)];
                }
                sets[std::size_t(s)][std::size_t(run.first + j)] = level;
            }
        }
    }
    return sets;
}

// ---- The cog, rendered.

// Sizes in pixels of the cog's own plane, its axle along z.
constexpr int kTeeth = 12;
constexpr double kTipRadius = 60, kRootRadius = 51, kRimInside = 42, kHubRadius = 15, kAxleRadius = 5;
constexpr double kToothRootHalf = 7.6, kToothTipHalf = 4.6;  // half widths across the tooth
constexpr double kRimHalf = 14, kWebHalf = 6, kHubHalf = 18, kAxleHalf = 23;
constexpr double kFaceTurn = 65 * M_PI / 180;  // the axle's angle from the line of sight

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(Vec a) { return (1 / std::sqrt(dot(a, a))) * a; }

// The cog's axes in the world (x right, y up, z at the viewer): its face looks left and out.
const Vec kAxisX{std::cos(kFaceTurn), 0, std::sin(kFaceTurn)};
const Vec kAxisY{0, 1, 0};
const Vec kAxisZ{-std::sin(kFaceTurn), 0, std::cos(kFaceTurn)};
const Vec kLight = unit({-0.5, 0.6, 0.62});
const Vec kHalfway = unit(kLight + Vec{0, 0, 1});

// The levels the shade sets show; a rendered level is the nearest of them.
constexpr std::array<double, 11> kLevels{9, 13, 15, 17, 19, 21, 22, 23, 29, 32, 33};
constexpr double kBackdrop = 9;

double nearest_level(double v) {
    double best = kLevels[0];
    for (double level : kLevels) {
        if (std::fabs(level - v) < std::fabs(best - v)) best = level;
    }
    return best;
}

// Light on a surface of the given world normal and albedo: metal, broad light and a sharp glint.
double lit_level(Vec normal, double albedo) {
    const double diffuse = std::max(0.0, dot(normal, kLight));
    const double glint = std::pow(std::max(0.0, dot(normal, kHalfway)), 24);
    const double light = albedo * (0.16 + 0.84 * diffuse) + 0.45 * glint;
    return 9 + 24 * std::min(1.0, light);
}
// The machined faces shine; the cast web between rim and hub is duller.
constexpr double kMachined = 0.84, kCast = 0.62, kAxleSteel = 0.7;

// Renders frames into 2 x 2 samples a pixel with a depth buffer of surface points.
class CogRenderer {
public:
    std::vector<double> frame(int f) {
        depth_.assign(kSamples, -1e9);
        level_.assign(kSamples, kBackdrop);
        turn_ = -2 * M_PI / kTeeth * f / kFrames;  // the rim's front runs downwards
        caps();
        walls();
        std::vector<double> out(std::size_t(kLines) * kLineWidth);
        for (int y = 0; y < kLines; ++y) {
            for (int x = 0; x < kLineWidth; ++x) {
                double sum = 0;
                for (int s = 0; s < 4; ++s) sum += level_[std::size_t((2 * y + s / 2) * kSampleWidth + 2 * x + s % 2)];
                out[std::size_t(y) * kLineWidth + x] = nearest_level(sum / 4);
            }
        }
        return out;
    }

private:
    static constexpr int kSampleWidth = 2 * kLineWidth, kSampleHeight = 2 * kLines;
    static constexpr int kSamples = kSampleWidth * kSampleHeight;
    static constexpr double kStep = 0.3;

    // A point of the surface at cog coordinates (u, v, z) with its normal there.
    void splat(double u, double v, double z, double nu, double nv, double nz, double albedo = kMachined) {
        const Vec normal = nu * kAxisX + nv * kAxisY + nz * kAxisZ;
        if (normal.z <= 0) return;
        const Vec p = u * kAxisX + v * kAxisY + z * kAxisZ;
        const int sx = int(std::floor(2 * (p.x + kLineWidth / 2.0)));
        const int sy = int(std::floor(2 * (kLines / 2.0 - p.y)));
        if (sx < 0 || sy < 0 || sx >= kSampleWidth || sy >= kSampleHeight) return;
        const std::size_t at = std::size_t(sy) * kSampleWidth + sx;
        if (p.z <= depth_[at]) return;
        depth_[at] = p.z;
        level_[at] = lit_level(normal, albedo);
    }

    // Where tooth k stands: its middle's angle.
    double tooth_angle(int k) const { return 2 * M_PI * k / kTeeth + turn_; }

    // Half the tooth's width at distance `along` from the axle, on its middle line.
    static double tooth_half(double along) {
        return kToothRootHalf + (kToothTipHalf - kToothRootHalf) * (along - kRootRadius) / (kTipRadius - kRootRadius);
    }
    bool in_tooth(double u, double v) const {
        const double r = std::hypot(u, v);
        if (r > kTipRadius || r < kRootRadius - 1) return false;
        const double a = std::atan2(v, u) - turn_;
        const double pitch = 2 * M_PI / kTeeth;
        const double k = std::round(a / pitch);
        const double c = std::cos(a - k * pitch), s = std::sin(a - k * pitch);
        return std::fabs(r * s) <= tooth_half(r * c);
    }

    // The faces turned to the viewer: axle end, hub, web, rim with its teeth.
    void caps() {
        for (double u = -kTipRadius; u <= kTipRadius; u += kStep) {
            for (double v = -kTipRadius; v <= kTipRadius; v += kStep) {
                const double r = std::hypot(u, v);
                double half, albedo = kMachined;
                if (r < kAxleRadius) {
                    half = kAxleHalf;
                    albedo = kAxleSteel;
                } else if (r < kHubRadius) {
                    half = kHubHalf;
                } else if (r < kRimInside) {
                    half = kWebHalf;
                    albedo = kCast;
                } else if (r < kRootRadius || in_tooth(u, v)) {
                    half = kRimHalf;
                } else {
                    continue;
                }
                splat(u, v, half, 0, 0, 1, albedo);
            }
        }
    }

    // A cylinder of radius r about (cu, cv) between z0 and z1; `outward` says where it faces.
    void cylinder(double cu, double cv, double r, double z0, double z1, bool outward, double albedo,
                  bool skip_teeth = false) {
        const double step = kStep / r;
        for (double a = 0; a < 2 * M_PI; a += step) {
            const double nu = std::cos(a), nv = std::sin(a);
            const double u = cu + r * nu, v = cv + r * nv;
            if (skip_teeth && in_tooth(u + 0.5 * nu, v + 0.5 * nv)) continue;
            for (double z = z0; z <= z1; z += kStep) splat(u, v, z, outward ? nu : -nu, outward ? nv : -nv, 0, albedo);
        }
    }

    void walls() {
        cylinder(0, 0, kAxleRadius, -kAxleHalf, kAxleHalf, true, kAxleSteel);
        cylinder(0, 0, kHubRadius, -kHubHalf, kHubHalf, true, kMachined);
        cylinder(0, 0, kRimInside, -kRimHalf, kRimHalf, false, kCast);
        cylinder(0, 0, kRootRadius, -kRimHalf, kRimHalf, true, kMachined, true);
        for (int k = 0; k < kTeeth; ++k) tooth_walls(tooth_angle(k));
    }

    // The two flanks and the top of the tooth whose middle line points at angle a.
    void tooth_walls(double a) {
        const double cu = std::cos(a), cv = std::sin(a);  // along the tooth
        const double pu = -cv, pv = cu;                     // across it
        const double slope = (kToothTipHalf - kToothRootHalf) / (kTipRadius - kRootRadius);
        for (int side = -1; side <= 1; side += 2) {
            // The flank's outward normal: across the tooth, tilted back by the taper.
            const double n_along = -slope * side * side, n_across = side;
            const double len = std::hypot(n_along, n_across);
            const double nu = (n_along * cu + n_across * pu) / len, nv = (n_along * cv + n_across * pv) / len;
            for (double along = kRootRadius - 1; along <= kTipRadius; along += kStep) {
                const double across = side * tooth_half(along);
                const double u = along * cu + across * pu, v = along * cv + across * pv;
                if (std::hypot(u, v) > kTipRadius) break;
                for (double z = -kRimHalf; z <= kRimHalf; z += kStep) splat(u, v, z, nu, nv, 0);
            }
        }
        const double top_half = std::asin(kToothTipHalf / kTipRadius) + 0.02;
        for (double t = -top_half; t <= top_half; t += kStep / kTipRadius) {
            const double nu = std::cos(a + t), nv = std::sin(a + t);
            const double u = kTipRadius * nu, v = kTipRadius * nv;
            if (!in_tooth(u - 0.3 * nu, v - 0.3 * nv)) continue;
            for (double z = -kRimHalf; z <= kRimHalf; z += kStep) splat(u, v, z, nu, nv, 0);
        }
    }

    double turn_ = 0;
    std::vector<double> depth_, level_;
};

// ---- The library.

struct TurningCog {
    std::vector<ShadeSet> sets;
    RowLibrary library;
    RowError free_frames, frame0;
};

const TurningCog& turning_cog() {
    static const TurningCog cog = [] {
        TurningCog c;
        c.sets = shade_sets();
        RowProblem problem;
        problem.width = kLineWidth;
        problem.rows = kLibraryRows;
        problem.values = kShades;
        for (const ShadeSet& set : c.sets) problem.palettes.emplace_back(set.begin(), set.end());
        CogRenderer renderer;
        for (int f = 0; f < kFrames; ++f) {
            const std::vector<double> frame = renderer.frame(f);
            problem.targets.insert(problem.targets.end(), frame.begin(), frame.end());
            for (int y = 0; y < kLines; ++y) {
                problem.palette_of.push_back(f % kShadeSets);
                problem.fixed.push_back(f == 0 ? kFrame0Rows[std::size_t(y)] : -1);
            }
        }
        c.library = quantise_rows(problem, 30);
        c.free_frames = row_error(problem, c.library, [](int l) { return l >= kLines; });
        c.frame0 = row_error(problem, c.library, [](int l) { return l < kLines; });
        return c;
    }();
    return cog;
}

// ---- The panel.

struct Inks {
    uint8_t backdrop;  // the window's inside, the cog's own backdrop level
    uint8_t steel;     // 6 shades, dark to light
    uint8_t rivet;     // 3: shadow, body, glint
    uint8_t frame;     // 5: deep shadow to light edge
};
constexpr int kSteelShades = 6;

Palette cog3d_palette(const std::vector<ShadeSet>& sets, Inks& inks) {
    Palette palette;
    std::vector<Colour6> shades;
    for (int level : sets[0]) shades.push_back({uint8_t(level), uint8_t(level), uint8_t(level)});
    palette.add(shades);
    const uint8_t b = uint8_t(kBackdrop);
    inks.backdrop = palette.add({{b, b, b}});
    inks.steel = palette.add(hue_shifted_ramp({.hue = 215, .saturation = 0.16, .dark = 0.16, .light = 0.5}, kSteelShades));
    inks.rivet = palette.add({{10, 12, 16}, {30, 33, 38}, {52, 54, 58}});
    inks.frame = palette.add({{4, 4, 6}, {12, 13, 17}, {22, 24, 29}, {36, 38, 43}, {50, 52, 56}});
    return palette;
}

// Plates of 64 x 64 with bevelled seams and a rivet in each corner, lit from the top left; a
// bevelled window frame round the cog's box, and two gauges.
Canvas cog3d_panel(const Inks& inks) {
    Canvas c(336, 256, inks.steel);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 336; ++x) {
            const int px = x % 64, py = y % 64;
            // A gentle diagonal sheen across each plate, dithered.
            const double t = 0.25 + 0.5 * (1 - (px + py) / 128.0);
            uint8_t shade = dithered_shade(uint8_t(inks.steel + 1), kSteelShades - 2, t, Bayer::four, x, y);
            if (px == 0 || py == 0) shade = uint8_t(inks.steel + kSteelShades - 1);  // lit seam edge
            if (px == 63 || py == 63) shade = inks.steel;                             // shadowed seam edge
            c.set(x, y, shade);
        }
    }
    for (int py = 0; py < 256; py += 64) {
        for (int px = 0; px < 336; px += 64) {
            for (const auto& [rx, ry] : {std::pair{6, 6}, std::pair{57, 6}, std::pair{6, 57}, std::pair{57, 57}}) {
                fill_circle(c, px + rx + 1, py + ry + 1, 3, inks.rivet);
                fill_circle(c, px + rx, py + ry, 3, uint8_t(inks.rivet + 1));
                c.set(px + rx - 1, py + ry - 1, uint8_t(inks.rivet + 2));
            }
        }
    }
    // The window: an 8-pixel bevel round the box, light at the bottom right (the frame is sunk
    // into the panel), and the box inside it at the cog's backdrop.
    constexpr int kBevel = 8;
    const int x0 = kBoxX - kBevel, y0 = kBoxY - kBevel, w = kLineWidth + 2 * kBevel, h = kLines + 2 * kBevel;
    fill_rect(c, x0 - 2, y0 - 2, w + 4, h + 4, uint8_t(inks.frame + 4));
    fill_rect(c, x0 - 2, y0 - 2, w + 2, h + 2, inks.frame);
    for (int i = 0; i < kBevel; ++i) {
        const uint8_t top = uint8_t(inks.frame + 1 + (i * 3) / kBevel), bottom = uint8_t(inks.frame + 3 - (i * 2) / kBevel);
        fill_rect(c, x0 + i, y0 + i, w - 2 * i, 1, top);
        fill_rect(c, x0 + i, y0 + i, 1, h - 2 * i, top);
        fill_rect(c, x0 + i, y0 + h - 1 - i, w - 2 * i, 1, bottom);
        fill_rect(c, x0 + w - 1 - i, y0 + i, 1, h - 2 * i, bottom);
    }
    fill_rect(c, kBoxX - 1, kBoxY - 1, kLineWidth + 2, kLines + 2, inks.frame);
    fill_rect(c, kBoxX, kBoxY, kLineWidth, kLines, inks.backdrop);
    // Two gauges, each a dial with its needle at rest.
    for (const auto& [gx, gy, needle] : {std::tuple{52, 112, -0.6}, std::tuple{252, 112, 0.9}}) {
        fill_circle(c, gx + 2, gy + 2, 22, inks.frame);
        fill_circle(c, gx, gy, 22, uint8_t(inks.frame + 3));
        fill_circle(c, gx, gy, 19, uint8_t(inks.steel + kSteelShades - 1));
        for (int k = 0; k <= 8; ++k) {
            const double a = M_PI * (0.75 + 1.5 * k / 8);
            draw_line(c, {gx + int(std::lround(14 * std::cos(a))), gy + int(std::lround(14 * std::sin(a)))},
                      {gx + int(std::lround(17 * std::cos(a))), gy + int(std::lround(17 * std::sin(a)))}, inks.frame);
        }
        const double a = -M_PI / 2 + needle;
        draw_line(c, {gx, gy}, {gx + int(std::lround(15 * std::cos(a))), gy + int(std::lround(15 * std::sin(a)))},
                  uint8_t(inks.frame + 1));
        fill_circle(c, gx, gy, 2, inks.frame);
    }
    return c;
}

void write_cog3d(const std::filesystem::path& root) {
    const TurningCog& cog = turning_cog();
    Inks inks{};
    const Palette palette = cog3d_palette(cog.sets, inks);
    Canvas rows(kLineWidth, kLibraryRows, 0);
    for (int k = 0; k < kLibraryRows; ++k) {
        for (int x = 0; x < kLineWidth; ++x) rows.set(x, k, cog.library.rows[std::size_t(k) * kLineWidth + x]);
    }
    write_tiled_picture(root, "maps/7_cog3d", cog3d_panel(inks), palette, {LinearBlock{kLibraryFirstSlot, linear_tiles(rows, 0)}});
}

void write_cog3d_tables(const std::filesystem::path& folder) {
    const TurningCog& cog = turning_cog();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "cog3d_tables.cpp";
    std::FILE* out = std::fopen(file.string().c_str(), "w");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::fprintf(out,
                 "// Written by zobravine-data with the sheet maps/7_cog3d.bmp, whose library rows these offsets\n"
                 "// name. The 59 frames after frame 0 show the rendered cog with a mean error of %.3f and at\n"
                 "// most %.0f grey levels a pixel (frame 0, whose rows are given: %.3f and %.0f); %d library rows\n"
                 "// are used.\n"
                 "#include \"scenes/cog3d.h\"\n\nconst uint16_t cog3d_rows[kCogFrames * kCogLines] = {",
                 cog.free_frames.mean, cog.free_frames.worst, cog.frame0.mean, cog.frame0.worst, cog.library.used_rows);
    for (std::size_t i = 0; i < cog.library.assignment.size(); ++i) {
        if (i % kLines == 0) std::fprintf(out, "\n    // frame %zu", i / kLines);
        if (i % 12 == 0) std::fprintf(out, "\n   ");
        std::fprintf(out, " 0x%04X,", kLibraryStart + kLibraryRowBytes * cog.library.assignment[i]);
    }
    std::fprintf(out, "\n};\n\nconst uint8_t cog3d_shades[kCogShadesBytes] = {");
    for (std::size_t s = 0; s < cog.sets.size(); ++s) {
        std::fprintf(out, "\n    // set %zu", s);
        for (int i = 0; i < kShades; ++i) {
            if (i % 20 == 0) std::fprintf(out, "\n   ");
            std::fprintf(out, " %d,", cog.sets[s][std::size_t(i)]);
        }
    }
    std::fprintf(out, "\n};\n");
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

const WriterRegistration cog3d_files("maps/7_cog3d", write_cog3d);
const WriterRegistration cog3d_tables("cog3d_tables.cpp", write_cog3d_tables, WriterOutput::demo_sources);

}  // namespace data
