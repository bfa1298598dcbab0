#include "font.h"

#include <array>
#include <string_view>

namespace data {

namespace {

// Six rows of up to seven columns a glyph, 'X' a body pixel.
using GlyphRows = std::array<std::string_view, kGlyphRows>;

constexpr std::array<GlyphRows, kGlyphCount> kGlyphs{{
    // 32 space ! " # $ % & '
    {"", "", "", "", "", ""},
    {"..XX..", "..XX..", "..XX..", "..XX..", "", "..XX.."},
    {"XX.XX.", "XX.XX.", ".X..X.", "", "", ""},
    {".X..X.", "XXXXXX", ".X..X.", "XXXXXX", ".X..X.", ""},
    {".XXXXX", "XX.X..", ".XXXX.", "...XXX", "XXXXX.", "...X.."},
    {"XX...X", "X..XX.", "..XX..", ".XX...", "XX..XX", "X...XX"},
    {".XXX..", "XX.XX.", ".XXX..", "XX.XXX", "XX.XX.", ".XX.XX"},
    {"..XX..", "..XX..", ".XX...", "", "", ""},
    // 40 ( ) * + , - . /
    {"...XX.", "..XX..", ".XX...", ".XX...", "..XX..", "...XX."},
    {".XX...", "..XX..", "...XX.", "...XX.", "..XX..", ".XX..."},
    {"XX..XX", ".XXXX.", "XXXXXX", ".XXXX.", "XX..XX", ""},
    {"", "..XX..", "XXXXXX", "..XX..", "..XX..", ""},
    {"", "", "", "..XX..", "..XX..", ".XX..."},
    {"", "", ".XXXX.", "", "", ""},
    {"", "", "", "", "..XX..", "..XX.."},
    {"....XX", "...XX.", "...XX.", "..XX..", ".XX...", "XX...."},
    // 48 0-7
    {".XXXX.", "XX..XX", "XX.XXX", "XXX.XX", "XX..XX", ".XXXX."},
    {"..XX..", ".XXX..", "..XX..", "..XX..", "..XX..", ".XXXX."},
    {".XXXX.", "XX..XX", "...XX.", "..XX..", ".XX...", "XXXXXX"},
    {"XXXXX.", "....XX", "..XXX.", "....XX", "XX..XX", ".XXXX."},
    {"...XX.", "..XXX.", ".X.XX.", "XX.XX.", "XXXXXX", "...XX."},
    {"XXXXXX", "XX....", "XXXXX.", "....XX", "XX..XX", ".XXXX."},
    {".XXXX.", "XX....", "XXXXX.", "XX..XX", "XX..XX", ".XXXX."},
    {"XXXXXX", "....XX", "...XX.", "..XX..", ".XX...", ".XX..."},
    // 56 8 9 : ; < = > ?
    {".XXXX.", "XX..XX", ".XXXX.", "XX..XX", "XX..XX", ".XXXX."},
    {".XXXX.", "XX..XX", "XX..XX", ".XXXXX", "....XX", ".XXXX."},
    {"", "..XX..", "..XX..", "", "..XX..", "..XX.."},
    {"..XX..", "..XX..", "", "..XX..", "..XX..", ".XX..."},
    {"....XX", "..XX..", "XX....", "..XX..", "....XX", ""},
    {"", "XXXXXX", "", "XXXXXX", "", ""},
    {"XX....", "..XX..", "....XX", "..XX..", "XX....", ""},
    {".XXXX.", "XX..XX", "...XX.", "..XX..", "", "..XX.."},
    // 64 @ A-G
    {".XXXX.", "XX..XX", "XX.XXX", "XX.XXX", "XX....", ".XXXX."},
    {".XXXX.", "XX..XX", "XX..XX", "XXXXXX", "XX..XX", "XX..XX"},
    {"XXXXX.", "XX..XX", "XXXXX.", "XX..XX", "XX..XX", "XXXXX."},
    {".XXXX.", "XX..XX", "XX....", "XX....", "XX..XX", ".XXXX."},
    {"XXXX..", "XX.XX.", "XX..XX", "XX..XX", "XX.XX.", "XXXX.."},
    {"XXXXXX", "XX....", "XXXXX.", "XX....", "XX....", "XXXXXX"},
    {"XXXXXX", "XX....", "XXXXX.", "XX....", "XX....", "XX...."},
    {".XXXX.", "XX....", "XX.XXX", "XX..XX", "XX..XX", ".XXXXX"},
    // 72 H-O
    {"XX..XX", "XX..XX", "XX..XX", "XXXXXX", "XX..XX", "XX..XX"},
    {".XXXX.", "..XX..", "..XX..", "..XX..", "..XX..", ".XXXX."},
    {"....XX", "....XX", "....XX", "....XX", "XX..XX", ".XXXX."},
    {"XX..XX", "XX.XX.", "XXXX..", "XXXX..", "XX.XX.", "XX..XX"},
    {"XX....", "XX....", "XX....", "XX....", "XX....", "XXXXXX"},
    {"XX...XX", "XXX.XXX", "XXXXXXX", "XX.X.XX", "XX...XX", "XX...XX"},
    {"XX..XX", "XXX.XX", "XXXXXX", "XX.XXX", "XX..XX", "XX..XX"},
    {".XXXX.", "XX..XX", "XX..XX", "XX..XX", "XX..XX", ".XXXX."},
    // 80 P-W
    {"XXXXX.", "XX..XX", "XXXXX.", "XX....", "XX....", "XX...."},
    {".XXXX.", "XX..XX", "XX..XX", "XX.XXX", "XX.XX.", ".XX.XX"},
    {"XXXXX.", "XX..XX", "XXXXX.", "XXXX..", "XX.XX.", "XX..XX"},
    {".XXXX.", "XX....", ".XXXX.", "....XX", "XX..XX", ".XXXX."},
    {"XXXXXX", "..XX..", "..XX..", "..XX..", "..XX..", "..XX.."},
    {"XX..XX", "XX..XX", "XX..XX", "XX..XX", "XX..XX", ".XXXX."},
    {"XX...XX", "XX...XX", ".XX.XX.", ".XX.XX.", "..XXX..", "...X..."},
    {"XX...XX", "XX...XX", "XX.X.XX", "XXXXXXX", "XXX.XXX", "XX...XX"},
    // 88 X Y Z [ \ ] ^ _
    {"XX..XX", "XX..XX", ".XXXX.", ".XXXX.", "XX..XX", "XX..XX"},
    {"XX..XX", "XX..XX", ".XXXX.", "..XX..", "..XX..", "..XX.."},
    {"XXXXXX", "...XX.", "..XX..", ".XX...", "XX....", "XXXXXX"},
    {".XXXX.", ".XX...", ".XX...", ".XX...", ".XX...", ".XXXX."},
    {"XX....", ".XX...", ".XX...", "..XX..", "...XX.", "....XX"},
    {".XXXX.", "...XX.", "...XX.", "...XX.", "...XX.", ".XXXX."},
    {"..XX..", ".XXXX.", "XX..XX", "", "", ""},
    {"", "", "", "", "", "XXXXXX"},
}};

}  // namespace

bool glyph_pixel(int code, int x, int y) {
    const int g = code - kFirstGlyphCode;
    if (g < 0 || g >= kGlyphCount || y < 0 || y >= kGlyphRows || x < 0) return false;
    const std::string_view row = kGlyphs[std::size_t(g)][std::size_t(y)];
    return x < int(row.size()) && row[std::size_t(x)] == 'X';
}

void draw_text(Canvas& canvas, int x, int y, std::string_view text, TextStyle style, int scale) {
    for (int pass = 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? scale : 0;
        const uint8_t index = pass == 0 ? style.shadow : style.body;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int code = static_cast<unsigned char>(text[i]);
            for (int gy = 0; gy < kGlyphRows; ++gy) {
                for (int gx = 0; gx < 7; ++gx) {
                    if (!glyph_pixel(code, gx, gy)) continue;
                    fill_rect(canvas, x + scale * (8 * int(i) + gx) + offset, y + scale * gy + offset, scale, scale,
                              index);
                }
            }
        }
    }
}

}  // namespace data
