#include "palette.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace data {

uint8_t Palette::add(const std::vector<Colour6>& colours) {
    if (entries.size() + colours.size() > 256) throw std::runtime_error("colour table over 256 entries");
    const auto first = uint8_t(entries.size());
    entries.insert(entries.end(), colours.begin(), colours.end());
    return first;
}

Palette text_only_palette() {
    Palette palette;
    reserve_text_colours(palette);
    return palette;
}

void reserve_text_colours(Palette& palette) {
    if (palette.entries.size() > kFirstTextEntry) {
        throw std::runtime_error("scene colours run into the text colours at entry 250");
    }
    palette.entries.resize(kFirstTextEntry, Colour6{});
    palette.entries.insert(palette.entries.end(), kTextColours.begin(), kTextColours.end());
}

Colour6 from_hsl(double hue, double saturation, double lightness) {
    hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    saturation = std::clamp(saturation, 0.0, 1.0);
    lightness = std::clamp(lightness, 0.0, 1.0);
    const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double h = hue / 60.0;
    const double x = chroma * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
        case 0: r = chroma; g = x; break;
        case 1: r = x; g = chroma; break;
        case 2: g = chroma; b = x; break;
        case 3: g = x; b = chroma; break;
        case 4: r = x; b = chroma; break;
        default: r = chroma; b = x; break;
    }
    const double m = lightness - chroma / 2;
    auto six = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 63)); };
    return {six(r + m), six(g + m), six(b + m)};
}

// Moves hue `from` towards `to` by the fraction `t` along the shorter way round the circle.
static double hue_towards(double from, double to, double t) {
    double delta = std::fmod(to - from + 540.0, 360.0) - 180.0;
    return from + delta * t;
}

std::vector<Colour6> hue_shifted_ramp(const Material& material, int count) {
    std::vector<Colour6> ramp;
    for (int i = 0; i < count; ++i) {
        const double t = count == 1 ? 0.5 : double(i) / (count - 1);  // 0 darkest, 1 lightest
        const double lightness = material.dark + (material.light - material.dark) * t;
        const double away = std::fabs(t - 0.5) * 2;  // 0 at the midtone, 1 at either end
        const double hue = t < 0.5 ? hue_towards(material.hue, material.cool_hue, material.shift * away)
                                   : hue_towards(material.hue, material.warm_hue, material.shift * away);
        // Saturation peaks in the midtones and eases off towards the ends, so the darks stay
        // coloured and the lights do not burn.
        const double saturation = material.saturation * (1 - 0.35 * away * away);
        ramp.push_back(from_hsl(hue, saturation, lightness));
    }
    return ramp;
}

std::vector<Colour6> linear_ramp(Colour6 from, Colour6 to, int count) {
    std::vector<Colour6> ramp;
    for (int i = 0; i < count; ++i) {
        const double t = count == 1 ? 0 : double(i) / (count - 1);
        auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * t)); };
        ramp.push_back({mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)});
    }
    return ramp;
}

}  // namespace data
