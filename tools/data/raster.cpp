#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace data {

Canvas::Canvas(int width, int height, uint8_t fill)
    : width_(width), height_(height), pixels_(std::size_t(std::max(width, 0)) * std::max(height, 0), fill) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("canvas without pixels");
}

uint8_t Canvas::at(int x, int y) const {
    if (!contains(x, y)) {
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside a " +
                                std::to_string(width_) + " x " + std::to_string(height_) + " canvas");
    }
    return pixels_[std::size_t(y) * width_ + x];
}

void Canvas::blit(const Canvas& source, int x, int y, int transparent) {
    for (int sy = 0; sy < source.height(); ++sy) {
        for (int sx = 0; sx < source.width(); ++sx) {
            const uint8_t v = source.at(sx, sy);
            if (v != transparent) set(x + sx, y + sy, v);
        }
    }
}

Canvas Canvas::crop(int x, int y, int width, int height) const {
    Canvas out(width, height);
    for (int cy = 0; cy < height; ++cy) {
        for (int cx = 0; cx < width; ++cx) {
            if (contains(x + cx, y + cy)) out.set(cx, cy, at(x + cx, y + cy));
        }
    }
    return out;
}

void fill_rect(Canvas& canvas, int x, int y, int width, int height, uint8_t index) {
    for (int cy = std::max(y, 0); cy < std::min(y + height, canvas.height()); ++cy) {
        for (int cx = std::max(x, 0); cx < std::min(x + width, canvas.width()); ++cx) canvas.set(cx, cy, index);
    }
}

void draw_rect(Canvas& canvas, int x, int y, int width, int height, uint8_t index) {
    fill_rect(canvas, x, y, width, 1, index);
    fill_rect(canvas, x, y + height - 1, width, 1, index);
    fill_rect(canvas, x, y, 1, height, index);
    fill_rect(canvas, x + width - 1, y, 1, height, index);
}

void draw_line(Canvas& canvas, Point from, Point to, uint8_t index) {
    const int dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    const int dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    int err = dx + dy;
    for (Point p = from;;) {
        canvas.set(p.x, p.y, index);
        if (p.x == to.x && p.y == to.y) break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; p.x += sx; }
        if (e2 <= dx) { err += dx; p.y += sy; }
    }
}

// Half-width of an ellipse's span on row dy from its centre: a pixel is inside when its centre
// lies within the ellipse of radii rx + 1/2, ry + 1/2, which keeps small circles round.
static int ellipse_span(int rx, int ry, int dy) {
    const double ey = double(dy) / (ry + 0.5);
    const double v = 1.0 - ey * ey;
    return v < 0 ? -1 : int(std::floor((rx + 0.5) * std::sqrt(v)));
}

void fill_ellipse(Canvas& canvas, int cx, int cy, int rx, int ry, uint8_t index) {
    for (int dy = -ry; dy <= ry; ++dy) {
        const int span = ellipse_span(rx, ry, dy);
        if (span >= 0) fill_rect(canvas, cx - span, cy + dy, 2 * span + 1, 1, index);
    }
}

void draw_ellipse(Canvas& canvas, int cx, int cy, int rx, int ry, uint8_t index) {
    // The outline is the filled ellipse's boundary: every pixel of it with a 4-neighbour outside.
    auto inside = [&](int x, int y) {
        const int dy = y - cy;
        if (dy < -ry || dy > ry) return false;
        const int span = ellipse_span(rx, ry, dy);
        return span >= 0 && std::abs(x - cx) <= span;
    };
    for (int y = cy - ry; y <= cy + ry; ++y) {
        for (int x = cx - rx; x <= cx + rx; ++x) {
            if (inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1))) {
                canvas.set(x, y, index);
            }
        }
    }
}

void fill_polygon(Canvas& canvas, const std::vector<Point>& corners, uint8_t index) {
    if (corners.size() < 3) return;
    int top = corners[0].y, bottom = corners[0].y;
    for (const Point& p : corners) { top = std::min(top, p.y); bottom = std::max(bottom, p.y); }
    for (int y = top; y <= bottom; ++y) {
        const double sample = y + 0.5;
        std::vector<double> crossings;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Point a = corners[i], b = corners[(i + 1) % corners.size()];
            if ((a.y <= sample) != (b.y <= sample)) {
                crossings.push_back(a.x + (sample - a.y) * (b.x - a.x) / double(b.y - a.y));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int x0 = int(std::ceil(crossings[i] - 0.5)), x1 = int(std::ceil(crossings[i + 1] - 0.5));
            fill_rect(canvas, x0, y, x1 - x0, 1, index);
        }
    }
}

// Calls `paint(x, y)` for every pixel of a rounded box, `outline` selecting the border only.
template <typename Paint>
static void rounded_box(int x, int y, int width, int height, int radius, bool outline, Paint paint) {
    radius = std::clamp(radius, 0, std::min(width, height) / 2);
    auto inside = [&](int px, int py) {
        if (px < x || py < y || px >= x + width || py >= y + height) return false;
        // Distance into the corner square, measured from the corner circle's centre.
        const int cx = px < x + radius ? x + radius : px >= x + width - radius ? x + width - 1 - radius : px;
        const int cy = py < y + radius ? y + radius : py >= y + height - radius ? y + height - 1 - radius : py;
        const double dx = px - cx, dy = py - cy;
        return dx * dx + dy * dy <= (radius + 0.5) * (radius + 0.5);
    };
    for (int py = y; py < y + height; ++py) {
        for (int px = x; px < x + width; ++px) {
            if (!inside(px, py)) continue;
            if (outline && inside(px - 1, py) && inside(px + 1, py) && inside(px, py - 1) && inside(px, py + 1)) continue;
            paint(px, py);
        }
    }
}

void fill_rounded_box(Canvas& canvas, int x, int y, int width, int height, int radius, uint8_t index) {
    rounded_box(x, y, width, height, radius, false, [&](int px, int py) { canvas.set(px, py, index); });
}

void draw_rounded_box(Canvas& canvas, int x, int y, int width, int height, int radius, uint8_t index) {
    rounded_box(x, y, width, height, radius, true, [&](int px, int py) { canvas.set(px, py, index); });
}

void add_outline(Canvas& canvas, uint8_t background, uint8_t outline) {
    const Canvas before = canvas;
    auto solid = [&](int x, int y) { return before.contains(x, y) && before.at(x, y) != background; };
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (!solid(x, y) && (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1))) {
                canvas.set(x, y, outline);
            }
        }
    }
}

double bayer_threshold(Bayer matrix, int x, int y) {
    static constexpr int two[2][2] = {{0, 2}, {3, 1}};
    static constexpr int four[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    if (matrix == Bayer::two) return (two[y & 1][x & 1] + 0.5) / 4.0;
    return (four[y & 3][x & 3] + 0.5) / 16.0;
}

uint8_t dithered_shade(uint8_t first, int count, double t, Bayer matrix, int x, int y) {
    const double position = std::clamp(t, 0.0, 1.0) * (count - 1);
    int shade = int(std::floor(position));
    if (position - shade > bayer_threshold(matrix, x, y)) ++shade;
    return uint8_t(first + std::min(shade, count - 1));
}

void fill_vertical_gradient(Canvas& canvas, int x, int y, int width, int height,
                            uint8_t first, int count, Bayer matrix) {
    for (int cy = y; cy < y + height; ++cy) {
        const double t = height == 1 ? 0 : double(cy - y) / (height - 1);
        for (int cx = x; cx < x + width; ++cx) canvas.set(cx, cy, dithered_shade(first, count, t, matrix, cx, cy));
    }
}

void fill_horizontal_gradient(Canvas& canvas, int x, int y, int width, int height,
                              uint8_t first, int count, Bayer matrix) {
    for (int cy = y; cy < y + height; ++cy) {
        for (int cx = x; cx < x + width; ++cx) {
            const double t = width == 1 ? 0 : double(cx - x) / (width - 1);
            canvas.set(cx, cy, dithered_shade(first, count, t, matrix, cx, cy));
        }
    }
}

void fill_radial_gradient(Canvas& canvas, int cx, int cy, int radius, uint8_t first, int count,
                          Bayer matrix) {
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const double t = std::hypot(x - cx, y - cy) / std::max(radius, 1);
            canvas.set(x, y, dithered_shade(first, count, t, matrix, x, y));
        }
    }
}

void fill_cloud(Canvas& canvas, int x, int y, int size, uint8_t light, uint8_t shade) {
    static constexpr int puffs[5][3] = {{0, 0, 10}, {13, -6, 13}, {28, -2, 11}, {40, 2, 8}, {-10, 3, 7}};
    const int base = y + 6 * size / 10;
    // 1 where a puff is, 2 where its lit inner part is.
    Canvas puff(canvas.width(), canvas.height(), 0);
    for (auto [dx, dy, r] : puffs) fill_circle(puff, x + dx * size / 10, y + dy * size / 10, r * size / 10, 1);
    for (auto [dx, dy, r] : puffs) fill_circle(puff, x + dx * size / 10 - 2, y + dy * size / 10 - 3, r * size / 10 - 2, 2);
    for (int py = 0; py <= base && py < canvas.height(); ++py) {
        for (int px = 0; px < canvas.width(); ++px) {
            if (puff.at(px, py)) canvas.set(px, py, puff.at(px, py) == 2 && py < base - 2 ? light : shade);
        }
    }
}

}  // namespace data
