// The lisa scene's picture: a city street at dusk scrolling by, with two LED boards on steel
// frames above its roofs.
//
// The map is 42 tiles wide and the scene wraps it endlessly, so the picture joins its own left
// edge without a seam: every shape is drawn at its place and once more a map width away.
//
// The scene writes DAC entries 0..209 every frame as the boards' 42 x 5 cells: entry 42 r + i is
// the lamp of row r, column i, counted from the board's top-left, and the text moves one cell a
// frame towards the higher entries, left to right along the rows. The boards stand 336 pixels
// (21 tiles) apart on identical tiles, so at every step of the scroll one of them fills most of
// the screen's width; everything else is drawn in entries 210..249.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "tiled_picture.h"

namespace data {
namespace {

constexpr int kWidth = 672, kHeight = 256;  // 42 x 16 tiles; the view shows rows 0..239
constexpr int kBoardColumns = 42, kBoardRows = 5;
constexpr int kLampPitch = 5, kLampSize = 4;  // a 4 x 4 lamp with its corners cut, 1 pixel apart
constexpr int kBoardSpacing = 336;            // two boards a map width, on the same tiles
constexpr int kBoardX = 48, kBoardY = 20;     // the housing's top-left
constexpr int kBezel = 5;
constexpr int kBoardW = 2 * kBezel + kBoardColumns * kLampPitch - 1;  // 219
constexpr int kBoardH = 2 * kBezel + kBoardRows * kLampPitch - 1;     // 34
constexpr int kStreetTop = 208;

namespace ink {
constexpr uint8_t sky = 210;  // 8 shades, the zenith first
constexpr int sky_shades = 8;
constexpr uint8_t star = 218, star_dim = 219;
constexpr uint8_t moon = 220, moon_shade = 221;
constexpr uint8_t far_block = 222, far_window = 223;
constexpr uint8_t brick = 224;     // 4 shades, darkest first
constexpr uint8_t concrete = 228;  // 4 shades
constexpr uint8_t glass = 232;     // 3 shades
constexpr uint8_t window_lit = 235, window_warm = 236, window_dark = 237;
constexpr uint8_t board_face = 238, frame_dark = 239, frame = 240, frame_light = 241, bolt = 242;
constexpr uint8_t kerb = 243, pavement = 244, road = 245, road_dark = 246, lane = 247;
constexpr uint8_t lamp_glow = 248, post = 249;
}  // namespace ink

Palette lisa_palette() {
    Palette palette;
    // The boards' cells, as they look switched off; the scene writes them every frame.
    palette.entries.assign(kBoardColumns * kBoardRows, Colour6{10, 10, 10});
    palette.add(linear_ramp({4, 5, 20}, {14, 10, 34}, 3));
    palette.add({{22, 13, 40}, {31, 16, 43}, {41, 20, 44}, {50, 26, 42}, {57, 34, 38}});
    palette.add({{60, 60, 63}, {34, 34, 46}});
    palette.add({{63, 61, 50}, {50, 46, 40}});
    palette.add({{17, 10, 30}, {42, 32, 28}});
    palette.add({{20, 8, 12}, {32, 13, 14}, {43, 19, 16}, {52, 28, 20}});
    palette.add({{12, 12, 22}, {20, 20, 32}, {29, 29, 41}, {38, 38, 49}});
    palette.add({{6, 16, 22}, {10, 27, 32}, {18, 40, 44}});
    palette.add({{63, 55, 28}, {56, 38, 16}, {9, 10, 22}});
    palette.add({{2, 2, 4}, {11, 11, 16}, {22, 22, 30}, {36, 36, 46}, {50, 50, 56}});
    palette.add({{30, 26, 34}, {22, 20, 28}, {10, 10, 16}, {6, 6, 11}, {56, 48, 20}});
    palette.add({{63, 60, 44}, {8, 8, 12}});
    return palette;
}

// Draws `shape` at x and a map width to either side, so that what crosses the map's edge comes
// back in at the other.
void wrapped(const std::function<void(int)>& shape, int x) {
    for (int shift : {-kWidth, 0, kWidth}) shape(x + shift);
}

uint32_t hash(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 13);
}

void draw_sky(Canvas& c) {
    fill_vertical_gradient(c, 0, 0, kWidth, kStreetTop, ink::sky, ink::sky_shades, Bayer::four);
    // Stars in the gaps between the boards, brighter higher up.
    for (int i = 0; i < 40; ++i) {
        const int x = int(hash(uint32_t(i), 1) % kWidth), y = 4 + int(hash(uint32_t(i), 2) % 90);
        const int in_board = (x - kBoardX + kWidth) % kBoardSpacing;
        if (in_board < kBoardW + 4 && y < kBoardY + kBoardH + 70) continue;
        c.set(x, y, y < 50 ? ink::star : ink::star_dim);
        if (i % 7 == 0) {
            c.set(x - 1, y, ink::star_dim);
            c.set(x + 1, y, ink::star_dim);
            c.set(x, y - 1, ink::star_dim);
            c.set(x, y + 1, ink::star_dim);
        }
    }
    // A crescent moon over the gap between the boards: the disc less the one that hides it,
    // shaded along its inner edge.
    constexpr int mx = 318, my = 46, r = 13;
    for (int y = my - r; y <= my + r; ++y) {
        for (int x = mx - r; x <= mx + r; ++x) {
            const double lit = std::hypot(x - mx, y - my), hidden = std::hypot(x - mx - 7, y - my + 5);
            if (lit > r + 0.5 || hidden < r - 1.5) continue;
            c.set(x, y, hidden < r || lit > r - 1 ? ink::moon_shade : ink::moon);
        }
    }
}

// The far skyline: flat blocks of one dark colour with a few dim windows.
void draw_far_skyline(Canvas& c) {
    for (int x0 = 0; x0 < kWidth; x0 += 16) {
        const int top = 120 + 8 * int(hash(uint32_t(x0), 3) % 6);
        fill_rect(c, x0, top, 16, kStreetTop - top, ink::far_block);
        for (int y = top + 6; y < kStreetTop - 8; y += 8) {
            for (int wx = 3; wx < 16; wx += 6) {
                if (hash(uint32_t(x0 + wx), uint32_t(y)) % 5 == 0) fill_rect(c, x0 + wx, y, 2, 3, ink::far_window);
            }
        }
    }
}

struct Building {
    int x, width, top;  // multiples of 16
    uint8_t material;   // first shade of its ramp
    int shades;
};

// A facade of 16 x 16 bays, each with one window, lit or not by the building's own pattern;
// a cornice along the roof, and the ramp's darkest shade down both sides.
void draw_building(Canvas& c, const Building& b, int x) {
    const uint8_t dark = b.material, body = uint8_t(b.material + 1), light = uint8_t(b.material + b.shades - 1);
    fill_rect(c, x, b.top, b.width, kStreetTop - b.top, body);
    fill_rect(c, x, b.top, b.width, 3, light);
    fill_rect(c, x, b.top + 3, b.width, 1, dark);
    fill_rect(c, x, b.top, 1, kStreetTop - b.top, dark);
    fill_rect(c, x + b.width - 1, b.top, 1, kStreetTop - b.top, dark);
    for (int y = b.top + 16; y < kStreetTop - 16; y += 16) {
        for (int bay = 0; bay < b.width; bay += 16) {
            const uint32_t h = hash(uint32_t(b.x + bay), uint32_t(y));
            const uint8_t pane = h % 3 == 0 ? ink::window_dark : h % 3 == 1 ? ink::window_lit : ink::window_warm;
            fill_rect(c, x + bay + 4, y + 2, 8, 10, dark);
            fill_rect(c, x + bay + 5, y + 3, 6, 8, pane);
            if (pane != ink::window_dark) fill_rect(c, x + bay + 5, y + 7, 6, 1, ink::window_warm);
            fill_rect(c, x + bay + 4, y + 12, 8, 1, light);
        }
    }
    // The street door, in the middle bay.
    const int door = x + (b.width / 32) * 16 + 4;
    fill_rect(c, door, kStreetTop - 14, 8, 14, dark);
    fill_rect(c, door + 1, kStreetTop - 13, 6, 13, ink::window_warm);
}

const std::vector<Building>& buildings() {
    using namespace ink;
    static const std::vector<Building> row = {
        {0, 64, 112, brick, 4},      {64, 48, 144, concrete, 4}, {112, 80, 96, glass, 3},
        {192, 48, 128, brick, 4},    {240, 64, 160, concrete, 4}, {304, 48, 112, brick, 4},
        {352, 96, 128, concrete, 4}, {448, 48, 96, glass, 3},    {496, 64, 144, brick, 4},
        {560, 48, 112, concrete, 4}, {608, 64, 128, glass, 3},
    };
    return row;
}

// The roof under map column x.
int roof_at(int x) {
    const int column = ((x % kWidth) + kWidth) % kWidth;
    for (const Building& b : buildings()) {
        if (column >= b.x && column < b.x + b.width) return b.top;
    }
    return kStreetTop;
}

// A board: a steel housing with bolts at its corners round a black face, the 42 x 5 lamps, and
// a lattice frame down to the roofs below.
void draw_board(Canvas& c, int x) {
    using namespace ink;
    const int y = kBoardY, foot = y + kBoardH;
    // The frame: two lattice legs, each down to the roof it stands on, and a brace between them.
    for (int leg : {x + 36, x + kBoardW - 46}) {
        const int roof = roof_at(leg + 5);
        fill_rect(c, leg, foot, 2, roof - foot, frame);
        fill_rect(c, leg + 8, foot, 2, roof - foot, frame_dark);
        for (int ly = foot; ly + 8 <= roof; ly += 8) {
            draw_line(c, {leg + 2, ly}, {leg + 7, ly + 7}, frame_dark);
            draw_line(c, {leg + 7, ly}, {leg + 2, ly + 7}, frame);
        }
    }
    fill_rect(c, x + 36, foot + 16, kBoardW - 72, 2, frame_dark);
    // The housing, lit from above.
    fill_rect(c, x, y, kBoardW, kBoardH, frame);
    fill_rect(c, x, y, kBoardW, 1, frame_light);
    fill_rect(c, x, y, 1, kBoardH, frame_light);
    fill_rect(c, x, y + kBoardH - 1, kBoardW, 1, frame_dark);
    fill_rect(c, x + kBoardW - 1, y, 1, kBoardH, frame_dark);
    fill_rect(c, x + kBezel - 2, y + kBezel - 2, kBoardW - 2 * kBezel + 4, kBoardH - 2 * kBezel + 4, frame_dark);
    fill_rect(c, x + kBezel - 1, y + kBezel - 1, kBoardW - 2 * kBezel + 2, kBoardH - 2 * kBezel + 2, board_face);
    for (int bx : {x + 2, x + kBoardW - 3}) {
        for (int by : {y + 2, y + kBoardH - 3}) c.set(bx, by, bolt);
    }
    for (int r = 0; r < kBoardRows; ++r) {
        for (int i = 0; i < kBoardColumns; ++i) {
            const int lx = x + kBezel + kLampPitch * i, ly = y + kBezel + kLampPitch * r;
            const uint8_t cell = uint8_t(kBoardColumns * r + i);
            fill_rect(c, lx + 1, ly, kLampSize - 2, kLampSize, cell);
            fill_rect(c, lx, ly + 1, kLampSize, kLampSize - 2, cell);
        }
    }
}

// The street: a pavement with its kerb, the road and its dashed middle line, and street lamps
// that pool their light on the pavement.
void draw_street(Canvas& c) {
    using namespace ink;
    fill_rect(c, 0, kStreetTop, kWidth, 8, pavement);
    for (int x = 0; x < kWidth; x += 24) fill_rect(c, x, kStreetTop, 1, 8, kerb);
    fill_rect(c, 0, kStreetTop + 8, kWidth, 2, kerb);
    fill_rect(c, 0, kStreetTop + 10, kWidth, kHeight - kStreetTop - 10, road);
    fill_rect(c, 0, kStreetTop + 10, kWidth, 2, road_dark);
    for (int x = 0; x < kWidth; x += 48) fill_rect(c, x + 8, 230, 24, 2, lane);
    for (int x0 = 40; x0 < kWidth; x0 += 112) {
        wrapped([&](int x) {
            fill_rect(c, x, 160, 2, kStreetTop + 4 - 160, post);
            fill_rect(c, x - 1, kStreetTop + 2, 4, 2, post);
            fill_rect(c, x - 5, 156, 12, 4, post);
            fill_rect(c, x - 4, 160, 10, 2, lamp_glow);
            fill_ellipse(c, x + 1, kStreetTop + 4, 14, 2, kerb);
        }, x0);
    }
}

void write_lisa(const std::filesystem::path& root) {
    Canvas picture(kWidth, kHeight, ink::sky);
    draw_sky(picture);
    draw_far_skyline(picture);
    for (const Building& b : buildings()) wrapped([&](int x) { draw_building(picture, b, x); }, b.x);
    for (int board = 0; board * kBoardSpacing < kWidth; ++board) {
        wrapped([&](int x) { draw_board(picture, x); }, kBoardX + board * kBoardSpacing);
    }
    draw_street(picture);
    write_tiled_picture(root, "maps/8_lisa", picture, lisa_palette(), TileSlots::scene);
}

}  // namespace

const WriterRegistration lisa_files("maps/8_lisa", write_lisa);

}  // namespace data
