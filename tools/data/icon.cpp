// The program's icon for the desktop: the window's emblem (recurring.h), in the freedesktop
// icon theme's layout, hicolor/SIZExSIZE/apps/zobravine.png at the sizes desktops ask for and
// hicolor/scalable/apps/zobravine.svg. Each size is drawn anew from the emblem's shapes, eight
// times finer than the icon and averaged down, so that its edges are smooth at every size; the
// scalable one is the same shapes as vectors. Made by `zobravine-data --icons DIR`.
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_writers.h"
#include "palette.h"
#include "raster.h"
#include "recurring.h"

namespace data {

namespace {

constexpr std::array kIconSizes{16, 32, 48, 64, 128, 256};
constexpr int kFiner = 8;
// Below this size the cog's twelve teeth and the Z's thin strokes blur into one another.
constexpr int kFullDetailFrom = 32;
// The emblem reaches from -29.5 to 30.5 window pixels round its centre (its light edge and its
// shadow); the icon gives it a side of 64, a little room all round.
constexpr double kIconSide = 64;
constexpr double kEmblemMiddle = 0.5;
constexpr uint8_t kTransparent = 0;  // the emblem is painted in the text colours only

// A 6-bit DAC value as the DAC widens it.
uint8_t widened(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

Colour6 text_colour_of(uint8_t index) { return kTextColours[static_cast<size_t>(index - kFirstTextEntry)]; }

// RGBA, top row first.
std::vector<uint8_t> icon_pixels(int size) {
    const int fine = size * kFiner;
    const double scale = fine / kIconSide;
    Canvas canvas(fine, fine, kTransparent);
    const int middle = static_cast<int>(std::lround(fine / 2.0 - kEmblemMiddle * scale));
    draw_emblem(canvas, middle, middle, scale, size < kFullDetailFrom ? EmblemDetail::small : EmblemDetail::full);
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            std::array<int, 3> sum{};
            for (int dy = 0; dy < kFiner; ++dy) {
                for (int dx = 0; dx < kFiner; ++dx) {
                    const uint8_t index = canvas.at(x * kFiner + dx, y * kFiner + dy);
                    if (index == kTransparent) continue;
                    const Colour6 c = text_colour_of(index);
                    sum[0] += widened(c.r);
                    sum[1] += widened(c.g);
                    sum[2] += widened(c.b);
                    ++covered;
                }
            }
            uint8_t* pixel = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            for (int k = 0; k < 3; ++k) pixel[k] = covered ? static_cast<uint8_t>((sum[k] + covered / 2) / covered) : 0;
            pixel[3] = static_cast<uint8_t>((covered * 255 + kFiner * kFiner / 2) / (kFiner * kFiner));
        }
    }
    return rgba;
}

void write_png(const std::filesystem::path& path, int size, const std::vector<uint8_t>& rgba) {
    std::filesystem::create_directories(path.parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    // Made in memory and written as a stream, so that any path the system takes will do.
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("cannot make a PNG: ") + image.message);
    }
    std::vector<uint8_t> file(bytes);
    if (!png_image_write_to_memory(&image, file.data(), &bytes, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("cannot make a PNG: ") + image.message);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(bytes));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string svg_colour(uint8_t index) {
    const Colour6 c = text_colour_of(index);
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", widened(c.r), widened(c.g), widened(c.b));
    return hex;
}

std::string svg_number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

void write_svg(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const double side = kIconSide, from = kEmblemMiddle - side / 2;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"" << svg_number(from)
        << ' ' << svg_number(from) << ' ' << svg_number(side) << ' ' << svg_number(side) << "\">\n";
    for (const EmblemShape& shape : emblem_shapes(1, EmblemDetail::full)) {
        if (shape.polygon.empty()) {
            // The raster centres a disc on a pixel, half a pixel past the corner its polygons use.
            out << "  <circle cx=\"" << svg_number(shape.centre.x + 0.5) << "\" cy=\"" << svg_number(shape.centre.y + 0.5)
                << "\" r=\"" << svg_number(shape.radius + 0.5) << "\" fill=\"" << svg_colour(shape.colour) << "\"/>\n";
            continue;
        }
        out << "  <polygon points=\"";
        for (size_t k = 0; k < shape.polygon.size(); ++k) {
            out << (k ? " " : "") << svg_number(shape.polygon[k].x) << ',' << svg_number(shape.polygon[k].y);
        }
        out << "\" fill=\"" << svg_colour(shape.colour) << "\"/>\n";
    }
    out << "</svg>\n";
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_icons(const std::filesystem::path& root) {
    for (const int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        write_png(root / "hicolor" / folder / "apps/zobravine.png", size, icon_pixels(size));
    }
    write_svg(root / "hicolor/scalable/apps/zobravine.svg");
}

}  // namespace

const WriterRegistration icon_files("hicolor/*/apps/zobravine", write_icons, WriterOutput::icons);

}  // namespace data
