// The parallax scene's landscape and its rocket.
//
// The landscape is a 768-pixel strip that repeats sideways. The scene scrolls it 2 pixels a
// frame and turns two groups of colours through the DAC: DAC entry j shows table entry j + p
// of its band, p moving up by one every 4 frames for the far tables (entries 0-63) and down by
// one every 2 frames for the near tables (64-143). A band painted with index (k - x / s) mod n
// along each row so shows its pattern drifting against the page: far patterns s / 4 pixels a
// frame the page's way back, near ones s / 2 pixels a frame further on. With the page's 2:
//   far 1, s = 6: the high cloud streaks, 0.5 pixels a frame;
//   far 2, s = 4: the waves of the open sea, 1 pixel a frame;
//   the coast in steady colours, 2 pixels a frame;
//   near, s = 2: the hedge in front, 3 pixels a frame.
// 768 is a whole number of turns of each pattern (4, 6 and 24), so the strip joins without a seam.
//
// The rocket is copied opaque, 96 x 78, to play-page lines 49-126 a byte further right each
// time the view has moved 4 pixels, and the landscape there is never redrawn: left of the rocket
// those lines are the trail of its frames' leftmost byte column. So those lines of the landscape
// are plain sky, one steady colour a line, and the rocket's frames carry the same sky colour on
// each line, except in their leftmost column, where the exhaust ends in a puff of vapour: the
// rocket draws a vapour trail behind it, swelling and thinning with its five frames.
#include <array>
#include <cmath>
#include <vector>

#include "bmp_writer.h"
#include "cycled_colours.h"
#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "tiled_picture.h"

namespace data {
namespace {

constexpr int kWidth = 768, kHeight = 256;  // 48 x 16 tiles

constexpr int kFarOneScale = 6, kFarTwoScale = 4, kNearScale = 2;
constexpr int kFarColours = 32, kNearColours = 16;

// Rows of the strip.
constexpr int kRocketTop = 49, kRocketRows = 78;  // the rocket's lines, which its trail covers
constexpr int kSkyRampRows = 3;                   // lines per shade of the lower sky
constexpr int kHorizon = 128;                      // first row of the sea
constexpr int kBank = 186;                         // the near bank of the coast, down to 191
constexpr int kRiver = 192;                        // the river in front of the coast
constexpr int kHedgeTop = 200;                     // first row of the hedge's domes

// ---- The colour table. Entries 0-143 hold the cycled tables at their starting phase, as the
// scene's first frame shows them; the rest are steady.

constexpr Colour6 kFarBlue{2, 36, 62}, kFarPale{39, 53, 63}, kSeaDeep{0, 20, 43};

std::vector<Colour6> far_one() { return from_runs({{11, kFarBlue}, {4, kFarPale}, {4, kFarBlue}, {13, kFarPale}}); }
std::vector<Colour6> far_two() { return from_runs({{8, kSeaDeep}, {15, kFarPale}, {9, kSeaDeep}}); }

struct Inks {
    uint8_t far_one = 0, far_two = 32, near = 64;  // first entries of the cycled bands
    uint8_t sky_top = 0;                            // the upper sky, far 1's own blue
    uint8_t sky_ramp = 0;                           // lower sky, one shade per kSkyRampRows lines
    int sky_shades = 0;
    uint8_t sea = 0;
    uint8_t grass = 0;   // 6 greens, dark to light
    uint8_t crop = 0;    // 4 yellow-greens
    uint8_t earth = 0;   // 3 browns
    uint8_t sand = 0;    // 2
    uint8_t wall = 0;    // 3 creams
    uint8_t roof = 0;    // 3 reds
    uint8_t stone = 0;   // 3 greys (windmill)
    uint8_t river = 0;   // 3 teals: dark, the hedge's own teal, light
    uint8_t hull = 0;    // 4 rocket greys, dark to white
    uint8_t paint = 0;   // 3 rocket reds
    uint8_t glass = 0;   // 3 blues
    uint8_t flame = 0;   // 4: red, orange, yellow, white-yellow
    uint8_t vapour = 0;  // 3: edge, body, core
    uint8_t ink = 0;     // the rocket's outline
    uint8_t lamp = 0;    // the fin light, off and on
};

Palette scene_palette(Inks& ink) {
    Palette p;
    ink.far_one = p.add(far_one());
    ink.far_two = p.add(far_two());
    ink.near = uint8_t(p.entries.size());
    for (const auto& table : near_band_colours()) p.add(table);
    ink.sky_top = p.add({kFarBlue});
    ink.sky_shades = (kHorizon - kRocketTop + kSkyRampRows - 1) / kSkyRampRows;
    ink.sky_ramp = p.add(linear_ramp({4, 38, 62}, {37, 55, 63}, ink.sky_shades));
    ink.sea = p.add({kSeaDeep});
    ink.grass = p.add(hue_shifted_ramp({.hue = 110, .saturation = 0.55, .dark = 0.14, .light = 0.62, .shift = 0.3}, 6));
    ink.crop = p.add(hue_shifted_ramp({.hue = 72, .saturation = 0.6, .dark = 0.35, .light = 0.72, .shift = 0.25}, 4));
    ink.earth = p.add(hue_shifted_ramp({.hue = 28, .saturation = 0.45, .dark = 0.16, .light = 0.42, .shift = 0.25}, 3));
    ink.sand = p.add(hue_shifted_ramp({.hue = 45, .saturation = 0.55, .dark = 0.62, .light = 0.78, .shift = 0.1}, 2));
    ink.wall = p.add(hue_shifted_ramp({.hue = 40, .saturation = 0.45, .dark = 0.55, .light = 0.88, .shift = 0.2}, 3));
    ink.roof = p.add(hue_shifted_ramp({.hue = 5, .saturation = 0.7, .dark = 0.28, .light = 0.56, .shift = 0.25}, 3));
    ink.stone = p.add(hue_shifted_ramp({.hue = 220, .saturation = 0.1, .dark = 0.45, .light = 0.85, .shift = 0.2}, 3));
    ink.river = p.add({{10, 34, 44}, kNearTeal, {34, 56, 60}});
    ink.hull = p.add(hue_shifted_ramp({.hue = 215, .saturation = 0.15, .dark = 0.42, .light = 0.96, .shift = 0.3}, 4));
    ink.paint = p.add(hue_shifted_ramp({.hue = 355, .saturation = 0.75, .dark = 0.3, .light = 0.6, .shift = 0.25}, 3));
    ink.glass = p.add(hue_shifted_ramp({.hue = 195, .saturation = 0.7, .dark = 0.25, .light = 0.8, .shift = 0.3}, 3));
    ink.flame = p.add({{55, 12, 4}, {63, 34, 6}, {63, 56, 12}, {63, 63, 44}});
    ink.vapour = p.add({{44, 54, 62}, {54, 60, 63}, {61, 63, 63}});
    ink.ink = p.add({{6, 8, 18}});
    ink.lamp = p.add({{30, 8, 8}, {63, 24, 20}});
    reserve_text_colours(p);
    return p;
}

// ---- Indices of the cycled bands.

int wrap(int v, int n) { return ((v % n) + n) % n; }

// `shift` moves a row's pattern along by whole entries, which is what sets rows apart.
uint8_t far_one_index(const Inks& ink, int x, int shift) {
    return uint8_t(ink.far_one + wrap(shift - x / kFarOneScale, kFarColours));
}
uint8_t far_two_index(const Inks& ink, int x, int shift) {
    return uint8_t(ink.far_two + wrap(shift - x / kFarTwoScale, kFarColours));
}
uint8_t near_index(const Inks& ink, int band, int x) {
    return uint8_t(ink.near + kNearColours * band + wrap(-x / kNearScale, kNearColours));
}

uint8_t sky_index(const Inks& ink, int row) {
    if (row < kRocketTop) return ink.sky_top;
    return uint8_t(ink.sky_ramp + std::min((row - kRocketTop) / kSkyRampRows, ink.sky_shades - 1));
}

// ---- The landscape.

// The sky: far 1's blue above the rocket, with groups of streak rows, each row far 1's pattern
// (a long streak, a gap, a short one) moved along by its own shift so that a group's ends are
// ragged like torn cloud; below, the steady ramp down to the horizon.
void draw_sky(Canvas& c, const Inks& ink) {
    for (int y = 0; y < kHorizon; ++y) fill_rect(c, 0, y, kWidth, 1, sky_index(ink, y));
    struct Streak {
        int row;
        std::vector<int> shifts;  // one per row, top down
    };
    const Streak streaks[] = {{5, {1, 0}},       {12, {9, 7, 8}},  {19, {20, 21}},
                              {27, {4, 2, 3, 5}}, {36, {14, 12, 13}}, {43, {26, 25}}};
    for (const Streak& s : streaks) {
        for (std::size_t k = 0; k < s.shifts.size(); ++k) {
            for (int x = 0; x < kWidth; ++x) c.set(x, s.row + int(k), far_one_index(ink, x, s.shifts[k]));
        }
    }
}

// The open sea below the horizon: its deep blue with rows of far 2's pattern, long crests
// drifting slowly, closer together towards the horizon.
void draw_sea(Canvas& c, const Inks& ink) {
    fill_rect(c, 0, kHorizon, kWidth, kBank - kHorizon, ink.sea);
    const int rows[] = {kHorizon + 2, kHorizon + 5, kHorizon + 9, kHorizon + 14, kHorizon + 20, kHorizon + 27};
    int shift = 0;
    for (int y : rows) {
        for (int x = 0; x < kWidth; ++x) c.set(x, y, far_two_index(ink, x, shift));
        shift += 11;
    }
}

// The top of the coast at x: two hills and a long low shore, a whole number of waves across
// the strip so that it joins.
int coast_top(int x) {
    const double t = 2 * M_PI * x / kWidth;
    return int(std::lround(152 - 9 * std::sin(2 * t + 0.6) - 5 * std::sin(3 * t + 2.2) - 2 * std::sin(7 * t)));
}

// Draws `draw` at x and at its copies one strip-width either side, so shapes near the ends of
// the strip carry on at the other end.
template <class Draw>
void periodic(Draw draw, int x) {
    for (int dx : {-kWidth, 0, kWidth}) draw(x + dx);
}

void draw_coast(Canvas& c, const Inks& ink) {
    for (int x = 0; x < kWidth; ++x) {
        const int top = coast_top(x);
        const int depth = kBank - top;
        // Field bands follow the rise of the land: hazy far fields, crops, meadow.
        const int band_1 = top + depth * 22 / 100, band_2 = top + depth * 48 / 100, band_3 = top + depth * 74 / 100;
        for (int y = top; y < kBank; ++y) {
            uint8_t v;
            if (y < band_1) v = uint8_t(ink.grass + 4);
            else if (y < band_2) v = uint8_t(ink.crop + 2);
            else if (y < band_3) v = uint8_t(ink.grass + 3);
            else v = uint8_t(ink.crop + 1);
            // Furrows across the crops, every other line.
            if (y >= band_1 && y < band_2 && (y - band_1) % 3 == 2) v = uint8_t(ink.crop + 1);
            c.set(x, y, v);
        }
        // The sunlit rim of the land, and the hedgerows between the fields.
        c.set(x, top, uint8_t(ink.grass + 5));
        for (int y : {band_1, band_2, band_3}) c.set(x, y, uint8_t(ink.grass + 1));
        // Where the land runs low, a strip of sand meets the sea.
        if (top > 154) {
            c.set(x, top - 1, uint8_t(ink.sand + 1));
            c.set(x, top - 2, ink.sand);
        }
    }
    // The near bank, a dark grass edge with tufts, above the river.
    for (int x = 0; x < kWidth; ++x) {
        const int tuft = (x % 16 < 3 || x % 16 == 8) ? 1 : 0;
        fill_rect(c, x, kBank - tuft, 1, 4 + tuft, uint8_t(ink.grass + 1));
        fill_rect(c, x, kBank + 4, 1, kRiver - kBank - 4, ink.grass);
    }
}

// A round tree standing at (x, ground): a trunk, a dark crown, a lit side.
void draw_tree(Canvas& c, const Inks& ink, int x, int radius) {
    periodic([&](int px) {
        const int ground = coast_top(wrap(px, kWidth)) + radius + 6;
        Canvas layer(2 * radius + 7, 2 * radius + 10, 0);
        const int cx = radius + 3, cy = radius + 2;
        fill_rect(layer, cx - 1, cy, 3, radius + 6, ink.earth);
        fill_circle(layer, cx, cy, radius, uint8_t(ink.grass + 2));
        fill_circle(layer, cx - radius / 3, cy - radius / 3, radius / 2, uint8_t(ink.grass + 3));
        layer.set(cx - radius / 2, cy - radius / 2, uint8_t(ink.grass + 4));
        add_outline(layer, 0, ink.grass);
        c.blit(layer, px - cx, ground - (radius + 8) - cy, 0);
    }, x);
}

// A cottage: cream walls, a red roof, a door and a lit window, on the land at x.
void draw_cottage(Canvas& c, const Inks& ink, int x, int width) {
    periodic([&](int px) {
        const int ground = coast_top(wrap(px, kWidth)) + 12;
        Canvas layer(width + 8, 26, 0);
        const int wall_top = 12, h = 10;
        fill_rect(layer, 4, wall_top, width, h, uint8_t(ink.wall + 1));
        fill_rect(layer, 4, wall_top, 2, h, uint8_t(ink.wall + 2));
        fill_rect(layer, width + 1, wall_top, 3, h, ink.wall);
        fill_polygon(layer, {{1, wall_top}, {width / 2 + 4, 2}, {width + 7, wall_top}}, uint8_t(ink.roof + 1));
        draw_line(layer, {2, wall_top - 1}, {width / 2 + 4, 3}, uint8_t(ink.roof + 2));
        fill_rect(layer, width / 2 + 2, wall_top + 4, 3, 6, ink.earth + 1);
        fill_rect(layer, 7, wall_top + 3, 3, 3, uint8_t(ink.glass + 1));
        fill_rect(layer, width - 2, wall_top + 3, 3, 3, uint8_t(ink.glass + 1));
        add_outline(layer, 0, ink.roof);
        c.blit(layer, px - width / 2 - 4, ground - 24, 0);
    }, x);
}

// A windmill on the hill at x: a stone tower with four sails standing still in the breeze,
// their tips below the rocket's lines (the trail would cut them off).
void draw_windmill(Canvas& c, const Inks& ink, int x) {
    periodic([&](int px) {
        const int ground = coast_top(wrap(px, kWidth)) + 13;
        Canvas layer(40, 40, 0);
        const int cx = 20, top = 14;
        fill_polygon(layer, {{cx - 4, top}, {cx + 4, top}, {cx + 6, 38}, {cx - 6, 38}}, uint8_t(ink.stone + 1));
        fill_rect(layer, cx - 4, top, 2, 24, uint8_t(ink.stone + 2));
        fill_polygon(layer, {{cx - 5, top}, {cx, top - 5}, {cx + 5, top}}, ink.roof);
        fill_rect(layer, cx - 1, 31, 3, 7, ink.earth);
        for (int k = 0; k < 4; ++k) {
            const double a = M_PI / 4 + k * M_PI / 2;
            const Point hub{cx, top - 1};
            const Point end{cx + int(std::lround(11 * std::cos(a))), top - 1 + int(std::lround(11 * std::sin(a)))};
            draw_line(layer, hub, end, ink.earth);
            const Point side{end.x + int(std::lround(3 * std::cos(a + M_PI / 2))),
                             end.y + int(std::lround(3 * std::sin(a + M_PI / 2)))};
            fill_polygon(layer, {{(hub.x + 2 * end.x) / 3, (hub.y + 2 * end.y) / 3}, end, side}, uint8_t(ink.wall + 2));
        }
        layer.set(cx, top - 1, ink.earth);
        add_outline(layer, 0, ink.stone);
        c.blit(layer, px - cx, ground - 38, 0);
    }, x);
}

// The river in front of the coast: the hedge's teal, with ripples in its lighter and darker
// shades, and the hedge standing in it: domes from near 1 to near 4, then near 5 to the bottom.
void draw_river_and_hedge(Canvas& c, const Inks& ink) {
    fill_rect(c, 0, kRiver, kWidth, kHedgeTop - kRiver, uint8_t(ink.river + 1));
    for (int x = 0; x < kWidth; ++x) {
        if (x % 32 < 9) c.set(x, kRiver + 2, uint8_t(ink.river + 2));
        if ((x + 18) % 32 < 6) c.set(x, kRiver + 5, uint8_t(ink.river + 2));
        if ((x + 9) % 64 < 14) c.set(x, kRiver, ink.river);
    }
    const int dome_rows[] = {1, 2, 3, 4};  // lines of near 1 to near 4
    int y = kHedgeTop;
    for (int band = 0; band < 4; ++band) {
        for (int k = 0; k < dome_rows[band]; ++k, ++y) {
            for (int x = 0; x < kWidth; ++x) c.set(x, y, near_index(ink, band, x));
        }
    }
    for (; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) c.set(x, y, near_index(ink, 4, x));
    }
}

Canvas landscape(const Inks& ink) {
    Canvas c(kWidth, kHeight, ink.sky_top);
    draw_sky(c, ink);
    draw_sea(c, ink);
    draw_coast(c, ink);
    for (const auto& [x, r] : std::vector<std::pair<int, int>>{{40, 6}, {58, 4}, {180, 5}, {292, 7}, {310, 5},
                                                               {455, 5}, {470, 4}, {590, 6}, {700, 5}, {716, 4}}) {
        draw_tree(c, ink, x, r);
    }
    draw_cottage(c, ink, 110, 20);
    draw_cottage(c, ink, 372, 16);
    draw_cottage(c, ink, 640, 22);
    draw_windmill(c, ink, 530);
    draw_river_and_hedge(c, ink);
    return c;
}

// ---- The rocket: five frames of 24 x 78 cells, each cell one byte that the copy paints four
// pixels wide. It points right, the way the landscape flies past it.

constexpr int kRocketCells = 24, kRocketFrames = 5;
constexpr int kMiddle = 39;  // the rocket's axis, frame row

Canvas rocket_frame(const Inks& ink, int frame) {
    // 0 marks the sky until the last step, so that the outline follows the rocket's shape.
    Canvas f(kRocketCells, kRocketRows, 0);
    const int body_first = 6, body_last = 18, half = 11;
    // The hull, lit from above: a cylinder lying along the rows.
    for (int col = body_first; col <= 23; ++col) {
        const int h = col <= body_last ? half : std::array<int, 5>{10, 8, 6, 4, 2}[std::size_t(col - body_last - 1)];
        for (int dy = -h; dy <= h; ++dy) {
            const double t = double(dy + h) / (2 * h + 1);  // 0 at the top
            uint8_t v = t < 0.18 ? uint8_t(ink.hull + 3) : t < 0.62 ? uint8_t(ink.hull + 2) : t < 0.86 ? uint8_t(ink.hull + 1) : ink.hull;
            if (col > body_last) v = t < 0.25 ? uint8_t(ink.paint + 2) : t < 0.75 ? uint8_t(ink.paint + 1) : ink.paint;
            f.set(col, kMiddle + dy, v);
        }
    }
    // A red band round the hull behind the nose, and the tail ring.
    for (int dy = -half; dy <= half; ++dy) {
        const uint8_t v = dy < -7 ? uint8_t(ink.paint + 2) : dy < 6 ? uint8_t(ink.paint + 1) : ink.paint;
        f.set(16, kMiddle + dy, v);
        f.set(body_first, kMiddle + dy, dy < -7 ? uint8_t(ink.hull + 1) : ink.hull);
    }
    // The porthole: a round window in wide cells, three across, the middle one the tallest,
    // rimmed in the outline colour and lit at its top left.
    constexpr int port_row = kMiddle - 3;
    for (int col = 11; col <= 15; ++col) {
        const int h = col == 13 ? 5 : col == 11 || col == 15 ? 2 : 4;
        for (int dy = -h; dy <= h; ++dy) {
            const bool rim = col == 11 || col == 15 || std::abs(dy) == h;
            const uint8_t v = rim ? ink.ink : dy < -1 && col == 12 ? uint8_t(ink.glass + 2) : dy > 1 ? ink.glass : uint8_t(ink.glass + 1);
            f.set(col, port_row + dy, v);
        }
    }
    // Fins, swept back, above and below; their tips carry the light that blinks in frames 3 and 4.
    for (int k = 0; k <= 14; ++k) {
        const int last = body_first + 1 + k * 5 / 14;
        for (int col = body_first - 1; col <= last; ++col) {
            const uint8_t v = col == last ? ink.paint : uint8_t(ink.paint + 1);
            f.set(col, kMiddle - half - 15 + k, v);
            f.set(col, kMiddle + half + 15 - k, col == last ? ink.paint : ink.paint);
        }
    }
    const uint8_t light = frame >= 3 ? uint8_t(ink.lamp + 1) : ink.lamp;
    f.set(body_first, kMiddle - half - 15, light);
    f.set(body_first, kMiddle + half + 15, light);
    // The nozzle's bell.
    for (int dy = -8; dy <= 8; ++dy) f.set(5, kMiddle + dy, std::abs(dy) > 6 ? ink.ink : uint8_t(ink.hull + 1));
    for (int dy = -9; dy <= 9; ++dy) f.set(4, kMiddle + dy, std::abs(dy) > 7 ? ink.ink : ink.hull);
    add_outline(f, 0, ink.ink);

    // The flame from the nozzle, two to three cells long, and the vapour it leaves in the
    // leftmost column: the puff that the copy leaves behind.
    struct Exhaust {
        int flame_cells;   // 2 or 3
        int flame_half;    // rows either side of the axis
        int vapour_half;
        bool flicker;      // the flame's tip split in two
    };
    const Exhaust exhaust[kRocketFrames] = {{2, 5, 2, false}, {3, 6, 3, false}, {3, 7, 4, false}, {3, 6, 3, true},
                                            {2, 7, 5, true}};
    const Exhaust& e = exhaust[frame];
    for (int n = 0; n < e.flame_cells; ++n) {
        const int col = 3 - n;
        const int h = e.flame_half - 2 * n;
        for (int dy = -h; dy <= h; ++dy) {
            if (e.flicker && n == e.flame_cells - 1 && std::abs(dy) < 2) continue;
            const int heat = h - std::abs(dy);  // hotter towards the axis
            f.set(col, kMiddle + dy, uint8_t(ink.flame + std::min(3, heat * 3 / std::max(h, 1) + (n == 0 ? 1 : 0))));
        }
    }
    for (int dy = -e.vapour_half; dy <= e.vapour_half; ++dy) {
        const int edge = e.vapour_half - std::abs(dy);
        f.set(0, kMiddle + dy, uint8_t(ink.vapour + std::min(2, edge)));
    }
    // Everything else is the sky of its line.
    for (int row = 0; row < kRocketRows; ++row) {
        for (int col = 0; col < kRocketCells; ++col) {
            if (f.at(col, row) == 0) f.set(col, row, sky_index(ink, kRocketTop + row));
        }
    }
    return f;
}

// The rocket picture as the bitmap loader takes it: 24 wide, the five frames' lines one after
// another in file order (bottom line of the picture first), so frame 0 is the picture's bottom
// 78 lines, each frame upside down in the picture.
Canvas rocket_picture(const Inks& ink) {
    const int height = kRocketFrames * kRocketRows;
    Canvas picture(kRocketCells, height, 0);
    for (int frame = 0; frame < kRocketFrames; ++frame) {
        const Canvas f = rocket_frame(ink, frame);
        for (int row = 0; row < kRocketRows; ++row) {
            for (int col = 0; col < kRocketCells; ++col) {
                picture.set(col, height - 1 - (kRocketRows * frame + row), f.at(col, row));
            }
        }
    }
    return picture;
}

void write_parallax(const std::filesystem::path& root) {
    Inks ink;
    const Palette palette = scene_palette(ink);
    write_tiled_picture(root, "maps/14_parlx", landscape(ink), palette, TileSlots::scene);
    // The same table: entries 144 and up are what the DAC keeps from the rocket's file.
    write_bmp(root / "sprites/rkt_ani.bmp", rocket_picture(ink), palette, BmpLayout::raw_picture());
}

}  // namespace

const WriterRegistration parallax_files("maps/14_parlx", write_parallax);

}  // namespace data
