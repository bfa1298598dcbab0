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
// The roll's background and the shadows are in entries 64 and up, which nothing cycles. Lines
// of text start on tile rows, so that a letter shares its tiles with every other copy of it at
// the same phase of the 64-row flow (a centred line of odd length lies half a letter across the
// tile columns); the roll so needs about 210 distinct tiles, within the 224 of a scene sheet.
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
constexpr uint8_t kBackground = 64, kShadow = 65;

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

struct Line {
    int row;  // the tile row of its top
    std::string_view text;
    int scale;  // 2: one tile a letter; 4: two by two
};

// Centred; a line of odd length at scale 2 so lies across tile boundaries.
void draw_line_of_text(Canvas& layer, const Line& line) {
    const int width = 8 * line.scale * int(line.text.size());
    draw_text(layer, (kWidth - width) / 2, 16 * line.row, line.text, {kFlow, kShadow}, line.scale);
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

// A four-pointed star of radius r centred at (cx, cy), on each side of a heading `width` wide at
// tile row `row` (two rows tall).
void draw_heading_stars(Canvas& c, int row, int width) {
    const int cy = 16 * row + 14, r = 9, w = 2;
    for (int cx : {(kWidth - width) / 2 - 18, (kWidth + width) / 2 + 14}) {
        fill_polygon(c, {{cx, cy - r}, {cx + w, cy - w}, {cx + r, cy}, {cx + w, cy + w}, {cx, cy + r}, {cx - w, cy + w},
                         {cx - r, cy}, {cx - w, cy - w}},
                     kFlow);
    }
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

// The drawing layer laid on the background: strokes take their row's flowing index.
Canvas compose(const Canvas& layer) {
    Canvas roll(kWidth, kRollHeight, kBackground);
    for (int y = 0; y < kRollHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t v = layer.at(x, y);
            if (v == kFlow) roll.set(x, y, flow_index(y));
            else if (v != 0) roll.set(x, y, v);
        }
    }
    return roll;
}

Canvas credit_roll() {
    static constexpr Line kLines[] = {
        {2, "ZOBRAVINE", 4},
        {7, "A VGA DEMO", 2},
        {9, "FOR THE 8086", 2},
        {15, "SCENES", 4},
        {19, "THE 8086", 2},
        {21, "PERSPECTIVE", 2},
        {23, "LAND AND VAN", 2},
        {25, "SKY AND CLOUDS", 2},
        {27, "FLAT COGS", 2},
        {29, "TURNING COG", 2},
        {31, "LED TICKER", 2},
        {33, "PLASMA", 2},
        {35, "TOWER AND BATS", 2},
        {37, "ROTOZOOM", 2},
        {39, "CIRCUIT BOARD", 2},
        {41, "SAILING SHIP", 2},
        {43, "PARALLAX ROCKET", 2},
        {45, "THIS CREDIT ROLL", 2},
        {50, "MADE BY", 4},
        {53, "THE ZOBRAVINE TEAM", 2},
        {55, "CODE, ART, MUSIC", 2},
        {57, "THANK YOU!", 2},
    };
    Canvas layer(kWidth, kRollHeight, 0);
    draw_side_chains(layer);
    draw_rule(layer, 5, 136);
    draw_rule(layer, 12, 104);
    draw_rule(layer, 47, 104);
    draw_heading_stars(layer, 15, 6 * 32);
    draw_heading_stars(layer, 50, 7 * 32);
    add_shadow(layer, 1);
    for (const Line& line : kLines) draw_line_of_text(layer, line);
    return compose(layer);
}

void write_credits(const std::filesystem::path& root) {
    Palette palette;
    palette.add(cycle_pattern());
    palette.add({{2, 3, 10}, {0, 0, 3}});  // kBackground, kShadow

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
