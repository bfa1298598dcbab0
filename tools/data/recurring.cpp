#include "recurring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "bmp_writer.h"
#include "file_writers.h"
#include "font.h"
#include "sprite_sheet.h"
#include "tiled_picture.h"

namespace data {

using namespace text_colour;

Canvas font_sheet() {
    constexpr int columns = 16;
    Canvas sheet(8 * columns, 8 * (kGlyphCount / columns), blue);
    for (int g = 0; g < kGlyphCount; ++g) {
        const char c = char(kFirstGlyphCode + g);
        draw_text(sheet, 8 * (g % columns), 8 * (g / columns), std::string_view(&c, 1), {white, black});
    }
    return sheet;
}

namespace {

constexpr int kVisibleWidth = 320, kHeight = 240;

struct Box {
    int x0, y0, x1, y1;  // inclusive
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    Box grown(int by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// The plate "LOADING" is printed on, at text row 6 from the left edge: its opaque cells cover
// columns 0..55, rows 48..55, and the plate keeps their blue round them (two rows above the
// letters, the shadow and one row below and right). Since the word starts at the picture's
// edge, the plate is sunk into the panel there and the frame turns in and runs round it.
constexpr Box kPlate{0, 46, 56, 56};
// Round the plate the groove runs 5 pixels out instead of 7, which keeps the plate and its frame
// within the two tile rows 32..63 (the window has 32 tiles).
constexpr int kPlateToGroove = 5;

struct BevelColours {
    uint8_t light, shade;
};

// The ring of (x, y) in `shape` less `cut_out`: 0 for the pixels that touch the outside, corners
// included, 1 for the next, and so on; -1 outside.
int ring(Box shape, Box cut_out, int x, int y) {
    if (!shape.contains(x, y) || cut_out.contains(x, y)) return -1;
    const int to_edge = std::min({x - shape.x0, shape.x1 - x, y - shape.y0, shape.y1 - y});
    const int to_cut_out = std::max({cut_out.x0 - x, x - cut_out.x1, cut_out.y0 - y, y - cut_out.y1}) - 1;
    return std::min(to_edge, to_cut_out);
}

// Paints the outer rings of `shape` less `cut_out`, one per entry of `rings`. A pixel takes the
// light colour where the outside it borders lies above or to the left, the shade where it lies
// below or to the right; at a corner between the two the light wins, so light and shade meet on
// the diagonal.
void draw_bevel(Canvas& c, Box shape, Box cut_out, const std::vector<BevelColours>& rings) {
    for (int y = shape.y0; y <= shape.y1; ++y) {
        for (int x = shape.x0; x <= shape.x1; ++x) {
            const int r = ring(shape, cut_out, x, y);
            if (r < 0 || r >= int(rings.size())) continue;
            auto outside = [&](int dx, int dy) { return ring(shape, cut_out, x + dx, y + dy) < r; };
            const bool shade = !outside(0, -1) && !outside(-1, 0) && !outside(-1, -1) &&
                               (outside(0, 1) || outside(1, 0) || outside(1, 1));
            c.set(x, y, shade ? rings[std::size_t(r)].shade : rings[std::size_t(r)].light);
        }
    }
}

// The panel's frame: a three-step raised edge (light top and left, shadow bottom and right) and
// an engraved groove inside it, both running round the plate.
void draw_frame(Canvas& c) {
    const Box panel{0, 0, kVisibleWidth - 1, kHeight - 1};
    draw_bevel(c, panel, kPlate, {{light_grey, black}, {white, dark_grey}, {light_grey, grey}});
    // The groove: a recessed line, shadow above and left, light below and right.
    draw_bevel(c, panel.grown(-7), kPlate.grown(kPlateToGroove), {{dark_grey, white}, {white, dark_grey}});
}

// A cog of `teeth` teeth around (0, 0): tips at radius `outer`, roots at `inner`.
std::vector<EmblemPoint> cog_outline(int teeth, double outer, double inner) {
    constexpr double pi = 3.14159265358979323846;
    const double pitch = 2 * pi / teeth, root = 0.32 * pitch, tip = 0.2 * pitch;
    std::vector<EmblemPoint> corners;
    auto at = [&](double angle, double radius) { corners.push_back({radius * std::cos(angle), radius * std::sin(angle)}); };
    for (int k = 0; k < teeth; ++k) {
        const double a = k * pitch - pi / 2;
        at(a - root, inner);
        at(a - tip, outer);
        at(a + tip, outer);
        at(a + root, inner);
    }
    return corners;
}

std::vector<EmblemPoint> moved(std::vector<EmblemPoint> corners, double dx, double dy) {
    for (EmblemPoint& p : corners) p = {p.x + dx, p.y + dy};
    return corners;
}

// A round rivet head, lit from the top left, holding the panel in each corner.
void draw_rivet(Canvas& c, int cx, int cy) {
    fill_circle(c, cx + 1, cy + 1, 2, black);
    fill_circle(c, cx, cy, 2, grey);
    fill_circle(c, cx - 1, cy - 1, 1, light_grey);
    c.set(cx - 1, cy - 1, white);
}

}  // namespace

std::vector<EmblemShape> emblem_shapes(double scale, EmblemDetail detail) {
    // Small, the cog keeps fewer teeth, so that each stays a tooth, and the well and its Z take
    // more of it.
    const bool small = detail == EmblemDetail::small;
    const std::vector<EmblemPoint> cog =
        small ? cog_outline(8, 30 * scale, 24 * scale) : cog_outline(12, 28.5 * scale, 24 * scale);
    const double well = small ? 20 : 18, bar = small ? 5.5 : 5, z_size = small ? 1.2 : 1;
    std::vector<EmblemPoint> z = {{-10, -11}, {10, -11}, {10, -11 + bar}, {-10 + bar + 2, 11 - bar},
                                  {10, 11 - bar}, {10, 11}, {-10, 11}, {-10, 11 - bar},
                                  {10 - bar - 2, -11 + bar}, {-10, -11 + bar}};
    for (EmblemPoint& p : z) p = {p.x * z_size * scale, p.y * z_size * scale};
    const double one = scale, two = 2 * scale;
    auto circle = [](double x, double y, double radius, uint8_t colour) {
        return EmblemShape{{}, {x, y}, radius, colour};
    };
    return {
        {moved(cog, two, two), {}, 0, black},
        {moved(cog, one, one), {}, 0, grey},
        {moved(cog, -one, -one), {}, 0, white},
        {cog, {}, 0, light_grey},
        circle(-one, -one, (well + 1) * scale, dark_grey),
        circle(one, one, (well + 1) * scale, white),
        circle(0, 0, well * scale, blue),
        {moved(z, two, two), {}, 0, black},
        {z, {}, 0, white},
    };
}

void draw_emblem(Canvas& c, int cx, int cy, double scale, EmblemDetail detail) {
    auto pixel = [](double v) { return int(std::lround(v)); };
    for (const EmblemShape& shape : emblem_shapes(scale, detail)) {
        if (shape.polygon.empty()) {
            fill_circle(c, cx + pixel(shape.centre.x), cy + pixel(shape.centre.y), pixel(shape.radius), shape.colour);
            continue;
        }
        std::vector<Point> corners;
        for (const EmblemPoint& p : shape.polygon) corners.push_back({cx + pixel(p.x), cy + pixel(p.y)});
        fill_polygon(c, corners, shape.colour);
    }
}

Canvas window_picture() {
    Canvas c(336, kHeight, blue);
    draw_frame(c);
    draw_emblem(c, 160, 112, 1, EmblemDetail::full);
    for (Point p : {Point{12, 12}, Point{kVisibleWidth - 13, 12}, Point{12, kHeight - 13},
                    Point{kVisibleWidth - 13, kHeight - 13}}) {
        draw_rivet(c, p.x, p.y);
    }
    return c;
}

Canvas loading_bar_frame() {
    // Each row's first opaque pixel is the colour of that row along the whole bar; the row ends
    // round both caps. 0 is transparent.
    constexpr std::array<std::string_view, 8> rows = {
        "..llll..", ".wwwwwl.", "wwwwwwwl", "llllllgg", "llllllgd", "gggggggd", ".ddddddo", "..oooo.."};
    Canvas frame(8, 8, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            switch (rows[std::size_t(y)][std::size_t(x)]) {
                case 'w': frame.set(x, y, white); break;
                case 'l': frame.set(x, y, light_grey); break;
                case 'g': frame.set(x, y, grey); break;
                case 'd': frame.set(x, y, dark_grey); break;
                case 'o': frame.set(x, y, black); break;
                default: break;
            }
        }
    }
    return frame;
}

namespace {

void write_font(const std::filesystem::path& root) {
    write_bmp(root / "maps/0_font.bmp", font_sheet(), text_only_palette(), BmpLayout::font());
}

void write_window(const std::filesystem::path& root) {
    write_tiled_picture(root, "maps/0_win", window_picture(), text_only_palette(), TileSlots::window);
}

void write_loading_bar(const std::filesystem::path& root) {
    write_bmp(root / "sprites/loadbar.bmp", sprite_sheet({loading_bar_frame()}, 8, 1), text_only_palette(),
              BmpLayout::sprite_sheet().in_text_colours());
}

}  // namespace

const WriterRegistration font_files("maps/0_font", write_font);
const WriterRegistration window_files("maps/0_win", write_window);
const WriterRegistration loading_bar_files("sprites/loadbar", write_loading_bar);

}  // namespace data
