// The homer scene's picture and its cloud: a round yellow duck afloat on a lake at sunset, far
// fields and a sky behind it that keep still while the duck and its water bob.
//
// The scene writes ramp colour i (the plasma cycle's first 192 colours: sky, a dark line of far
// trees, bands of fields) into DAC entry s' + i, s' the scroll of the frame before, and shows map
// row y on screen row y - s. A background pixel of map row y painted with index y + 1 so shows
// ramp colour (y - s) + 1 + (s - s'): its screen row's colour, give or take the one line the
// ramp lags behind. The bob moves the scroll by at most one line a frame, so index y + 1 is
// always among the entries written that frame for every row the view shows up to map row 190;
// the lake, from map row 191 down, and everything on it are drawn in entries 208 and up, which
// the ramp never reaches, and bob with the view.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "bmp_writer.h"
#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "scenes/plasma_colours.h"
#include "sprite_sheet.h"
#include "tiled_picture.h"

namespace data {
namespace {

constexpr int kWidth = 336, kHeight = 256;  // the first screen, 21 x 16 tiles; the view stays in it
constexpr int kRampColours = 192;
constexpr int kFirstForeground = 208;  // the ramp writes entries up to 191 + 16
constexpr int kLakeTop = 191;          // the first map row the ramp cannot always cover
constexpr int kWaterline = 214;        // where the duck sits in the water

struct HomerInks {
    uint8_t water;       // 6 shades, the far (upper) water first
    uint8_t glint, trough;
    uint8_t duck;        // 6 shades, darkest (its outline) first
    uint8_t beak;        // 3 shades, darkest first
    uint8_t eye_white, pupil, cheek;
    uint8_t reflection;  // 2 shades: the duck seen in the water
    uint8_t leaf;        // 3 shades, darkest first
    uint8_t petal;       // 2 shades
    uint8_t reed;        // 3 shades, darkest first
    uint8_t cloud;       // 4 shades: its outline, its sunlit underside, its body, its lit tops
};
constexpr int kWaterShades = 6;

Palette homer_palette(HomerInks& k) {
    Palette palette;
    // What the first frame shows, with the view at rest: ramp colour i at entry i.
    for (int i = 0; i < kRampColours; ++i) {
        palette.entries.push_back({plasma_colours[3 * i], plasma_colours[3 * i + 1], plasma_colours[3 * i + 2]});
    }
    palette.entries.resize(kFirstForeground, Colour6{});
    // The lake mirrors the sky: the warm lavender of the horizon far off, the blue of the
    // zenith close by.
    k.water = palette.add(linear_ramp({46, 40, 56}, {16, 20, 50}, kWaterShades));
    k.glint = palette.add({{60, 56, 60}});
    k.trough = palette.add({{12, 13, 38}});
    // Egg-yolk yellow, shading through ochre to a warm brown outline; an orange bill.
    k.duck = palette.add({{30, 16, 6}, {46, 30, 6}, {56, 42, 6}, {62, 51, 10}, {63, 57, 24}, {63, 62, 44}});
    k.beak = palette.add({{40, 13, 4}, {60, 29, 6}, {63, 43, 16}});
    k.eye_white = palette.add({{63, 63, 63}});
    k.pupil = palette.add({{6, 6, 16}});
    k.cheek = palette.add({from_hsl(350, 0.85, 0.75)});
    k.reflection = palette.add({{40, 36, 36}, {52, 46, 28}});
    k.leaf = palette.add(hue_shifted_ramp({.hue = 120, .saturation = 0.55, .dark = 0.16, .light = 0.5}, 3));
    k.petal = palette.add({from_hsl(335, 0.8, 0.72), from_hsl(340, 0.9, 0.88)});
    k.reed = palette.add(hue_shifted_ramp({.hue = 80, .saturation = 0.45, .dark = 0.12, .light = 0.42}, 3));
    k.cloud = palette.add({{30, 24, 46}, {63, 44, 44}, {54, 50, 60}, {63, 62, 63}});
    reserve_text_colours(palette);
    return palette;
}

// Light falling from the upper left onto an ellipse of radii (rx, ry) at (cx, cy), 0..1.
double ball_light(int x, int y, double cx, double cy, double rx, double ry) {
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    return std::clamp(0.15 + 0.85 * (-0.5 * nx - 0.55 * ny + 0.67 * nz), 0.0, 1.0);
}

// Flat bands of a ramp for a light level: pixel art shades in steps.
uint8_t band(uint8_t first, int count, double t) { return uint8_t(first + std::clamp(int(t * count), 0, count - 1)); }

void draw_sky_and_fields(Canvas& c) {
    for (int y = 0; y < kLakeTop; ++y) fill_rect(c, 0, y, kWidth, 1, uint8_t(y + 1));
}

void draw_lake(Canvas& c, const HomerInks& k) {
    fill_vertical_gradient(c, 0, kLakeTop, kWidth, kHeight - kLakeTop, k.water, kWaterShades, Bayer::four);
    // The far shore's edge catches the light.
    fill_rect(c, 0, kLakeTop, kWidth, 1, k.glint);
    fill_rect(c, 0, kLakeTop + 1, kWidth, 1, k.water);
    // Ripples: short glints over troughs, in a 48-pixel repeat that widens towards the viewer.
    for (int row = 0; row < 6; ++row) {
        const int y = kLakeTop + 6 + row * (4 + row * 2);
        const int length = 6 + 3 * row, shift = (row * 19) % 48;
        for (int x = -48 + shift; x < kWidth; x += 48) {
            fill_rect(c, x, y, length, 1, k.glint);
            fill_rect(c, x + 2, y + 1, length - 2, 1, k.trough);
        }
    }
}

// The duck faces right, its body on the waterline, drawn on a layer of its own so that its
// outline follows its silhouette.
constexpr int kBodyX = 150, kBodyY = 202, kBodyRx = 52, kBodyRy = 28;
constexpr int kHeadX = 186, kHeadY = 152, kHeadR = 26;

bool in_body(int x, int y) {
    const double nx = double(x - kBodyX) / kBodyRx, ny = double(y - kBodyY) / kBodyRy;
    if (nx * nx + ny * ny <= 1) return true;
    // The tail: a tuft curling up off the back, a chain of shrinking puffs.
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        const double cx = kBodyX - kBodyRx + 8 - 14 * t, cy = kBodyY - 6 - 26 * t * t - 6 * t, r = 12 - 9 * t;
        if (std::hypot(x - cx, y - cy) <= r) return true;
    }
    return false;
}

bool in_head(int x, int y) {
    if (std::hypot(x - kHeadX, (y - kHeadY) * 1.05) <= kHeadR) return true;
    // The neck, a little wider at its foot.
    return y > kHeadY && y < kBodyY && std::abs(x - (kHeadX - 6)) <= 16 + (y - kHeadY) / 4;
}

void draw_duck(Canvas& picture, const HomerInks& k) {
    constexpr uint8_t kClear = 0;
    Canvas duck(kWidth, kHeight, kClear);
    const uint8_t body = uint8_t(k.duck + 1);  // five lit shades above the outline
    for (int y = kHeadY - kHeadR - 2; y < kWaterline; ++y) {
        for (int x = kBodyX - kBodyRx - 12; x < kHeadX + kHeadR + 2; ++x) {
            if (in_head(x, y) && (y < kHeadY + 10 || !in_body(x, y))) {
                duck.set(x, y, band(body, 5, ball_light(x, y, kHeadX, kHeadY, kHeadR, kHeadR)));
            } else if (in_body(x, y)) {
                // The body is rounder than it looks above the water: its light fades towards
                // the waterline, where the lake's shadow falls on it.
                const double belly = std::max(0, y - (kWaterline - 16)) / 16.0;
                const double light = ball_light(x, y, kBodyX + 6, kBodyY - 6, kBodyRx + 6, kBodyRy + 12);
                duck.set(x, y, band(body, 5, light - 0.45 * belly));
            } else if (in_head(x, y)) {
                duck.set(x, y, band(body, 5, 0.55 - 0.4 * (y - kHeadY) / double(kBodyY - kHeadY)));
            }
        }
    }
    // The wing: a rounded fold on the flank, lit along its upper edge.
    for (int y = kBodyY - 16; y < kBodyY + 10; ++y) {
        for (int x = kBodyX - 36; x < kBodyX + 16; ++x) {
            const double nx = (x - (kBodyX - 10)) / 26.0, ny = (y - (kBodyY - 2)) / 12.0;
            const double r = nx * nx + ny * ny;
            if (r > 1 || y > kBodyY + 2 + (x - (kBodyX - 36)) / 5) continue;
            duck.set(x, y, r > 0.72 ? uint8_t(k.duck + 2) : ny < -0.35 ? uint8_t(k.duck + 4) : uint8_t(k.duck + 3));
        }
    }
    add_outline(duck, kClear, k.duck);
    picture.blit(duck, 0, 0, kClear);

    // The bill: broad and flat, widening to a round tip, the upper half lit and the lower in
    // shade, parted by a mouth line that turns up into a smile at its root.
    Canvas bill(kWidth, kHeight, kClear);
    const int bx = kHeadX + kHeadR - 10, by = kHeadY + 6;
    fill_ellipse(bill, bx + 14, by + 1, 15, 6, uint8_t(k.beak + 1));
    fill_ellipse(bill, bx + 24, by, 8, 8, uint8_t(k.beak + 1));
    fill_ellipse(bill, bx + 14, by - 2, 14, 3, uint8_t(k.beak + 2));
    fill_ellipse(bill, bx + 24, by - 3, 7, 4, uint8_t(k.beak + 2));
    for (int x = bx + 2; x <= bx + 30; ++x) bill.set(x, by + 2 - (x < bx + 8 ? (bx + 8 - x) / 2 : 0), k.beak);
    bill.set(bx + 20, by - 4, uint8_t(k.duck + 5));
    add_outline(bill, kClear, k.beak);
    picture.blit(bill, 0, 0, kClear);

    // A big friendly eye looking ahead, a rosy cheek, a smile at the corner of the bill.
    const int ex = kHeadX + 6, ey = kHeadY - 8;
    fill_ellipse(picture, ex, ey, 8, 10, k.duck);
    fill_ellipse(picture, ex, ey, 6, 8, k.eye_white);
    fill_ellipse(picture, ex + 2, ey + 1, 4, 5, k.pupil);
    fill_circle(picture, ex, ey - 3, 1, k.eye_white);
    picture.set(ex + 3, ey + 4, k.eye_white);
    fill_ellipse(picture, kHeadX - 4, kHeadY + 10, 6, 3, k.cheek);
}

// The duck in the water below it: the body upside down, swaying from line to line and broken by
// the ripples, darker and narrower the deeper it goes.
void draw_reflection(Canvas& picture, const HomerInks& k) {
    for (int d = 1; d < 28; ++d) {
        if (d % 3 == 2) continue;
        const int y = kWaterline + d, mirrored = kWaterline - d;
        const int sway = int(std::lround(3 * std::sin(d * 1.3)));
        const double narrowing = 1 - d / 60.0;
        const uint8_t colour = d < 9 ? uint8_t(k.duck + 2) : d < 18 ? uint8_t(k.reflection + 1) : k.reflection;
        for (int x = kBodyX - kBodyRx - 20; x < kBodyX + kBodyRx + 20; ++x) {
            const int source = kBodyX + int(std::lround((x - sway - kBodyX) / narrowing));
            if (in_body(source, mirrored) || in_head(source, mirrored)) picture.set(x, y, colour);
        }
    }
    // The ring of ripples the duck floats in.
    for (int ring = 0; ring < 2; ++ring) {
        const int rx = kBodyRx + 10 + 14 * ring, ry = 5 + 3 * ring, cy = kWaterline + 2 + 2 * ring;
        for (int a = 0; a < 360; a += 2) {
            const double t = a * M_PI / 180;
            if ((a / 20) % 2 == ring) continue;
            const int x = kBodyX + 8 + int(std::lround(rx * std::cos(t))), y = cy + int(std::lround(ry * std::sin(t)));
            if (y >= kWaterline - 1) picture.set(x, y, k.glint);
        }
    }
}

void draw_lily_pad(Canvas& c, const HomerInks& k, int cx, int cy, int rx, bool flower) {
    const int ry = rx / 3;
    fill_ellipse(c, cx, cy + 1, rx, ry, k.leaf);
    fill_ellipse(c, cx, cy, rx, ry, uint8_t(k.leaf + 1));
    fill_ellipse(c, cx - rx / 4, cy - ry / 3, rx / 2, ry / 2, uint8_t(k.leaf + 2));
    // The notch towards the viewer.
    fill_polygon(c, {{cx, cy}, {cx + rx / 3, cy + ry + 1}, {cx + rx / 2 + 3, cy + ry}}, uint8_t(k.water + kWaterShades - 1));
    if (!flower) return;
    const int fx = cx - 2, fy = cy - 4;
    for (int p = -2; p <= 2; ++p) fill_ellipse(c, fx + 3 * p, fy - 4 + std::abs(p), 2, 4 - std::abs(p) / 2, k.petal);
    for (int p = -1; p <= 1; ++p) fill_ellipse(c, fx + 3 * p, fy - 5, 1, 3, uint8_t(k.petal + 1));
    fill_rect(c, fx - 1, fy - 1, 3, 1, uint8_t(k.duck + 5));
}

// A clump of reeds rising from the water at an edge of the picture: stalks, two leaves and the
// brown heads of cattails.
void draw_reeds(Canvas& c, const HomerInks& k, int base_x, int direction) {
    struct Stalk {
        int dx, top, lean;
        bool head;
    };
    static constexpr Stalk stalks[] = {{0, 150, 3, true}, {6, 168, -2, false}, {11, 140, 5, true}, {17, 176, 8, false},
                                       {22, 158, 2, true}};
    for (const Stalk& s : stalks) {
        const int x0 = base_x + direction * s.dx;
        for (int y = s.top; y < kLakeTop + 14; ++y) {
            const int x = x0 + direction * s.lean * (kLakeTop + 14 - y) / (kLakeTop + 14 - s.top);
            c.set(x, y, uint8_t(k.reed + 1));
            c.set(x + 1, y, k.reed);
        }
        if (s.head) {
            const int x = x0 + direction * s.lean;
            fill_rounded_box(c, x - 2, s.top + 4, 5, 16, 2, uint8_t(k.reed + 2));
            fill_rect(c, x - 1, s.top + 5, 1, 13, k.reed);
            fill_rect(c, x, s.top, 1, 4, uint8_t(k.reed + 1));
        }
    }
}

void write_homer(const std::filesystem::path& root) {
    HomerInks k{};
    const Palette palette = homer_palette(k);
    Canvas picture(kWidth, kHeight);
    draw_sky_and_fields(picture);
    draw_lake(picture, k);
    draw_reeds(picture, k, 6, 1);
    draw_reeds(picture, k, 318, -1);
    draw_lily_pad(picture, k, 52, 232, 20, true);
    draw_lily_pad(picture, k, 280, 244, 16, false);
    draw_lily_pad(picture, k, 300, 224, 10, false);
    draw_reflection(picture, k);
    draw_duck(picture, k);
    write_tiled_picture(root, "maps/5_homer", picture, palette, TileSlots::scene);
}

// The cloud: the scene shows one 16 x 16 frame, so the frame's width is given to a cumulus that
// reads at a glance: three puffs on a flat base, its tops white where the evening sky lights
// them, its underside warm with the sunset, and round it a line of its own darkest lavender so
// that it keeps its shape on the blue and on the rose of the sky alike. It fills the frame's top
// nine lines only: the second cloud flies at screen line 112, and so stays above the far trees,
// which the sky's ramp puts at line 121. Entries the ramp never writes.
Canvas cloud_frame(const HomerInks& k) {
    Canvas shape(16, 16, 0);
    fill_circle(shape, 4, 5, 2, 1);
    fill_circle(shape, 8, 4, 3, 1);
    fill_circle(shape, 12, 5, 2, 1);
    fill_rect(shape, 1, 4, 14, 4, 1);
    shape.set(1, 4, 0);
    shape.set(14, 4, 0);
    Canvas frame(16, 16, 0);
    for (int x = 0; x < 16; ++x) {
        int top = -1;
        for (int y = 0; y < 16; ++y) {
            if (shape.at(x, y) == 0) continue;
            if (top < 0) top = y;
            const uint8_t shade = y >= 7 ? k.cloud + 1 : y - top < 2 ? k.cloud + 3 : k.cloud + 2;
            frame.set(x, y, shade);
        }
    }
    add_outline(frame, 0, k.cloud);
    return frame;
}

void write_cloud(const std::filesystem::path& root) {
    HomerInks k{};
    const Palette palette = homer_palette(k);
    const Canvas frame = cloud_frame(k);
    for (uint8_t v : frame.pixels()) {
        if (v != 0 && v < kFirstForeground) throw std::runtime_error("sprites/h_cloud.bmp: a colour the ramp rewrites");
    }
    write_bmp(root / "sprites/h_cloud.bmp", sprite_sheet({frame}, 16, 1), palette, BmpLayout::sprite_sheet());
}

}  // namespace

const WriterRegistration homer_files("maps/5_homer", write_homer);
const WriterRegistration cloud_files("sprites/h_cloud", write_cloud);

}  // namespace data
