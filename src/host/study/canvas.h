// Pictures the host draws itself, never into video memory: the inspector's panel, the help
// overlay and the badges over the picture. Pixels are 0x00RRGGBB like the machine's frames; text
// is set in the machine's 8 x 16 console font, in the colours of the demo's window.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The demo's window colours (DAC entries 250-255 widened to 8 bits), and the few the host adds.
namespace ink {
constexpr uint32_t kWindowBlue = 0x5D5DFF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kLightGrey = 0xC7C7C7;
constexpr uint32_t kGrey = 0x8E8E8E;
constexpr uint32_t kDarkGrey = 0x454545;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kNight = 0x14143A;      // the inspector's ground
constexpr uint32_t kHighlight = 0xFFD34D;  // what changed this frame
constexpr uint32_t kGreen = 0x5DE05D;      // what the CRTC shows
constexpr uint32_t kCyan = 0x5DD7FF;       // the window area, below the split
constexpr uint32_t kRed = 0xFF6A5D;        // the split line
}  // namespace ink

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// Every drawing call clips to the image.
void fill_rect(Image& image, int x, int y, int w, int h, uint32_t colour);
// `colour` laid over what is there at `alpha` / 256.
void shade_rect(Image& image, int x, int y, int w, int h, uint32_t colour, int alpha);
void outline_rect(Image& image, int x, int y, int w, int h, uint32_t colour);
// A panel as the demo's window draws one: window blue, a white light edge top-left and a grey
// shadow edge bottom-right, a black rim around it all.
void bevel_box(Image& image, int x, int y, int w, int h);
// Text in the console font (ASCII; one line); returns the x after its last glyph. With a shadow,
// each glyph has a one-dot darker copy down and to the right, as the demo's font has.
int draw_text(Image& image, int x, int y, std::string_view text, uint32_t colour);
int draw_text_shadowed(Image& image, int x, int y, std::string_view text, uint32_t colour,
                       uint32_t shadow = ink::kBlack);
inline int text_width(std::string_view text) { return static_cast<int>(text.size()) * kGlyphWidth; }
// `pixels` (w x h) stretched to nearest into the rectangle at (x, y), `to_w` x `to_h`.
void blit_scaled(Image& image, int x, int y, int to_w, int to_h, const uint32_t* pixels, int w, int h);
// `pixels` (w x h) made `to_w` x `to_h` in `shrunk`, each dot the mean of the ones it covers:
// a picture made smaller keeps its thin lines and its text, where dropping dots would lose them.
void shrink_into(Image& shrunk, const uint32_t* pixels, int w, int h, int to_w, int to_h);

}  // namespace host
