// Colours as the DAC takes them: 6 bits a component. Every picture the generator writes carries
// a Palette; the BMP writer turns it into the file's colour table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace data {

struct Colour6 {
    uint8_t r = 0, g = 0, b = 0;  // each 0..63
    friend bool operator==(const Colour6&, const Colour6&) = default;
};

// DAC entries 250 to 255 hold the text and window colours in every scene; the font, the loading
// bar and the window picture are painted with these indices only.
namespace text_colour {
constexpr uint8_t blue = 250;
constexpr uint8_t white = 251;
constexpr uint8_t light_grey = 252;
constexpr uint8_t grey = 253;
constexpr uint8_t dark_grey = 254;
constexpr uint8_t black = 255;
}  // namespace text_colour

constexpr uint8_t kFirstTextEntry = 250;
constexpr std::array<Colour6, 6> kTextColours{{
    {23, 23, 63}, {63, 63, 63}, {49, 49, 49}, {35, 35, 35}, {17, 17, 17}, {0, 0, 0}}};

// A colour table of 1 to 256 entries. A file's table is written with exactly these entries.
struct Palette {
    std::vector<Colour6> entries;

    // Appends colours and returns the index of the first one.
    uint8_t add(const std::vector<Colour6>& colours);
};

// A palette of 256 entries: 0..249 black, 250..255 the text colours. The table of the pictures
// drawn in the text colours only, so that loading one leaves the scene entries black.
Palette text_only_palette();

// Lays the text colours into entries 250..255 of a palette that needs more than 250 entries
// (padding the unused entries below 250 with black).
void reserve_text_colours(Palette& palette);

// Hue-shifted ramp, darkest first: `count` shades of a material whose midtone has the given hue
// (degrees), saturation and lightness range (0..1). Shadows turn towards `cool_hue` and lose
// light, highlights turn towards `warm_hue`; `shift` (0..1) says how far the
// hue travels at the ends. Never a straight line to black: the darkest shade keeps its hue.
struct Material {
    double hue = 0;          // midtone hue in degrees
    double saturation = 0.6; // midtone saturation
    double dark = 0.12;      // lightness of the darkest shade
    double light = 0.85;     // lightness of the lightest shade
    double shift = 0.35;
    double cool_hue = 240;   // where shadows go
    double warm_hue = 50;    // where lights go
};
std::vector<Colour6> hue_shifted_ramp(const Material& material, int count);

// Straight interpolation from `from` to `to` in `count` steps (both ends included), for the
// few places that want one (a sky that fades to the horizon colour).
std::vector<Colour6> linear_ramp(Colour6 from, Colour6 to, int count);

// HSL in degrees and 0..1, to 6-bit components, rounded.
Colour6 from_hsl(double hue, double saturation, double lightness);

}  // namespace data
