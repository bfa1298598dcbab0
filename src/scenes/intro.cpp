// The intro. It owns its frame loops instead of following the loader/runner contract, and it
// only ever tests whether a key is waiting: the keys are thrown away by the flushes, so Escape
// here moves the intro on and never ends the demo.
#include "scenes/intro.h"

#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "music/music.h"
#include "pc/pc.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"
#include "window/window.h"

const char intro_text[kIntroLines * kIntroLineLength + 1] =
    "                READ  ME                "  // 0
    "               ----------               "  // 1
    "                                        "  // 2
    "    THIS IS A PORT OF \"ZOBRAVINE\",      "  // 3
    "    FIRST MADE FOR GAME BOY COLOR,      "  // 4
    "    AND NOW FOR OLD AND SLOW 8086       "  // 5
    "    COMPUTERS.                          "  // 6
    "                                        "  // 7
    "                                        "  // 8
    "    PROGRAM TECHNIQUES USED HERE ARE    "  // 9
    "    WELL KNOWN, SO THE GOAL OF THIS     "  // 10
    "    DEMO IS JUST TO BE CUTE.            "  // 11
    "             PRESS ANY KEY              "  // 12
    "                                        "  // 13
    "                THANKS!                 "  // 14
    "               ---------                "  // 15
    "                                        "  // 16
    "   THANKS TO THE CREATORS OF RESOURCES  "  // 17
    "   AND PROGRAM TECHNIQUES, I USED FOR   "  // 18
    "   THIS DEMO :).                        "  // 19
    "                                        "  // 20
    "   SORRY IF I ABUSED VGA COLOR CYCLES   "  // 21
    "   AND HARDWARE SCROLLING.              "  // 22
    "                                        "  // 23
    "                                        "  // 24
    "                                        "  // 25
    "             - TARPO 2020 -             "  // 26
    "               LOADING...               "  // 27
    "           MAGICAL VGA CARD             "  // 28
    "           META CODE                    "  // 29
    "           WORM HOLES                   "  // 30
    "        ERROR:  ADDRESS OVERFLOW        "  // 31
    "          GENERATING  UNIVERSE          ";  // 32

constinit const std::array<uint8_t, 18> intro_flash_colours = {
    63, 0, 0, 0, 63, 0, 0,  0,  0,   // red, green, black
    0,  0, 0, 0, 0,  63, 63, 63, 0,  // black, blue, yellow
};

namespace {

constexpr uint16_t kScreenTextRows = 30;
constexpr uint8_t kPlayPage = 0;

enum Line : uint16_t {
    kBlankLine = 2,
    kPressAnyKey = 12,
    kSecondPage = 13,
    kLoadingCaption = 27,
    kMagicalVgaCard = 28,
    kMetaCode = 29,
    kWormHoles = 30,
    kAddressOverflow = 31,
    kGeneratingUniverse = 32,
};
constexpr uint16_t kFirstPageLines = 12;   // lines 0-11, above "PRESS ANY KEY"
constexpr uint16_t kSecondPageLines = 14;  // lines 13-26
constexpr uint16_t kPageTopRow = 8;
constexpr uint16_t kPressAnyKeyRow = 27;
constexpr uint16_t kLoadingRow = 15;
constexpr uint16_t kCaptionRow = 19;
constexpr uint16_t kSecondCaptionRow = 20;

constexpr uint8_t kBarFrameSize = 8;
constexpr uint16_t kBarLeft = 88;
constexpr uint16_t kBarTop = 136;
constexpr uint16_t kFramesPerBarColumn = 4;
constexpr uint16_t kBarColumns = 120;  // loading-screen length in bar columns: 480 frames
constexpr uint16_t kMetaCodeColumn = 30;
constexpr uint16_t kWormHolesColumn = 70;

constexpr uint16_t kCrashFrames = 120;
constexpr uint16_t kCorruptedFrames = 150;
constexpr uint16_t kTurtleFrames = 128;
constexpr uint16_t kMusicStartFrame = 60;

constexpr uint16_t kFlashSetBytes = 9;
constexpr uint16_t kFlashSetFrames = 32;

const char* line(uint16_t n) { return intro_text + kIntroLineLength * n; }

void print_line(uint16_t row, uint16_t n) { print_text(0, row, line(n), kPlayPage); }

void clear_screen_text() {
    for (uint16_t row = 0; row < kScreenTextRows; ++row) print_line(row, kBlankLine);
}

// The key that ends the wait stays in the type-ahead buffer for the flush that follows.
void wait_for_key() {
    while (!key_waiting()) {
    }
}

// A key pressed during the fade is thrown away, so the page waits for one pressed after it.
void hold_page() {
    flush_keyboard();
    wait_for_key();
    flush_keyboard();
}

void show_pages() {
    clear_screen_text();
    for (uint16_t k = 0; k < kFirstPageLines; ++k) print_line(kPageTopRow + k, k);
    print_line(kPressAnyKeyRow, kPressAnyKey);
    fade_in();
    hold_page();

    fade_out();
    // Rows 8-21 only: "PRESS ANY KEY" stays on row 27.
    for (uint16_t k = 0; k < kSecondPageLines; ++k) print_line(kPageTopRow + k, kSecondPage + k);
    fade_in();
    hold_page();
}

void print_loading_caption() {
    if (scene_timer == 0) print_line(kCaptionRow, kMagicalVgaCard);
    if (scene_timer == kMetaCodeColumn) print_line(kCaptionRow, kMetaCode);
    if (scene_timer == kWormHolesColumn) print_line(kCaptionRow, kWormHoles);
}

// The bar is stamped once a frame and nothing restores what it covers, so the stamps, moved one
// pixel every four frames, add up to the bar.
void show_loading_screen() {
    sprite_load("sprites/loadbar.bmp", kBarSlot, kBarFrameSize);
    SpriteSlot& bar = sprite_slot(kBarSlot);
    bar.x = kBarLeft;
    bar.y = kBarTop;
    clear_screen_text();
    print_line(kLoadingRow, kLoadingCaption);
    while (scene_timer < kBarColumns) {
        sprite_draw(kBarSlot);
        bar.x = add16(kBarLeft, scene_timer);
        if (++scene_var1 == kFramesPerBarColumn) {
            scene_var1 = 0;
            ++scene_timer;
        }
        print_loading_caption();
        present_frame();
    }
    sprite_free(kBarSlot);
}

void show_crash() {
    scene_timer = 0;
    print_line(kCaptionRow, kAddressOverflow);
    print_line(kSecondCaptionRow, kGeneratingUniverse);
    while (scene_timer < kCrashFrames) {
        ++scene_timer;
        present_frame();
    }
}

void show_corrupted_picture() {
    blank_palette();
    scene_timer = 0;
    load_tile_sheet("maps/1_corrup.bmp", 0);
    load_map("maps/1_corrup.tmx", 0);
    while (scene_timer < kCorruptedFrames) {
        cycle_palette_intro();
        ++scene_timer;
        present_frame();
    }
}

// The song starts a second into the turtle, and the window closes over it from the next frame:
// 60 steps, then seven calls that find it closed, each waiting one more retrace.
void show_turtle() {
    scene_timer = 0;
    blank_palette();
    load_tile_sheet("maps/1_turtl.bmp", 0);
    load_map("maps/1_turtl.tmx", 0);
    scroll_y = 0;
    present_frame();
    music_load("music/atwist.imf");
    while (scene_timer < kTurtleFrames) {
        if (scene_timer == kMusicStartFrame) music_hook();
        if (scene_timer > kMusicStartFrame) window_close_step();
        ++scene_timer;
        present_frame();
    }
}

}  // namespace

void cycle_palette_intro() {
    outp(kDacWriteIndex, 0);
    write_dac(intro_flash_colours.data() + cycle_pos, kFlashSetBytes);
    if (cycle_step == kFlashSetFrames) {
        cycle_step = 0;
        cycle_pos += kFlashSetBytes;
    }
    if (cycle_pos == intro_flash_colours.size()) cycle_pos = 0;
    ++cycle_step;
}

void run_intro() {
    show_pages();
    show_loading_screen();
    show_crash();
    show_corrupted_picture();
    show_turtle();
    flush_keyboard();
}
