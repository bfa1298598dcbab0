// The credit roll: 20 tiles wide and 60 tile rows long, with a 61st row that repeats the first so
// that the looped scroll's last draw, which takes the row after row 59, joins the roll to its
// start without a seam.
//
// The scene cycles DAC entries 0..63: at each step the colour of entry i moves to entry i + 1.
// Every stroke of the lettering and the ornaments is painted with index (kPhase - y) mod 64, y
// the roll's pixel row, so the colours flow upwards through the whole roll, the way it moves,
// and since 960 rows are 15 turns of the 64 the flow runs on across the join. The sheet's
// entries 0..63 are the pattern as the first step writes it, so that step changes nothing.
//
// The roll's background, its still lettering and the shadows are in entries 64 and up, which
// nothing cycles. Lines of text start on tile rows and tile columns, so that a letter shares its
// tiles with every other copy of it (in the flow, at the same phase of the 64-row flow).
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

constexpr int kWidth = 320;  // 20 tiles: the looped scroll takes 20 cells a map row
constexpr int kRollRows = 60;
constexpr int kRollHeight = 16 * kRollRows;
constexpr int kCycleEntries = 64;
constexpr int kPhase = 40;  // which part of the pattern the first rows show at the start

// Indices of the drawing layer: 0 is nothing drawn, kFlow a stroke that takes the flowing colour
// of its row; the rest are final indices.
constexpr uint8_t kFlow = 1;
constexpr uint8_t kBackground = 64, kShadow = 65, kCream = 66, kQuilt = 67, kRim = 68;
constexpr uint8_t kYellow = 69, kOrange = 70, kSteel = 71, kViolet = 72;  // the cast's

// The pattern the scene cycles, as runs of one colour, in entry order.
std::vector<Colour6> cycle_pattern() {
    struct Run {
        int count;
        Colour6 colour;
    };
    const Colour6 light_blue{23, 23, 60}, black{0, 0, 0}, bright_green{12, 58, 29}, green{10, 44, 16},
        dark_green{5, 33, 14}, dark_blue{16, 16, 40};
    std::vector<Colour6> out;
    for (const Run& run : {Run{15, light_blue}, Run{1, black}, Run{4, bright_green}, Run{23, green},
                           Run{4, dark_green}, Run{1, black}, Run{7, dark_blue}, Run{9, light_blue}}) {
        out.insert(out.end(), std::size_t(run.count), run.colour);
    }
    return out;
}

uint8_t flow_index(int y) { return uint8_t(((kPhase - y) % kCycleEntries + kCycleEntries) % kCycleEntries); }

// ---- Lettering.
//
// Lines are 16 pixels a letter (the font at twice its size) or 32 (four times), at most 18
// letters between the side chains, and start on a tile column, so that each letter keeps to its
// own tiles (the texts are written to an even length, which so sits in the middle). Lines in the flowing
// colours take a tile for each letter at each of the flow's four tile-row phases they stand on;
// the still lines, in a cream the cycle leaves alone, one tile for each letter wherever they stand,
// which is what lets the roll carry a line on every effect within the 224 tiles.
enum class Ink { flow, still };

struct Line {
    int row;  // the tile row of its top
    std::string_view text;
    int scale;  // 2: one tile a letter; 4: two by two
    Ink ink;
};

// A line in the flow is outlined in a still pale blue, so that it reads as well where the flow
// is at its dark blue and black as where it is light; its shadow falls from the outline.
void draw_line_of_text(Canvas& layer, const Line& line) {
    const int letter = 8 * line.scale, width = letter * int(line.text.size());
    const int x = (kWidth - width) / 2 / 16 * 16, y = 16 * line.row;
    if (line.ink == Ink::still) {
        draw_text(layer, x, y, line.text, {kCream, kShadow}, line.scale);
        return;
    }
    // A pixel in from the cell's corner, so that the outline and the shadow stay in the letter's
    // own tiles.
    Canvas text(kWidth, letter, 0);
    draw_text(text, x + 1, 1, line.text, {kFlow, 0}, line.scale);
    add_outline(text, 0, kRim);
    const Canvas lettered = text;
    for (int ty = 0; ty + 1 < text.height(); ++ty) {
        for (int tx = 0; tx + 1 < kWidth; ++tx) {
            if (lettered.at(tx, ty) != 0 && lettered.at(tx + 1, ty + 1) == 0) text.set(tx + 1, ty + 1, kShadow);
        }
    }
    layer.blit(text, 0, y, 0);
}

// ---- Ornaments, drawn as strokes and then given the letters' shadow.

// A diamond of half-diagonal r centred at (cx, cy).
void fill_diamond(Canvas& c, int cx, int cy, int r, uint8_t index) {
    fill_polygon(c, {{cx, cy - r}, {cx + r + 1, cy + 1}, {cx, cy + r + 2}, {cx - r - 1, cy + 1}}, index);
}

// Down each side a thread with a diamond and a bead on it every 32 rows, which 960 divides.
void draw_side_chains(Canvas& c) {
    for (int x0 : {0, kWidth - 16}) {
        const int cx = x0 == 0 ? 4 : kWidth - 6;
        fill_rect(c, cx, 0, 2, kRollHeight, kFlow);
        for (int y = 0; y < kRollHeight; y += 32) {
            fill_diamond(c, cx, y + 4, 3, kFlow);
            fill_circle(c, cx, y + 21, 2, kFlow);
        }
    }
}

// A rule centred on tile row `row`: a bar pointed at both ends, diamonds along it and a large
// diamond with a dark eye at its middle.
void draw_rule(Canvas& c, int row, int half_width) {
    const int cy = 16 * row + 7, cx = kWidth / 2;
    fill_polygon(c, {{cx - half_width, cy + 1}, {cx - half_width + 12, cy - 1}, {cx + half_width - 12, cy - 1},
                     {cx + half_width, cy + 1}, {cx + half_width - 12, cy + 3}, {cx - half_width + 12, cy + 3}},
                 kFlow);
    for (int d = 40; d + 16 < half_width; d += 40) {
        fill_diamond(c, cx - d, cy, 3, kFlow);
        fill_diamond(c, cx + d, cy, 3, kFlow);
    }
    fill_diamond(c, cx, cy, 7, kFlow);
    fill_diamond(c, cx, cy, 2, kShadow);
}

// A four-pointed star of radius r centred at (cx, cy).
void draw_star(Canvas& c, int cx, int cy, int r) {
    const int w = std::max(1, r / 4);
    fill_polygon(c, {{cx, cy - r}, {cx + w, cy - w}, {cx + r, cy}, {cx + w, cy + w}, {cx, cy + r}, {cx - w, cy + w},
                     {cx - r, cy}, {cx - w, cy - w}},
                 kFlow);
}

// Every stroke pixel casts its shadow `offset` pixels right and down onto what is still empty,
// as the letters do.
void add_shadow(Canvas& c, int offset) {
    const Canvas strokes = c;
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            if (strokes.at(x, y) == kFlow && c.contains(x + offset, y + offset) && strokes.at(x + offset, y + offset) == 0) {
                c.set(x + offset, y + offset, kShadow);
            }
        }
    }
}

// The background: a quilt of fine diagonals, a shade lighter than the night blue, crossing every
// 16 pixels, so that every tile of it is one tile and the letters keep to theirs.
uint8_t background_at(int x, int y) {
    const int a = (x + y) % 16, b = (x - y + 16 * kRollHeight) % 16;
    return a == 0 || b == 0 ? kQuilt : kBackground;
}

// The drawing layer laid on the background: strokes take their row's flowing index.
Canvas compose(const Canvas& layer) {
    Canvas roll(kWidth, kRollHeight, kBackground);
    for (int y = 0; y < kRollHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t v = layer.at(x, y);
            roll.set(x, y, v == kFlow ? flow_index(y) : v != 0 ? v : background_at(x, y));
        }
    }
    return roll;
}

// The cast of the demo in a row of small pictures under "THE END": the duck, a cog, the ship,
// a bat and the rocket, each in its own tile in still colours and outlined in the shadow's
// black, on a ribbon of the flow rimmed in the pale blue the flowing letters have.
void draw_cast(Canvas& layer, int row) {
    Canvas ribbon(kWidth, 16, 0);
    fill_rounded_box(ribbon, 33, 1, kWidth - 66, 14, 6, kFlow);
    add_outline(ribbon, 0, kRim);
    layer.blit(ribbon, 0, 16 * row, 0);
    Canvas c(kWidth, 16, 0);
    const int y = 0;
    auto at = [&](int k) { return 16 * (4 + 3 * k); };  // tile columns 4, 7, 10, 13, 16
    // The duck, facing right.
    {
        const int x = at(0);
        fill_ellipse(c, x + 7, y + 11, 6, 4, kYellow);
        fill_circle(c, x + 10, y + 5, 3, kYellow);
        fill_rect(c, x + 13, y + 5, 3, 2, kOrange);
        c.set(x + 11, y + 4, kShadow);
        fill_rect(c, x + 2, y + 8, 2, 2, kYellow);
    }
    // A cog: eight teeth round a hub with its hole.
    {
        const int x = at(1) + 8, cy = y + 8;
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4;
            fill_circle(c, x + int(std::lround(6 * std::cos(a))), cy + int(std::lround(6 * std::sin(a))), 1, kSteel);
        }
        fill_circle(c, x, cy, 5, kSteel);
        fill_circle(c, x, cy, 2, kShadow);
    }
    // The ship: a hull and two sails.
    {
        const int x = at(2);
        fill_polygon(c, {{x + 1, y + 11}, {x + 15, y + 11}, {x + 12, y + 15}, {x + 4, y + 15}}, kOrange);
        fill_rect(c, x + 7, y + 1, 1, 10, kShadow);
        fill_polygon(c, {{x + 8, y + 2}, {x + 14, y + 9}, {x + 8, y + 9}}, kCream);
        fill_polygon(c, {{x + 6, y + 4}, {x + 6, y + 10}, {x + 2, y + 10}}, kCream);
    }
    // A bat, wings spread.
    {
        const int x = at(3);
        fill_polygon(c, {{x + 1, y + 5}, {x + 6, y + 7}, {x + 8, y + 5}, {x + 10, y + 7}, {x + 15, y + 5}, {x + 13, y + 11},
                         {x + 10, y + 9}, {x + 8, y + 12}, {x + 6, y + 9}, {x + 3, y + 11}},
                     kViolet);
        c.set(x + 7, y + 7, kOrange);
        c.set(x + 9, y + 7, kOrange);
    }
    // The rocket, nose up, with its flame.
    {
        const int x = at(4);
        fill_ellipse(c, x + 8, y + 7, 3, 6, kSteel);
        fill_polygon(c, {{x + 5, y + 9}, {x + 3, y + 13}, {x + 6, y + 12}}, kOrange);
        fill_polygon(c, {{x + 11, y + 9}, {x + 13, y + 13}, {x + 10, y + 12}}, kOrange);
        fill_circle(c, x + 8, y + 6, 1, kShadow);
        fill_polygon(c, {{x + 7, y + 13}, {x + 9, y + 13}, {x + 8, y + 15}}, kYellow);
    }
    add_outline(c, 0, kShadow);
    layer.blit(c, 0, 16 * row, 0);
}

// The roll, row by row. The demo opens it on its first screen, rows 0-14, while the window
// opens; it moves up a line every two frames and the scene ends at its 5000th frame with roll
// lines 540-779 on the screen (2460 lines on from the first screen, 2.56 times round its 960):
// rows 34-48 are the closing picture that the demo cuts to the restart on, and the 60 rows
// come by two and a half times, so they are worth reading twice.
Canvas credit_roll() {
    static constexpr Line kLines[] = {
        // The title.
        {1, "ZOBRAVINE", 4, Ink::flow},
        {3, "A VGA DEMO ON 8086", 2, Ink::still},
        // How each scene is done: its name in the flow, the trick in cream.
        {5, "THE 8086", 2, Ink::flow},
        {6, "START ADDRESS PANS", 2, Ink::still},
        {7, "ROAD TO SUNSET", 2, Ink::flow},
        {8, "160 COLOURS ROLL", 2, Ink::still},
        {9, "VAN IN THE HILLS", 2, Ink::flow},
        {10, "ROAD BELOW SPLIT", 2, Ink::still},
        {11, "DUCK ON A POND", 2, Ink::flow},
        {12, "SKY RAMP STAYS PUT", 2, Ink::still},
        {13, "WATCH COGS", 2, Ink::flow},
        {14, "THE DAC TURNS THEM", 2, Ink::still},
        {15, "TURNING COG 3D", 2, Ink::flow},
        {16, "352 LATCHED ROWS", 2, Ink::still},
        {17, "LED TICKER", 2, Ink::flow},
        {18, "EACH LAMP A COLOUR", 2, Ink::still},
        {19, "PLASMA", 2, Ink::flow},
        {20, "208 COLOURS ROLL", 2, Ink::still},
        {21, "TOWER AND BATS", 2, Ink::flow},
        {22, "BATS RUN AS CODE", 2, Ink::still},
        {23, "ROTOZOOM", 2, Ink::flow},
        {24, "FAT PIXELS BY CRTC", 2, Ink::still},
        {25, "BOARD AND LIGHTS", 2, Ink::flow},
        {26, "16 COLOURS RUN", 2, Ink::still},
        {27, "SAILING SHIP", 2, Ink::flow},
        {28, "SEA IN THE SPLIT", 2, Ink::still},
        {29, "ROCKET RIDES", 2, Ink::flow},
        {30, "HILLS SLIDE BY DAC", 2, Ink::still},
        {31, "THIS CREDIT ROLL", 2, Ink::flow},
        {32, "SCROLLS TWO COPIES", 2, Ink::still},
        // The closing picture, lines 540-779.
        {35, "THANKS FOR", 2, Ink::still},
        {36, "WATCHING, ALL!", 2, Ink::still},
        {38, "THE END", 4, Ink::flow},
        {44, "SEE YOU NEXT LOOP!", 2, Ink::flow},
        // Greetings, and so back to the title.
        {50, "GREETINGS TO", 2, Ink::flow},
        {52, "RETRACE RAMBLERS", 2, Ink::still},
        {53, "PALETTE PICNIC", 2, Ink::still},
        {54, "THE LATCH CREW", 2, Ink::still},
        {55, "COLOUR CYCLISTS!", 2, Ink::still},
        {56, "SPLIT LINERS", 2, Ink::still},
        {58, "AND YOU!", 2, Ink::flow},
    };
    Canvas layer(kWidth, kRollHeight, 0);
    draw_side_chains(layer);
    draw_rule(layer, 4, 136);
    draw_rule(layer, 41, 120);
    draw_rule(layer, 46, 104);
    for (int cx : {28, 292}) draw_star(layer, cx, 16 * 39, 11);
    for (int cx : {36, 284}) draw_star(layer, cx, 16 * 36, 5);
    add_shadow(layer, 1);
    draw_cast(layer, 42);
    for (const Line& line : kLines) draw_line_of_text(layer, line);
    return compose(layer);
}

void write_credits(const std::filesystem::path& root) {
    Palette palette;
    palette.add(cycle_pattern());
    palette.add({{3, 4, 14}, {0, 0, 3}, {62, 56, 40}, {8, 9, 24}, {40, 48, 63}});  // kBackground, kShadow, kCream, kQuilt, kRim
    palette.add({{63, 56, 12}, {62, 30, 8}, {44, 46, 52}, {34, 20, 46}});        // kYellow, kOrange, kSteel, kViolet

    const Canvas roll = credit_roll();
    // The 61st row: the roll's first row again.
    Canvas picture(kWidth, kRollHeight + 16, kBackground);
    picture.blit(roll, 0, 0);
    picture.blit(roll.crop(0, 0, kWidth, 16), 0, kRollHeight);
    write_tiled_picture(root, "maps/15_cred", picture, palette, TileSlots::scene);
}

}  // namespace

const WriterRegistration credits_files("maps/15_cred", write_credits);

}  // namespace data
