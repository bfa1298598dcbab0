// The DAC's 256 colours: uploads of `palette`, the blank, and the fades stepped once a retrace.
#include <cstring>

#include "display/display.h"
#include "pc/pc.h"

uint8_t palette[768];
uint8_t fade_palette[768];

// The sixteen colours of the text screen as the DAC holds them in mode 3.
const uint8_t text_colours[48] = {
    0,  0,  0,  0,  0,  43, 0,  42, 0,  0,  42, 43, 43, 0,  0,  43, 0,  43, 43, 21, 0,  43, 42, 43,
    20, 21, 20, 20, 21, 63, 20, 63, 20, 20, 63, 63, 63, 21, 20, 63, 21, 63, 63, 63, 20, 63, 63, 63,
};

// The DAC moves to the next entry after every third data write and wraps from 255 to 0, so 768
// writes from entry 0 cover every entry and leave the write index at 0 for the next pass.
void write_dac(const uint8_t* colours, size_t count) {
    for (size_t c = 0; c < count; ++c) outp(kDacData, colours[c]);
}

void write_dac_greys(const uint8_t* levels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        for (int component = 0; component < 3; ++component) outp(kDacData, levels[i]);
    }
}

namespace {

constexpr int kFadeInSteps = 30;
constexpr int kFadeOutSteps = 31;
constexpr int kTextFadeSteps = 20;
constexpr uint8_t kFadeStep = 2;

// Lowers every component of fade_palette by up to kFadeStep once a retrace, writing all 768
// each step; the caller has selected DAC entry 0.
void fade_down(int steps) {
    for (int step = 0; step < steps; ++step) {
        for (uint8_t& component : fade_palette) {
            component = component > kFadeStep ? static_cast<uint8_t>(component - kFadeStep) : 0;
        }
        write_dac(fade_palette, sizeof fade_palette);
        wait_retrace();
    }
}

}  // namespace

void set_palette(const uint8_t* colours) {
    outp(kDacWriteIndex, 0);
    write_dac(colours, 768);
}

void blank_palette() {
    static const uint8_t black[768] = {};
    set_palette(black);
}

void fade_in() {
    blank_palette();
    std::memset(fade_palette, 0, sizeof fade_palette);
    outp(kDacWriteIndex, 0);
    for (int step = 0; step < kFadeInSteps; ++step) {
        // A component rises until it first passes its target: the smallest even value above
        // it, at most 60 after thirty steps.
        for (size_t c = 0; c < sizeof fade_palette; ++c) {
            if (fade_palette[c] <= palette[c]) fade_palette[c] = static_cast<uint8_t>(fade_palette[c] + kFadeStep);
        }
        write_dac(fade_palette, sizeof fade_palette);
        wait_retrace();
    }
}

void fade_out() {
    outp(kDacWriteIndex, 0);
    fade_down(kFadeOutSteps);
    blank_palette();
}

void fade_text_screen() {
    // Only the sixteen text colours are copied: the rest of fade_palette is whatever the last
    // fade left, black at this first use.
    std::memcpy(fade_palette, text_colours, sizeof text_colours);
    outp(kDacWriteIndex, 0);
    write_dac(text_colours, sizeof text_colours);
    outp(kDacWriteIndex, 0);
    fade_down(kTextFadeSteps);
    blank_palette();
}
