#include "recurring.h"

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

// The panel's frame: a two-step raised bevel on the outside (light edges top and left, shadow
// edges bottom and right, meeting on the diagonal at the other two corners) and an engraved
// groove inside it.
void draw_frame(Canvas& c) {
    const int w = kVisibleWidth, h = kHeight;
    auto bevel = [&](int inset, uint8_t light, uint8_t shade) {
        const int x0 = inset, y0 = inset, x1 = w - 1 - inset, y1 = h - 1 - inset;
        fill_rect(c, x0, y0, x1 - x0 + 1, 1, light);
        fill_rect(c, x0, y0, 1, y1 - y0 + 1, light);
        fill_rect(c, x0 + 1, y1, x1 - x0, 1, shade);
        fill_rect(c, x1, y0 + 1, 1, y1 - y0, shade);
    };
    bevel(0, light_grey, black);
    bevel(1, white, dark_grey);
    bevel(2, light_grey, grey);
    // The groove: a recessed line, shadow above and left, light below and right.
    bevel(7, dark_grey, white);
    bevel(8, white, dark_grey);
}

// The plate under text row 6: a raised strip from the left edge, whose inside is the font's
// cell blue so the printed word sits in it as if engraved there.
void draw_label_plate(Canvas& c) {
    constexpr int top = 44, bottom = 59, end = 63;  // rows 44..59, columns 0..63
    fill_rect(c, 0, top, end - 3, bottom - top + 1, blue);
    fill_rect(c, 0, top, end - 4, 1, white);
    fill_rect(c, 0, top + 1, end - 5, 1, light_grey);
    fill_rect(c, 0, bottom - 1, end - 4, 1, dark_grey);
    fill_rect(c, 0, bottom, end - 3, 1, black);
    // Rounded right end.
    fill_rect(c, end - 4, top + 1, 1, 1, light_grey);
    fill_rect(c, end - 4, top + 2, 1, bottom - top - 3, grey);
    fill_rect(c, end - 3, top + 3, 1, bottom - top - 6, dark_grey);
    fill_rect(c, end - 3, top + 2, 1, 1, black);
    fill_rect(c, end - 3, bottom - 2, 1, 2, black);
    fill_rect(c, end - 2, top + 3, 1, bottom - top - 6, black);
    fill_rect(c, end - 4, bottom - 1, 1, 1, black);
}

// A cog of `teeth` teeth around (cx, cy): tips at radius `outer`, roots at `inner`.
std::vector<Point> cog_outline(int cx, int cy, int teeth, double outer, double inner) {
    constexpr double pi = 3.14159265358979323846;
    const double pitch = 2 * pi / teeth, root = 0.32 * pitch, tip = 0.2 * pitch;
    std::vector<Point> corners;
    auto at = [&](double angle, double radius) {
        corners.push_back({cx + int(std::lround(radius * std::cos(angle))), cy + int(std::lround(radius * std::sin(angle)))});
    };
    for (int k = 0; k < teeth; ++k) {
        const double a = k * pitch - pi / 2;
        at(a - root, inner);
        at(a - tip, outer);
        at(a + tip, outer);
        at(a + root, inner);
    }
    return corners;
}

std::vector<Point> moved(std::vector<Point> corners, int dx, int dy) {
    for (Point& p : corners) p = {p.x + dx, p.y + dy};
    return corners;
}

// The emblem: a raised light-grey cog (the demo turns its colours into cogs) with a recessed
// blue well holding a bold Z, lit from the top left like the frame.
void draw_emblem(Canvas& c, int cx, int cy) {
    const std::vector<Point> cog = cog_outline(cx, cy, 12, 28.5, 24);
    fill_polygon(c, moved(cog, 2, 2), black);
    fill_polygon(c, moved(cog, 1, 1), grey);
    fill_polygon(c, moved(cog, -1, -1), white);
    fill_polygon(c, cog, light_grey);
    fill_circle(c, cx - 1, cy - 1, 19, dark_grey);
    fill_circle(c, cx + 1, cy + 1, 19, white);
    fill_circle(c, cx, cy, 18, blue);
    const std::vector<Point> z = {{cx - 10, cy - 11}, {cx + 10, cy - 11}, {cx + 10, cy - 6}, {cx - 3, cy + 6},
                                  {cx + 10, cy + 6},  {cx + 10, cy + 11}, {cx - 10, cy + 11}, {cx - 10, cy + 6},
                                  {cx + 3, cy - 6},   {cx - 10, cy - 6}};
    fill_polygon(c, moved(z, 2, 2), black);
    fill_polygon(c, z, white);
}

// A round rivet head, lit from the top left, holding the panel in each corner.
void draw_rivet(Canvas& c, int cx, int cy) {
    fill_circle(c, cx + 1, cy + 1, 2, black);
    fill_circle(c, cx, cy, 2, grey);
    fill_circle(c, cx - 1, cy - 1, 1, light_grey);
    c.set(cx - 1, cy - 1, white);
}

}  // namespace

Canvas window_picture() {
    Canvas c(336, kHeight, blue);
    draw_frame(c);
    draw_label_plate(c);
    draw_emblem(c, 160, 112);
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
