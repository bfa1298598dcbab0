// The tower scene. It leaves the song on the timer interrupt from start to end: neither the
// loader nor the runner touches the music.
#include "scenes/tower.h"

#include "display/display.h"
#include "scenes/cycled_colours.h"
#include "scenes/near_bands.h"
#include "scenes/wave.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/10_tower.bmp";
constexpr const char* kMapFile = "maps/10_tower.tmx";
constexpr const char* kBatFile = "sprites/bat.bmp";

constexpr uint16_t kFirstBat = kLargeSlot;  // never erased
constexpr uint16_t kSecondBat = kLargePartnerSlot;  // shares the first bat's frames
constexpr uint8_t kBatSize = 32;
constexpr uint16_t kBatFrames = 8;     // the first bat flies with frames 0-3, the second with 4-7
constexpr uint8_t kFramesPerBat = 4;
constexpr uint8_t kFirstBatDraws = 8;  // draws an animation frame is held
constexpr uint8_t kSecondBatDraws = 16;
// Each bat's place, from the wave: the first's x W + 8 and y W + 64, the second's, twice as
// large a path, x 2 W + 200 and y 2 W + 90.
constexpr uint16_t kFirstBatLeft = 8, kFirstBatTop = 64;
constexpr uint16_t kSecondBatLeft = 200, kSecondBatTop = 90;

constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 1000;
constexpr uint16_t kSecondBatStartPhase = 60;
constexpr uint16_t kSecondBatPhaseStep = 2;  // twice the first's: a period of 70 frames
constexpr uint16_t kBandTurn = kColourBytes * kTowerBandColours;

// Twice the wave at index i: the second bat's path.
uint16_t double_wave(uint16_t i) { return mul16(2, wave(i)); }

// Where the runner puts the bats for the next frame's draw.
void place_bats() {
    SpriteSlot& first = sprite_slot(kFirstBat);
    first.x = add16(wave(scene_var1), kFirstBatLeft);
    first.y = add16(wave(scene_var2), kFirstBatTop);
    SpriteSlot& second = sprite_slot(kSecondBat);
    second.x = add16(double_wave(scene_var2), kSecondBatLeft);
    second.y = add16(double_wave(scene_var1), kSecondBatTop);
}

}  // namespace

constinit const std::array<uint8_t, 6 * kTowerBandColours> tower_band_1 = cycled_colours<kTowerBandColours>(
    {ColourRun{0, 0, 16, 16, 16}, ColourRun{1, 2, 26, 26, 26}, ColourRun{3, 27, 31, 31, 31},
     ColourRun{28, 29, 26, 26, 26}, ColourRun{30, 30, 16, 16, 16}, ColourRun{31, 31, 0, 0, 0}});
constinit const std::array<uint8_t, 6 * kTowerBandColours> tower_band_2 = cycled_colours<kTowerBandColours>(
    {ColourRun{0, 0, 16, 16, 16}, ColourRun{1, 1, 26, 26, 26}, ColourRun{2, 11, 31, 31, 31}, ColourRun{12, 12, 0, 0, 0},
     ColourRun{13, 13, 54, 35, 8}, ColourRun{14, 17, 57, 57, 3}, ColourRun{18, 18, 54, 35, 8},
     ColourRun{19, 19, 0, 0, 0}, ColourRun{20, 28, 31, 31, 31}, ColourRun{29, 29, 26, 26, 26},
     ColourRun{30, 30, 16, 16, 16}, ColourRun{31, 31, 0, 0, 0}});
constinit const std::array<uint8_t, 6 * kTowerBandColours> tower_band_3 = cycled_colours<kTowerBandColours>(
    {ColourRun{0, 0, 6, 6, 7}, ColourRun{1, 2, 9, 9, 10}, ColourRun{3, 27, 10, 11, 13}, ColourRun{28, 29, 9, 9, 10},
     ColourRun{30, 30, 6, 6, 7}, ColourRun{31, 31, 0, 0, 0}});
constinit const std::array<uint8_t, 6 * kTowerBandColours> tower_band_4 = cycled_colours<kTowerBandColours>(
    {ColourRun{0, 20, 20, 20, 20}, ColourRun{21, 21, 13, 13, 13}, ColourRun{22, 22, 0, 0, 0},
     ColourRun{23, 23, 16, 10, 5}, ColourRun{24, 24, 21, 13, 6}, ColourRun{25, 27, 30, 16, 6},
     ColourRun{28, 28, 21, 13, 6}, ColourRun{29, 29, 16, 10, 5}, ColourRun{30, 30, 0, 0, 0},
     ColourRun{31, 31, 13, 13, 13}});

void cycle_palette_tower() {
    outp(kDacWriteIndex, 0);
    write_dac(tower_band_1.data() + cycle_pos, kBandTurn);
    write_dac(tower_band_2.data() + cycle_step, kBandTurn);
    write_dac(tower_band_3.data() + cycle_pos, kBandTurn);
    write_dac(tower_band_4.data() + cycle_pos, kBandTurn);
    write_near_bands();
    cycle_pos += kColourBytes;
    if (cycle_pos == kBandTurn) cycle_pos = 0;
    if (advance_near_bands()) {
        cycle_step += kColourBytes;
        if (cycle_step == kBandTurn) cycle_step = 0;
    }
}

void load_tower() {
    sprite_load(kBatFile, kFirstBat, kBatSize);
    require_sprite_frames(kBatFile, kFirstBat, kBatFrames);
    sprite_set_animation(kFirstBat, 0, kFramesPerBat, kFirstBatDraws);
    sprite_share_frames(kSecondBat, kFirstBat);
    sprite_set_animation(kSecondBat, kFramesPerBat, kFramesPerBat, kSecondBatDraws);
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = kSecondBatStartPhase;
    scene_var3 = 0;
    scene_var4 = 0;
    scroll_x = 0;
    scroll_y = 0;
    // The loader's own places, which the runner's formulas do not give: both bats' y follow
    // their own x's phase here.
    SpriteSlot& first = sprite_slot(kFirstBat);
    first.x = add16(wave(scene_var1), kFirstBatLeft);
    first.y = add16(wave(scene_var1), kFirstBatTop);
    SpriteSlot& second = sprite_slot(kSecondBat);
    second.x = add16(double_wave(scene_var2), kSecondBatLeft);
    second.y = add16(wave(scene_var2), kSecondBatTop);
    scene_timer = 0;
}

void run_tower() {
    sprite_update_background(kSecondBat);
    sprite_draw(kFirstBat);
    sprite_draw(kSecondBat);
    place_bats();
    cycle_palette_tower();
    scene_var2 += kSecondBatPhaseStep;
    if (scene_var2 == kWavePeriod) scene_var2 = 0;
    if (++scene_var1 == kWavePeriod) scene_var1 = 0;
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
}
