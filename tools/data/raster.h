// An 8-bit indexed canvas and the drawing operations the pictures are made of. Pixel values are
// colour-table indices; nothing here knows about colours. Everything clips to the canvas, so a
// shape may run off an edge.
#pragma once

#include <cstdint>
#include <vector>

namespace data {

struct Point {
    int x = 0, y = 0;
};

class Canvas {
public:
    Canvas(int width, int height, uint8_t fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Reading outside the canvas is a drawing bug: it throws std::out_of_range.
    uint8_t at(int x, int y) const;
    void set(int x, int y, uint8_t index) {
        if (contains(x, y)) pixels_[std::size_t(y) * width_ + x] = index;
    }
    // Top row first, `width()` bytes a row.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Copies `source` with its top-left at (x, y); `transparent` (if >= 0) is not copied.
    void blit(const Canvas& source, int x, int y, int transparent = -1);
    Canvas crop(int x, int y, int width, int height) const;

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

// Solid shapes ("fill_") and one-pixel outlines ("draw_"). Rectangles are given by their
// top-left corner and size; ellipses by centre and radii.
void fill_rect(Canvas& canvas, int x, int y, int width, int height, uint8_t index);
void draw_rect(Canvas& canvas, int x, int y, int width, int height, uint8_t index);
void draw_line(Canvas& canvas, Point from, Point to, uint8_t index);
void fill_ellipse(Canvas& canvas, int cx, int cy, int rx, int ry, uint8_t index);
void draw_ellipse(Canvas& canvas, int cx, int cy, int rx, int ry, uint8_t index);
inline void fill_circle(Canvas& c, int cx, int cy, int r, uint8_t index) { fill_ellipse(c, cx, cy, r, r, index); }
inline void draw_circle(Canvas& c, int cx, int cy, int r, uint8_t index) { draw_ellipse(c, cx, cy, r, r, index); }
// Even-odd scanline fill of a closed polygon; a pixel is inside when its centre is.
void fill_polygon(Canvas& canvas, const std::vector<Point>& corners, uint8_t index);
// A box whose corners are quarter circles of `radius` pixels.
void fill_rounded_box(Canvas& canvas, int x, int y, int width, int height, int radius, uint8_t index);
void draw_rounded_box(Canvas& canvas, int x, int y, int width, int height, int radius, uint8_t index);

// The one-pixel outline sprites and foreground objects get: every `background` pixel with an
// edge-neighbour of another value becomes `outline` (the darkest shade of the object's ramp).
void add_outline(Canvas& canvas, uint8_t background, uint8_t outline);

// Ordered dithering: threshold of a Bayer matrix of side 2 or 4 at (x, y), in 0..1 (exclusive).
enum class Bayer { two = 2, four = 4 };
double bayer_threshold(Bayer matrix, int x, int y);
// Picks an index from a ramp of consecutive indices `first`..`first + count - 1` for a position
// `t` (0..1) along it, dithering between the two nearest shades with the Bayer pattern.
uint8_t dithered_shade(uint8_t first, int count, double t, Bayer matrix, int x, int y);

// Gradients over a ramp of consecutive indices, dithered between neighbouring shades.
// Vertical runs from the first shade at `y` to the last at `y + height - 1`.
void fill_vertical_gradient(Canvas& canvas, int x, int y, int width, int height,
                            uint8_t first, int count, Bayer matrix);
void fill_horizontal_gradient(Canvas& canvas, int x, int y, int width, int height,
                              uint8_t first, int count, Bayer matrix);
// Radial: the first shade at the centre, the last at `radius` and beyond.
void fill_radial_gradient(Canvas& canvas, int cx, int cy, int radius, uint8_t first, int count,
                          Bayer matrix);

// A fair-weather cloud: five overlapping puffs round (x, y), cut off flat at their base, `light`
// on top and `shade` on the undersides. `size` 10 is about 60 x 30 pixels.
void fill_cloud(Canvas& canvas, int x, int y, int size, uint8_t light, uint8_t shade);

}  // namespace data
