// The tower scene's picture, a lighthouse tower on a rock at night, and its two bats.
//
// The scene rewrites DAC entries 0-207 every frame and leaves 208-255 alone. DAC entry j of a
// band shows table entry j + p, p moving up by one a frame for bands 1, 3 and 4, every second
// frame for band 2, and down by one every second frame for the near bands (128-207). What each
// band paints:
//   band 1 (0-31), steady grey with a dark notch: the moon's silver path on the sea;
//   band 2 (32-63), grey with a yellow light between black edges: the lantern's glass, indexed
//     by the angle round the lantern, so that the lamp turns inside it once every 64 frames;
//   band 3 (64-95), dark blue-grey with a black notch: the sea;
//   band 4 (96-127), the wall's grey with a warm glow: the wall round the two torches, indexed
//     by rings and sectors round each flame, so that the glow flickers over the stones;
//   near 3 to near 5 (160-207), dark green with black and a little teal: the grass blades.
// Sea and silver path run in rows whose indices go one way on one line and the other way on
// the next, so the water shimmers instead of sliding. Everything else is in 208-249.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "bmp_writer.h"
#include "cycled_colours.h"
#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "sprite_sheet.h"
#include "tiled_picture.h"

namespace data {
namespace {

constexpr int kWidth = 336, kHeight = 256;  // 21 x 16 tiles, 320 x 240 seen
constexpr int kBandColours = 32, kNearColours = 16;

constexpr int kHorizon = 150;
constexpr int kTowerX = 152;  // the tower's axis
constexpr int kShore = 206;   // the top of the grass at its lowest

Colour6 grey(uint8_t v) { return {v, v, v}; }

// The tables at their starting phase, for the sheet's colour table.
std::vector<std::vector<Colour6>> tower_bands() {
    const Colour6 black{0, 0, 0};
    return {from_runs({{1, grey(16)}, {2, grey(26)}, {25, grey(31)}, {2, grey(26)}, {1, grey(16)}, {1, black}}),
            from_runs({{1, grey(16)}, {1, grey(26)}, {10, grey(31)}, {1, black}, {1, {54, 35, 8}}, {4, {57, 57, 3}},
                       {1, {54, 35, 8}}, {1, black}, {9, grey(31)}, {1, grey(26)}, {1, grey(16)}, {1, black}}),
            from_runs({{1, {6, 6, 7}}, {2, {9, 9, 10}}, {25, {10, 11, 13}}, {2, {9, 9, 10}}, {1, {6, 6, 7}}, {1, black}}),
            from_runs({{21, grey(20)}, {1, grey(13)}, {1, black}, {1, {16, 10, 5}}, {1, {21, 13, 6}}, {3, {30, 16, 6}},
                       {1, {21, 13, 6}}, {1, {16, 10, 5}}, {1, black}, {1, grey(13)}})};
}

struct Inks {
    uint8_t silver = 0, lantern = 32, sea = 64, glow = 96, near = 128;
    uint8_t sky = 0;  // 7 shades, darkest at the top
    int sky_shades = 7;
    uint8_t star = 0;   // 2
    uint8_t moon = 0;   // 4, dark to light
    uint8_t stone = 0;  // 4: dark, shade, the glow's own grey (20), lit
    uint8_t roof = 0;   // 3
    uint8_t window = 0; // 2: orange, yellow
    uint8_t wood = 0;   // 2
    uint8_t flame = 0;  // 2: orange, yellow-white
    uint8_t rock = 0;   // 3
    uint8_t bat = 0;    // 5: body, wing, wing light, ear pink, eye red
    uint8_t wisp = 0;   // 4: the far bat's disc of moonlight, its core to its edge
    uint8_t grass = 0;  // the ground between the blades, darker than near 5's green
    uint8_t ink = 0;    // outline
};

Palette scene_palette(Inks& ink) {
    Palette p;
    for (const auto& band : tower_bands()) p.add(band);
    for (const auto& table : near_band_colours()) p.add(table);
    ink.sky = p.add(linear_ramp({1, 2, 9}, {9, 12, 28}, ink.sky_shades));
    ink.star = p.add({{44, 46, 56}, {63, 63, 58}});
    ink.moon = p.add({{30, 32, 30}, {44, 45, 38}, {56, 56, 46}, {63, 63, 54}});
    ink.stone = p.add({{8, 8, 12}, {13, 13, 16}, grey(20), {28, 28, 30}});
    ink.roof = p.add(hue_shifted_ramp({.hue = 350, .saturation = 0.5, .dark = 0.12, .light = 0.38, .shift = 0.3}, 3));
    ink.window = p.add({{58, 36, 8}, {63, 58, 24}});
    ink.wood = p.add({{14, 8, 4}, {22, 13, 6}});
    ink.flame = p.add({{63, 30, 4}, {63, 61, 40}});
    ink.rock = p.add({{6, 7, 12}, {11, 12, 18}, {17, 18, 25}});
    ink.bat = p.add({{11, 7, 16}, {21, 13, 28}, {32, 22, 40}, {46, 24, 36}, {63, 12, 8}});
    // Moonlight, paler than the moon's own rim, fading to a blue a little above the sky's.
    ink.wisp = p.add({{50, 53, 61}, {37, 41, 57}, {25, 29, 49}, {15, 18, 38}});
    ink.ink = p.add({{3, 2, 6}});
    ink.grass = p.add({{1, 13, 8}});
    reserve_text_colours(p);
    return p;
}

int wrap(int v, int n) { return ((v % n) + n) % n; }

// ---- The sky: the ramp with a 4 x 4 ordered dither between shades, stars, the moon.

constexpr int kMoonX = 262, kMoonY = 42, kMoonR = 17;

void draw_sky(Canvas& c, const Inks& ink) {
    for (int y = 0; y < kHorizon; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            c.set(x, y, dithered_shade(ink.sky, ink.sky_shades, double(y) / kHorizon, Bayer::four, x, y));
        }
    }
    // Stars on a loose lattice, nudged by a rule so they do not line up; the brightest get rays.
    for (int k = 0; k < 46; ++k) {
        const int x = (k * 73 + (k * k * 7) % 29) % kWidth;
        const int y = (k * 41 + (k * 13) % 17) % 128;
        if (std::hypot(x - kMoonX, y - kMoonY) < kMoonR + 10) continue;
        if (std::abs(x - kTowerX) < 34) continue;
        const bool bright = k % 7 == 0;
        c.set(x, y, uint8_t(ink.star + (bright ? 1 : k % 2)));
        if (bright) {
            for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) c.set(x + dx, y + dy, ink.star);
        }
    }
    // The moon, with a soft ring of light round it and two maria.
    for (int y = kMoonY - kMoonR - 6; y <= kMoonY + kMoonR + 6; ++y) {
        for (int x = kMoonX - kMoonR - 6; x <= kMoonX + kMoonR + 6; ++x) {
            const double d = std::hypot(x - kMoonX, y - kMoonY);
            if (d > kMoonR && d <= kMoonR + 5 && bayer_threshold(Bayer::four, x, y) < 0.5 * (kMoonR + 5 - d) / 5)
                c.set(x, y, uint8_t(ink.sky + ink.sky_shades - 1));
        }
    }
    fill_circle(c, kMoonX, kMoonY, kMoonR, uint8_t(ink.moon + 2));
    fill_circle(c, kMoonX - 3, kMoonY - 3, kMoonR - 4, uint8_t(ink.moon + 3));
    fill_ellipse(c, kMoonX + 5, kMoonY - 4, 5, 4, uint8_t(ink.moon + 1));
    fill_ellipse(c, kMoonX - 6, kMoonY + 7, 4, 3, uint8_t(ink.moon + 1));
    fill_circle(c, kMoonX + 8, kMoonY + 8, 2, uint8_t(ink.moon + 1));
    draw_circle(c, kMoonX, kMoonY, kMoonR, ink.moon);
}

// ---- The sea: band 3 everywhere below the horizon, band 1 in the moon's path; rows alternate
// their direction, and a row's shift by a rule sets the ripples apart.

uint8_t water_index(uint8_t first, int x, int y) {
    const int shift = (y * 11) % kBandColours;
    const int along = (y & 1) ? x / 2 : -(x / 2);
    return uint8_t(first + wrap(shift + along, kBandColours));
}

void draw_sea(Canvas& c, const Inks& ink) {
    for (int y = kHorizon; y < kHeight; ++y) {
        const double depth = double(y - kHorizon) / (kShore - kHorizon);  // 0 at the horizon
        // The moon's path: one glint on every other line, centred under the moon, its width and
        // its sway from line to line following two slow waves, so the column looks rippled.
        const int half = int(5 + 9 * depth);
        const int width = int(std::lround(half * (0.45 + 0.55 * std::fabs(std::sin(y * 1.3)))));
        const int sway = int(std::lround(3 * std::sin(y * 0.9)));
        for (int x = 0; x < kWidth; ++x) {
            const bool path = (y - kHorizon) % 2 == 1 && std::abs(x - kMoonX - sway) < width;
            c.set(x, y, water_index(path ? ink.silver : ink.sea, x, y));
        }
    }
}

// ---- The rock and the tower.

void draw_rock(Canvas& c, const Inks& ink) {
    Canvas layer(kWidth, kHeight, 0);
    fill_polygon(layer, {{90, 222}, {104, 204}, {122, 196}, {150, 192}, {182, 195}, {204, 203}, {222, 222}}, uint8_t(ink.rock + 1));
    fill_polygon(layer, {{104, 204}, {122, 196}, {150, 192}, {140, 200}, {118, 204}}, uint8_t(ink.rock + 2));
    fill_polygon(layer, {{182, 195}, {204, 203}, {222, 222}, {196, 214}}, ink.rock);
    add_outline(layer, 0, ink.ink);
    c.blit(layer, 0, 0, 0);
}

// The tower's stone at column x of its body: lit on the left, the wall's own grey in the middle
// (the grey of band 4, round the torches), in shade to the right; courses of stone every 6
// lines, their joints offset on alternate courses.
uint8_t stone_at(const Inks& ink, int x, int y, int left, int right) {
    const double t = double(x - left) / (right - left);
    uint8_t v = t < 0.2 ? uint8_t(ink.stone + 3) : t < 0.62 ? uint8_t(ink.stone + 2) : t < 0.86 ? uint8_t(ink.stone + 1) : ink.stone;
    const int course = y / 6;
    const bool joint = y % 6 == 5 || (x - left + (course % 2) * 5) % 10 == 0;
    if (joint && v > ink.stone) v = uint8_t(v - 1);
    return v;
}

constexpr int kTorchY = 178;
constexpr int kTorchXs[2] = {kTowerX - 13, kTowerX + 12};
constexpr int kGlowRadius = 10;

void draw_tower(Canvas& c, const Inks& ink) {
    Canvas layer(kWidth, kHeight, 0);
    // The body narrows upwards, from 52 wide at its foot to 36 under the gallery.
    constexpr int foot = 200, neck = 80;
    for (int y = neck; y <= foot; ++y) {
        const int half = 18 + (y - neck) * 8 / (foot - neck);
        for (int x = kTowerX - half; x < kTowerX + half; ++x) layer.set(x, y, stone_at(ink, x, y, kTowerX - half, kTowerX + half));
    }
    // Lit windows, one above the other up the body.
    for (int wy : {96, 128, 156}) {
        fill_rect(layer, kTowerX - 3, wy, 6, 10, uint8_t(ink.window + 1));
        fill_rect(layer, kTowerX - 3, wy + 6, 6, 4, ink.window);
        fill_rect(layer, kTowerX - 2, wy - 1, 4, 1, uint8_t(ink.window + 1));
        draw_rect(layer, kTowerX - 4, wy - 1, 8, 12, ink.stone);
        layer.set(kTowerX - 3, wy - 1, ink.stone);
        layer.set(kTowerX + 2, wy - 1, ink.stone);
    }
    // The door, arched, between the two torches.
    fill_rect(layer, kTowerX - 6, 186, 12, 14, uint8_t(ink.wood + 1));
    fill_ellipse(layer, kTowerX - 1, 186, 5, 4, uint8_t(ink.wood + 1));
    for (int x : {kTowerX - 3, kTowerX + 1}) fill_rect(layer, x, 184, 1, 16, ink.wood);
    for (int tx : kTorchXs) {
        fill_rect(layer, tx - 1, kTorchY + 3, 3, 6, ink.wood);
        fill_rect(layer, tx - 2, kTorchY + 2, 5, 1, ink.stone);
    }
    // The gallery: a ledge on corbels with a railing.
    fill_rect(layer, kTowerX - 24, 76, 48, 4, uint8_t(ink.stone + 3));
    fill_rect(layer, kTowerX - 24, 79, 48, 1, ink.stone + 1);
    for (int x = kTowerX - 22; x < kTowerX + 22; x += 6) fill_rect(layer, x, 80, 3, 3, uint8_t(ink.stone + 1));
    fill_rect(layer, kTowerX - 23, 66, 46, 1, uint8_t(ink.stone + 2));
    for (int x = kTowerX - 23; x <= kTowerX + 22; x += 5) fill_rect(layer, x, 66, 1, 10, uint8_t(ink.stone + 1));
    // The lantern: glass round the lamp between a sill and a cap, with its glazing bars.
    constexpr int lantern_top = 48, lantern_bottom = 66, lantern_half = 14;
    for (int y = lantern_top; y < lantern_bottom; ++y) {
        for (int x = kTowerX - lantern_half; x < kTowerX + lantern_half; ++x) {
            // The angle round the lantern of the glass seen at x, as 0..15 from the left limb to
            // the right: the front half of the lamp's turn.
            const double s = (x + 0.5 - kTowerX) / lantern_half;
            const int entry = std::clamp(int(std::floor((std::asin(s) / M_PI + 0.5) * 16)), 0, 15);
            layer.set(x, y, uint8_t(ink.lantern + entry));
        }
    }
    for (int x : {kTowerX - 14, kTowerX - 7, kTowerX, kTowerX + 6, kTowerX + 13}) fill_rect(layer, x, lantern_top, 1, lantern_bottom - lantern_top, ink.ink);
    fill_rect(layer, kTowerX - lantern_half, 57, 2 * lantern_half, 1, ink.ink);
    // The cap, a cone of roof, and a ball on the top.
    fill_rect(layer, kTowerX - 17, 45, 34, 3, uint8_t(ink.roof + 1));
    fill_polygon(layer, {{kTowerX - 15, 45}, {kTowerX, 26}, {kTowerX + 15, 45}}, uint8_t(ink.roof + 1));
    fill_polygon(layer, {{kTowerX - 15, 45}, {kTowerX, 26}, {kTowerX - 6, 45}}, uint8_t(ink.roof + 2));
    fill_polygon(layer, {{kTowerX + 7, 45}, {kTowerX, 26}, {kTowerX + 15, 45}}, ink.roof);
    fill_circle(layer, kTowerX, 24, 2, uint8_t(ink.stone + 3));
    add_outline(layer, 0, ink.ink);
    c.blit(layer, 0, 0, 0);

    // The torch-light on the wall: band 4 on the wall's own grey round each flame. Its index
    // falls two entries a pixel away from the flame, and the band's entries move down one a
    // frame, so its warm colours leave the flame as a ring that swells half a pixel a frame,
    // ragged by the sector it crosses; the two torches flare half a turn apart.
    for (int t = 0; t < 2; ++t) {
        const int tx = kTorchXs[t];
        for (int y = kTorchY - kGlowRadius; y <= kTorchY + kGlowRadius; ++y) {
            for (int x = tx - kGlowRadius; x <= tx + kGlowRadius; ++x) {
                const double d = std::hypot(x - tx, y - kTorchY);
                if (d > kGlowRadius || c.at(x, y) != ink.stone + 2) continue;
                const int sector = int(std::floor((std::atan2(y - kTorchY, x - tx) + M_PI) / (2 * M_PI) * 9));
                c.set(x, y, uint8_t(ink.glow + wrap(16 * t - 2 * int(d) - sector % 3, kBandColours)));
            }
        }
        // The flame itself, steady at its heart.
        fill_rect(c, tx - 1, kTorchY - 1, 3, 3, ink.flame);
        c.set(tx, kTorchY - 2, ink.flame);
        c.set(tx, kTorchY, uint8_t(ink.flame + 1));
        c.set(tx, kTorchY - 1, uint8_t(ink.flame + 1));
    }
}

// ---- The shore in front: dark ground with blades drawn in the near bands' entries, each
// blade's index from its column, so the tables' black passes through the blades like wind, and
// their tips (near 3 and 4) catch the teal of the moonlight as it passes.

int grass_top(int x) {
    return kShore + int(std::lround(4 * std::sin(x * 0.045) + 2 * std::sin(x * 0.17 + 1)));
}

void draw_shore(Canvas& c, const Inks& ink) {
    for (int x = 0; x < kWidth; ++x) fill_rect(c, x, grass_top(x), 1, kHeight, ink.grass);
    for (int x = 0; x < kWidth; x += 3) {
        const int height = 4 + (x * 7) % 6;                 // blades of uneven height
        const int lean = (x / 3) % 3 == 0 ? 1 : 0;          // every third leans right at the tip
        const int base = grass_top(x) + 3 + (x * 5) % 4;
        const int entry = wrap(x / 2, kNearColours);
        for (int k = 0; k < height; ++k) {
            const int y = base - k;
            const int band = k == height - 1 ? 2 : k >= height - 3 ? 3 : 4;
            c.set(x + (k >= height - 2 ? lean : 0), y, uint8_t(ink.near + kNearColours * band + entry));
        }
    }
    // Deeper in the grass, shorter blades on a second row.
    for (int x = 1; x < kWidth; x += 4) {
        for (int y = grass_top(x) + 12; y < kHeight; y += 9) {
            const int entry = wrap(x / 2 + y / 3, kNearColours);
            for (int k = 0; k < 4; ++k) c.set(x + (k == 3 ? 1 : 0), y - k, uint8_t(ink.near + kNearColours * 4 + entry));
        }
    }
}

Canvas tower_picture(const Inks& ink) {
    Canvas c(kWidth, kHeight, ink.sky);
    draw_sky(c, ink);
    draw_sea(c, ink);
    draw_rock(c, ink);
    draw_tower(c, ink);
    draw_shore(c, ink);
    return c;
}

// ---- The bats: frames 0-3 the first bat's wing beat, 4-7 the second's.
//
// The first bat is never erased, and its path swings 16 pixels either way about (40, 96) in a
// figure of eight, about a pixel and a half at most from one frame to the next. So it is a bat
// far off, flying across a small glowing disc of moonlight: each new image covers the last one's
// bat (the disc reaches a pixel and a half and more past the bat on every side), and what the
// earlier images leave is the edge of their discs, ring by ring. The trail builds a ribbon of
// moonlight along the figure of eight, pale along its middle and fading to the night blue at its
// edges, narrow enough to leave the sky in the eight's two loops.

constexpr double kWispRadius = 6.0;  // from the frame's middle, (15.5, 15.5)
constexpr int kWispShades = 4;       // core to edge

// The far bat's silhouette, 7 x 4 about the middle, by wing position: up, level, down, level.
constexpr std::array<std::array<std::string_view, 4>, 4> kFarBat{{
    {"X.....X", "XX.X.XX", ".XXXXX.", "...X..."},
    {"..X.X..", "XXXXXXX", ".X.X.X.", "..X.X.."},
    {"..X.X..", ".XXXXX.", "XX.X.XX", "X.....X"},
    {"..X.X..", "XXXXXXX", ".X.X.X.", "..X.X.."},
}};

Canvas wisp_frame(const Inks& ink, int wing) {
    Canvas f(32, 32, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double dx = x - 15.5, dy = y - 15.5;
            if (std::hypot(dx, dy) > kWispRadius) continue;
            // Lit from the moon, up and to the right: the shade by the distance across the disc
            // towards it.
            const double towards_moon = (dx - dy) / std::sqrt(2.0) / kWispRadius;  // -1..1
            const int shade = std::clamp(int((1 - towards_moon) / 2 * kWispShades), 0, kWispShades - 1);
            f.set(x, y, uint8_t(ink.wisp + shade));
        }
    }
    const auto& rows = kFarBat[std::size_t(wing)];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 7; ++col) {
            if (rows[std::size_t(row)][std::size_t(col)] == 'X') f.set(12 + col, 14 + row, ink.ink);
        }
    }
    return f;
}

// The second bat, near and large, is erased and redrawn cleanly.
struct BatShape {
    int span;          // body to wing tip
    int tip_y[4];      // wing tips high, level, low and level again
    int body;          // half-width of the body
    int ear;           // ear height above the head
    int scallop;       // depth of the trailing edge's scallops
};
constexpr BatShape kLargeBat{15, {4, 12, 22, 13}, 4, 6, 4};

Canvas bat_frame(const Inks& ink, int wing, const BatShape& bat) {
    Canvas f(32, 32, 0);
    const int cx = 16, cy = 15;
    const int ty = bat.tip_y[wing];
    for (int side : {-1, 1}) {
        const Point shoulder{cx + side * (bat.body / 2 + 1), cy - 1};
        const Point tip{cx + side * bat.span, ty};
        const Point elbow{cx + side * bat.span / 2, (cy + ty) / 2 - bat.scallop / 2};
        std::vector<Point> wing_shape{shoulder, elbow, tip};
        // The trailing edge: three scallops between the finger bones, back to the body.
        for (int k = 1; k <= 3; ++k) {
            const double t = k / 3.5;
            const Point bone{int(std::lround(tip.x + (shoulder.x - tip.x) * t)),
                             int(std::lround(tip.y + (cy + bat.scallop - tip.y) * t))};
            wing_shape.push_back({bone.x + side, bone.y + bat.scallop});
            wing_shape.push_back(bone);
        }
        wing_shape.push_back({shoulder.x, cy + bat.scallop});
        fill_polygon(f, wing_shape, uint8_t(ink.bat + 1));
        draw_line(f, shoulder, elbow, uint8_t(ink.bat + 2));
        draw_line(f, elbow, tip, uint8_t(ink.bat + 2));
    }
    // Body, head, ears, eyes.
    fill_ellipse(f, cx, cy + 2, bat.body, bat.body + 2, ink.bat);
    fill_circle(f, cx, cy - 2, std::max(bat.body - 1, 1), ink.bat);
    for (int side : {-1, 1}) {
        fill_polygon(f, {{cx, cy - 3}, {cx + side * (bat.body + 1), cy - 3 - bat.ear}, {cx + side * (bat.body + 1), cy - 2}}, ink.bat);
        if (bat.body > 2) f.set(cx + side * bat.body, cy - 2 - bat.ear / 2, uint8_t(ink.bat + 3));
        f.set(cx + side, cy - 2, uint8_t(ink.bat + 4));
    }
    add_outline(f, 0, ink.ink);
    return f;
}

void write_tower(const std::filesystem::path& root) {
    Inks ink;
    const Palette palette = scene_palette(ink);
    write_tiled_picture(root, "maps/10_tower", tower_picture(ink), palette, TileSlots::scene);
    std::vector<Canvas> frames;
    for (int wing = 0; wing < 4; ++wing) frames.push_back(wisp_frame(ink, wing));
    for (int wing = 0; wing < 4; ++wing) frames.push_back(bat_frame(ink, wing, kLargeBat));
    write_bmp(root / "sprites/bat.bmp", sprite_sheet(frames, 32, 4), palette, BmpLayout::sprite_sheet());
}

}  // namespace

const WriterRegistration tower_files("maps/10_tower", write_tower);

}  // namespace data
