/*
 * Draws rectangles, console text and scaled pictures into an Image in memory. Rectangles and
 * stretched pictures are first cut to the image by clip(), and glyphs are tested dot by dot,
 * because Image::at() checks no bounds. Outlines and boxes are built from fill_rect() and text
 * from draw_glyph(), so the order of calls decides what covers what. shrink_into() differs: it
 * fills a whole image of its own and resizes it when needed.
 */
#include "host/study/canvas.h"

#include <algorithm>

#include "pc/console_font.h"

namespace host {

namespace {

// The part of a rectangle inside the image, as [x0, x1) x [y0, y1).
struct Clip {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// When nothing is left, x0 or y0 ends up at or past its partner, which empty() reports. On an
// image 100 wide, x = -10 and w = 30 give columns 0 to 19.
Clip clip(const Image& image, int x, int y, int w, int h) {
    return {std::max(x, 0), std::max(y, 0), std::min(x + w, image.width), std::min(y + h, image.height)};
}

void draw_glyph(Image& image, int x, int y, uint8_t code, uint32_t colour) {
    const uint8_t* rows = pc::console_glyph(code);
    for (int row = 0; row < kGlyphHeight; ++row) {
        const int py = y + row;
        if (py < 0 || py >= image.height) continue;
        for (int dot = 0; dot < kGlyphWidth; ++dot) {
            const int px = x + dot;
            // Bit 7 is the leftmost dot. A clear bit leaves the pixel as it was, so text has no
            // ground of its own.
            if (px < 0 || px >= image.width || !((rows[row] << dot) & 0x80)) continue;
            image.at(px, py) = colour;
        }
    }
}

}  // namespace

void fill_rect(Image& image, int x, int y, int w, int h, uint32_t colour) {
    const Clip c = clip(image, x, y, w, h);
    // Outside the image x1 can lie before x0, a reversed range that std::fill must not be given.
    if (c.empty()) return;
    for (int row = c.y0; row < c.y1; ++row) {
        std::fill(&image.at(c.x0, row), &image.at(c.x0, row) + (c.x1 - c.x0), colour);
    }
}

void shade_rect(Image& image, int x, int y, int w, int h, uint32_t colour, int alpha) {
    const Clip c = clip(image, x, y, w, h);
    for (int row = c.y0; row < c.y1; ++row) {
        for (int col = c.x0; col < c.x1; ++col) {
            uint32_t& pixel = image.at(col, row);
            uint32_t mixed = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int under = static_cast<int>((pixel >> shift) & 0xFF);
                const int over = static_cast<int>((colour >> shift) & 0xFF);
                // Alpha 0 keeps the pixel and 256 gives the colour exactly. From 200 towards 0 at
                // 128: -200 * 128 >> 8 is -100, which leaves 100.
                mixed |= static_cast<uint32_t>(under + ((over - under) * alpha >> 8)) << shift;
            }
            pixel = mixed;
        }
    }
}

void outline_rect(Image& image, int x, int y, int w, int h, uint32_t colour) {
    fill_rect(image, x, y, w, 1, colour);
    fill_rect(image, x, y + h - 1, w, 1, colour);
    fill_rect(image, x, y, 1, h, colour);
    fill_rect(image, x + w - 1, y, 1, h, colour);
}

void bevel_box(Image& image, int x, int y, int w, int h) {
    // Each fill leaves a rim of the one before. In a box 10 wide, columns 0 and 9 stay black, 1
    // white, 8 grey, and 2 to 7 are blue.
    fill_rect(image, x, y, w, h, ink::kBlack);
    fill_rect(image, x + 1, y + 1, w - 2, h - 2, ink::kGrey);
    fill_rect(image, x + 1, y + 1, w - 3, h - 3, ink::kWhite);
    fill_rect(image, x + 2, y + 2, w - 4, h - 4, ink::kWindowBlue);
}

int draw_text(Image& image, int x, int y, std::string_view text, uint32_t colour) {
    for (char c : text) {
        draw_glyph(image, x, y, static_cast<uint8_t>(c), colour);
        x += kGlyphWidth;
    }
    return x;
}

int draw_text_shadowed(Image& image, int x, int y, std::string_view text, uint32_t colour, uint32_t shadow) {
    // The shadow goes first so that the glyphs cover it where the two overlap.
    draw_text(image, x + 1, y + 1, text, shadow);
    return draw_text(image, x, y, text, colour);
}

void blit_scaled(Image& image, int x, int y, int to_w, int to_h, const uint32_t* pixels, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const Clip c = clip(image, x, y, to_w, to_h);
    // At the same size with no column cut, whole rows are copied; row - y skips the rows cut off
    // at the top.
    if (w == to_w && h == to_h && c.x0 == x && c.x1 == x + w) {
        for (int row = c.y0; row < c.y1; ++row) std::copy_n(pixels + static_cast<size_t>(row - y) * w, w, &image.at(x, row));
        return;
    }
    for (int row = c.y0; row < c.y1; ++row) {
        // A target of zero size never divides here: its clip is empty and the loops do not run.
        const uint32_t* from = pixels + static_cast<size_t>((row - y) * h / to_h) * w;
        for (int col = c.x0; col < c.x1; ++col) image.at(col, row) = from[(col - x) * w / to_w];
    }
}

void shrink_into(Image& shrunk, const uint32_t* pixels, int w, int h, int to_w, int to_h) {
    if (shrunk.width != to_w || shrunk.height != to_h) shrunk = Image(to_w, to_h);
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < to_h; ++y) {
        // Each box holds at least one dot, so n below is never 0. Five dots shrunk to two give
        // boxes 0-1 and 2-4.
        const int top = y * h / to_h, bottom = std::max(top + 1, (y + 1) * h / to_h);
        for (int x = 0; x < to_w; ++x) {
            const int left = x * w / to_w, right = std::max(left + 1, (x + 1) * w / to_w);
            uint32_t red = 0, green = 0, blue = 0;
            for (int row = top; row < bottom; ++row) {
                const uint32_t* from = pixels + static_cast<size_t>(row) * w;
                for (int col = left; col < right; ++col) {
                    red += (from[col] >> 16) & 0xFF;
                    green += (from[col] >> 8) & 0xFF;
                    blue += from[col] & 0xFF;
                }
            }
            const uint32_t n = static_cast<uint32_t>((bottom - top) * (right - left));
            // Adding n / 2 rounds each mean to the nearest value instead of down.
            shrunk.at(x, y) = ((red + n / 2) / n) << 16 | ((green + n / 2) / n) << 8 | (blue + n / 2) / n;
        }
    }
}

}  // namespace host
