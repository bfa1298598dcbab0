// The ship scene: a coast under a sky on the play page; the window area, raised over the lower
// part of the screen, becomes a sea in which a ship of seven pictures rocks between waves drawn
// as lines.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kShipAnimationSteps = 14;
extern const std::array<uint8_t, kShipAnimationSteps> ship_frame_order;  // the picture of each step

// One wave line: from byte x1 to byte x2 of the video lines w(wave1) + base1 and
// w(wave2) + base2, w(n) the wave table at the scene's wave position plus n.
struct ShipWaveLine {
    uint8_t x1, wave1, base1;
    uint8_t x2, wave2, base2;
    uint8_t colour;
};
constexpr uint16_t kShipWaveLines = 12;
extern const std::array<ShipWaveLine, kShipWaveLines> ship_wave_lines;

constexpr uint8_t kSeaAboveColour = 38;  // above the water, and the top wave line
constexpr uint8_t kSeaCrestColour = 1;   // the middle wave line
constexpr uint8_t kSeaWaterColour = 4;   // the water, and the bottom wave line

void load_ship();
void run_ship();
// An x-major line of single bytes, each painting four pixels (all planes enabled): x in bytes of
// a video line, y an absolute video line. It plots 1 + 2 (dx / 2) bytes, so an odd dx ends one
// byte short of x2; y moves at most one line a byte, so a line steeper than one line a byte
// stops short of y2. With dx below 2 only the first byte is written.
void draw_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);
