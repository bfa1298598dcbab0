// The raster library the pictures are drawn with: shapes, dithering, ramps and text.
#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <stdexcept>

#include "font.h"
#include "palette.h"
#include "raster.h"

using namespace data;

namespace {

int count_of(const Canvas& c, uint8_t index) {
    int n = 0;
    for (uint8_t v : c.pixels()) n += v == index;
    return n;
}

// True if a 4-connected flood from (x, y) over pixels of `index` reaches the canvas's edge.
bool escapes(const Canvas& c, int x, int y, uint8_t index) {
    std::vector<bool> seen(c.pixels().size());
    std::queue<Point> todo;
    todo.push({x, y});
    while (!todo.empty()) {
        const Point p = todo.front();
        todo.pop();
        if (!c.contains(p.x, p.y)) return true;
        const std::size_t i = std::size_t(p.y) * c.width() + p.x;
        if (seen[i] || c.at(p.x, p.y) != index) continue;
        seen[i] = true;
        for (Point d : {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{0, -1}}) todo.push({p.x + d.x, p.y + d.y});
    }
    return false;
}

}  // namespace

TEST(Raster, ShapesClipAtTheEdgesAndTouchNothingElse) {
    Canvas c(10, 6, 0);
    fill_rect(c, -3, 4, 6, 5, 1);  // covers x 0..2 of rows 4..5 on the canvas
    EXPECT_EQ(count_of(c, 1), 6);
    EXPECT_EQ(c.at(2, 5), 1);
    EXPECT_EQ(c.at(3, 5), 0);
    fill_circle(c, 9, 0, 4, 2);  // a quarter off two edges
    EXPECT_EQ(c.at(9, 0), 2);
    EXPECT_EQ(c.at(2, 5), 1) << "the circle did not reach the rectangle";
    EXPECT_THROW(c.at(10, 0), std::out_of_range);
    EXPECT_THROW(c.at(0, -1), std::out_of_range);
    const Canvas part = c.crop(8, -1, 4, 3);  // what lies off the canvas comes out as 0
    EXPECT_EQ(part.at(1, 1), 2);
    EXPECT_EQ(part.at(3, 1), 0);
    EXPECT_EQ(part.at(1, 0), 0);
}

TEST(Raster, CirclesAreRoundSymmetricAndOfTheirRadius) {
    for (int r : {1, 2, 5, 12}) {
        SCOPED_TRACE(r);
        Canvas c(40, 40, 0);
        fill_circle(c, 20, 20, r, 1);
        EXPECT_EQ(c.at(20 + r, 20), 1);
        EXPECT_EQ(c.at(20 + r + 1, 20), 0);
        EXPECT_EQ(c.at(20, 20 - r), 1);
        for (int y = 1; y < 40; ++y)
            for (int x = 1; x < 40; ++x) {
                const int dx = x - 20, dy = y - 20;
                ASSERT_EQ(c.at(x, y), c.at(20 - dx, 20 + dy)) << "mirror " << x << "," << y;
                ASSERT_EQ(c.at(x, y), c.at(20 + dy, 20 + dx)) << "diagonal " << x << "," << y;
            }
        if (r >= 5) {
            EXPECT_NEAR(count_of(c, 1), 3.14159 * (r + 0.5) * (r + 0.5), r + 1.0);
        }
    }
}

TEST(Raster, OutlinesAreClosed) {
    Canvas c(60, 40, 0);
    draw_ellipse(c, 30, 20, 25, 12, 1);
    EXPECT_FALSE(escapes(c, 30, 20, 0)) << "the ellipse's outline has a gap";
    Canvas filled(60, 40, 0);
    fill_ellipse(filled, 30, 20, 25, 12, 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (c.at(x, y) == 1) {
                ASSERT_EQ(filled.at(x, y), 1) << "outline outside the filled shape";
            }
    Canvas box(30, 20, 0);
    draw_rounded_box(box, 2, 2, 26, 16, 5, 1);
    EXPECT_FALSE(escapes(box, 15, 10, 0)) << "the rounded box's outline has a gap";
    EXPECT_EQ(box.at(2, 2), 0) << "the corner is rounded off";
    EXPECT_EQ(box.at(15, 2), 1);
}

TEST(Raster, PolygonsFillTheirInsideByPixelCentres) {
    Canvas c(20, 12, 0);
    fill_polygon(c, {{2, 3}, {10, 3}, {10, 8}, {2, 8}}, 1);
    Canvas rect(20, 12, 0);
    fill_rect(rect, 2, 3, 8, 5, 1);
    EXPECT_EQ(c.pixels(), rect.pixels()) << "an axis-aligned polygon is its rectangle";

    Canvas ring(20, 20, 0);  // an outer square and an inner one: even-odd leaves a hole
    fill_polygon(ring, {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {5, 5}, {5, 15}, {15, 15}, {15, 5}, {5, 5}}, 1);
    EXPECT_EQ(ring.at(10, 10), 0);
    EXPECT_EQ(ring.at(2, 10), 1);
    EXPECT_EQ(count_of(ring, 1), 400 - 100);
}

TEST(Raster, LinesJoinTheirEndsWithoutGaps) {
    for (Point to : {Point{17, 5}, Point{3, 19}, Point{0, 0}, Point{19, 19}}) {
        Canvas c(20, 20, 0);
        const Point from{10, 10};
        draw_line(c, from, to, 1);
        EXPECT_EQ(c.at(to.x, to.y), 1);
        EXPECT_EQ(count_of(c, 1), std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) + 1);
    }
}

TEST(Raster, OutliningRingsTheShapeOnceAndOnlyOutsideIt) {
    Canvas c(12, 10, 0);
    fill_rect(c, 3, 3, 4, 3, 5);
    c.set(9, 7, 6);  // a lone pixel of another shade
    const Canvas before = c;
    add_outline(c, 0, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            if (before.at(x, y) != 0) {
                ASSERT_EQ(c.at(x, y), before.at(x, y)) << "the shape itself is kept";
                continue;
            }
            const bool touches = (x > 0 && before.at(x - 1, y)) || (x < 11 && before.at(x + 1, y)) ||
                                 (y > 0 && before.at(x, y - 1)) || (y < 9 && before.at(x, y + 1));
            ASSERT_EQ(c.at(x, y), touches ? 1 : 0) << x << "," << y;
        }
    EXPECT_EQ(c.at(2, 2), 0) << "corners stay open: the outline is one pixel on the edges";
    EXPECT_EQ(c.at(9, 6), 1);
}

TEST(Raster, OrderedDitherMixesTwoShadesInExactProportion) {
    for (Bayer matrix : {Bayer::two, Bayer::four}) {
        const int side = int(matrix), cells = side * side;
        for (int k = 0; k <= cells; ++k) {
            int upper = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) upper += dithered_shade(10, 2, double(k) / cells, matrix, x + 8, y + 4) == 11;
            EXPECT_EQ(upper, k) << side << " x " << side << " at " << k << "/" << cells;
        }
    }
    Canvas c(8, 33, 0);
    fill_vertical_gradient(c, 0, 0, 8, 33, 20, 5, Bayer::four);
    // Where the matrix's threshold is the same (rows 4 apart), the shade never falls as the
    // gradient rises, and every shade of the ramp appears.
    for (int x = 0; x < 8; ++x)
        for (int y = 4; y < 33; ++y) ASSERT_GE(c.at(x, y), c.at(x, y - 4)) << x << "," << y;
    for (int shade = 20; shade < 25; ++shade) EXPECT_GT(count_of(c, uint8_t(shade)), 0) << shade;
    EXPECT_EQ(c.at(3, 0), 20);
    EXPECT_EQ(c.at(3, 32), 24);
}

TEST(Palette, RampsAreHueShiftedAndNeverReachBlack) {
    EXPECT_EQ(from_hsl(0, 1, 0.5), (Colour6{63, 0, 0}));
    EXPECT_EQ(from_hsl(120, 1, 0.5), (Colour6{0, 63, 0}));
    EXPECT_EQ(from_hsl(240, 1, 0.25), (Colour6{0, 0, 32}));
    EXPECT_EQ(from_hsl(0, 0, 1), (Colour6{63, 63, 63}));

    Material wood{.hue = 30, .saturation = 0.7, .dark = 0.12, .light = 0.8};
    const auto ramp = hue_shifted_ramp(wood, 6);
    ASSERT_EQ(ramp.size(), 6u);
    for (std::size_t i = 1; i < ramp.size(); ++i) {
        EXPECT_GT(ramp[i].r + ramp[i].g + ramp[i].b, ramp[i - 1].r + ramp[i - 1].g + ramp[i - 1].b) << i;
    }
    EXPECT_GT(ramp[0].r + ramp[0].g + ramp[0].b, 6) << "the darkest shade keeps some light";
    // The shadow turns cool (more blue against red than the midtone), the light warm.
    auto blue_share = [](Colour6 c) { return double(c.b) / (c.r + c.g + c.b); };
    EXPECT_GT(blue_share(ramp[0]), blue_share(ramp[2]));
    EXPECT_LT(ramp[5].b, ramp[5].r);

    const auto sky = linear_ramp({0, 0, 20}, {40, 50, 63}, 3);
    EXPECT_EQ(sky[1], (Colour6{20, 25, 42}));
}

TEST(Font, TextDrawsGlyphStrokesOverTheirShadowAndLeavesTheRest) {
    Canvas c(24, 10, 9);
    draw_text(c, 4, 1, "HI", {1, 2});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x) {
            const int gx = (x - 4) % 8, g = (x - 4) / 8, gy = y - 1;
            const int code = x < 4 || g > 1 ? 0 : "HI"[g];
            const bool stroke = code && glyph_pixel(code, gx, gy);
            const bool shadow = x >= 5 && y >= 2 && (x - 5) / 8 < 2 && glyph_pixel("HI"[(x - 5) / 8], (x - 5) % 8, y - 2);
            ASSERT_EQ(c.at(x, y), stroke ? 1 : shadow ? 2 : 9) << x << "," << y;
        }
    // The H's bar is one pixel, its uprights two.
    EXPECT_TRUE(glyph_pixel('H', 0, 3) && glyph_pixel('H', 1, 3) && !glyph_pixel('H', 2, 0));
    EXPECT_FALSE(glyph_pixel('H', 0, 2) && glyph_pixel('H', 2, 2));
    EXPECT_FALSE(glyph_pixel(31, 0, 0));
}
