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
constexpr int kSeenWidth = 320, kSeenHeight = 240;

// ---------------------------------------------------------------------------------------------
// The corrupted screen. The intro overwrites DAC entries 0..2 every frame, red / green / black
// and black / blue / yellow in turn: those three indices are the card's failing signal, painted
// where a broken card would flash (sync stripes, torn bands, the error message itself); the rest
// is the text screen it broke from, in steady colours.

namespace corrupt {
constexpr uint8_t flash_a = 0, flash_b = 1, flash_c = 2;  // red|black, green|blue, black|yellow
constexpr uint8_t navy = 3, deep = 4;                     // the blank screen behind it all
constexpr uint8_t magenta_dark = 5, magenta = 6, magenta_light = 7;
constexpr uint8_t cyan_dark = 8, cyan = 9, cyan_light = 10;
using namespace text_colour;  // the text screen's own colours
}  // namespace corrupt

// The glyph a broken character generator shows in cell (column, row): the font read in order
// from a wrong starting point, as a card that lost its text pointer would.
char garbage_glyph(int column, int row) {
    return char(kFirstGlyphCode + 1 + (column * 5 + row * 11) % (kGlyphCount - 1));
}

// Draws `source` band rows `y`..`y + height - 1` back onto `target` shifted right by `shift`
// pixels, wrapping round the map width: a scan line whose sync slipped.
void shift_band(Canvas& target, const Canvas& source, int y, int height, int shift) {
    for (int row = y; row < y + height && row < target.height(); ++row) {
        for (int x = 0; x < target.width(); ++x) {
            target.set(x, row, source.at(((x - shift) % target.width() + target.width()) % target.width(), row));
        }
    }
}

Canvas corrupted_picture() {
    using namespace corrupt;
    Canvas c(kMapWidth, kMapHeight, navy);
    // The text screen the card was showing: rows of garbage glyphs on the text blue.
    fill_rect(c, 0, 0, kMapWidth, 48, blue);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < kMapWidth / 8; ++column) {
            const char g = garbage_glyph(column, row);
            draw_text(c, 8 * column, 8 * row, std::string_view(&g, 1), {row % 3 == 2 ? light_grey : white, black});
        }
    }
    // Sync stripes: one-pixel columns of the failing signal.
    for (int x = 0; x < kMapWidth; ++x) fill_rect(c, x, 48, 1, 16, uint8_t(x % 3));
    // The error, three times over, each copy torn into slipping bands.
    for (int copy = 0; copy < 3; ++copy) {
        const int y = 68 + 14 * copy;
        fill_rect(c, 0, y - 2, kMapWidth, 12, copy == 1 ? magenta_dark : deep);
        draw_text(c, 16 + 8 * copy, y, "ERROR:  ADDRESS OVERFLOW  ERROR:", {copy == 1 ? flash_a : flash_c, black});
    }
    const Canvas before_tear = c;
    for (int band = 0; band < 10; ++band) shift_band(c, before_tear, 66 + 4 * band, 4, (band * 37) % 23 - 11);
    // Planes out of step: the same band of colour bars, every plane's column drawn four wide.
    for (int x = 0; x < kMapWidth; ++x) {
        const int bar = (x / 4) % 8;
        static constexpr uint8_t bars[8] = {cyan_light, cyan, flash_b, magenta_light, magenta, flash_a, cyan_dark, flash_c};
        fill_rect(c, x, 112, 1, 24, bars[bar]);
    }
    for (int y = 112; y < 136; y += 6) fill_rect(c, 0, y, kMapWidth, 1, deep);
    // Diagonal flashing stripes: a pattern whose start address wandered.
    for (int y = 140; y < 172; ++y) {
        for (int x = 0; x < kMapWidth; ++x) c.set(x, y, uint8_t(((x + y / 2) / 4) % 3));
    }
    // The universe it was generating, large, torn.
    fill_rect(c, 0, 176, kMapWidth, 48, deep);
    for (int i = 0; i < 10; ++i) {
        const char g = "UNIVERSE!?"[i];
        for (int gy = 0; gy < 7; ++gy) {
            for (int gx = 0; gx < 7; ++gx) {
                if (glyph_pixel(g, gx, gy)) {
                    fill_rect(c, 8 + 32 * i + 4 * gx + 4, 180 + 5 * gy + 2, 4, 5, flash_c);
                    fill_rect(c, 8 + 32 * i + 4 * gx, 180 + 5 * gy, 4, 5, i % 2 ? flash_a : magenta_light);
                }
            }
        }
    }
    const Canvas before_second_tear = c;
    for (int band = 0; band < 6; ++band) shift_band(c, before_second_tear, 176 + 8 * band, 8, (band % 2 ? 1 : -1) * 6 * band);
    // The bottom of the screen: the character set again, doubled up, under stripes.
    fill_rect(c, 0, 224, kMapWidth, 32, navy);
    for (int column = 0; column < kMapWidth / 8; ++column) {
        const char g = garbage_glyph(column, 9);
        draw_text(c, 8 * column, 228, std::string_view(&g, 1), {cyan_light, flash_b});
    }
    for (int x = 0; x < kMapWidth; x += 2) fill_rect(c, x, 240, 1, 16, flash_b);
    return c;
}

void write_corrupted(const std::filesystem::path& root) {
    Palette palette;
    // Entries 0..2 as the intro's first flash shows them; it rewrites them every frame.
    palette.add({{63, 0, 0}, {0, 63, 0}, {0, 0, 0}});
    palette.add({{3, 4, 16}, {1, 2, 9}});
    palette.add(hue_shifted_ramp({.hue = 305, .saturation = 0.8, .dark = 0.25, .light = 0.7}, 3));
    palette.add(hue_shifted_ramp({.hue = 185, .saturation = 0.8, .dark = 0.25, .light = 0.75}, 3));
    reserve_text_colours(palette);
    write_tiled_picture(root, "maps/1_corrup", corrupted_picture(), palette, TileSlots::scene);
}

// ---------------------------------------------------------------------------------------------
// The turtle: a smiling turtle walking over a meadow under a calm sky.

struct TurtleInks {
    uint8_t sky, sky_count;
    uint8_t cloud_shade, cloud;
    uint8_t sun;        // 3 shades
    uint8_t hill;       // 2 shades
    uint8_t grass;      // 4 shades
    uint8_t petal, flower_heart;
    uint8_t shell;      // 6 shades, darkest first
    uint8_t skin;       // 6 shades
    uint8_t cheek;
};

// Shade `first + k` of a ramp of `count` for a light level `t` in 0..1, dithered 2 x 2.
uint8_t lit(uint8_t first, int count, double t, int x, int y) { return dithered_shade(first, count, t, Bayer::two, x, y); }

// Light falling from the upper left onto a dome of radii (rx, ry) at (cx, cy).
double dome_light(int x, int y, int cx, int cy, double rx, double ry) {
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    const double l = -0.45 * nx - 0.6 * ny + 0.66 * nz;
    return std::clamp(0.15 + 0.85 * l, 0.0, 1.0);
}

void draw_sky(Canvas& c, const TurtleInks& k) {
    constexpr int horizon = 168;
    fill_vertical_gradient(c, 0, 0, kMapWidth, horizon, k.sky, k.sky_count, Bayer::four);
    // The sun, top right, with a soft ring.
    fill_circle(c, 266, 46, 25, uint8_t(k.sky + k.sky_count - 1));
    fill_circle(c, 266, 46, 21, k.sun);
    fill_circle(c, 266, 46, 19, uint8_t(k.sun + 1));
    fill_circle(c, 262, 42, 12, uint8_t(k.sun + 2));
    // Two clouds of overlapping puffs, flat-bottomed, shaded underneath.
    auto cloud = [&](int x, int y, int size) {
        const int puffs[5][3] = {{0, 0, 10}, {13, -6, 13}, {28, -2, 11}, {40, 2, 8}, {-10, 3, 7}};
        for (auto [dx, dy, r] : puffs) fill_circle(c, x + dx * size / 10, y + dy * size / 10, r * size / 10, k.cloud_shade);
        for (auto [dx, dy, r] : puffs) fill_circle(c, x + dx * size / 10 - 1, y + dy * size / 10 - 2, r * size / 10 - 1, k.cloud);
        fill_rect(c, x - 18 * size / 10, y + 8 * size / 10, 64 * size / 10, 10, uint8_t(k.sky + k.sky_count - 1));
    };
    cloud(60, 48, 10);
    cloud(176, 84, 7);
    // Far hills: one long, low wave.
    for (int x = 0; x < kMapWidth; ++x) {
        const int top = horizon - 16 + int(std::lround(7 * std::sin(x / 34.0) + 4 * std::sin(x / 13.0 + 1)));
        fill_rect(c, x, top, 1, horizon + 8 - top, k.hill);
        fill_rect(c, x, top, 1, 2, uint8_t(k.hill + 1));
    }
}

void draw_meadow(Canvas& c, const TurtleInks& k) {
    constexpr int top = 172;
    fill_vertical_gradient(c, 0, top, kMapWidth, kMapHeight - top, uint8_t(k.grass + 1), 3, Bayer::four);
    fill_rect(c, 0, top, kMapWidth, 2, uint8_t(k.grass + 3));
    // Grass tufts and flowers in a 48-pixel repeat, so the ground costs few tiles.
    for (int x0 = 0; x0 < kMapWidth; x0 += 48) {
        for (auto [dx, y] : {std::pair{6, 196}, std::pair{30, 222}, std::pair{18, 246}}) {
            draw_line(c, {x0 + dx, y}, {x0 + dx - 2, y - 5}, uint8_t(k.grass + 3));
            draw_line(c, {x0 + dx + 2, y}, {x0 + dx + 2, y - 6}, uint8_t(k.grass + 3));
            draw_line(c, {x0 + dx + 4, y}, {x0 + dx + 6, y - 4}, uint8_t(k.grass + 3));
            c.set(x0 + dx + 2, y + 1, k.grass);
        }
        const int fx = x0 + 40, fy = 208;
        for (auto [dx, dy] : {std::pair{0, -2}, std::pair{2, 0}, std::pair{0, 2}, std::pair{-2, 0}}) {
            fill_circle(c, fx + dx, fy + dy, 1, k.petal);
        }
        c.set(fx, fy, k.flower_heart);
    }
}

void draw_turtle(Canvas& picture, const TurtleInks& k) {
    constexpr uint8_t clear = 255;  // no part of the turtle uses the text black
    const uint8_t skin_dark = k.skin, shell_dark = k.shell;
    // Legs, tail, neck and head first, outlined in the skin's darkest shade.
    Canvas skin(kMapWidth, kMapHeight, clear);
    const int scx = 150, scy = 172;  // the shell's centre on its rim
    auto leg = [&](int x, int y, bool far) {
        for (int py = y; py < y + 26; ++py) {
            for (int px = x; px < x + 18; ++px) {
                const double t = far ? 0.2 : 0.75 - 0.5 * (px - x) / 18.0;
                skin.set(px, py, lit(uint8_t(k.skin + 1), 5, t, px, py));
            }
        }
        fill_rounded_box(skin, x - 2, y + 20, 22, 8, 3, uint8_t(k.skin + (far ? 1 : 2)));
        for (int toe = 0; toe < 3; ++toe) skin.set(x + 3 + 6 * toe, y + 26, skin_dark);
    };
    leg(122, 176, true);
    leg(202, 176, true);
    // Fill the rounded corners the leg loop left square.
    leg(98, 180, false);
    leg(178, 180, false);
    fill_polygon(skin, {{96, 172}, {74, 184}, {98, 184}}, uint8_t(k.skin + 3));
    // Neck and head: the head a lit ball, the neck a lit band reaching out of the shell.
    for (int y = 140; y < 186; ++y) {
        for (int x = 196; x < 262; ++x) {
            const bool in_head = std::hypot(x - 236.0, (y - 146.0) * 1.1) <= 23;
            const bool in_neck = x < 232 && y > 150 + (232 - x) / 6 && y < 180 - (x - 196) / 4;
            if (in_head || in_neck) skin.set(x, y, lit(uint8_t(k.skin + 1), 5, dome_light(x, y, 236, 146, 26, 26), x, y));
        }
    }
    add_outline(skin, clear, skin_dark);
    picture.blit(skin, 0, 0, clear);

    // The shell: a lit dome of plates, their seams in the shell's dark, over a lighter rim.
    Canvas shell(kMapWidth, kMapHeight, clear);
    constexpr double rx = 64, ry = 54;
    static constexpr Point centres[] = {{116, 142}, {150, 128}, {184, 142}, {94, 164}, {130, 160}, {170, 160}, {206, 164}};
    for (int y = scy - int(ry); y <= scy; ++y) {
        for (int x = scx - int(rx); x <= scx + int(rx); ++x) {
            const double nx = (x - scx) / rx, ny = (y - scy) / ry;
            if (nx * nx + ny * ny > 1) continue;
            double d1 = 1e9, d2 = 1e9;
            for (Point p : centres) {
                const double d = std::hypot(x - p.x, (y - p.y) * 1.2);
                if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) { d2 = d; }
            }
            const double light = dome_light(x, y, scx, scy, rx, ry);
            if (d2 - d1 < 3) {
                shell.set(x, y, uint8_t(k.shell + 1));
            } else {
                // Plates are bevelled: darker towards their seams, lit in their middles.
                const double plate = std::min(1.0, (d2 - d1 - 3) / 10);
                shell.set(x, y, lit(uint8_t(k.shell + 2), 4, light * (0.55 + 0.45 * plate), x, y));
            }
        }
    }
    // The rim: a band of small plates round the bottom of the dome.
    for (int y = scy - 4; y <= scy + 7; ++y) {
        for (int x = scx - int(rx) - 4; x <= scx + int(rx) + 4; ++x) {
            const double nx = (x - scx) / (rx + 4.5);
            if (std::fabs(nx) > 1) continue;
            const int end = int((rx + 4.5) * std::sqrt(1 - nx * nx));
            (void)end;
            const bool seam = (x - scx + 200) % 16 == 0;
            shell.set(x, y, seam ? uint8_t(k.shell + 1) : y < scy + 1 ? uint8_t(k.shell + 5) : uint8_t(k.shell + 4));
        }
    }
    add_outline(shell, clear, shell_dark);
    picture.blit(shell, 0, 0, clear);

    // The face: a big eye with its highlight, a smile, a rosy cheek.
    fill_ellipse(picture, 242, 140, 5, 6, skin_dark);
    fill_circle(picture, 240, 138, 2, k.cloud);
    picture.set(244, 143, k.cloud);
    for (int x = 236; x <= 254; ++x) {
        const double t = (x - 245) / 9.0;
        picture.set(x, 156 + int(std::lround(4 * (1 - t * t))) - 3, skin_dark);
    }
    fill_ellipse(picture, 232, 152, 5, 3, k.cheek);
}

void write_turtle(const std::filesystem::path& root) {
    Palette palette;
    TurtleInks k{};
    k.sky_count = 6;
    k.sky = palette.add(linear_ramp({26, 40, 60}, {50, 58, 62}, 6));
    k.cloud_shade = palette.add({{47, 54, 62}});
    k.cloud = palette.add({{63, 63, 63}});
    k.sun = palette.add({{63, 50, 16}, {63, 57, 24}, {63, 62, 42}});
    k.hill = palette.add({{30, 48, 40}, {38, 54, 44}});
    k.grass = palette.add(hue_shifted_ramp({.hue = 105, .saturation = 0.6, .dark = 0.2, .light = 0.6}, 4));
    k.petal = palette.add({{63, 63, 63}});
    k.flower_heart = palette.add({{63, 52, 10}});
    k.shell = palette.add(hue_shifted_ramp({.hue = 30, .saturation = 0.7, .dark = 0.12, .light = 0.78}, 6));
    k.skin = palette.add(hue_shifted_ramp({.hue = 85, .saturation = 0.55, .dark = 0.14, .light = 0.82}, 6));
    k.cheek = palette.add({from_hsl(350, 0.8, 0.75)});

    Canvas picture(kMapWidth, kMapHeight, k.sky);
    draw_sky(picture, k);
    draw_meadow(picture, k);
    draw_turtle(picture, k);
    write_tiled_picture(root, "maps/1_turtl", picture, palette, TileSlots::scene);
}

}  // namespace

const WriterRegistration corrupted_files("maps/1_corrup", write_corrupted);
const WriterRegistration turtle_files("maps/1_turtl", write_turtle);

}  // namespace data
