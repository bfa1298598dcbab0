// The ship scene's sheet: a coast under a summer sky for the play page, and the seven pictures of
// a sailing ship rocking on the sea, 96 x 80 each, for the scene's block copy.
//
// The scene paints the window area as the sea in three fixed colours: 38 above the water (the
// calm sea behind the ship, which the play page's own sea runs into at the split line), 1 the
// wave crests and 4 the water. The pictures lie in slots 29 + 30f in the order the block copy
// reads them (80 lines of 24 bytes a plane running across 30 slots), which leaves slots 0-28 to
// the play page's tiles and runs into the window's slots; the scene reloads the window's sheet
// before its close. Each picture is opaque: its top row is all 38 and its bottom row all 4, so
// that the one line a moving block leaves behind is sea of the right colour.
//
// The scene shows picture 0, 1, 2, 3, 3, 2, 1, 0, 4, 5, 6, 6, 5, 4 for ten frames each, 140
// frames round, and its waves come round in 140 frames too: each picture always meets the waves
// at the same few phases. So each is drawn for the water it meets: where the scene's water
// starts beside the block's left and right edges, followed through the wave lines it draws, is
// where the picture's own crest starts at its edges, the water runs straight between them, and
// the ship sits in it leaning with its slope. What the waves do within the picture's frames (a
// line or two either way at an edge, three where a picture meets two phases of the waves) is
// taken up by the bow's spray and the wake's foam, so the block's edges read as the ship's wash.
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "bmp_writer.h"
#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "tiler.h"
#include "tmx_writer.h"

namespace data {
namespace {

constexpr int kPageWidth = 336, kPageHeight = 256;
constexpr int kPictureWidth = 96, kPictureHeight = 80;
constexpr int kPictures = 7;
constexpr int kFirstPictureSlot = 29, kPictureSlots = 30;

constexpr uint8_t kSeaAbove = 38, kCrest = 1, kWater = 4;

// Colour-table entries for the scene's own colours, handed out in order around the three the
// scene writes itself.
class Entries {
public:
    explicit Entries(Palette& palette) : palette_(palette) { palette_.entries.resize(kSeaAbove + 1); }
    uint8_t add(const std::vector<Colour6>& colours) {
        while (taken(next_, colours.size())) ++next_;
        if (next_ + colours.size() > palette_.entries.size()) palette_.entries.resize(next_ + colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i) palette_.entries[next_ + i] = colours[i];
        const uint8_t first = uint8_t(next_);
        next_ += colours.size();
        return first;
    }

private:
    static bool taken(std::size_t first, std::size_t count) {
        for (uint8_t e : {kSeaAbove, kCrest, kWater}) {
            if (e >= first && e < first + count) return true;
        }
        return false;
    }
    Palette& palette_;
    std::size_t next_ = 0;
};

struct Inks {
    uint8_t sky;  // 6 shades, top first
    uint8_t cloud_shade, cloud, sun, sun_light;
    uint8_t rock;   // 4 shades, dark first
    uint8_t grass;  // 3 shades, dark first
    uint8_t tower, tower_shade, band, lamp;
    uint8_t island;
    uint8_t hull;   // 4 shades of wood, dark first: the ship's outline is the darkest
    uint8_t trim;
    uint8_t sail;   // 3 shades, dark first
    uint8_t flag;
};

Inks make_palette(Palette& palette) {
    Entries e(palette);
    palette.entries[kSeaAbove] = {13, 33, 47};
    palette.entries[kCrest] = {46, 58, 61};
    palette.entries[kWater] = {5, 17, 37};
    Inks k{};
    k.sky = e.add(linear_ramp({17, 33, 58}, {46, 56, 62}, 6));
    k.cloud_shade = e.add({{47, 53, 61}});
    k.cloud = e.add({{63, 63, 63}});
    k.sun = e.add({{63, 54, 24}});
    k.sun_light = e.add({{63, 62, 46}});
    k.rock = e.add(hue_shifted_ramp({.hue = 30, .saturation = 0.3, .dark = 0.22, .light = 0.6}, 4));
    k.grass = e.add(hue_shifted_ramp({.hue = 100, .saturation = 0.5, .dark = 0.25, .light = 0.55}, 3));
    k.tower = e.add({{62, 62, 60}});
    k.tower_shade = e.add({{44, 46, 50}});
    k.band = e.add({{52, 12, 10}});
    k.lamp = e.add({{63, 58, 20}});
    k.island = e.add({{26, 40, 50}});
    k.hull = e.add(hue_shifted_ramp({.hue = 24, .saturation = 0.55, .dark = 0.1, .light = 0.48}, 4));
    k.trim = e.add({{60, 46, 14}});
    k.sail = e.add(hue_shifted_ramp({.hue = 45, .saturation = 0.35, .dark = 0.62, .light = 0.95, .shift = 0.2}, 3));
    k.flag = e.add({{58, 14, 12}});
    reserve_text_colours(palette);
    return k;
}

// ---- The play page: sky, a headland with a lighthouse on the left, a far island, the horizon
// at line 80 and the sea below it in the colour the scene's sea starts with. The scene's own
// tiles are only the 29 slots below the ship's, so the sky runs in flat rows of tiles and every
// feature keeps to a few of them.
constexpr int kHorizon = 80;

void draw_sky(Canvas& c, const Inks& k) {
    fill_vertical_gradient(c, 0, 0, kPageWidth, kHorizon, k.sky, 6, Bayer::four);
    // The sun in tiles (16, 1) to (17, 2), a small cloud in tiles (7, 2) and (8, 2).
    fill_circle(c, 271, 31, 12, k.sun);
    fill_circle(c, 269, 29, 8, k.sun_light);
    for (auto [dx, dy, r] : std::array<std::array<int, 3>, 4>{{{0, 0, 4}, {7, -2, 6}, {15, 0, 5}, {22, 2, 3}}}) {
        fill_circle(c, 118 + dx, 41 + dy, r, k.cloud_shade);
        fill_circle(c, 117 + dx, 40 + dy, r - 2, k.cloud);
    }
    // The far island: a low hump on the horizon, in tiles (13, 4) and (14, 4).
    for (int x = 208; x < 240; ++x) {
        const double t = (x - 223.5) / 16.0;
        const int h = int(std::lround(6 * (1 - t * t)));
        if (h > 0) fill_rect(c, x, kHorizon - h, 1, h, k.island);
    }
}

void draw_headland(Canvas& c, const Inks& k) {
    fill_polygon(c, {{0, 58}, {22, 57}, {36, 62}, {44, 72}, {47, kHorizon + 3}, {0, kHorizon + 3}}, uint8_t(k.rock + 1));
    fill_polygon(c, {{0, 66}, {26, 66}, {38, 72}, {43, kHorizon + 3}, {0, kHorizon + 3}}, k.rock);
    for (int y = 68; y < kHorizon; y += 5) fill_rect(c, 3 + (y * 7) % 16, y, 10, 1, uint8_t(k.rock + 2));
    fill_polygon(c, {{0, 56}, {23, 55}, {37, 60}, {35, 62}, {22, 59}, {0, 60}}, uint8_t(k.grass + 1));
    fill_polygon(c, {{0, 56}, {23, 55}, {28, 57}, {0, 58}}, uint8_t(k.grass + 2));
    // The lighthouse, its lamp lit.
    constexpr int lx = 16, base = 56;
    fill_polygon(c, {{lx - 4, base}, {lx - 3, base - 20}, {lx + 3, base - 20}, {lx + 4, base}}, k.tower);
    fill_polygon(c, {{lx + 1, base}, {lx + 1, base - 20}, {lx + 3, base - 20}, {lx + 4, base}}, k.tower_shade);
    for (int y : {base - 7, base - 15}) fill_rect(c, lx - 4, y, 9, 3, k.band);
    fill_rect(c, lx - 3, base - 23, 7, 3, k.lamp);
    fill_polygon(c, {{lx - 4, base - 23}, {lx, base - 27}, {lx + 4, base - 23}}, k.band);
    // Surf where the cliff meets the sea.
    fill_rect(c, 0, kHorizon + 3, 48, 1, kCrest);
    fill_rect(c, 36, kHorizon + 2, 10, 1, kCrest);
}

// A swell seen from above its trough: a crest arched `half` pixels either side of x0, thicker
// at its top, and under its middle the shadow of its face in the water's colour.
void draw_swell(Canvas& c, int x0, int y, int half) {
    for (int dx = -half; dx <= half; ++dx) {
        const double t = double(dx) / half;
        const int lift = int(std::lround((half / 3.0) * (1 - t * t)));
        c.set(x0 + dx, y - lift, kCrest);
        if (std::fabs(t) < 0.6) c.set(x0 + dx, y - lift + 1, kCrest);
        if (half > 4 && std::fabs(t) < 0.75) c.set(x0 + dx, y - lift + (std::fabs(t) < 0.6 ? 2 : 1), kWater);
    }
}

// Glints on the far sea under the horizon, fewer further down. Below line 98 the page is seen
// only while the scene's sea rises over it at the start and when that sea sinks away at the end:
// there the page keeps the colour the scene's sea has above its water, with a few swells in its
// crest colour, so that the sea the sinking one leaves behind is the same sea with the ship gone
// from it. Every mark repeats by the tile: one tile of glints, one of each swell.
void draw_sea(Canvas& c) {
    fill_rect(c, 0, kHorizon, kPageWidth, kPageHeight - kHorizon, kSeaAbove);
    for (int x = 48; x < kPageWidth; x += 16) {
        fill_rect(c, x + 4, kHorizon + 4, 6, 1, kCrest);
        fill_rect(c, x + 11, kHorizon + 10, 3, 1, kCrest);
    }
    // Small swells in every other column of tile row 9; larger ones in the columns between on
    // tile row 12 and staggered again on row 14, from one tile.
    for (int x = 0; x < kPageWidth; x += 32) {
        draw_swell(c, x + 8, 152, 4);
        draw_swell(c, x + 16 + 8, 200, 7);
        draw_swell(c, x + 8, 232, 7);
    }
}

// ---- The water each picture meets.
//
// The scene's wave position v runs 0..139 while its timer t runs from 61, v = (t - 61) mod 140,
// and its picture is ship_frame_order[(8 + t / 10) mod 14]; its block's top is at w(39) + 10, w(n)
// the wave table at v + n. Beside the block the sea is what its wave lines leave: at the left
// edge (byte 26) the last bytes of the lines from byte 16 at w(18) + 79, + 83, + 87 to byte 27 at
// w(32) + 78, + 82, + 85, at the right edge (byte 51) the first bytes of the lines at w(46) + 80,
// + 84, + 88, in the colours above the water, of the crest and of the water. Nothing else paints
// those two bytes, and no line erases another: the crest that a falling wave leaves above its
// new line stays until the line above the water passes over it. So the two columns are followed
// through the scene's frames 61-950 from the flat sea it starts with, and from the waves' second
// lap on (the first sweeps that flat sea away) each picture's frames note where the water starts
// beside them.
constexpr int kWavePeriod = 140;
constexpr std::array<int, 14> kFrameOrder = {0, 1, 2, 3, 3, 2, 1, 0, 4, 5, 6, 6, 5, 4};

int wave(int i) { return int(std::lround(16 + 16 * std::sin(2 * M_PI * (i % kWavePeriod) / kWavePeriod))); }

// The line the scene's byte Bresenham from (x1, y1) to (x2, y2) reaches at its last byte: it
// takes 2 (dx / 2) steps of a byte, each moving at most one line.
int line_end(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1, dy = std::abs(y2 - y1), step = y2 >= y1 ? 1 : -1;
    int err = dx / 2, y = y1;
    for (int k = 0; k < 2 * (dx / 2); ++k) {
        err += dy;
        if (err >= dx) {
            err -= dx;
            y += step;
        }
    }
    return y;
}

struct EdgeWater {
    double left = 0, right = 0;  // the first line of the water, below the picture's top
};

std::array<EdgeWater, kPictures> edge_water() {
    constexpr int kSeaLines = 240, kFirstWaterLine = 100, kRows = 55;  // the water starts below the ship's rows
    std::array<uint8_t, kSeaLines> left{}, right{};
    for (int y = 0; y < kSeaLines; ++y) left[std::size_t(y)] = right[std::size_t(y)] = y < kFirstWaterLine ? kSeaAbove : kWater;
    auto first_water = [](const std::array<uint8_t, kSeaLines>& column, int top) {
        int y = top + kRows;
        while (column[std::size_t(y)] == kSeaAbove) ++y;
        return y - top;
    };
    std::array<EdgeWater, kPictures> sum{};
    std::array<int, kPictures> count{};
    for (int t = 61; t <= 950; ++t) {
        const int v = (t - 61) % kWavePeriod;
        auto w = [v](int n) { return wave(v + n); };
        const std::array<std::array<int, 2>, 3> lines{{{79, 78}, {83, 82}, {87, 85}}};
        const std::array<uint8_t, 3> colours{kSeaAbove, kCrest, kWater};
        for (std::size_t i = 0; i < 3; ++i) {
            left[std::size_t(line_end(16, w(18) + lines[i][0], 27, w(32) + lines[i][1]))] = colours[i];
            right[std::size_t(w(46) + 80 + 4 * int(i))] = colours[i];
        }
        if (t < 61 + kWavePeriod) continue;
        const int picture = kFrameOrder[std::size_t((8 + t / 10) % 14)], top = w(39) + 10;
        sum[std::size_t(picture)].left += first_water(left, top);
        sum[std::size_t(picture)].right += first_water(right, top);
        ++count[std::size_t(picture)];
    }
    for (int p = 0; p < kPictures; ++p) {
        sum[std::size_t(p)].left /= count[std::size_t(p)];
        sum[std::size_t(p)].right /= count[std::size_t(p)];
    }
    return sum;
}

// ---- The ship, drawn in its own coordinates, its waterline at y = kHullWaterline, and set in
// the picture turned by `angle` (radians, positive leaning the bow down) with the middle of its
// waterline at (kPivotX, waterline).
constexpr double kPivotX = 48, kHullWaterline = 68;

struct Turn {
    double angle;
    double waterline;
    Point at(double x, double y) const {
        const double dx = x - kPivotX, dy = y - kHullWaterline;
        return {int(std::lround(kPivotX + dx * std::cos(angle) - dy * std::sin(angle))),
                int(std::lround(waterline + dx * std::sin(angle) + dy * std::cos(angle)))};
    }
    std::vector<Point> polygon(std::initializer_list<std::array<double, 2>> corners) const {
        std::vector<Point> out;
        for (auto [x, y] : corners) out.push_back(at(x, y));
        return out;
    }
};

// A square sail between two yards, billowing: its foot bows out below the lower yard.
void draw_sail(Canvas& c, const Inks& k, const Turn& t, double x0, double x1, double top, double bottom) {
    const double mid = (x0 + x1) / 2;
    fill_polygon(c, t.polygon({{x0, top}, {x1, top}, {x1 + 1, bottom - 2}, {mid, bottom + 1}, {x0 - 1, bottom - 2}}),
                 k.sail);
    fill_polygon(c, t.polygon({{x0 + 1, top + 1}, {mid + 2, top + 1}, {mid + 1, bottom - 1}, {x0, bottom - 3}}),
                 uint8_t(k.sail + 2));
    fill_polygon(c, t.polygon({{mid + 2, top + 1}, {x1 - 1, top + 1}, {x1, bottom - 3}, {mid + 1, bottom - 1}}),
                 uint8_t(k.sail + 1));
    // The yard above it.
    fill_polygon(c, t.polygon({{x0 - 2, top - 1}, {x1 + 2, top - 1}, {x1 + 2, top}, {x0 - 2, top}}), k.hull);
}

void draw_mast(Canvas& c, const Inks& k, const Turn& t, double x, double top, double bottom) {
    fill_polygon(c, t.polygon({{x - 1, top}, {x + 1, top}, {x + 1, bottom}, {x - 1, bottom}}), uint8_t(k.hull + 1));
}

constexpr uint8_t kClear = 255;  // the ship uses no text colour

// The water in front of the hull: the crest band (as thick as the scene's, four lines) along the
// straight from the crest at the left edge to the crest at the right, the water below it. At
// the bow the band heaps up into a bow wave against the stem and throws spray forward, thinning
// to the right edge; at the stern the wake's foam trails in streaks back to the left edge.
void draw_wash(Canvas& c, const EdgeWater& water, const Turn& t) {
    auto surface = [&](int x) { return int(std::lround(water.left + (water.right - water.left) * x / (kPictureWidth - 1))); };
    const int stem = t.at(80, kHullWaterline).x, stern = t.at(20, kHullWaterline).x;
    for (int x = 0; x < kPictureWidth; ++x) {
        const int s = surface(x);
        // The bow wave: up to three lines high at the stem, gone at the right edge.
        const int heap = x >= stem - 2 ? int(std::lround(3.0 * (kPictureWidth - 1 - x) / (kPictureWidth - 1 - stem + 2))) : 0;
        fill_rect(c, x, s - heap, 1, 4 + heap, kCrest);
        fill_rect(c, x, s + 4, 1, kPictureHeight - s - 4, kWater);
        // Spray over the bow wave and on towards the edge, thinning out upwards and forwards.
        if (x >= stem) {
            for (int up = 1; up <= 4; ++up) {
                const double reach = 1.0 - double(up) / 5 - 0.4 * (x - stem) / (kPictureWidth - stem);
                if (bayer_threshold(Bayer::four, x, s - heap - up) < reach * 0.6) c.set(x, s - heap - up, kCrest);
            }
        }
        // The wake: the band a line thicker behind the stern, broken along its top, and a
        // thread of foam under it that the stern leaves in the water.
        if (x <= stern) {
            if (x >= 3) c.set(x, s - 1, (x + s) % 3 ? kCrest : kSeaAbove);
            if (x >= stern - 16 && (x - stern) % 2 == 0) c.set(x, s + 5 + (stern - x) / 8, kCrest);
        }
    }
}

Canvas ship_picture(const Inks& k, const EdgeWater& water) {
    const double angle = std::atan2(water.right - water.left, kPictureWidth - 1);
    const Turn t{angle, (water.left + water.right) / 2};
    Canvas ship(kPictureWidth, kPictureHeight, kClear);
    // Rigging first, behind the sails: the stays from the bowsprit to the foremast.
    draw_line(ship, t.at(89, 44), t.at(64, 14), k.hull);
    draw_mast(ship, k, t, 26, 24, 48);
    draw_mast(ship, k, t, 44, 6, 52);
    draw_mast(ship, k, t, 64, 14, 52);
    draw_sail(ship, k, t, 34, 54, 12, 27);
    draw_sail(ship, k, t, 32, 56, 30, 46);
    draw_sail(ship, k, t, 58, 72, 19, 31);
    draw_sail(ship, k, t, 57, 74, 34, 47);
    // The mizzen's triangle and the jib.
    fill_polygon(ship, t.polygon({{27, 25}, {27, 46}, {14, 46}}), uint8_t(k.sail + 1));
    fill_polygon(ship, t.polygon({{66, 18}, {86, 44}, {67, 44}}), uint8_t(k.sail + 2));
    // The pennant on the mainmast.
    fill_polygon(ship, t.polygon({{45, 5}, {55, 7}, {45, 9}}), k.flag);
    // The hull: a raised stern on the left, the bow and its bowsprit on the right.
    fill_polygon(ship, t.polygon({{11, 44}, {24, 44}, {27, 50}, {72, 50}, {86, 44}, {82, 58}, {76, 72}, {22, 72}, {14, 60}}),
                 uint8_t(k.hull + 2));
    fill_polygon(ship, t.polygon({{14, 60}, {80, 60}, {76, 72}, {22, 72}}), uint8_t(k.hull + 1));
    fill_polygon(ship, t.polygon({{13, 53}, {83, 53}, {83, 55}, {13, 55}}), k.trim);
    fill_polygon(ship, t.polygon({{84, 45}, {92, 41}, {92, 42}, {84, 47}}), uint8_t(k.hull + 1));
    fill_polygon(ship, t.polygon({{12, 45}, {24, 45}, {24, 46}, {12, 46}}), uint8_t(k.hull + 3));
    for (int x = 30; x <= 70; x += 10) {
        const Point p = t.at(x, 58);
        fill_circle(ship, p.x, p.y, 1, k.hull);
    }
    const Point cabin = t.at(17, 48);
    fill_rect(ship, cabin.x - 1, cabin.y - 1, 3, 2, k.trim);
    add_outline(ship, kClear, k.hull);

    Canvas picture(kPictureWidth, kPictureHeight, kSeaAbove);
    picture.blit(ship, 0, 0, kClear);
    draw_wash(picture, water, t);
    fill_rect(picture, 0, 0, kPictureWidth, 1, kSeaAbove);
    fill_rect(picture, 0, kPictureHeight - 1, kPictureWidth, 1, kWater);
    return picture;
}

void write_ship(const std::filesystem::path& root) {
    Palette palette;
    const Inks k = make_palette(palette);
    Canvas page(kPageWidth, kPageHeight, kSeaAbove);
    draw_sky(page, k);
    draw_sea(page);
    draw_headland(page, k);
    const Tiling tiling = tile_picture(page, kFirstPictureSlot, "maps/13_ship");

    const std::array<EdgeWater, kPictures> water = edge_water();
    std::vector<LinearBlock> blocks;
    for (int f = 0; f < kPictures; ++f) {
        blocks.push_back({kFirstPictureSlot + kPictureSlots * f, linear_tiles(ship_picture(k, water[std::size_t(f)]), kSeaAbove)});
        if (int(blocks.back().tiles.size()) != kPictureSlots) throw std::logic_error("a ship picture of another size");
    }
    const SceneSheet sheet = scene_sheet_with_blocks(tiling, blocks, kFirstPictureSlot, kSeaAbove);
    const TmxTileset tileset{"13_ship", "13_ship.bmp", sheet.sheet.width(), sheet.sheet.height()};
    tmx_text(sheet.map, tileset);
    write_bmp(root / "maps/13_ship.bmp", sheet.sheet, palette, BmpLayout::tile_sheet());
    write_tmx(root / "maps/13_ship.tmx", sheet.map, tileset);
}

}  // namespace

const WriterRegistration ship_files("maps/13_ship", write_ship);

}  // namespace data
