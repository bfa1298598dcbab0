// The land scene's pictures: a summer landscape of hills, a lake and fields over a road, and the
// little van that drives along it.
//
// The map is 32 x 22 tiles. Rows 0-16 are the land on the play page: the view first shows rows
// 0-14, then goes down to page row 92 and scrolls right to pixel 184, so most of the scene shows
// page rows 92-261 of columns 0-31. Rows 17-21 are the road, which the scene draws into the top
// of the window area (columns 0-20) and shows in the bottom 70 rows of the screen.
//
// The scene cycles DAC entries 0-63 every frame, each band one entry a frame towards the lower
// entries, so a pattern painted with indices rising along a direction flows against it:
//   0-15  the lake: dark water with blue and green glints, index rising to the right, so the
//         ripples drift left;
//   16-31 a white streak of 6 in 16 over the asphalt's slate: the road's centre dashes, index
//         rising to the right, so they run left under the van, which drives right;
//   32-63 a round of greens, light to dark: the fields' furrows, the light rolling over them.
// The sheet's entries 0-63 are the bands at phase 0, what the scene's first frame shows.
//
// The sideways scroll draws only columns 21-31 of rows 5-15 as new columns; at the right of the
// screen the rows just above the road then show map row 16 of columns 0-10 one line higher
// (the page's lines run on into the next line there). Row 16 is therefore one tile, the grass
// verge, whose top eight lines are alike.
#include <array>
#include <cmath>
#include <vector>

#include "bmp_writer.h"
#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "sprite_sheet.h"
#include "tiled_picture.h"

namespace data {
namespace {

constexpr int kWidth = 512, kHeight = 352;
constexpr int kVergeRow = 256;  // map row 16
constexpr int kRoadTop = 272;   // map row 17, window-area line 0

// ---- The cycled bands at phase 0.
constexpr Colour6 kSlate{11, 12, 19};
std::vector<Colour6> water_band() {
    const Colour6 blue{0, 26, 45}, bright{1, 15, 63}, green{5, 38, 23};
    return {kSlate, kSlate, blue,  kSlate, bright, kSlate, kSlate, kSlate,
            green,  green,  kSlate, green, kSlate, green,  green,  kSlate};
}
std::vector<Colour6> highlight_band() {
    std::vector<Colour6> band(16, kSlate);
    for (int i = 0; i < 6; ++i) band[std::size_t(i)] = {54, 58, 55};
    return band;
}
std::vector<Colour6> field_band() {
    return {{8, 45, 18}, {11, 46, 20}, {17, 48, 24}, {20, 49, 26}, {23, 51, 28}, {27, 52, 30}, {35, 55, 35},
            {40, 57, 39}, {46, 59, 42}, {51, 61, 46}, {39, 58, 43}, {33, 57, 41}, {29, 55, 40}, {26, 55, 39},
            {20, 53, 37}, {17, 52, 36}, {14, 51, 35}, {11, 51, 34}, {7, 46, 30},  {7, 43, 26},  {6, 40, 23},
            {5, 37, 20},  {3, 31, 14},  {2, 28, 11},  {1, 25, 7},   {0, 22, 4},   {1, 26, 6},   {2, 29, 8},
            {3, 32, 10},  {4, 35, 11},  {6, 41, 15},  {7, 44, 17}};
}
constexpr uint8_t kWater = 0, kHighlight = 16, kField = 32;
constexpr int kFieldColours = 32;

struct Inks {
    uint8_t sky;  // 6 shades, top first
    uint8_t cloud_shade, cloud;
    uint8_t far_hill;   // 3 shades, dark first
    uint8_t hill;       // 4 shades of meadow green, dark first
    uint8_t foliage;    // 4 shades, dark first
    uint8_t bark;       // 2 shades
    uint8_t shore;      // 2 shades of sand
    uint8_t lake;       // 3 shades, deep first
    uint8_t wheat;      // 3 shades, dark first
    uint8_t earth;      // 3 shades, dark first
    uint8_t wall, wall_shade, roof, roof_dark, window;
    uint8_t asphalt, kerb, kerb_shade, paint;
    uint8_t wood, wood_dark;
    uint8_t petal, petal_heart;
    uint8_t van;         // 4 shades, dark first
    uint8_t glass, glass_light;
    uint8_t tyre, hub;   // tyre: 2 shades; hub: 2 shades
    uint8_t lamp, smoke;
};

Inks make_palette(Palette& palette) {
    palette.add(water_band());
    palette.add(highlight_band());
    palette.add(field_band());
    Inks k{};
    k.sky = palette.add(linear_ramp({18, 34, 60}, {46, 56, 62}, 6));
    k.cloud_shade = palette.add({{48, 54, 62}});
    k.cloud = palette.add({{63, 63, 63}});
    k.far_hill = palette.add(hue_shifted_ramp({.hue = 170, .saturation = 0.35, .dark = 0.48, .light = 0.66, .shift = 0.2}, 3));
    k.hill = palette.add(hue_shifted_ramp({.hue = 105, .saturation = 0.55, .dark = 0.2, .light = 0.55}, 4));
    k.foliage = palette.add(hue_shifted_ramp({.hue = 125, .saturation = 0.55, .dark = 0.1, .light = 0.45}, 4));
    k.bark = palette.add(hue_shifted_ramp({.hue = 25, .saturation = 0.45, .dark = 0.15, .light = 0.32}, 2));
    k.shore = palette.add(hue_shifted_ramp({.hue = 42, .saturation = 0.5, .dark = 0.55, .light = 0.72, .shift = 0.1}, 2));
    k.lake = palette.add(linear_ramp({14, 30, 46}, {30, 46, 58}, 3));
    k.wheat = palette.add(hue_shifted_ramp({.hue = 46, .saturation = 0.7, .dark = 0.45, .light = 0.72, .shift = 0.15}, 3));
    k.earth = palette.add(hue_shifted_ramp({.hue = 26, .saturation = 0.4, .dark = 0.2, .light = 0.4, .shift = 0.1}, 3));
    k.wall = palette.add({{60, 56, 46}});
    k.wall_shade = palette.add({{46, 40, 34}});
    k.roof = palette.add({{52, 18, 12}});
    k.roof_dark = palette.add({{32, 9, 8}});
    k.window = palette.add({{20, 30, 44}});
    k.asphalt = palette.add({kSlate});
    k.kerb = palette.add({{44, 44, 46}});
    k.kerb_shade = palette.add({{28, 28, 32}});
    k.paint = palette.add({{54, 58, 55}});
    k.wood = palette.add({{40, 28, 16}});
    k.wood_dark = palette.add({{24, 15, 9}});
    k.petal = palette.add({{63, 63, 58}});
    k.petal_heart = palette.add({{63, 52, 10}});
    k.van = palette.add(hue_shifted_ramp({.hue = 8, .saturation = 0.78, .dark = 0.2, .light = 0.68}, 4));
    k.glass = palette.add({{26, 40, 52}});
    k.glass_light = palette.add({{48, 58, 63}});
    k.tyre = palette.add({{9, 9, 12}, {20, 20, 24}});
    k.hub = palette.add({{40, 42, 46}, {58, 58, 60}});
    k.lamp = palette.add({{63, 58, 26}});
    k.smoke = palette.add({{50, 50, 52}});
    reserve_text_colours(palette);
    return k;
}

// ---- The land.

constexpr int kFarHillTop = 104, kHillTop = 134, kFieldsTop = 176;
int far_hill_top(int x) { return kFarHillTop + int(std::lround(7 * std::sin(x / 41.0 + 0.8) + 4 * std::sin(x / 17.0))); }
int hill_top(int x) { return kHillTop + int(std::lround(6 * std::sin(x / 57.0 + 2.0) + 3 * std::sin(x / 23.0 + 1.0))); }

void draw_sky(Canvas& c, const Inks& k) {
    fill_vertical_gradient(c, 0, 0, kWidth, 128, k.sky, 6, Bayer::four);
    fill_rect(c, 0, 128, kWidth, 32, uint8_t(k.sky + 5));
    fill_cloud(c, 70, 40, 10, k.cloud, k.cloud_shade);
    fill_cloud(c, 232, 70, 8, k.cloud, k.cloud_shade);
    fill_cloud(c, 420, 34, 9, k.cloud, k.cloud_shade);
}

void draw_hills(Canvas& c, const Inks& k) {
    for (int x = 0; x < kWidth; ++x) {
        const int top = far_hill_top(x);
        fill_rect(c, x, top, 1, kHeight - top, uint8_t(k.far_hill + 1));
        c.set(x, top, uint8_t(k.far_hill + 2));
    }
    // The near hills, lit along their crest and darker towards the fields; the shading goes by
    // rows, so below the crest each row of tiles is one tile.
    constexpr int shaded_from = kHillTop - 12, shaded = kFieldsTop - shaded_from;
    for (int x = 0; x < kWidth; ++x) {
        const int top = hill_top(x);
        for (int y = top + 2; y < kHeight; ++y) {
            const double t = 1 - double(y - shaded_from) / shaded;
            c.set(x, y, dithered_shade(uint8_t(k.hill + 1), 2, t, Bayer::four, x, y));
        }
        fill_rect(c, x, top, 1, 2, uint8_t(k.hill + 3));
    }
}

// The lake: an ellipse of water below the hills with a sandy shore, the sky's light on its far
// half. Short ripples lie on it in rows: dark ones in the water band with blue and green glints
// running along them, and white ones in the highlight band; both bands' indices rise to the
// right along a ripple, so the glints drift left. The ripples repeat every tile.
constexpr int kLakeX = 300, kLakeY = 164, kLakeRx = 120, kLakeRy = 16;

uint8_t lake_pixel(const Inks& k, int x, int y) {
    const int row = y % 16, column = (x + 5 * (y / 4)) % 16;
    if (row % 4 == 1 && column < 10) return uint8_t(kWater + (x / 2) % 16);
    if (row % 8 == 3 && column >= 9 && column < 15) return uint8_t(kHighlight + (x / 2) % 16);
    return y < kLakeY - 4 ? uint8_t(k.lake + 2) : y < kLakeY + 6 ? uint8_t(k.lake + 1) : k.lake;
}

void draw_lake(Canvas& c, const Inks& k) {
    fill_ellipse(c, kLakeX, kLakeY, kLakeRx + 6, kLakeRy + 4, k.shore);
    fill_ellipse(c, kLakeX, kLakeY + 2, kLakeRx + 6, kLakeRy + 2, uint8_t(k.shore + 1));
    for (int y = kLakeY - kLakeRy; y <= kLakeY + kLakeRy; ++y) {
        for (int x = kLakeX - kLakeRx; x <= kLakeX + kLakeRx; ++x) {
            const double nx = double(x - kLakeX) / kLakeRx, ny = double(y - kLakeY) / kLakeRy;
            if (nx * nx + ny * ny <= 1) c.set(x, y, lake_pixel(k, x, y));
        }
    }
}

// Fields in bands that narrow towards the hills, each band cut into patches at tile columns: a
// patchwork of green crops, ripe wheat, ploughed earth and meadow. The crops grow in rows of
// three lines over a dark furrow; along a row their indices rise one a pixel through the field
// band, each row eight further on, so the light rolls over them to the left in slanting waves.
// Every patch repeats every 16 or 32 pixels, so it costs one or two tiles.
enum class Patch { crops, wheat, earth, meadow };

uint8_t patch_pixel(const Inks& k, Patch patch, int x, int y) {
    const int line = y % 4, row = y / 4;
    switch (patch) {
        case Patch::crops:
            return line == 3 ? k.foliage : uint8_t(kField + (x + 8 * row) % kFieldColours);
        case Patch::wheat:
            return line == 3 ? k.wheat : (x + 2 * row) % 8 == 0 ? uint8_t(k.wheat + 2) : uint8_t(k.wheat + 1);
        case Patch::earth:
            return line == 0 ? uint8_t(k.earth + 2) : line == 3 ? k.earth : uint8_t(k.earth + 1);
        default:
            return dithered_shade(uint8_t(k.hill + 1), 2, 0.6, Bayer::four, x, y);
    }
}

void draw_fields(Canvas& c, const Inks& k) {
    struct Band {
        int top, bottom;
    };
    static constexpr Patch kinds[] = {Patch::crops, Patch::wheat, Patch::crops, Patch::crops,
                                      Patch::meadow, Patch::crops, Patch::earth, Patch::crops};
    const Band bands[] = {{176, 192}, {192, 224}, {224, 256}};
    for (int b = 0; b < 3; ++b) {
        const Band band = bands[b];
        int x = -16 * ((b * 5) % 4);
        for (int patch = 0; x < kWidth; ++patch) {
            const int width = 16 * (4 + (patch * 3 + b) % 4);
            const Patch kind = kinds[(patch + 3 * b) % 8];
            for (int y = band.top; y < band.bottom; ++y) {
                for (int px = std::max(0, x); px < std::min(kWidth, x + width); ++px) c.set(px, y, patch_pixel(k, kind, px, y));
            }
            // A hedge down the patch's left side.
            fill_rect(c, x, band.top, 2, band.bottom - band.top, k.foliage);
            fill_rect(c, x + 2, band.top, 1, band.bottom - band.top, uint8_t(k.foliage + 1));
            x += width;
        }
        // A hedge along the band's top.
        fill_rect(c, 0, band.top, kWidth, 3, uint8_t(k.foliage + 1));
        fill_rect(c, 0, band.top, kWidth, 1, uint8_t(k.foliage + 2));
    }
}

void draw_tree(Canvas& c, const Inks& k, int x, int base, int r) {
    Canvas layer(kWidth, kHeight, 0);
    fill_rect(layer, x - 1, base - r, 3, r, k.bark);
    layer.set(x + 1, base - 1, uint8_t(k.bark + 1));
    const int cy = base - r - r / 2;
    fill_circle(layer, x, cy, r, uint8_t(k.foliage + 1));
    fill_circle(layer, x - r / 4, cy - r / 4, r * 2 / 3, uint8_t(k.foliage + 2));
    fill_circle(layer, x - r / 3, cy - r / 3, r / 3, uint8_t(k.foliage + 3));
    add_outline(layer, 0, k.foliage);
    c.blit(layer, 0, 0, 0);
}

void draw_farm(Canvas& c, const Inks& k, int x, int base) {
    Canvas layer(kWidth, kHeight, 0);
    fill_rect(layer, x, base - 14, 28, 14, k.wall);
    fill_rect(layer, x + 20, base - 14, 8, 14, k.wall_shade);
    fill_polygon(layer, {{x - 3, base - 13}, {x + 14, base - 25}, {x + 31, base - 13}}, k.roof);
    fill_rect(layer, x - 3, base - 14, 34, 2, k.roof_dark);
    fill_rect(layer, x + 4, base - 10, 4, 4, k.window);
    fill_rect(layer, x + 12, base - 8, 5, 8, k.wood);
    fill_rect(layer, x + 21, base - 10, 4, 4, k.window);
    add_outline(layer, 0, k.roof_dark);
    c.blit(layer, 0, 0, 0);
}

// Map row 16: grass whose top eight lines are alike, tufts below them.
void draw_verge(Canvas& c, const Inks& k, int top, int height) {
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < kWidth; ++x) c.set(x, y, x % 8 == 3 ? uint8_t(k.hill + 1) : uint8_t(k.hill + 2));
    }
}

// ---- The road, window-area lines 0-79 (70 of them seen): verge and fence, kerb, two lanes with
// the moving centre dashes, kerb and verge.
void draw_road(Canvas& c, const Inks& k) {
    const int t = kRoadTop;
    draw_verge(c, k, t, 20);
    // The fence: posts every 32 pixels, two rails.
    for (int x = 8; x < kWidth; x += 32) {
        fill_rect(c, x, t + 2, 3, 16, k.wood);
        fill_rect(c, x + 2, t + 2, 1, 16, k.wood_dark);
    }
    fill_rect(c, 0, t + 5, kWidth, 2, k.wood);
    fill_rect(c, 0, t + 7, kWidth, 1, k.wood_dark);
    fill_rect(c, 0, t + 12, kWidth, 2, k.wood);
    fill_rect(c, 0, t + 14, kWidth, 1, k.wood_dark);
    // Daisies in the grass under the fence.
    for (int x = 20; x < kWidth; x += 32) {
        c.set(x, t + 17, k.petal);
        c.set(x - 1, t + 18, k.petal);
        c.set(x + 1, t + 18, k.petal);
        c.set(x, t + 18, k.petal_heart);
        c.set(x, t + 19, k.petal);
    }
    fill_rect(c, 0, t + 20, kWidth, 2, k.kerb);
    fill_rect(c, 0, t + 22, kWidth, 1, k.kerb_shade);
    fill_rect(c, 0, t + 23, kWidth, 42, k.asphalt);
    fill_rect(c, 0, t + 25, kWidth, 1, k.paint);
    fill_rect(c, 0, t + 62, kWidth, 1, k.paint);
    for (int y = t + 42; y < t + 45; ++y) {
        for (int x = 0; x < kWidth; ++x) c.set(x, y, uint8_t(kHighlight + (x / 2) % 16));
    }
    fill_rect(c, 0, t + 65, kWidth, 1, k.kerb_shade);
    fill_rect(c, 0, t + 66, kWidth, 2, k.kerb);
    draw_verge(c, k, t + 68, kHeight - t - 68);
}

Canvas land_picture(const Inks& k) {
    Canvas c(kWidth, kHeight, k.sky);
    draw_sky(c, k);
    draw_hills(c, k);
    draw_lake(c, k);
    draw_fields(c, k);
    draw_farm(c, k, 96, 170);
    draw_farm(c, k, 448, 166);
    for (auto [x, base, r] : std::array<std::array<int, 3>, 7>{
             {{40, 176, 8}, {150, 176, 7}, {170, 192, 9}, {236, 224, 10}, {330, 192, 8}, {392, 224, 11}, {486, 176, 7}}}) {
        draw_tree(c, k, x, base, r);
    }
    draw_verge(c, k, kVergeRow, 16);
    draw_road(c, k);
    return c;
}

// ---- The van, 32 x 32, facing right, its wheels touching the frame's bottom row. The four
// frames turn the wheels by 45 degrees each; the hub's bar has two-fold symmetry, so the fourth
// frame leads back into the first.
Canvas van_frame(const Inks& k, int frame) {
    Canvas f(32, 32, 0);
    const uint8_t dark = k.van, shade = uint8_t(k.van + 1), body = uint8_t(k.van + 2), light = uint8_t(k.van + 3);
    // Body: a box with a rounded nose, a roof line, a lighter band along its upper side.
    fill_rounded_box(f, 1, 7, 29, 19, 4, shade);
    fill_rounded_box(f, 1, 7, 29, 16, 4, body);
    fill_rect(f, 3, 8, 20, 2, light);
    // The cab's windscreen and the side windows.
    fill_polygon(f, {{23, 9}, {27, 9}, {30, 16}, {23, 16}}, k.glass);
    f.set(24, 10, k.glass_light);
    f.set(25, 11, k.glass_light);
    fill_rect(f, 5, 11, 7, 5, k.glass);
    fill_rect(f, 14, 11, 7, 5, k.glass);
    fill_rect(f, 5, 11, 2, 1, k.glass_light);
    fill_rect(f, 14, 11, 2, 1, k.glass_light);
    // Door line, handle, the lamp at the nose and the bumper.
    fill_rect(f, 13, 17, 1, 7, shade);
    f.set(18, 18, light);
    fill_rect(f, 29, 18, 1, 2, k.lamp);
    fill_rect(f, 2, 23, 28, 2, shade);
    add_outline(f, 0, dark);
    // The wheels over the body's lower edge.
    const double turn = frame * 3.14159265358979 / 4;
    for (int cx : {8, 23}) {
        const int cy = 27;
        fill_circle(f, cx, cy, 4, k.tyre);
        fill_circle(f, cx, cy, 3, uint8_t(k.tyre + 1));
        fill_circle(f, cx, cy, 2, k.hub);
        for (int s = -2; s <= 2; ++s) {
            f.set(cx + int(std::lround(s * std::cos(turn))), cy + int(std::lround(s * std::sin(turn))),
                  uint8_t(k.hub + 1));
        }
    }
    // A puff from the exhaust every other frame.
    if (frame % 2 == 0) {
        f.set(0, 23, k.smoke);
        f.set(0, 22, k.smoke);
    }
    return f;
}

void write_land(const std::filesystem::path& root) {
    Palette palette;
    const Inks k = make_palette(palette);
    write_tiled_picture(root, "maps/4_land", land_picture(k), palette, TileSlots::scene);
    std::vector<Canvas> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(van_frame(k, i));
    write_bmp(root / "sprites/van.bmp", sprite_sheet(frames, 32, 4), palette, BmpLayout::sprite_sheet());
}

}  // namespace

const WriterRegistration land_files("maps/4_land", write_land);

}  // namespace data
