// The intro on the machine: its text block, the two pages and their key waits, the loading bar
// and captions, the mock crash, the flash of the corrupted picture, the turtle with the music
// start and the window close, and what it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "scenes/scene_fixture.h"

namespace {

using namespace scenes_test;

// ---- The text block.

struct TextLine {
    uint16_t line;
    int leading_spaces;
    const char* text;
};

const TextLine kTextLines[] = {
    {0, 16, "READ  ME"},
    {1, 15, "----------"},
    {3, 4, "THIS IS A PORT OF \"ZOBRAVINE\","},
    {4, 4, "FIRST MADE FOR GAME BOY COLOR,"},
    {5, 4, "AND NOW FOR OLD AND SLOW 8086"},
    {6, 4, "COMPUTERS."},
    {9, 4, "PROGRAM TECHNIQUES USED HERE ARE"},
    {10, 4, "WELL KNOWN, SO THE GOAL OF THIS"},
    {11, 4, "DEMO IS JUST TO BE CUTE."},
    {12, 13, "PRESS ANY KEY"},
    {14, 16, "THANKS!"},
    {15, 15, "---------"},
    {17, 3, "THANKS TO THE CREATORS OF RESOURCES"},
    {18, 3, "AND PROGRAM TECHNIQUES, I USED FOR"},
    {19, 3, "THIS DEMO :)."},
    {21, 3, "SORRY IF I ABUSED VGA COLOR CYCLES"},
    {22, 3, "AND HARDWARE SCROLLING."},
    {26, 13, "- TARPO 2020 -"},
    {27, 15, "LOADING..."},
    {28, 11, "MAGICAL VGA CARD"},
    {29, 11, "META CODE"},
    {30, 11, "WORM HOLES"},
    {31, 8, "ERROR:  ADDRESS OVERFLOW"},
    {32, 10, "GENERATING  UNIVERSE"},
};

std::string padded(int spaces, const std::string& text) {
    std::string line = std::string(size_t(spaces), ' ') + text;
    return line + std::string(kIntroLineLength - line.size(), ' ');
}

TEST(IntroText, HoldsThirtyThreeLinesOfFortyCharactersAndOneNul) {
    EXPECT_EQ(sizeof intro_text, 33u * 40 + 1);
    EXPECT_EQ(std::strlen(intro_text), 33u * 40) << "no NUL inside the block";
    std::map<uint16_t, std::string> expected;
    for (uint16_t n = 0; n < kIntroLines; ++n) expected[n] = std::string(kIntroLineLength, ' ');
    for (const TextLine& l : kTextLines) expected[l.line] = padded(l.leading_spaces, l.text);
    for (uint16_t n = 0; n < kIntroLines; ++n) {
        EXPECT_EQ(std::string(intro_text + kIntroLineLength * n, kIntroLineLength), expected[n]) << "line " << n;
    }
}

// ---- The flash.

class FlashTest : public SceneTest {};

// Which set of intro_flash_colours frame g (from 1) of the corrupted picture shows.
int flash_set(int g) { return g <= 33 ? 0 : ((g - 34) / 32 + 1) % 2; }

TEST_F(FlashTest, ShowsTheFirstSetForThirtyThreeFramesThenAlternatesEveryThirtyTwo) {
    const uint8_t sets[2][9] = {{63, 0, 0, 0, 63, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 63, 63, 63, 0}};
    run([&] {
        set_mode_x();
        // Entries 3 and up carry a marker that the flash must leave alone.
        outp(kDacWriteIndex, 0);
        for (int c = 0; c < 768; ++c) outp(kDacData, 0x15);
        cycle_pos = cycle_step = 0;
        for (int g = 1; g <= 150; ++g) {
            cycle_palette_intro();
            const uint8_t* dac = machine.vga().dac();
            ASSERT_TRUE(std::equal(dac, dac + 9, sets[flash_set(g)])) << "frame " << g;
            ASSERT_TRUE(std::all_of(dac + 9, dac + 768, [](uint8_t v) { return v == 0x15; })) << "frame " << g;
        }
    });
}

// ---- The whole intro, from the state the entry point leaves to its return.

constexpr uint64_t kFirstKeyDuringFade = 170;  // the first page fades in from frame 160
constexpr uint64_t kFirstKey = 400;
constexpr uint64_t kSecondKeyDuringFade = 420;
constexpr uint64_t kSecondKey = 800;

// The loading bar's last column at loading frame f: each frame stamps at the x of the frame
// before, so the first five stamps are at 88.
int bar_right_edge(int f) { return 88 + (f < 2 ? 0 : (f - 2) / 4) + 7; }

class IntroRunTest : public SceneTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    void play_intro() {
        const uint8_t key = GetParam();
        for (uint64_t frame : {kFirstKeyDuringFade, kFirstKey, kSecondKeyDuringFade, kSecondKey}) press_at(frame, key);
        set_frame_check([this](const SceneFrame& f) { look_at(f); });
        run([] {
            power_on_to_intro();
            run_intro();
        });
    }

    // Reads what the tests need from video memory while the frame is handed over.
    void look_at(const SceneFrame& f) {
        if (f.number == kFirstKey || f.number == kSecondKey) {
            for (uint16_t row = 0; row < 30; ++row) page_text[f.number].push_back(text_row(row));
        }
        const int phase_frame = int(f.number) - int(kSecondKey);
        if (phase_frame >= 1 && phase_frame <= kLoadingFrames + kCrashFrames) {
            row15[phase_frame] = text_row(15);
            row19[phase_frame] = text_row(19);
            row20[phase_frame] = text_row(20);
        }
        if (phase_frame >= 1 && phase_frame <= kLoadingFrames) bar[phase_frame] = bar_columns();
    }

    // Columns 80-229 of picture rows 135-144 painted in the bar's colour, as (first, last) of
    // each row, or (-1, -1) for a row without.
    std::vector<std::pair<int, int>> bar_columns() {
        std::vector<std::pair<int, int>> rows;
        for (uint16_t y = 135; y <= 144; ++y) {
            int first = -1, last = -1;
            for (uint16_t x = 80; x < 230; ++x) {
                if (page_pixel(x, y) != kBarColour) continue;
                if (first < 0) first = x;
                if (last >= 0 && last != x - 1) first = -2;  // a gap: not one run
                last = x;
            }
            rows.emplace_back(first, last);
        }
        return rows;
    }

    const SceneFrame& frame(uint64_t number) { return frames.at(size_t(number)); }

    std::map<uint64_t, std::vector<std::string>> page_text;
    std::map<int, std::string> row15, row19, row20;
    std::map<int, std::vector<std::pair<int, int>>> bar;
};

TEST_P(IntroRunTest, RunsItsPhasesForTheirFramesFromTheSecondKey) {
    play_intro();
    ASSERT_GT(frames.size(), kSecondKey + 1);
    const auto first_tick = std::find_if(frames.begin(), frames.end(), [](const SceneFrame& f) {
        return f.scene_timer == 1;
    });
    ASSERT_NE(first_tick, frames.end());
    const size_t loading_start = size_t(first_tick - frames.begin()) - 3;
    EXPECT_EQ(loading_start, kSecondKey + 1)
        << "the loading screen follows the second key; the keys pressed while a page faded in were thrown away";

    std::vector<uint16_t> timers;
    for (size_t k = loading_start; k < frames.size(); ++k) timers.push_back(frames[k].scene_timer);
    EXPECT_EQ(timers, expected_timers());
    EXPECT_EQ(frames.back().scene_timer, 128);
}

TEST_P(IntroRunTest, HoldsEachPageUntilAKeyPressedAfterItsFade) {
    play_intro();
    ASSERT_GT(frames.size(), kSecondKey);
    const std::string blank(kIntroLineLength, ' ');
    const std::vector<std::string>& first = page_text[kFirstKey];
    const std::vector<std::string>& second = page_text[kSecondKey];
    ASSERT_EQ(first.size(), 30u);
    ASSERT_EQ(second.size(), 30u);
    for (uint16_t row = 0; row < 30; ++row) {
        const std::string on_first = row >= 8 && row <= 19 ? intro_line(row - 8) : row == 27 ? intro_line(12) : blank;
        const std::string on_second = row >= 8 && row <= 21 ? intro_line(row + 5) : row == 27 ? intro_line(12) : blank;
        EXPECT_EQ(first[row], on_first) << "first page, row " << row;
        EXPECT_EQ(second[row], on_second) << "second page, row " << row;
    }
    // The first page stays up, faded in, until the key; the fade out begins right after it, and
    // the second page is faded in 31 + 30 retraces later and held up to its own key.
    const SceneFrame& held = frame(kFirstKey);
    EXPECT_TRUE(std::any_of(held.dac.begin(), held.dac.end(), [](uint8_t v) { return v != 0; }));
    for (uint64_t n = 200; n < kFirstKey; ++n) ASSERT_EQ(frame(n).dac, held.dac) << "frame " << n;
    EXPECT_NE(frame(kFirstKey + 2).dac, held.dac);
    bool black_between = false;
    for (uint64_t n = kFirstKey + 1; n < kFirstKey + 40; ++n) {
        black_between = black_between || std::all_of(frame(n).dac.begin(), frame(n).dac.end(), [](uint8_t v) {
                            return v == 0;
                        });
    }
    EXPECT_TRUE(black_between) << "the first page fades out to black before the second comes up";
    for (uint64_t n = kFirstKey + 64; n <= kSecondKey; ++n) ASSERT_EQ(frame(n).dac, held.dac) << "frame " << n;
}

TEST_P(IntroRunTest, ShowsTheCaptionsInTheirOrderOnTheirRows) {
    play_intro();
    ASSERT_EQ(row19.size(), size_t(kLoadingFrames + kCrashFrames));
    const std::string blank(kIntroLineLength, ' ');
    for (int f = 1; f <= kLoadingFrames + kCrashFrames; ++f) {
        const uint16_t caption = f < 120 ? 28 : f < 280 ? 29 : f <= kLoadingFrames ? 30 : 31;
        ASSERT_EQ(row19[f], intro_line(caption)) << "frame " << f << " of the loading screen";
        ASSERT_EQ(row20[f], f <= kLoadingFrames ? blank : intro_line(32)) << "frame " << f;
        ASSERT_EQ(row15[f], intro_line(27)) << "frame " << f;
    }
}

TEST_P(IntroRunTest, GrowsTheBarOneColumnEveryFourFramesFrom88To214) {
    play_intro();
    ASSERT_EQ(bar.size(), size_t(kLoadingFrames));
    for (int f = 1; f <= kLoadingFrames; ++f) {
        const std::vector<std::pair<int, int>>& rows = bar[f];
        EXPECT_EQ(rows.front(), std::make_pair(-1, -1)) << "row 135, frame " << f;
        EXPECT_EQ(rows.back(), std::make_pair(-1, -1)) << "row 144, frame " << f;
        for (size_t r = 1; r <= 8; ++r) {
            ASSERT_EQ(rows[r], std::make_pair(88, bar_right_edge(f))) << "row " << 134 + r << ", frame " << f;
        }
    }
    EXPECT_EQ(bar_right_edge(kLoadingFrames), 214);
}

TEST_P(IntroRunTest, FlashesColoursZeroToTwoOverTheCorruptedPictureOnly) {
    play_intro();
    const uint8_t sets[2][9] = {{63, 0, 0, 0, 63, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 63, 63, 63, 0}};
    const size_t first = kSecondKey + kLoadingFrames + kCrashFrames + 1;
    ASSERT_GT(frames.size(), first + kCorruptedFrames);
    for (int g = 1; g <= kCorruptedFrames; ++g) {
        const SceneFrame& f = frames[first + size_t(g) - 1];
        ASSERT_TRUE(std::equal(f.dac.begin(), f.dac.begin() + 9, sets[flash_set(g)])) << "frame " << g;
        for (int i = 3; i < 256; ++i) {
            const std::array<uint8_t, 3> c = corrupted_colour(i);
            ASSERT_EQ(f.dac[3 * i], c[0] >> 2) << "entry " << i << ", frame " << g;
            ASSERT_EQ(f.dac[3 * i + 1], c[1] >> 2) << "entry " << i << ", frame " << g;
            ASSERT_EQ(f.dac[3 * i + 2], c[2] >> 2) << "entry " << i << ", frame " << g;
        }
    }
    // The turtle's colours come up whole, entries 0-2 included.
    const SceneFrame& turtle = frames[first + kCorruptedFrames];
    EXPECT_EQ(turtle.scene_timer, 0);
    EXPECT_EQ(turtle.dac[3 * 1 + 1], turtle_colour(1)[1] >> 2);
}

TEST_P(IntroRunTest, StartsTheMusicAtFrameSixtyOfTheTurtleAndClosesTheWindowFromTheNext) {
    play_intro();
    const size_t turtle = kSecondKey + kLoadingFrames + kCrashFrames + kCorruptedFrames + 1;
    ASSERT_GT(frames.size(), turtle + 128);
    const auto first_hooked = std::find_if(frames.begin(), frames.end(), [](const SceneFrame& f) { return f.music_hooked; });
    ASSERT_NE(first_hooked, frames.end());
    EXPECT_EQ(size_t(first_hooked - frames.begin()), turtle + 61) << "hooked at scene_timer 60";
    const auto first_closing = std::find_if(frames.begin() + 200, frames.end(), [](const SceneFrame& f) {
        return f.line_compare != 480;
    });
    ASSERT_NE(first_closing, frames.end());
    EXPECT_EQ(size_t(first_closing - frames.begin()), turtle + 62);
    EXPECT_EQ(first_closing->line_compare, 472);
    // Eight scan lines a step: closed after the sixtieth.
    for (size_t k = 0; k < 60; ++k) ASSERT_EQ(first_closing[ptrdiff_t(k)].line_compare, 472 - 8 * k) << "step " << k;
    EXPECT_EQ(frames.back().line_compare, 0);
    EXPECT_EQ(frames.back().start, window_area) << "the view in the window area";
}

TEST_P(IntroRunTest, ReturnsWithTheWindowClosedOverTheTurtleAndTheBarSlotFree) {
    play_intro();
    EXPECT_EQ(window_line, 0);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, -240);
    EXPECT_EQ(scene_timer, 128);
    EXPECT_EQ(scene_state, 7) << "the seven calls that found the window closed";
    EXPECT_FALSE(sprite_slot(0).frame_code);
    EXPECT_EQ(sprite_slot(0).background_saved, 0);
    EXPECT_TRUE(machine.keyboard().empty());
    EXPECT_EQ(machine.vector(kTimerTickInterrupt), &music_timer_handler);
    EXPECT_TRUE(music_playable);
    for (int i = 0; i < 256; ++i) {
        const std::array<uint8_t, 3> c = turtle_colour(i);
        ASSERT_EQ(palette[3 * i], c[0] >> 2) << "entry " << i;
        ASSERT_EQ(palette[3 * i + 2], c[2] >> 2) << "entry " << i;
    }
    // The play page holds the turtle map's first screen: cell (c, r) is tile (5 + c + 3r) mod 32.
    for (uint16_t y = 0; y < 240; ++y) {
        for (uint16_t x = 0; x < 320; ++x) {
            const int t = (5 + x / 16 + 3 * (y / 16)) % 32;
            ASSERT_EQ(page_pixel(x, y), 10 + (t + (x % 16) / 4 + (y % 16) / 4) % 40) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, IntroRunTest, ::testing::Values(uint8_t(' '), uint8_t(kEscape)),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return info.param == kEscape ? std::string("Escape") : std::string("Space");
                         });

}  // namespace
