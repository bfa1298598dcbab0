// The chip scene's pictures: a circuit board that scrolls by sideways, a spinning fan and a
// spinning one-bit coin, all in the board's palette (sprites are drawn with their indices as
// they are).
//
// The scene runs a light through DAC entries 0-15: every frame entry j takes the colour that
// entry j + 1 had, so a lit run of four colours (brightest first) moves one entry a frame
// towards entry 0, and in 16 frames round all 16. Each trace is painted with those entries in
// order along its path, four pixels an entry, so that the entries fall as the trace runs in the
// way its light flows: the light runs out of the bottom bus (leftwards), up through the chips
// and into the top bus (rightwards), 64 pixels from one light to the next.
//
// The map repeats sideways: the loader draws its columns 0-20, and the scroll goes on with
// column 41 mod the width, so the board is 20 columns (320 pixels) wide, drawn seamless round
// that width and laid out twice in a map of 40.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_writer.h"
#include "file_writers.h"
#include "font.h"
#include "palette.h"
#include "raster.h"
#include "sprite_sheet.h"
#include "tiled_picture.h"

namespace data {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBoardWidth = 320, kBoardHeight = 256;  // 20 x 16 tiles, drawn by the column
constexpr int kLightEntries = 16;
constexpr int kPixelsPerEntry = 4;
static_assert(kBoardWidth % (kLightEntries * kPixelsPerEntry) == 0, "the light must meet itself round the board");

// ---- The palette, shared by the board and the sprites.

namespace ink {
constexpr uint8_t board = 16;   // 5 shades of solder mask, darkest first
constexpr uint8_t copper = 21;  // 5
constexpr uint8_t body = 26;    // 4: chip packages and the fan's housing
constexpr uint8_t metal = 30;   // 4: pins, screws
constexpr uint8_t silk = 34;
constexpr uint8_t capacitor = 35;  // 4
constexpr uint8_t blade = 39;      // 4
constexpr uint8_t gold = 43;       // 4: the coin and its holder's contact
constexpr uint8_t sticker = 47;
}  // namespace ink

Palette chip_palette() {
    Palette palette;
    // The light's colours as the scene's first upload leaves them (cycle position 0).
    palette.add({{13, 43, 63}, {4, 35, 56}, {0, 18, 38}, {0, 10, 21}});
    palette.add(std::vector<Colour6>(kLightEntries - 4, Colour6{0, 0, 0}));
    palette.add(hue_shifted_ramp({.hue = 150, .saturation = 0.55, .dark = 0.09, .light = 0.36, .shift = 0.25,
                                  .cool_hue = 190, .warm_hue = 100}, 5));
    palette.add(hue_shifted_ramp({.hue = 34, .saturation = 0.75, .dark = 0.22, .light = 0.80, .cool_hue = 10}, 5));
    palette.add(hue_shifted_ramp({.hue = 225, .saturation = 0.14, .dark = 0.07, .light = 0.34}, 4));
    palette.add(hue_shifted_ramp({.hue = 210, .saturation = 0.10, .dark = 0.42, .light = 0.92}, 4));
    palette.add({from_hsl(70, 0.25, 0.88)});
    palette.add(hue_shifted_ramp({.hue = 212, .saturation = 0.70, .dark = 0.18, .light = 0.66}, 4));
    palette.add(hue_shifted_ramp({.hue = 195, .saturation = 0.35, .dark = 0.40, .light = 0.88}, 4));
    palette.add(hue_shifted_ramp({.hue = 46, .saturation = 0.95, .dark = 0.25, .light = 0.80, .cool_hue = 15}, 4));
    palette.add({from_hsl(355, 0.80, 0.52)});
    return palette;
}

// ---- Traces.
//
// A trace is a polyline whose light flows from its first point to its last. A pixel within one
// pixel of the line carries the light, entry (phase - distance / 4) mod 16 at `distance` pixels
// along it; the next ring is the copper rim. Where traces meet, the one listed first wins.

struct Trace {
    std::vector<Point> points;
    int phase = 0;  // the entry at the first point
};

int light_entry(int phase, double distance) {
    const int step = int(std::floor(distance / kPixelsPerEntry));
    return ((phase - step) % kLightEntries + kLightEntries) % kLightEntries;
}

// Distance from (px, py) to the trace, and how far along it the nearest point lies.
struct Nearest {
    double distance = 1e9, along = 0;
};

Nearest nearest_on(const Trace& trace, double px, double py) {
    Nearest best;
    double walked = 0;
    for (std::size_t i = 0; i + 1 < trace.points.size(); ++i) {
        const double ax = trace.points[i].x, ay = trace.points[i].y;
        const double dx = trace.points[i + 1].x - ax, dy = trace.points[i + 1].y - ay;
        const double length = std::hypot(dx, dy);
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (length * length), 0.0, 1.0);
        const double d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
        if (d < best.distance) best = {d, walked + t * length};
        walked += length;
    }
    return best;
}

// Points lie on pixel corners, so a straight trace is two pixels of light with a pixel of rim
// each side; the board wraps round its width.
void draw_traces(Canvas& c, const std::vector<Trace>& traces) {
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            int best_class = 2;  // 0 light, 1 rim, 2 nothing
            uint8_t index = 0;
            for (const Trace& trace : traces) {
                for (int shift : {0, -kBoardWidth, kBoardWidth}) {
                    const Nearest n = nearest_on(trace, x + 0.5 - shift, y + 0.5);
                    const int cls = n.distance < 1.0 ? 0 : n.distance < 2.0 ? 1 : 2;
                    if (cls < best_class) {
                        best_class = cls;
                        index = cls == 0 ? uint8_t(light_entry(trace.phase, n.along)) : uint8_t(ink::copper + 1);
                    }
                }
            }
            if (best_class < 2) c.set(x, y, index);
        }
    }
}

// ---- Parts.

void draw_pad(Canvas& c, int cx, int cy, int r) {
    fill_circle(c, cx, cy, r, ink::copper + 2);
    fill_circle(c, cx - 1, cy - 1, std::max(1, r - 2), ink::copper + 3);
    c.set(cx, cy, ink::board);
}

void draw_label(Canvas& c, int x, int y, std::string_view text) { draw_text(c, x, y, text, {ink::silk, ink::board}); }

// A dual-in-line package of `pins` pins a side at 8 pixels, body from (x, y).
void draw_dip(Canvas& c, int x, int y, int pins, int height, std::string_view name) {
    const int width = 8 * pins;
    for (int j = 0; j < pins; ++j) {
        const int px = x + 4 + 8 * j;
        for (int leg_y : {y - 8, y + height}) {
            fill_rect(c, px, leg_y, 4, 8, ink::metal + 2);
            fill_rect(c, px, leg_y, 1, 8, ink::metal + 3);
            fill_rect(c, px + 3, leg_y, 1, 8, ink::metal + 1);
        }
    }
    fill_rounded_box(c, x, y, width, height, 2, ink::body + 1);
    fill_rect(c, x + 1, y + 1, width - 2, 2, ink::body + 3);
    fill_rect(c, x + 1, y + height - 3, width - 2, 2, ink::body);
    // The notch at the pin-1 end, cut into the body.
    for (int dy = -5; dy <= 5; ++dy) {
        for (int dx = 0; dx * dx + dy * dy <= 25; ++dx) c.set(x + dx, y + height / 2 + dy, ink::body);
    }
    fill_circle(c, x + 9, y + height - 9, 2, ink::body + 2);
    draw_rect(c, x - 1, y - 1, width + 2, height + 2, ink::body);
    draw_text(c, x + (width - 8 * int(name.size())) / 2, y + height / 2 - 4, name, {ink::metal + 3, ink::body});
}

// A square flat package with `pins` pins on each side at 8 pixels, body from (x, y).
void draw_quad(Canvas& c, int x, int y, int pins, std::string_view name) {
    const int side = 8 * pins + 8;
    for (int j = 0; j < pins; ++j) {
        const int p = 6 + 8 * j;
        fill_rect(c, x + p, y - 6, 3, 6, ink::metal + 2);
        fill_rect(c, x + p, y + side, 3, 6, ink::metal + 2);
        fill_rect(c, x - 6, y + p, 6, 3, ink::metal + 2);
        fill_rect(c, x + side, y + p, 6, 3, ink::metal + 2);
    }
    fill_rect(c, x, y, side, side, ink::body + 1);
    fill_rect(c, x + 1, y + 1, side - 2, 1, ink::body + 3);
    fill_rect(c, x + 1, y + 1, 1, side - 2, ink::body + 2);
    fill_rect(c, x + side - 2, y + 1, 1, side - 2, ink::body);
    fill_rect(c, x + 1, y + side - 2, side - 2, 1, ink::body);
    draw_rect(c, x - 1, y - 1, side + 2, side + 2, ink::body);
    // The die under its lid, and a pin-1 dot.
    fill_rect(c, x + 16, y + 16, side - 32, side - 32, ink::body + 2);
    draw_rect(c, x + 16, y + 16, side - 32, side - 32, ink::body + 3);
    fill_circle(c, x + 7, y + 7, 2, ink::body + 3);
    draw_text(c, x + (side - 8 * int(name.size())) / 2 + 1, y + side / 2 - 4, name, {ink::silk, ink::body});
}

// An electrolytic capacitor seen from above: a can with its minus stripe and vent cross.
void draw_capacitor(Canvas& c, int cx, int cy, int r) {
    fill_circle(c, cx, cy, r + 1, ink::board);
    fill_circle(c, cx, cy, r, ink::capacitor + 1);
    fill_circle(c, cx - 1, cy - 1, r - 2, ink::capacitor + 2);
    fill_circle(c, cx - 2, cy - 2, r - 5, ink::capacitor + 3);
    for (int k = -r + 2; k <= r - 2; ++k) {
        c.set(cx + k, cy, ink::capacitor);
        c.set(cx, cy + k, ink::capacitor);
    }
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = r - 3; dx <= r; ++dx) {
            if (dx * dx + dy * dy <= r * r) c.set(cx + dx, cy + dy, ink::silk);
        }
    }
}

// ---- The board.

// The light of every straight run of a bus falls on tile boundaries the same way (64 pixels,
// four tiles, from one light to the next), so a bus costs four tiles whatever its length.
std::vector<Trace> bus(std::initializer_list<int> rows, bool rightwards) {
    std::vector<Trace> traces;
    int phase = 0;
    for (int y : rows) {
        // A rightward bus starts at x 0 with `phase`; a leftward one at x 320 with phase + 80
        // steps, which is the same entry at the same pixel mirrored in its flow.
        if (rightwards) {
            traces.push_back({{{0, y}, {kBoardWidth, y}}, phase});
        } else {
            traces.push_back({{{kBoardWidth, y}, {0, y}}, phase});
        }
        phase += 4;
    }
    return traces;
}

// A finned heatsink on a package's lid, from (x, y): aluminium fins across it with the light on
// their tops, on a base plate, and the four holes a fan of the sprite's size screws into, round
// its middle.
void draw_heatsink(Canvas& c, int x, int y, int width, int height) {
    fill_rounded_box(c, x, y, width, height, 2, ink::metal);
    for (int fx = x + 2; fx + 3 <= x + width - 2; fx += 5) {
        fill_rect(c, fx, y + 2, 3, height - 4, ink::metal + 2);
        fill_rect(c, fx, y + 2, 1, height - 4, ink::metal + 3);
        fill_rect(c, fx + 2, y + 2, 1, height - 4, ink::metal + 1);
    }
    draw_rect(c, x, y, width, height, ink::body);
}

void draw_fan_mount(Canvas& c, int cx, int cy) {
    for (int dx : {-12, 11}) {
        for (int dy : {-12, 11}) {
            fill_circle(c, cx + dx, cy + dy, 2, ink::copper + 2);
            c.set(cx + dx, cy + dy, ink::board);
        }
    }
}

// The one-bit coin's place: an empty coin-cell holder, its spring clip round a gold contact
// with the plus sign, and "BIT" printed by it.
void draw_coin_holder(Canvas& c, int cx, int cy) {
    fill_circle(c, cx, cy, 13, ink::body);
    fill_circle(c, cx, cy, 12, ink::metal + 1);
    fill_circle(c, cx - 1, cy - 1, 11, ink::metal + 2);
    fill_circle(c, cx, cy, 9, ink::body + 1);
    fill_circle(c, cx, cy, 7, ink::gold + 1);
    fill_circle(c, cx - 1, cy - 1, 5, ink::gold + 2);
    fill_rect(c, cx - 3, cy - 1, 7, 1, ink::gold);
    fill_rect(c, cx, cy - 4, 1, 7, ink::gold);
    fill_rect(c, cx + 11, cy - 3, 6, 6, ink::metal + 2);  // the clip's tab
}

// The board's middle rows are the lane the two sprites hold to while the board passes under
// them: the fan's middle at rows 120-152, the coin's the same, the fan 76 to 140 pixels to the
// right of the coin. So what lies along the lane is where one of them belongs: a heatsink on
// each package, 160 pixels apart, with a fan's mounting holes round the CPU's, and holders for
// the coin between them, about as far before a heatsink as the coin is behind the fan, so that
// the two often come to their places together.
Canvas board_picture() {
    Canvas c(kBoardWidth, kBoardHeight, ink::board + 1);

    // The buses and everything that joins them; the buses come first so they win the joins.
    constexpr int top_bus = 44, bottom_bus = 196;
    std::vector<Trace> traces = bus({20, 28, 36, 44}, true);
    for (Trace& t : bus({196, 204, 212, 220}, false)) traces.push_back(t);
    std::vector<Point> top_pads, bottom_pads;

    // U1, a 20-pin package: odd top pins feed the top bus; even bottom pins are fed from the
    // bottom bus.
    constexpr int u1_x = 40, u1_y = 104, u1_pins = 10, u1_h = 40;
    for (int j = 0; j < u1_pins; ++j) {
        const int x = u1_x + 6 + 8 * j;
        if (j % 2 == 1) {
            traces.push_back({{{x, u1_y - 4}, {x, top_bus}}, 2 * j});
            top_pads.push_back({x, top_bus});
        } else {
            traces.push_back({{{x, bottom_bus}, {x, u1_y + u1_h + 4}}, 3 * j});
            bottom_pads.push_back({x, bottom_bus});
        }
    }
    // U2, a square package with 7 pins a side: even top pins step aside to the top bus, odd
    // bottom pins are fed straight from the bottom bus.
    constexpr int u2_x = 208, u2_y = 104, u2_pins = 7, u2_side = 8 * u2_pins + 8;
    for (int j = 0; j < u2_pins; ++j) {
        const int x = u2_x + 8 + 8 * j;
        if (j % 2 == 0) {
            traces.push_back({{{x, u2_y - 4}, {x, u2_y - 12 - 2 * j}, {x - 8, u2_y - 20 - 2 * j}, {x - 8, top_bus}}, j});
            top_pads.push_back({x - 8, top_bus});
        } else {
            traces.push_back({{{x, bottom_bus}, {x, u2_y + u2_side + 4}}, 5 * j});
            bottom_pads.push_back({x, bottom_bus});
        }
    }
    // U2's left pins: the upper two out to lanes that rise to the top bus, the lower two in from
    // lanes that come up from the bottom bus.
    constexpr int u2_left = u2_x - 4;
    const int left_rows[] = {u2_y + 8, u2_y + 24, u2_y + 40, u2_y + 56};
    for (int k = 0; k < 4; ++k) {
        const int y = left_rows[k];
        if (k < 2) {
            const int lane = 192 - 8 * k;
            traces.push_back({{{u2_left, y}, {lane, y}, {lane, top_bus}}, 4 * k});
            top_pads.push_back({lane, top_bus});
        } else {
            const int lane = 184 + 8 * (k - 2);
            traces.push_back({{{lane, bottom_bus}, {lane, y}, {u2_left, y}}, 4 * k});
            bottom_pads.push_back({lane, bottom_bus});
        }
    }
    // The two capacitors hang off the buses at the board's right end.
    constexpr int cap_x = 310, top_cap_y = 76, bottom_cap_y = 168;
    traces.push_back({{{cap_x, top_bus}, {cap_x, top_cap_y}}, 0});
    top_pads.push_back({cap_x, top_bus});
    traces.push_back({{{cap_x, bottom_bus}, {cap_x, bottom_cap_y}}, 0});
    bottom_pads.push_back({cap_x, bottom_bus});
    draw_traces(c, traces);
    for (const Point p : top_pads) draw_pad(c, p.x, p.y, 3);
    for (const Point p : bottom_pads) draw_pad(c, p.x, p.y, 3);

    draw_dip(c, u1_x, u1_y, u1_pins, u1_h, "");
    draw_quad(c, u2_x, u2_y, u2_pins, "");
    draw_heatsink(c, u1_x + 6, u1_y + 5, 8 * u1_pins - 12, u1_h - 10);
    draw_heatsink(c, u2_x + 8, u2_y + 8, u2_side - 16, u2_side - 16);
    draw_fan_mount(c, u2_x + u2_side / 2, u2_y + u2_side / 2);
    constexpr int holder_y = 136;
    const int holders[] = {20, 152, 288};
    for (int hx : holders) draw_coin_holder(c, hx, holder_y);
    draw_capacitor(c, cap_x, top_cap_y, 7);
    draw_capacitor(c, cap_x, bottom_cap_y, 7);

    // The edge connector: a gold finger every 16 pixels down to the board's end.
    for (int x = 0; x < kBoardWidth; x += 16) {
        fill_rounded_box(c, x + 3, 228, 10, 40, 2, ink::copper + 2);
        fill_rect(c, x + 4, 229, 2, 30, ink::copper + 4);
        fill_rect(c, x + 11, 229, 1, 30, ink::copper + 1);
    }
    // The solder mask lies thinner and darker along the edge of every trace and part.
    add_outline(c, ink::board + 1, ink::board);
    // Silkscreen.
    draw_label(c, u1_x + 12, u1_y - 20, "RAM U1");
    draw_label(c, u2_x + 4, u2_y + u2_side + 10, "CPU U2");
    for (int hx : holders) draw_label(c, hx - 12, holder_y + 18, "BIT");
    draw_label(c, 4, 2, "ZOBRAVINE  REV 10");
    return c;
}

// ---- The sprites.

// A fan from above, 32 x 32: the housing with its screws, seven swept blades turned by
// `turn` (a fraction of a whole turn) round a hub with a red sticker.
Canvas fan_frame(double turn) {
    Canvas c(32, 32, 0);
    // A light grey housing, so that the fan stands out over the dark packages as over the board.
    fill_rounded_box(c, 0, 0, 32, 32, 5, ink::body);
    fill_rounded_box(c, 1, 1, 30, 30, 4, ink::metal);
    fill_rounded_box(c, 1, 1, 29, 29, 4, ink::metal + 1);
    fill_rect(c, 4, 1, 24, 1, ink::metal + 3);
    fill_rect(c, 1, 4, 1, 24, ink::metal + 2);
    for (int sx : {4, 27}) {
        for (int sy : {4, 27}) {
            fill_circle(c, sx, sy, 2, ink::body + 1);
            c.set(sx - 1, sy - 1, ink::metal + 3);
        }
    }
    constexpr int kBlades = 7;
    const double cx = 15.5, cy = 15.5;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double dx = x + 0.5 - cx - 0.5, dy = y + 0.5 - cy - 0.5, r = std::hypot(dx, dy);
            if (r > 14.5) continue;
            if (r > 13.5) { c.set(x, y, ink::body); continue; }
            if (r < 4.5) {
                c.set(x, y, r < 3.5 ? (std::hypot(dx + 1, dy + 1) < 1.5 ? ink::silk : ink::sticker) : ink::metal);
                continue;
            }
            // The blade's angle runs back as it leaves the hub: a swept blade.
            const double sweep = (r - 4.5) / 9.0 * 0.55;
            double a = std::atan2(dy, dx) / (2 * kPi) - turn + sweep / (2 * kPi) * 2;
            a = a - std::floor(a);
            const double in_blade = std::fmod(a * kBlades, 1.0);  // 0..1 across one blade's span
            uint8_t v = ink::body;                                 // the dark through the gaps
            if (in_blade < 0.62) {
                v = in_blade < 0.12 ? ink::blade + 3 : in_blade < 0.45 ? ink::blade + 2 : ink::blade + 1;
            } else if (in_blade < 0.70) {
                v = ink::blade;
            }
            c.set(x, y, v);
        }
    }
    return c;
}

// A gold coin, 16 x 16, spun round its upright axis by `turn`: a "1" on its face, a "0" on its
// back, its milled edge showing as it turns away.
Canvas coin_frame(double turn) {
    Canvas c(16, 16, 0);
    const double angle = 2 * kPi * turn, facing = std::cos(angle), edge = std::sin(angle);
    const double radius = 7.0, thickness = 2.0;
    const double cx = 7.5, cy = 7.5;  // a pixel's centre, so the digits fall on whole pixels
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            const double half_width = radius * std::fabs(facing);
            // The face: an ellipse squeezed by the turn. Behind it, the edge: the same ellipse
            // moved sideways by the coin's thickness seen from the side.
            const double shift = thickness * edge;
            const auto inside = [&](double ox) {
                const double w = std::max(half_width, 0.6);
                return (px - ox) * (px - ox) / (w * w) + py * py / (radius * radius) <= 1.0;
            };
            if (inside(0)) {
                const double u = half_width < 0.6 ? 0 : px / std::fabs(facing);  // across the face
                const double rr = std::hypot(u, py);
                uint8_t v = rr > radius - 1.2 ? ink::gold : rr > radius - 2.2 ? ink::gold + 2 : ink::gold + 1;
                if (rr <= radius - 2.2 && u + py < -2.5) v = ink::gold + 3;
                // The digit in the middle of the face, 5 x 7 coin pixels.
                const int gx = int(std::floor((facing >= 0 ? u : -u) + 2.5)), gy = int(std::floor(py + 3.5));
                if (half_width >= 2.0 && gx >= 0 && gx < 5 && gy >= 0 && gy < 7) {
                    static constexpr const char* one[7] = {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."};
                    static constexpr const char* zero[7] = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
                    const char* const* digit = facing >= 0 ? one : zero;
                    if (digit[gy][gx] == '#') v = ink::gold;
                }
                c.set(x, y, v);
            } else if (inside(shift * 0.5) || inside(shift)) {
                c.set(x, y, (y % 2 == 0) ? ink::gold : ink::gold + 1);
            }
        }
    }
    return c;
}

constexpr int kSpriteFrames = 28;
constexpr int kLaneTurn = 96;

void write_chip(const std::filesystem::path& root) {
    const Palette palette = chip_palette();
    // The board is laid out turned kLaneTurn pixels round its width, which sets when in the
    // scene the sprites' sway brings them to their places: with this turn, in a fifth of the
    // frames for the coin, half of them with the fan on a heatsink too (the late frames among
    // them).
    const Canvas drawn = board_picture();
    Canvas board(kBoardWidth, kBoardHeight);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) board.set((x + kLaneTurn) % kBoardWidth, y, drawn.at(x, y));
    }
    // Two copies side by side: the 40-column map whose column 41 mod 40 continues column 20.
    Canvas map_picture(2 * kBoardWidth, kBoardHeight);
    map_picture.blit(board, 0, 0);
    map_picture.blit(board, kBoardWidth, 0);
    write_tiled_picture(root, "maps/12_chip", map_picture, palette, TileSlots::scene);

    std::vector<Canvas> fans, coins;
    for (int f = 0; f < kSpriteFrames; ++f) {
        fans.push_back(fan_frame(double(f) / kSpriteFrames));
        coins.push_back(coin_frame(double(f) / kSpriteFrames));
    }
    // 7 x 4 frames: 224 x 128 and 112 x 64.
    write_bmp(root / "sprites/chipspr.bmp", sprite_sheet(fans, 32, 7), palette, BmpLayout::sprite_sheet());
    write_bmp(root / "sprites/chipspr2.bmp", sprite_sheet(coins, 16, 7), palette, BmpLayout::sprite_sheet());
}

}  // namespace

const WriterRegistration chip_files("maps/12_chip", write_chip);

}  // namespace data
