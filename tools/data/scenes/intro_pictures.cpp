// The intro's two pictures: the screen of a video card in trouble, and the turtle after it.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "file_writers.h"
#include "font.h"
#include "palette.h"
#include "raster.h"
#include "tiled_picture.h"

namespace data {
namespace {

// A play-page map is drawn 21 x 16 tiles; 320 x 240 of it is seen.
constexpr int kMapWidth = 336, kMapHeight = 256;

// ---------------------------------------------------------------------------------------------
// The corrupted screen: the loading screen just shown, as a failing card would go on showing it.
// The intro overwrites DAC entries 0..2 every frame, red / green / black and black / blue /
// yellow in turn: those three indices are the failing signal, painted where a broken card
// flashes (the error message, sync stripes, the smeared pattern); the rest is the text screen it
// broke from, in steady colours.

namespace corrupt {
constexpr uint8_t flash_a = 0, flash_b = 1, flash_c = 2;  // red|black, green|blue, black|yellow
constexpr uint8_t navy = 3, deep = 4;                     // the blanking between the bands
constexpr uint8_t magenta_dark = 5, magenta = 6;
constexpr uint8_t cyan_dark = 7, cyan_light = 8;
using namespace text_colour;  // the text screen's own colours
}  // namespace corrupt

// The glyph a broken character generator shows in cell (column, row): the font read in order
// from a wrong starting point, as a card that lost its text pointer would.
char garbage_glyph(int column, int row) {
    return char(kFirstGlyphCode + 1 + (column * 5 + row * 11) % (kGlyphCount - 1));
}

// Rows `y`..`y + height - 1` shifted right by `shift` pixels, wrapping round the map's width:
// scan lines whose sync slipped.
void shift_band(Canvas& c, int y, int height, int shift) {
    const Canvas before = c;
    for (int row = y; row < y + height && row < c.height(); ++row) {
        for (int x = 0; x < c.width(); ++x) c.set(x, row, before.at(((x - shift) % c.width() + c.width()) % c.width(), row));
    }
}

// A text line drawn with every font pixel `sx` wide and `sy` high, wrapping round the width: the
// planes read as one, each pixel repeated.
void draw_stretched_text(Canvas& c, int x, int y, std::string_view text, int sx, int sy, TextStyle style) {
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            for (int gy = 0; gy < kGlyphRows; ++gy) {
                for (int gx = 0; gx < 7; ++gx) {
                    if (!glyph_pixel(static_cast<unsigned char>(text[i]), gx, gy)) continue;
                    const int px = x + sx * (8 * int(i) + gx) + (pass == 0 ? sx : 0);
                    for (int dx = 0; dx < sx; ++dx) {
                        fill_rect(c, (px + dx) % c.width(), y + sy * gy + (pass == 0 ? 1 : 0), 1, sy,
                                  pass == 0 ? style.shadow : style.body);
                    }
                }
            }
        }
    }
}

Canvas corrupted_picture() {
    using namespace corrupt;
    Canvas c(kMapWidth, kMapHeight, blue);
    // Rows 0-31: the character generator spilling the font over the text screen.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < kMapWidth / 8; ++column) {
            const char g = garbage_glyph(column, row);
            draw_text(c, 8 * column, 8 * row, std::string_view(&g, 1), {row % 2 ? light_grey : white, black});
        }
        shift_band(c, 8 * row, 8, 4 * row);
    }
    // Rows 32-39: a blanking bar with the sync pulse showing through.
    fill_rect(c, 0, 32, kMapWidth, 8, black);
    fill_rect(c, 0, 35, kMapWidth, 2, flash_b);
    // Rows 40-63: "LOADING..." with its pixels four wide and three high, round and round.
    fill_rect(c, 0, 40, kMapWidth, 24, blue);
    draw_stretched_text(c, 6, 42, "LOADING...", 4, 3, {white, grey});
    // Rows 64-87: the loading bar smeared over the whole width, each of its lines three deep.
    static constexpr uint8_t bar[8] = {light_grey, white, white, light_grey, light_grey, grey, dark_grey, black};
    for (int line = 0; line < 8; ++line) fill_rect(c, 0, 64 + 3 * line, kMapWidth, 3, bar[line]);
    for (int x = 0; x < kMapWidth; x += 32) {
        fill_rect(c, x + 28, 64, 2, 24, flash_c);
        fill_rect(c, x + 30, 64, 2, 24, flash_a);
    }
    // Rows 88-127: the error, on a band of the failing signal: red on black, then black on
    // yellow. Two copies, the second torn in slipping strips.
    fill_rect(c, 0, 88, kMapWidth, 40, flash_c);
    fill_rect(c, 0, 88, kMapWidth, 1, deep);
    fill_rect(c, 0, 127, kMapWidth, 1, deep);
    draw_stretched_text(c, 32, 92, "ADDRESS OVERFLOW", 2, 2, {flash_a, flash_c});
    draw_stretched_text(c, 4, 110, "ERROR:  ADDRESS OVERFLOW ERROR:  ADDRESS OVERFLOW", 1, 2, {flash_a, flash_c});
    for (int strip = 0; strip < 8; ++strip) shift_band(c, 108 + 2 * strip, 2, (strip * 7) % 11 - 5);
    // Rows 128-159: a pattern whose start address wandered: diagonal stripes of the signal
    // between steady bars.
    for (int y = 128; y < 160; ++y) {
        for (int x = 0; x < kMapWidth; ++x) c.set(x, y, uint8_t(((x + y / 2) / 4) % 3));
    }
    for (int y = 132; y < 160; y += 8) fill_rect(c, 0, y, kMapWidth, 2, y % 16 == 4 ? magenta : cyan_dark);
    // Rows 160-199: the universe it was generating, in the signal, torn sideways.
    fill_rect(c, 0, 160, kMapWidth, 40, navy);
    draw_stretched_text(c, 8, 166, "GENERATING UNIVERSE", 2, 4, {flash_b, magenta});
    shift_band(c, 174, 4, 6);
    shift_band(c, 186, 2, -10);
    // Rows 200-239: the top of the screen rolled round to the bottom, under the sync stripes.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < kMapWidth / 8; ++column) {
            const char g = garbage_glyph(column, row + 7);
            draw_text(c, 8 * column, 200 + 8 * row, std::string_view(&g, 1), {cyan_light, cyan_dark});
        }
    }
    fill_rect(c, 0, 216, kMapWidth, 40, deep);
    for (int x = 0; x < kMapWidth; ++x) {
        const int tooth = x % 16;
        fill_rect(c, x, 218 + tooth / 2, 1, 14 - tooth / 2, x % 2 ? flash_b : flash_a);
    }
    fill_rect(c, 0, 236, kMapWidth, 20, magenta_dark);
    return c;
}

void write_corrupted(const std::filesystem::path& root) {
    Palette palette;
    // Entries 0..2 as the intro's first flash shows them; it rewrites them every frame.
    palette.add({{63, 0, 0}, {0, 63, 0}, {0, 0, 0}});
    palette.add({{3, 4, 16}, {1, 2, 9}});
    palette.add(hue_shifted_ramp({.hue = 305, .saturation = 0.8, .dark = 0.25, .light = 0.55}, 2));
    palette.add(hue_shifted_ramp({.hue = 185, .saturation = 0.8, .dark = 0.25, .light = 0.75}, 2));
    reserve_text_colours(palette);
    write_tiled_picture(root, "maps/1_corrup", corrupted_picture(), palette, TileSlots::scene);
}

// ---------------------------------------------------------------------------------------------
// The turtle: a smiling turtle walking over a meadow under a calm sky.

struct TurtleInks {
    uint8_t sky;        // 6 shades, top of the sky first
    uint8_t cloud_shade, cloud;
    uint8_t sun;        // 3 shades
    uint8_t hill;       // 2 shades
    uint8_t grass;      // 4 shades, darkest first
    uint8_t flower_heart;  // the daisies' petals are the clouds' white
    uint8_t shell;      // 6 shades, darkest first
    uint8_t skin;       // 6 shades
    uint8_t cheek;
};
constexpr int kSkyShades = 6;

// Light falling from the upper left onto a ball of radii (rx, ry) at (cx, cy), 0..1.
double ball_light(int x, int y, double cx, double cy, double rx, double ry) {
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    return std::clamp(0.2 + 0.8 * (-0.45 * nx - 0.6 * ny + 0.66 * nz), 0.0, 1.0);
}

// Flat bands of a ramp for a light level: pixel art shades in steps, it does not blend.
uint8_t band(uint8_t first, int count, double t) {
    return uint8_t(first + std::clamp(int(t * count), 0, count - 1));
}

constexpr int kHorizon = 168, kGround = 174;

void draw_sky(Canvas& c, const TurtleInks& k) {
    fill_vertical_gradient(c, 0, 0, kMapWidth, kHorizon, k.sky, kSkyShades, Bayer::four);
    const uint8_t haze = uint8_t(k.sky + kSkyShades - 1);
    // The sun, top right, in a ring of haze.
    fill_circle(c, 266, 46, 25, haze);
    fill_circle(c, 266, 46, 21, k.sun);
    fill_circle(c, 265, 45, 18, uint8_t(k.sun + 1));
    fill_circle(c, 261, 41, 10, uint8_t(k.sun + 2));
    fill_cloud(c, 60, 48, 10, k.cloud, k.cloud_shade);
    fill_cloud(c, 184, 88, 8, k.cloud, k.cloud_shade);
    // Far hills: one long, low wave, lit along its crest.
    for (int x = 0; x < kMapWidth; ++x) {
        const int top = kHorizon - 16 + int(std::lround(7 * std::sin(x / 34.0) + 4 * std::sin(x / 13.0 + 1)));
        fill_rect(c, x, top, 1, kGround - top, k.hill);
        fill_rect(c, x, top, 1, 2, uint8_t(k.hill + 1));
    }
}

void draw_meadow(Canvas& c, const TurtleInks& k) {
    fill_vertical_gradient(c, 0, kGround, kMapWidth, kMapHeight - kGround, uint8_t(k.grass + 1), 3, Bayer::four);
    fill_rect(c, 0, kGround, kMapWidth, 2, uint8_t(k.grass + 3));
    // Grass tufts and daisies in a 48-pixel repeat, so that the ground costs few tiles.
    for (int x0 = 0; x0 < kMapWidth; x0 += 48) {
        for (auto [dx, y] : {std::pair{6, 198}, std::pair{30, 224}, std::pair{18, 250}}) {
            draw_line(c, {x0 + dx, y}, {x0 + dx - 2, y - 5}, uint8_t(k.grass + 3));
            draw_line(c, {x0 + dx + 2, y}, {x0 + dx + 2, y - 6}, uint8_t(k.grass + 3));
            draw_line(c, {x0 + dx + 4, y}, {x0 + dx + 6, y - 4}, uint8_t(k.grass + 3));
        }
        const int fx = x0 + 40, fy = 210;
        for (auto [dx, dy] : {std::pair{0, -2}, std::pair{2, 0}, std::pair{0, 2}, std::pair{-2, 0}}) {
            fill_circle(c, fx + dx, fy + dy, 1, k.cloud);
        }
        c.set(fx, fy, k.flower_heart);
        c.set(fx + 1, fy + 4, k.grass);
    }
}

// The turtle faces right. Skin and shell are each drawn on a layer of their own and
// outlined in their ramp's darkest shade.
constexpr uint8_t kClear = 255;  // no part of the turtle picture uses the text black
constexpr int kShellX = 148, kShellY = 170;  // the dome's centre, on its rim
constexpr double kShellRx = 64, kShellRy = 54;

void draw_skin(Canvas& picture, const TurtleInks& k) {
    Canvas skin(kMapWidth, kMapHeight, kClear);
    const uint8_t dark = k.skin;
    // Four stubby legs: the far pair in shadow, the near pair lit from the left.
    auto leg = [&](int x, bool far) {
        const int bottom = 199 - (far ? 3 : 0);
        Canvas shape(kMapWidth, kMapHeight, 0);
        fill_rounded_box(shape, x, 166, 20, bottom - 166, 6, 1);
        fill_rounded_box(shape, x - 3, bottom - 8, 25, 9, 4, 1);
        for (int y = 166; y <= bottom; ++y) {
            for (int px = x - 3; px < x + 22; ++px) {
                if (!shape.at(px, y)) continue;
                const double t = far ? 0.25 : 0.9 - 0.7 * (px - x + 3) / 24.0;
                skin.set(px, y, band(uint8_t(k.skin + 1), 5, t));
            }
        }
        for (int toe = 0; toe < 3; ++toe) fill_rect(skin, x + 2 + 6 * toe, bottom - 1, 3, 1, uint8_t(k.skin + 1));
    };
    leg(114, true);
    leg(194, true);
    leg(92, false);
    leg(172, false);
    // The tail, a small wedge.
    fill_polygon(skin, {{94, 166}, {70, 178}, {96, 180}}, uint8_t(k.skin + 3));
    // Neck and head: a lit ball of a head on a neck stretched out of the shell.
    constexpr double hx = 236, hy = 140, hr = 24;
    for (int y = 112; y < 186; ++y) {
        for (int x = 190; x < 264; ++x) {
            const bool head = std::hypot(x - hx, (y - hy) * 1.1) <= hr;
            const bool neck = x < 232 && y > 146 + (232 - x) / 5 && y < 178 - (x - 190) / 5;
            if (head) skin.set(x, y, band(uint8_t(k.skin + 1), 5, ball_light(x, y, hx, hy, hr, hr / 1.1)));
            else if (neck) skin.set(x, y, band(uint8_t(k.skin + 1), 5, 0.45 - 0.5 * (y - 160) / 20.0));
        }
    }
    add_outline(skin, kClear, dark);
    picture.blit(skin, 0, 0, kClear);
}

void draw_shell(Canvas& picture, const TurtleInks& k) {
    Canvas shell(kMapWidth, kMapHeight, kClear);
    // The dome's plates are the cells of these centres; their seams run where two are nearly
    // equally near.
    static constexpr Point centres[] = {{114, 140}, {148, 126}, {182, 140}, {92, 162}, {128, 158}, {168, 158}, {204, 162}};
    const uint8_t seam = uint8_t(k.shell + 1);
    for (int y = kShellY - int(kShellRy); y <= kShellY; ++y) {
        for (int x = kShellX - int(kShellRx); x <= kShellX + int(kShellRx); ++x) {
            const double nx = (x - kShellX) / kShellRx, ny = (y - kShellY) / kShellRy;
            if (nx * nx + ny * ny > 1) continue;
            double d1 = 1e9, d2 = 1e9;
            for (Point p : centres) {
                const double d = std::hypot(x - p.x, (y - p.y) * 1.2);
                if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) { d2 = d; }
            }
            const double gap = d2 - d1;
            if (gap < 2.5) { shell.set(x, y, seam); continue; }
            // The plates take the dome's light, a step darker along their seams.
            const double light = ball_light(x, y, kShellX, kShellY + 4, kShellRx, kShellRy + 4);
            shell.set(x, y, band(uint8_t(k.shell + 2), 4, 0.8 * light - (gap < 6 ? 0.2 : 0)));
        }
    }
    // A gleam on the upper left of the dome.
    for (int a = 0; a <= 30; ++a) {
        const double t = (200 + a) * 3.14159265358979 / 180;
        shell.set(kShellX + int(std::lround((kShellRx - 8) * std::cos(t))), kShellY + int(std::lround((kShellRy - 8) * std::sin(t))),
                  uint8_t(k.shell + 5));
    }
    // The rim: a band of small plates round the dome's foot, lit along its top edge.
    for (int y = kShellY - 3; y <= kShellY + 8; ++y) {
        const double half = kShellRx + 6 - std::max(0, y - (kShellY + 4)) * 1.5;
        for (int x = kShellX - int(half); x <= kShellX + int(half); ++x) {
            const bool joint = (x - kShellX + 400) % 16 == 0 && y > kShellY - 2;
            shell.set(x, y, joint ? seam : y < kShellY ? uint8_t(k.shell + 5) : y < kShellY + 5 ? uint8_t(k.shell + 4)
                                                                                                  : uint8_t(k.shell + 3));
        }
    }
    add_outline(shell, kClear, k.shell);
    picture.blit(shell, 0, 0, kClear);
}

void draw_face(Canvas& picture, const TurtleInks& k) {
    const uint8_t dark = k.skin;
    // A big round eye with two highlights, looking ahead.
    fill_ellipse(picture, 243, 134, 6, 7, dark);
    fill_circle(picture, 241, 131, 2, k.cloud);
    picture.set(246, 138, k.cloud);
    // A wide smile ending in a dimple, and a rosy cheek.
    for (int x = 238; x <= 256; ++x) {
        const double t = (x - 247) / 9.0;
        picture.set(x, 148 + int(std::lround(4 * (1 - t * t))), dark);
    }
    picture.set(237, 151, dark);
    picture.set(237, 150, dark);
    fill_ellipse(picture, 231, 148, 5, 3, k.cheek);
    // A nostril.
    picture.set(257, 138, uint8_t(k.skin + 1));
}

void write_turtle(const std::filesystem::path& root) {
    Palette palette;
    TurtleInks k{};
    k.sky = palette.add(linear_ramp({24, 38, 60}, {50, 58, 62}, kSkyShades));
    k.cloud_shade = palette.add({{46, 53, 62}});
    k.cloud = palette.add({{63, 63, 63}});
    k.sun = palette.add({{63, 48, 14}, {63, 56, 24}, {63, 62, 44}});
    k.hill = palette.add({{30, 48, 40}, {38, 54, 44}});
    k.grass = palette.add(hue_shifted_ramp({.hue = 105, .saturation = 0.6, .dark = 0.2, .light = 0.6}, 4));
    k.flower_heart = palette.add({{63, 52, 10}});
    k.shell = palette.add(hue_shifted_ramp({.hue = 28, .saturation = 0.72, .dark = 0.14, .light = 0.80}, 6));
    k.skin = palette.add(hue_shifted_ramp({.hue = 90, .saturation = 0.55, .dark = 0.16, .light = 0.80}, 6));
    k.cheek = palette.add({from_hsl(350, 0.8, 0.76)});

    Canvas picture(kMapWidth, kMapHeight, k.sky);
    draw_sky(picture, k);
    draw_meadow(picture, k);
    // Its shadow on the grass.
    fill_ellipse(picture, 158, 200, 84, 5, k.grass);
    draw_skin(picture, k);
    draw_shell(picture, k);
    draw_face(picture, k);
    write_tiled_picture(root, "maps/1_turtl", picture, palette, TileSlots::scene);
}

}  // namespace

const WriterRegistration corrupted_files("maps/1_corrup", write_corrupted);
const WriterRegistration turtle_files("maps/1_turtl", write_turtle);

}  // namespace data
