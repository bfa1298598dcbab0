// The rotozoom scene. The CRTC shows every video line on eight scan lines (maximum scan line 7)
// and the map mask stays on all four planes, so one byte written is a block of four pixels by
// eight scan lines: a frame is 72 x 52 bytes, one texel each, read through the phase's steps
// with no rotation worked out while it runs. Two pages, video lines 240-299 and 480-539,
// take turns: the runner shows one and draws the other.
#include "scenes/rotozoom.h"

#include "display/display.h"
#include "pc/pc.h"
#include "scenes/path.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "state/word.h"
#include "window/window.h"

namespace {

constexpr const char* kTextureFile = "maps/11_rotoz.bmp";
constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 600;

// The page at line 480 is shown from 40320; its top-left block is 4 lines and 4 bytes in.
constexpr uint16_t kLowerPageLine = 480;
constexpr uint16_t kLowerPageTarget = 40660;  // line 484, byte 4
constexpr uint16_t kUpperPageTarget = 20500;  // line 244, byte 4
constexpr int16_t kUpperPageView = 0;         // scroll_y of line 240
constexpr int16_t kLowerPageView = 240;       // scroll_y of line 480
// The bitmap loader clears the upper page; the loader clears the lower page's first 32 lines.
constexpr uint16_t kLowerPageClearedBytes = 32 * kRowBytes;
constexpr uint16_t kPageToggles = 3;  // scene_var3 counts 0, 1, 2

// ---- The step tables, worked out by the compiler from the rotation and the zoom of each phase.
//
// Phase p turns by theta = 2p degrees at s = 2.6 + 2 sin(theta) texels a block. Block (i, k)
// reads buffer column u and row v with (u, v) = c + s ((i - 36) cos - (k - 26) sin,
// (i - 36) sin + (k - 26) cos), where c, the pivot, lies one column left of the start texel and
// two buffer rows above it. Every row of a phase shares the same pixel steps, so a row's start
// holds the turned column and the pixel steps the turned row, each rounded to whole texels: the
// rows and columns through the pivot read exactly their nearest texels, the others are within
// one texel of theirs.

constexpr double kPi = 3.14159265358979323846;
constexpr double kBaseScale = 2.6;
constexpr double kScaleSwing = 2.0;
constexpr int kDegreesPerPhase = 2;
constexpr int kPivotBlock = 36, kPivotRow = 26;
constexpr int kPivotColumn = -1, kPivotBufferRow = 2;
constexpr int kTextureRowTexels = 256;

// Taylor series on |x| <= pi / 4, where 12 terms are exact to the last bit of a double.
constexpr double series_sin(double x) {
    double term = x, sum = x;
    for (int n = 1; n < 12; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}
constexpr double series_cos(double x) {
    double term = 1, sum = 1;
    for (int n = 1; n < 12; ++n) {
        term *= -x * x / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

struct Turn {
    double sine, cosine;
};

// A whole number of degrees folds into the first octant exactly.
constexpr Turn turn_of(int degrees) {
    const int quadrant = (degrees / 90) % 4, rest = degrees % 90;
    const double a = (rest <= 45 ? rest : 90 - rest) * kPi / 180;
    const double s = rest <= 45 ? series_sin(a) : series_cos(a);
    const double c = rest <= 45 ? series_cos(a) : series_sin(a);
    switch (quadrant) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
    }
}

constexpr int nearest(double v) { return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(0.5 - v); }

constexpr int texel_offset(int u, int v) { return kTextureRowTexels * v + u; }

struct Phase {
    Turn turn;
    double scale;
};
constexpr Phase phase_of(int p) {
    const Turn turn = turn_of(kDegreesPerPhase * p);
    return {turn, kBaseScale + kScaleSwing * turn.sine};
}

// Row k's start: the pivot moved down the turned column by k - 26 blocks.
constexpr int row_start(const Phase& phase, int k) {
    const double d = phase.scale * (k - kPivotRow);
    return texel_offset(kPivotColumn + nearest(-d * phase.turn.sine), kPivotBufferRow + nearest(d * phase.turn.cosine));
}

// Block i's place in its row, from the row's start: along the turned row by i - 36 blocks.
constexpr int along_row(const Phase& phase, int i) {
    const double d = phase.scale * (i - kPivotBlock);
    return texel_offset(nearest(d * phase.turn.cosine), nearest(d * phase.turn.sine));
}

// Steps are stored as the 16-bit words the renderer adds: a large step wraps like the offsets.
constexpr int16_t step_word(int step) { return static_cast<int16_t>(static_cast<uint16_t>(step)); }

constexpr RotozoomTable pixel_step_table() {
    RotozoomTable table{};
    for (int p = 0; p < kRotozoomPhases; ++p) {
        const Phase phase = phase_of(p);
        int previous = along_row(phase, 0);
        table[p][0] = step_word(previous);
        for (int i = 1; i < kRotozoomBlocksAcross; ++i) {
            const int place = along_row(phase, i);
            table[p][i] = step_word(place - previous - 1);  // the byte move itself advances by 1
            previous = place;
        }
    }
    return table;
}

constexpr RotozoomTable row_step_table() {
    RotozoomTable table{};
    for (int p = 0; p < kRotozoomPhases; ++p) {
        const Phase phase = phase_of(p);
        int previous = 0;
        for (int k = 0; k < kRotozoomBlockRows; ++k) {
            const int start = row_start(phase, k);
            table[p][k] = step_word(start - previous);
            previous = start;
        }
    }
    return table;
}

}  // namespace

constinit const RotozoomTable rotozoom_pixel_steps = pixel_step_table();
constinit const RotozoomTable rotozoom_row_steps = row_step_table();
static_assert(sizeof rotozoom_pixel_steps == 27000 && sizeof rotozoom_row_steps == 27000);

uint16_t rotozoom_target = 0;

void draw_rotozoom_steps(uint16_t start, const RotozoomRecord& pixel_steps, const RotozoomRecord& row_steps,
                         uint16_t target) {
    const uint8_t* texture = far_bytes(tile_sheet_buffer);  // 65536 bytes: any 16-bit offset
    uint16_t row = start;
    for (uint16_t k = 0; k < kRotozoomBlockRows; ++k) {
        row = add16(row, static_cast<uint16_t>(row_steps[k]));
        uint16_t texel = row;
        uint16_t destination = add16(target, mul16(kRowBytes, k));
        for (uint16_t i = 0; i < kRotozoomBlocksAcross; ++i) {
            texel = add16(texel, static_cast<uint16_t>(pixel_steps[i]));
            video_write(destination++, texture[texel++]);
        }
    }
}

void draw_rotozoom(uint8_t x, uint8_t y, uint16_t phase_offset, uint16_t target) {
    // The runner keeps the offset below 27000; any other still picks a record of the tables.
    const uint16_t p = (phase_offset / kRotozoomRecordBytes) % kRotozoomPhases;
    const uint16_t start = static_cast<uint16_t>(y << 8 | x);
    draw_rotozoom_steps(start, rotozoom_pixel_steps[p], rotozoom_row_steps[p], target);
}

void load_rotozoom() {
    sprite_free(kLargeSlot);  // the tower scene's bats
    // In state 19 the bitmap loader also uploads the texture's colours, sets the map mask to all
    // planes and clears the upper page.
    load_bitmap(kTextureFile);
    require_picture_size(kTextureFile, exactly(kTextureRowTexels), exactly(kTextureRowTexels), "a 256 x 256 picture");
    const uint16_t lower_page = mul16(kRowBytes, kLowerPageLine);
    for (uint16_t offset = 0; offset < kLowerPageClearedBytes; ++offset) video_write(add16(lower_page, offset), 0);
    vertical_zoom_in();
    scene_var1 = 0;
    scene_var2 = 0;
    scene_var3 = 0;
    scroll_x = 0;
    scroll_y = 0;
    scene_timer = 0;
}

void run_rotozoom() {
    if (scene_var3 == kPageToggles - 1) scene_var3 = 0;
    if (scene_var3 == 0) {
        rotozoom_target = kLowerPageTarget;
        scroll_y = kUpperPageView;
    }
    if (scene_var3 == 1) {
        rotozoom_target = kUpperPageTarget;
        scroll_y = kLowerPageView;
    }
    ++scene_var3;
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    if (scene_var2 == kRotozoomPhases * kRotozoomRecordBytes) scene_var2 = 0;
    const uint16_t point = scene_var1 & (kPathPoints - 1);
    // Only the low bytes of the path count: the start texel wraps round the texture.
    draw_rotozoom(static_cast<uint8_t>(path_x[point]), static_cast<uint8_t>(path_y[point]), scene_var2,
                  rotozoom_target);
    ++scene_var1;
    scene_var2 += kRotozoomRecordBytes;
    ++scene_timer;
}
