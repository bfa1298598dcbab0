// The rotozoom scene's texture: 4 x 4 glazed tiles of 64 texels in deep grout, dark and light
// glazes in a checkerboard, each tile carrying one bold motif (a smiling sun, a star, a heart, a
// cut gem). The scene shows it from 0.6 to 4.6 texels a block of 4 x 8 dots, so everything is
// drawn in flat bands at least three texels wide, with dark outlines against every glaze.
//
// The scene reads the texture as 65536 bytes addressed with 16-bit offsets: one step right from
// column 255 lands in column 0 of the next buffer row, and one step down from the last row in
// the first. The pattern is so drawn on a torus sheared by one row across the width: texel
// (u, v) shows the design at (u, v + u / 256), which meets itself across both edges.
//
// Buffer row 0 is the picture's bottom line, and the scene walks the buffer rows upwards as it
// walks down the screen; the design is drawn in the screen's sense (its rows downwards are the
// buffer rows upwards), so that the faces are the right way round at phase 0 and read as faces,
// not their mirror images, at every angle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bmp_writer.h"
#include "file_writers.h"
#include "palette.h"
#include "raster.h"

namespace data {
namespace {

constexpr int kSide = 256;
constexpr int kTile = 64;
constexpr int kShades = 5;
constexpr double kGrout = 2.0;   // texels each side of a tile boundary
constexpr double kBevel = 4.0;
constexpr double kOutline = 3.0;

// Entry 0 is the grout: the one texel the loader leaves unread (offset 65535, which the demo
// keeps 0) lies in a grout corner.
struct Inks {
    uint8_t grout = 0;
    uint8_t indigo, cream, sun, coral, red, gem;  // first of a ramp of kShades, darkest first
    uint8_t cheek, shine;
};

// A point of a tile, from its top-left corner, in the screen's sense.
struct Local {
    double x, y;
};

uint8_t shade(uint8_t ramp, int k) { return uint8_t(ramp + std::clamp(k, 0, kShades - 1)); }

// Lit from the top left: the band of a point on a shape whose light spot is at (lx, ly).
int light_band(Local p, double lx, double ly, double reach) {
    const double d = std::hypot(p.x - lx, p.y - ly) / reach;  // 0 at the spot, 1 at the far rim
    return d < 0.25 ? 4 : d < 0.55 ? 3 : d < 0.85 ? 2 : 1;
}

// ---- The motifs, centred in the tile; each returns an index, or -1 where the glaze shows.

int smiling_sun(Local p, const Inks& ink) {
    const double dx = p.x - 32, dy = p.y - 32, r = std::hypot(dx, dy);
    if (r > 23) return -1;
    if (r > 23 - kOutline) return shade(ink.sun, 0);
    // Eyes: upright ovals with a shine.
    for (double ex : {24.5, 39.5}) {
        const double ox = (p.x - ex) / 3.2, oy = (p.y - 26) / 5.0;
        if (ox * ox + oy * oy <= 1) {
            return std::hypot(p.x - (ex - 1), p.y - 24) < 1.3 ? ink.shine : shade(ink.sun, 0);
        }
    }
    // The smile: a thick arc of the lower half.
    const double sx = p.x - 32, sy = p.y - 29, sr = std::hypot(sx, sy);
    if (sy > 5 && sr >= 11 && sr <= 14.5 && std::fabs(sx) < 0.85 * sr) return shade(ink.sun, 0);
    for (double cx : {20.5, 43.5}) {
        const double ox = (p.x - cx) / 4.0, oy = (p.y - 37) / 2.6;
        if (ox * ox + oy * oy <= 1) return ink.cheek;
    }
    return shade(ink.sun, light_band(p, 25, 24, 34));
}

// A five-pointed star, point up.
bool in_star(Local p, double outer, double inner) {
    const double dx = p.x - 32, dy = p.y - 33;
    const double r = std::hypot(dx, dy);
    if (r > outer) return false;
    if (r < inner) return true;
    // The boundary between a point (angle 0) and the notch (36 degrees) runs straight.
    const double kPi = 3.14159265358979323846;
    double a = std::atan2(dx, -dy);                 // 0 straight up
    a = std::fmod(std::fabs(a), 2 * kPi / 5);       // within one point's sector
    if (a > kPi / 5) a = 2 * kPi / 5 - a;           // 0 at the point, pi / 5 at the notch
    const double px = outer, qx = inner * std::cos(kPi / 5), qy = inner * std::sin(kPi / 5);
    // Polar (r, a) inside the triangle (0, 0), (outer, 0), (qx, qy).
    const double x = r * std::cos(a), y = r * std::sin(a);
    return (px - qx) * y + qy * (x - px) <= 0;
}

int star(Local p, const Inks& ink) {
    if (!in_star(p, 26, 11)) return -1;
    if (!in_star(p, 26 - 1.6 * kOutline, 11 - 0.6 * kOutline)) return shade(ink.coral, 0);
    if (std::hypot(p.x - 32, p.y - 33) < 4) return shade(ink.coral, 4);
    return shade(ink.coral, light_band(p, 28, 27, 26));
}

// The heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, point down.
bool in_heart(Local p, double size) {
    const double x = (p.x - 32) / size, y = -(p.y - 31) / size;
    const double q = x * x + y * y - 1;
    return q * q * q - x * x * y * y * y <= 0;
}

int heart(Local p, const Inks& ink) {
    if (!in_heart(p, 21)) return -1;
    if (!in_heart(p, 21 - kOutline)) return shade(ink.red, 0);
    const double ox = (p.x - 23) / 4.0, oy = (p.y - 24) / 2.5;
    if (ox * ox + oy * oy <= 1) return ink.shine;
    return shade(ink.red, light_band(p, 24, 24, 30));
}

// A cut gem: a rhombus of four facets round a flat table, lit from the top left.
int gem(Local p, const Inks& ink) {
    const double dx = p.x - 32, dy = p.y - 32;
    const double d = std::fabs(dx) / 21 + std::fabs(dy) / 25;
    if (d > 1) return -1;
    if (d > 1 - kOutline / 21) return shade(ink.gem, 0);
    if (d < 0.42) return std::fabs(dx + 3) + std::fabs(dy + 4) < 3 ? ink.shine : shade(ink.gem, 3);
    if (dy < 0) return shade(ink.gem, dx < 0 ? 4 : 2);
    return shade(ink.gem, dx < 0 ? 2 : 1);
}

// One tile: grout round a bevelled glaze, the motif on top.
int tile_texel(Local p, int column, int row, const Inks& ink) {
    if (p.x < kGrout || p.y < kGrout || p.x > kTile - kGrout || p.y > kTile - kGrout) return ink.grout;
    const bool dark = (column + row) % 2 == 0;
    const int pick = (column / 2 + row) % 2;  // which of the two motifs of the glaze
    int motif = -1;
    if (dark) {
        motif = pick == 0 ? smiling_sun(p, ink) : star(p, ink);
    } else {
        motif = pick == 0 ? heart(p, ink) : gem(p, ink);
    }
    if (motif >= 0) return motif;
    const uint8_t glaze = dark ? ink.indigo : ink.cream;
    const double left = p.x - kGrout, top = p.y - kGrout, right = kTile - kGrout - p.x, bottom = kTile - kGrout - p.y;
    const double edge = std::min(std::min(left, top), std::min(right, bottom));
    if (edge < kBevel) return shade(glaze, std::min(left, top) <= std::min(right, bottom) ? 4 : 0);
    return shade(glaze, 2);
}

void write_rotozoom(const std::filesystem::path& root) {
    Palette palette;
    Inks ink;
    ink.grout = palette.add({from_hsl(262, 0.30, 0.07)});
    ink.indigo = palette.add(hue_shifted_ramp({.hue = 238, .saturation = 0.55, .dark = 0.13, .light = 0.45}, kShades));
    ink.cream = palette.add(hue_shifted_ramp({.hue = 42, .saturation = 0.60, .dark = 0.55, .light = 0.94}, kShades));
    ink.sun = palette.add(hue_shifted_ramp({.hue = 48, .saturation = 0.95, .dark = 0.20, .light = 0.82, .cool_hue = 10}, kShades));
    ink.coral = palette.add(hue_shifted_ramp({.hue = 16, .saturation = 0.90, .dark = 0.20, .light = 0.76, .cool_hue = 330}, kShades));
    ink.red = palette.add(hue_shifted_ramp({.hue = 352, .saturation = 0.85, .dark = 0.18, .light = 0.72, .cool_hue = 300}, kShades));
    ink.gem = palette.add(hue_shifted_ramp({.hue = 195, .saturation = 0.85, .dark = 0.16, .light = 0.80}, kShades));
    ink.cheek = palette.add({from_hsl(350, 0.85, 0.70)});
    ink.shine = palette.add({from_hsl(50, 0.60, 0.97)});
    // The texture's colour table is the whole scene's DAC, the zoomed window's blue included.
    reserve_text_colours(palette);

    Canvas picture(kSide, kSide);
    for (int v = 0; v < kSide; ++v) {
        for (int u = 0; u < kSide; ++u) {
            const double a = u + 0.5, b = std::fmod(v + 0.5 + (u + 0.5) / kSide, kSide);
            const int column = int(a) / kTile, row = int(b) / kTile;
            const Local p{std::fmod(a, kTile), std::fmod(b, kTile)};
            picture.set(u, kSide - 1 - v, uint8_t(tile_texel(p, column, row, ink)));
        }
    }
    write_bmp(root / "maps/11_rotoz.bmp", picture, palette, BmpLayout::raw_picture());
}

}  // namespace

const WriterRegistration rotozoom_files("maps/11_rotoz", write_rotozoom);

}  // namespace data
