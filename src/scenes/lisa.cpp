// The lisa scene. The picture scrolls by the start address and its map repeats sideways, one new
// column drawn at the right edge every 8 frames; the LED boards painted in it carry DAC entries
// 0-209, one a lamp, which the ticker's cycle rewrites every frame with the text one column on.
#include "scenes/lisa.h"

#include "display/display.h"
#include "music/music.h"
#include "pc/pc.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

constexpr const char* kSheetFile = "maps/8_lisa.bmp";
constexpr const char* kMapFile = "maps/8_lisa.tmx";
constexpr uint16_t kOpenLimit = 80;
constexpr uint16_t kCloseLimit = 600;
constexpr uint16_t kScrollStep = 2;
constexpr uint16_t kColumnTopRow = 0;  // the wrapped columns are whole, map rows 0-15
constexpr uint16_t kFramesPerMessage = 120;
constexpr uint16_t kFirstNewColumn = 1;  // wrap_column: the first column drawn is map column 21

// The two messages, X lit and . dark.
constexpr const char* kMessages[2][kLisaRows] = {
    {".X...X.XXX.XXX..XXX.XXX.XXX.XX..XXX.......",
     ".X...X.X...X.X..X.X.X...X...X.X.X.........",
     ".X...X.XXX.XXX..X.X.XXX.XXX.X.X.XXX.......",
     ".X...X...X.X.X..X.X.X...X...X.X...X.......",
     ".XXX.X.XXX.X.X..X.X.XXX.XXX.XX..XXX......."},
    {".XX..XXX.XXX.XXX.XXX.X...XXX.X..XXX.XXX...",
     ".X.X.X...X.X..X..X.X.X...X.X.X..X.X.X.X...",
     ".X.X.XXX.X.X..X..XXX.X...XXX.X..XXX.X.X...",
     ".X.X.X...X.X..X..X.X.X...X...X..X.X.X.X...",
     ".XX..XXX.X.X..X..X.X.XX..X...XX.X.X.X.X..."},
};

constexpr std::array<uint8_t, 2 * kLisaSetBytes> ramps_of(const char* const (&messages)[2][kLisaRows]) {
    std::array<uint8_t, 2 * kLisaSetBytes> ramps{};
    for (uint16_t set = 0; set < 2; ++set) {
        for (uint16_t row = 0; row < kLisaRows; ++row) {
            for (uint16_t i = 0; i < kLisaRowBytes; ++i) {
                const bool lit = messages[set][row][i % kLisaColumns] == 'X';
                ramps[set * kLisaSetBytes + row * kLisaRowBytes + i] = lit ? kLisaLit[set] : kLisaDark;
            }
        }
    }
    return ramps;
}

}  // namespace

constinit const std::array<uint8_t, 2 * kLisaSetBytes> lisa_text_ramps = ramps_of(kMessages);
uint16_t lisa_set_offset = 0;

void cycle_palette_lisa() {
    outp(kDacWriteIndex, 0);
    for (uint16_t row = 0; row < kLisaRows; ++row) {
        write_dac_greys(lisa_text_ramps.data() + lisa_set_offset + kLisaRowBytes * row + cycle_pos, kLisaColumns);
    }
    if (--cycle_pos == 0) cycle_pos = kLisaColumns;
    if (++cycle_count == kFramesPerMessage) {
        cycle_count = 0;
        lisa_set_offset = lisa_set_offset == 0 ? kLisaSetBytes : 0;
    }
}

void load_lisa() {
    music_hook();
    // In this loader's state the sheet loader starts cycle_pos at 42, column 0 at entry 0.
    load_tile_sheet(kSheetFile, 0);
    load_map(kMapFile, 0);
    scene_var1 = 0;
    scene_var2 = 0;
    scroll_x = 0;
    scroll_y = 0;
    // The first screen holds map columns 0-20; the next to come in is 21.
    wrap_column = kFirstNewColumn;
    scene_timer = 0;
    music_unhook();
}

void run_lisa() {
    cycle_palette_lisa();
    // The new column goes in while the frame before is still on screen. Its 84-byte lines leave
    // 16 pixels past the 320 shown, less the panning: at a scroll of 14 mod 16 the two leftmost
    // pixels of that frame share their byte with the incoming column and show it for one frame.
    scroll_map_columns_wrapped(kColumnTopRow);
    present_frame();
    window_steps(kOpenLimit, kCloseLimit);
    ++scene_timer;
    scroll_x += kScrollStep;
    music_step();
}
