// The 8086 scene's picture: a friendly 8086 in its circuit, 640 x 480, over the rolling gradient.
//
// The scene writes its 240-colour gradient into DAC entries 0..239 rotated by the view: with the
// view's top at video row v, DAC entry (v + 16 + k) mod 240 holds gradient entry k. Painting every
// background pixel of map row y with index (y + 16) mod 240 so shows gradient entry (y - v) mod
// 240, the pixel's row on the screen: the gradient stands still behind the picture while the
// chip and its board glide over it. The rest view (the play page from map row 240, rotation 16)
// and the view over the window area agree, since 240 rows are one turn of the gradient.
//
// The board is drawn in entries 240..249 and the text colours, which the rotation leaves alone.
// A row-only background repeats along each tile row and every 15 tile rows (240 pixels), so the
// 1200 cells need 15 background tiles; the rest of the 224 go to the foreground.
#include <array>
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

constexpr int kWidth = 640, kHeight = 480;
constexpr int kGradientEntries = 240;

// The gradient as the scene rotates it, for the sheet's colour table: dark blue, rising through
// teal and pale cyan to near-white at entry 163, down through olive and green to the dark blue.
std::vector<Colour6> gradient() {
    struct Key {
        int entry;
        Colour6 colour;
    };
    static constexpr std::array<Key, 15> keys{{{0, {4, 23, 40}},
                                               {66, {4, 23, 40}},
                                               {67, {4, 24, 40}},
                                               {96, {6, 30, 41}},
                                               {128, {11, 48, 45}},
                                               {144, {24, 55, 48}},
                                               {160, {56, 61, 53}},
                                               {162, {61, 62, 54}},
                                               {163, {62, 62, 53}},
                                               {164, {59, 60, 51}},
                                               {176, {43, 51, 37}},
                                               {200, {23, 40, 20}},
                                               {216, {13, 27, 26}},
                                               {232, {6, 25, 37}},
                                               {235, {4, 23, 40}}}};
    std::vector<Colour6> out(kGradientEntries, keys.back().colour);
    for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
        const Key a = keys[k], b = keys[k + 1];
        const auto span = linear_ramp(a.colour, b.colour, b.entry - a.entry + 1);
        for (int e = a.entry; e <= b.entry; ++e) out[std::size_t(e)] = span[std::size_t(e - a.entry)];
    }
    return out;
}

// The background index of map row y: see the top of the file.
uint8_t background_index(int y) { return uint8_t((y + 16) % kGradientEntries); }

// The board's own entries, none of which the rotation touches.
namespace ink {
constexpr uint8_t body_outline = 240, body_shade = 241, body = 242, body_light = 243;
constexpr uint8_t copper_dark = 244, copper = 245, copper_light = 246, copper_shine = 247;
constexpr uint8_t cheek = 248;
using namespace text_colour;  // the pins' metal, the eyes and the small parts
}  // namespace ink

// One object at a time is drawn on its own transparent layer (0 is free: the foreground never
// uses it) so that its outline follows its own silhouette, then laid over the picture.
class Layer {
public:
    Layer() : canvas_(kWidth, kHeight, 0) {}
    Canvas& canvas() { return canvas_; }
    void lay_on(Canvas& picture, uint8_t outline) {
        add_outline(canvas_, 0, outline);
        picture.blit(canvas_, 0, 0, 0);
        canvas_ = Canvas(kWidth, kHeight, 0);
    }

private:
    Canvas canvas_;
};

// A copper trace along `points` (right angles and diagonals), three pixels wide with a lit upper
// edge; the layer's outline gives it its dark rim.
void draw_trace(Canvas& c, const std::vector<Point>& points) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                draw_line(c, {points[i].x + dx, points[i].y + dy}, {points[i + 1].x + dx, points[i + 1].y + dy},
                          dy < 0 ? ink::copper_light : ink::copper);
            }
        }
    }
}

// The 40-pin package, 256 x 128, notch on the left, with a face and its part number.
constexpr int kChipX = 192, kChipY = 176, kChipW = 256, kChipH = 128;
constexpr int kPins = 20, kPinPitch = 12, kPinWidth = 7;
constexpr int kFirstPinX = kChipX + (kChipW - ((kPins - 1) * kPinPitch + kPinWidth)) / 2;

int pin_centre(int i) { return kFirstPinX + kPinPitch * i + kPinWidth / 2; }

void draw_pins(Canvas& picture, Layer& layer) {
    using namespace ink;
    Canvas& c = layer.canvas();
    for (int i = 0; i < kPins; ++i) {
        const int x = kFirstPinX + kPinPitch * i;
        for (int side = 0; side < 2; ++side) {
            // The shoulder leaves the body, the leg runs out to the pad.
            const int shoulder_y = side == 0 ? kChipY - 7 : kChipY + kChipH;
            const int leg_y = side == 0 ? kChipY - 16 : kChipY + kChipH + 7;
            fill_rect(c, x, shoulder_y, kPinWidth, 7, light_grey);
            fill_rect(c, x + 2, leg_y, 3, 9, light_grey);
            fill_rect(c, x + kPinWidth - 1, shoulder_y, 1, 7, grey);
            fill_rect(c, x + 4, leg_y, 1, 9, grey);
            fill_rect(c, x, shoulder_y, 1, 7, white);
            fill_rect(c, x + 2, leg_y, 1, 9, white);
        }
    }
    layer.lay_on(picture, dark_grey);
    // Each leg ends in its solder pad.
    for (int i = 0; i < kPins; ++i) {
        for (int y : {kChipY - 22, kChipY + kChipH + 21}) {
            fill_rounded_box(c, pin_centre(i) - 4, y - 4, 9, 9, 3, copper);
            fill_rect(c, pin_centre(i) - 2, y - 2, 3, 2, copper_light);
            fill_rect(c, pin_centre(i) - 1, y - 1, 3, 3, copper_dark);
            c.set(pin_centre(i), y, light_grey);
        }
    }
    layer.lay_on(picture, copper_dark);
}

void draw_body(Canvas& picture, Layer& layer) {
    using namespace ink;
    Canvas& c = layer.canvas();
    // The outline falls on the package's own tile columns, so the columns beside it stay plain
    // background.
    const int x = kChipX + 1, w = kChipW - 2, notch_y = kChipY + kChipH / 2 - 2;
    fill_rounded_box(c, x, kChipY, w, kChipH, 4, body_shade);
    fill_rounded_box(c, x, kChipY, w, kChipH - 4, 4, body);
    fill_rounded_box(c, x + 1, kChipY + 1, w - 2, 3, 1, body_light);
    fill_rect(c, x + 1, kChipY + 4, 2, kChipH - 12, body_light);
    // The notch at the pin-1 end and the pin-1 dimple.
    fill_circle(c, x - 1, notch_y, 11, 0);
    for (int dy = -10; dy <= 10; ++dy) c.set(x + int(std::sqrt(121.0 - dy * dy)), notch_y + dy, body_shade);
    fill_circle(c, x + 16, kChipY + kChipH - 20, 5, body_shade);
    fill_circle(c, x + 17, kChipY + kChipH - 19, 4, body_outline);
    fill_circle(c, x + 16, kChipY + kChipH - 20, 3, body_shade);
    layer.lay_on(picture, body_outline);
}

void draw_face(Canvas& c) {
    using namespace ink;
    const int cx = kChipX + kChipW / 2, eye_y = kChipY + 40;
    for (int side : {-1, 1}) {
        const int ex = cx + side * 34;
        fill_ellipse(c, ex, eye_y, 12, 15, body_outline);
        fill_ellipse(c, ex, eye_y, 10, 13, white);
        fill_ellipse(c, ex + 2, eye_y + 2, 7, 9, blue);
        fill_ellipse(c, ex + 2, eye_y + 3, 4, 5, black);
        fill_circle(c, ex - 1, eye_y - 3, 2, white);
        c.set(ex + 5, eye_y + 7, white);
        fill_ellipse(c, cx + side * 62, eye_y + 24, 10, 5, cheek);
    }
    // An open smile: the lower half of an ellipse, a tongue in its bottom.
    const int my = eye_y + 22;
    for (int y = my; y <= my + 16; ++y) {
        const double t = double(y - my) / 16.5;
        const int half = int(std::lround(22 * std::sqrt(1 - t * t)));
        fill_rect(c, cx - half - 2, y, 2 * half + 5, 1, body_outline);
        if (y > my) fill_rect(c, cx - half + 1, y, 2 * half - 1, 1, y > my + 9 ? cheek : body_outline);
    }
    fill_rect(c, cx - 24, my - 1, 49, 2, body_outline);
}

void draw_markings(Canvas& c) {
    using namespace ink;
    const int scale = 3, width = scale * (8 * 4 - 1);
    draw_text(c, kChipX + (kChipW - width) / 2, kChipY + 86, "8086", {light_grey, body_outline}, scale);
}

// A small friend of the 8086 standing upright: a 16-pin package, pins left and right at the
// bus's 12-pixel pitch, its name on it and a little face.
constexpr int kSmallW = 40, kSmallPins = 8;
int small_pin_y(int top, int j) { return top + 8 + kPinPitch * j; }

void draw_small_chip(Canvas& picture, Layer& layer, int x, int top, std::string_view name) {
    using namespace ink;
    Canvas& c = layer.canvas();
    const int height = kPinPitch * kSmallPins + 4;
    for (int j = 0; j < kSmallPins; ++j) {
        const int y = small_pin_y(top, j) - 2;
        for (int px : {x - 9, x + kSmallW}) {
            fill_rect(c, px, y, 9, 5, light_grey);
            fill_rect(c, px, y, 9, 1, white);
            fill_rect(c, px, y + 4, 9, 1, grey);
        }
    }
    layer.lay_on(picture, dark_grey);
    // Every pin ends in a small via; on the 8086's side a trace of the bus leaves it.
    for (int j = 0; j < kSmallPins; ++j) {
        for (int vx : {x - 12, x + kSmallW + 11}) {
            fill_circle(c, vx, small_pin_y(top, j), 3, copper);
            c.set(vx - 1, small_pin_y(top, j) - 2, copper_shine);
            fill_rect(c, vx, small_pin_y(top, j), 1, 1, copper_dark);
        }
    }
    layer.lay_on(picture, copper_dark);
    fill_rounded_box(c, x, top, kSmallW, height, 3, body_shade);
    fill_rounded_box(c, x, top, kSmallW, height - 3, 3, body);
    fill_rect(c, x + 2, top + 1, kSmallW - 4, 2, body_light);
    fill_circle(c, x + kSmallW / 2, top - 1, 6, 0);
    layer.lay_on(picture, body_outline);
    const int cx = x + kSmallW / 2, fy = top + 34;
    for (int side : {-1, 1}) {
        fill_ellipse(picture, cx + 7 * side, fy, 3, 4, white);
        fill_ellipse(picture, cx + 7 * side + 1, fy + 1, 2, 2, black);
        fill_ellipse(picture, cx + 13 * side, fy + 8, 3, 2, cheek);
    }
    for (int dx = -5; dx <= 5; ++dx) picture.set(cx + dx, fy + 9 + (25 - dx * dx) / 10, body_outline);
    draw_text(picture, cx - 4 * int(name.size()) + 1, top + 62, name, {light_grey, body_outline});
}

// Six traces from the big chip's pins `first_pin`.. (counting towards the chip's middle,
// `step` +1 or -1) out to six neighbouring pins of a small chip from its pin `first_j`, each
// turning at its own height so that none crosses another: the pin nearest the end turns
// nearest the big chip. `up` says which side they leave.
void draw_bus(Canvas& picture, Layer& layer, int first_pin, int step, bool up, int chip_top, int first_j,
              int chip_side_x) {
    Canvas& c = layer.canvas();
    constexpr int kTraces = 6, chamfer = 6;
    for (int t = 0; t < kTraces; ++t) {
        const int x = pin_centre(first_pin + step * t);
        const int pad_y = up ? kChipY - 22 : kChipY + kChipH + 21;
        const int turn_y = small_pin_y(chip_top, first_j + (up ? 5 - t : t));
        const int out = first_pin + step * t < kPins / 2 ? -1 : 1;  // towards the small chip
        const int dy = up ? 1 : -1;
        draw_trace(c, {{x, pad_y}, {x, turn_y + dy * chamfer}, {x + out * chamfer, turn_y}, {chip_side_x, turn_y}});
    }
    layer.lay_on(picture, ink::copper_dark);
}

// "HI!" in a speech bubble beside the face.
void draw_greeting(Canvas& picture, Layer& layer) {
    using namespace ink;
    Canvas& c = layer.canvas();
    constexpr int x = 466, y = 178, w = 58, h = 30;
    fill_rounded_box(c, x, y, w, h, 8, white);
    fill_polygon(c, {{x + 6, y + h - 8}, {x - 14, y + h + 8}, {x + 18, y + h - 2}}, white);
    fill_rect(c, x + 4, y + h - 3, w - 10, 2, light_grey);
    layer.lay_on(picture, dark_grey);
    draw_text(picture, x + 7, y + 8, "HI!", {blue, light_grey}, 2);
}

void draw_board(Canvas& picture) {
    Layer layer;
    // The small chips stand on tile columns, the lower ones 240 rows (one turn of the gradient)
    // below the upper ones, so that their tiles are shared.
    constexpr int top_chip = 64, bottom_chip = top_chip + 240, left_x = 64, right_x = 528;
    draw_bus(picture, layer, 0, 1, true, top_chip, 0, left_x + kSmallW + 9);
    draw_bus(picture, layer, kPins - 1, -1, true, top_chip, 0, right_x - 9);
    draw_bus(picture, layer, 0, 1, false, bottom_chip, 2, left_x + kSmallW + 9);
    draw_bus(picture, layer, kPins - 1, -1, false, bottom_chip, 2, right_x - 9);
    draw_small_chip(picture, layer, left_x, top_chip, "ROM");
    draw_small_chip(picture, layer, right_x, top_chip, "RAM");
    draw_small_chip(picture, layer, left_x, bottom_chip, "I/O");
    draw_small_chip(picture, layer, right_x, bottom_chip, "CLK");
    draw_pins(picture, layer);
    draw_body(picture, layer);
    draw_face(picture);
    draw_markings(picture);
    draw_greeting(picture, layer);
}

void write_8086(const std::filesystem::path& root) {
    Palette palette;
    // Entry c holds what the scene shows there at rest (rotation 16): gradient entry c - 16.
    const std::vector<Colour6> ramp = gradient();
    for (int c = 0; c < kGradientEntries; ++c) palette.entries.push_back(ramp[std::size_t((c + kGradientEntries - 16) % kGradientEntries)]);
    palette.add(hue_shifted_ramp({.hue = 250, .saturation = 0.25, .dark = 0.08, .light = 0.40, .shift = 0.2}, 4));
    palette.add(hue_shifted_ramp({.hue = 34, .saturation = 0.85, .dark = 0.24, .light = 0.82, .shift = 0.3}, 4));
    palette.add({from_hsl(345, 0.75, 0.72)});
    reserve_text_colours(palette);

    Canvas picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) fill_rect(picture, 0, y, kWidth, 1, background_index(y));
    draw_board(picture);
    write_tiled_picture(root, "maps/2_8086", picture, palette, TileSlots::scene);
}

}  // namespace

const WriterRegistration scene_8086_files("maps/2_8086", write_8086);

}  // namespace data
