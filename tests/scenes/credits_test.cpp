// The credits on the machine: the cycle's step, the loader, the runner frame by frame (the
// window, the change to the looped roll, what the screen shows, the colours), the second read of
// the map, and the restart state that follows, access by access on the bus. Its table is checked
// with the scenes' other tables, its music calls with the other runners'.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "scenes/credits.h"
#include "scenes/scene_fixture.h"
#include "support/port_log.h"

namespace {

using namespace scenes_test;

constexpr uint16_t kCreditsLoader = 27, kCreditsRunner = 28;
constexpr int kRollLines = 960;  // 60 map rows
constexpr uint16_t kLength = 5000;
constexpr uint16_t kRollStart = 80;
constexpr uint16_t kFirstColourStep = 84;

// ---- The table.

struct PatternRun {
    int first, last;
    uint8_t r, g, b;
};
constexpr PatternRun kPatternRuns[] = {{0, 14, 23, 23, 60},  {15, 15, 0, 0, 0},   {16, 19, 12, 58, 29},
                                       {20, 42, 10, 44, 16}, {43, 46, 5, 33, 14}, {47, 47, 0, 0, 0},
                                       {48, 54, 16, 16, 40}, {55, 63, 23, 23, 60}};

std::array<uint8_t, 3> pattern(int entry) {
    entry = ((entry % 64) + 64) % 64;
    for (const PatternRun& run : kPatternRuns) {
        if (entry >= run.first && entry <= run.last) return {run.r, run.g, run.b};
    }
    return {};
}

std::array<uint8_t, 3> dac_entry(const uint8_t* dac, int entry) { return {dac[3 * entry], dac[3 * entry + 1], dac[3 * entry + 2]}; }

// ---- The fixture roll: 20 x 61 cells of the 32-tile fixture sheet (or 20 x 60 without the
// repeat). Column 0 carries the map row modulo 32 and column 1 the row's half, so that every row
// of the roll is told apart from every other; row 60 repeats row 0. A tile's pixel (x, y)
// carries its tile number and y.

uint8_t roll_tile_pixel(int t, int x, int y) { return uint8_t(x < 8 ? 16 * (t % 16) + y : 16 * (t / 16) + y); }
std::array<uint8_t, 3> roll_colour(int i) { return {uint8_t(i), uint8_t(255 - i), uint8_t(5 * i)}; }

int roll_tile(int column, int row, int shift) {
    const int r = row % 60;
    if (column == 0) return (r + shift) % 32;
    if (column == 1) return (r / 32 + shift) % 32;
    return (r + column + shift) % 32;
}

// The roll's pixel (x, y), y counted from the top of map row 0.
uint8_t roll_pixel(int x, int y, int shift = 0) { return roll_tile_pixel(roll_tile(x / 16, y / 16, shift), x % 16, y % 16); }

void write_roll_map(int shift, int rows = 61) {
    TmxFixture tmx;
    tmx.width = 20;
    tmx.height = rows;
    std::vector<int> values;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 20; ++c) values.push_back(1 + roll_tile(c, r, shift));
    }
    tmx.with_values(values);
    tmx.write("maps/15_cred.tmx");
}

// What one runner call left.
struct Call {
    uint16_t phase = 0;
    int16_t scroll_y = 0;
    uint16_t window = 0;
};

class CreditsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture(roll_tile_pixel, roll_colour).write("maps/15_cred.bmp");
        write_roll_map(0);
    }

    // As the scene before leaves things: the window closed over the screen, the view in the
    // window area, the song loaded and stepped by the runner.
    void close_window_before_the_credits() {
        power_on_to_intro();
        window_area_at_power_on = video_bytes(window_area, play_page);
        font_at_power_on = video_bytes(font_base, font_base + 16 * 64);
        music_load("music/atwist.imf");
        window_line = 0;
        apply_window_line();
        scroll_x = 0;
        scroll_y = -240;
        present_frame();
    }

    // States 27 and 28 as the sequencer runs them (a runner that never moved on is stopped a
    // little after its 5000 frames).
    std::vector<RunnerCall> play_scene() {
        load_scene(kSceneCredits);
        loaded_dac.assign(machine.vga().dac(), machine.vga().dac() + 768);
        return run_runner(kLength + 10, [&](const RunnerCall&) { calls.push_back({scene_phase, scroll_y, window_line}); });
    }

    std::vector<Call> calls;

    std::vector<uint8_t> video_bytes(uint16_t from, uint16_t to) {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 4; ++k) bytes.insert(bytes.end(), machine.vga().plane(k) + from, machine.vga().plane(k) + to);
        return bytes;
    }
    uint8_t video_pixel(int x, int line) { return machine.vga().plane(x & 3)[uint16_t(kRowBytes * line + (x >> 2))]; }

    std::vector<uint8_t> loaded_dac;
    std::vector<uint8_t> window_area_at_power_on, font_at_power_on;
};

// ---- The colour cycle.

TEST_F(CreditsTest, CycleMovesThePatternOneEntryUpAStepAndTurnsIn64Steps) {
    PortLog log(machine);
    std::vector<std::vector<uint8_t>> dacs;
    std::vector<uint16_t> positions;
    std::vector<size_t> accesses;
    run([&] {
        set_mode_x();
        outp(kDacWriteIndex, 0);
        for (int c = 0; c < 768; ++c) outp(kDacData, 0x2A);
        cycle_pos = 192;  // as the tile-sheet loader sets it in state 27
        for (int n = 0; n <= 64; ++n) {
            log.clear();
            cycle_palette_credits();
            accesses.push_back(log.accesses.size());
            dacs.emplace_back(machine.vga().dac(), machine.vga().dac() + 768);
            positions.push_back(cycle_pos);
        }
    });
    for (int n = 0; n <= 64; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        EXPECT_EQ(accesses[size_t(n)], 1u + 192u) << "the write index, then 64 entries";
        for (int i = 0; i < 64; ++i) ASSERT_EQ(dac_entry(dacs[size_t(n)].data(), i), pattern(i - n)) << "entry " << i;
        EXPECT_TRUE(std::all_of(dacs[size_t(n)].begin() + 192, dacs[size_t(n)].end(), [](uint8_t v) { return v == 0x2A; }));
        const int steps = (n + 1) % 64;
        EXPECT_EQ(positions[size_t(n)], steps == 0 ? 192 : 192 - 3 * steps);
    }
}

// ---- The loader.

TEST_F(CreditsTest, LoaderHooksTheMusicFirstAndStoresItsTilesOverTheFont) {
    PortLog log(machine);
    run([&] {
        close_window_before_the_credits();
        scene_phase = 1;
        scene_var1 = 5;
        scene_var2 = 7;
        scroll_x = 9;
        scene_timer = 1234;
        log.clear();
        load_scene(kSceneCredits);
    });
    const std::vector<BusAccess> seen = log.on({0x40, 0x43, kSequencerIndex, kSequencerData, kDacWriteIndex});
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(PortProgram{}.out(0x43, 0x36).out(0x40, 0xAE).out(0x40, 0x4D).matches({seen.begin(), seen.begin() + 3}))
        << "music_hook before anything else";
    EXPECT_EQ(machine.vector(kTimerTickInterrupt), &music_timer_handler) << "left on the interrupt";
    EXPECT_EQ(tile_base, credits_tile_base);
    EXPECT_EQ(cycle_pos, 192);
    EXPECT_EQ(scene_phase, 0);
    EXPECT_EQ(scene_var1, 0);
    EXPECT_EQ(scene_var2, 0);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, 0);
    EXPECT_EQ(scene_timer, 0);
    EXPECT_EQ(window_line, 0) << "the loader runs under the closed window";
    // Slot s at 0xBBB0 + 64 s: the font's glyphs from the third on lie under it.
    for (int t : {0, 1, 31}) {
        for (int k = 0; k < 4; ++k) {
            for (int y = 0; y < 16; ++y) {
                for (int j = 0; j < 4; ++j) {
                    ASSERT_EQ(machine.vga().plane(k)[credits_tile_base + 64 * t + 4 * y + j], roll_tile_pixel(t, 4 * j + k, y))
                        << "slot " << t;
                }
            }
        }
    }
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(page_pixel(uint16_t(x), uint16_t(y)), roll_pixel(x, y)) << x << "," << y;
    }
    for (int i = 0; i < 64; ++i) {
        const std::array<uint8_t, 3> c = roll_colour(i);
        EXPECT_EQ(dac_entry(machine.vga().dac(), i), (std::array<uint8_t, 3>{uint8_t(c[0] >> 2), uint8_t(c[1] >> 2), uint8_t(c[2] >> 2)}));
    }
}

// ---- The runner.

// The roll lines scrolled by what frame k of the scene (presented by call k) shows: the start
// address that call k - 1 wrote.
int roll_position(int k) { return k <= kRollStart ? 0 : (k - kRollStart) / 2; }

TEST_F(CreditsTest, PlaysItsFramesWindowAndColoursOnTheirCalls) {
    std::vector<int16_t> scroll_at_present;
    set_frame_check([&](const SceneFrame& f) {
        if (f.scene_state == kCreditsRunner) scroll_at_present.push_back(scroll_y);
    });
    std::vector<RunnerCall> runner;
    run([&] {
        close_window_before_the_credits();
        runner = play_scene();
    });
    ASSERT_EQ(calls.size(), kLength);
    EXPECT_EQ(scene_state, kRestartState) << "the runner moves on by itself";
    EXPECT_EQ(scene_timer, 0);
    EXPECT_EQ(window_line, 480) << "no close: the window stays open";
    for (uint16_t c = 0; c < kLength; ++c) {
        SCOPED_TRACE("call " + std::to_string(c));
        const Call& call = calls[c];
        ASSERT_EQ(runner[c].timer, c);
        ASSERT_EQ(runner[c].frames.size(), 1u) << "one present a call";
        ASSERT_EQ(call.phase, c < kRollStart ? 0 : 1);
        ASSERT_EQ(call.window, std::min(480, 8 * (c + 1)));
        const int16_t scroll = c < kRollStart ? 0 : int16_t(-240 + ((c - 79) / 2) % 240);
        ASSERT_EQ(call.scroll_y, scroll);

        const SceneFrame& f = runner[c].shown();
        ASSERT_EQ(f.scene_timer, c + 1) << "the timer moves before the present";
        // The window steps before the present: the frame already shows the step.
        ASSERT_EQ(f.line_compare, std::min(480, 8 * (c + 1)));
        if (c >= kRollStart) {
            ASSERT_LT(scroll_at_present[c], 0) << "never the lower copy's top at a present";
            ASSERT_GE(scroll_at_present[c], -240);
        }
        if (c > 0) {
            ASSERT_EQ(f.start, kRowBytes * (roll_position(c) % 240 + (c <= kRollStart ? 240 : 0)));
        }
        const uint8_t* dac = f.dac.data();
        for (int i = 0; i < 64; ++i) {
            if (c < kFirstColourStep) {
                ASSERT_EQ(dac_entry(dac, i), dac_entry(loaded_dac.data(), i)) << "the sheet's colours, entry " << i;
            } else {
                ASSERT_EQ(dac_entry(dac, i), pattern(i - (c - kFirstColourStep) / 4)) << "entry " << i;
            }
        }
        ASSERT_TRUE(std::equal(dac + 192, dac + 768, loaded_dac.begin() + 192)) << "only entries 0-63 cycle";
    }
}

// The roll row that screen row s of frame k shows. Each 16-line boundary the roll crosses has its
// map row drawn into the upper copy, at the 16 lines just above the new start address, in the
// call that crosses it, while the frame that call presents is still shown from the line before:
// for that one frame the top screen row shows the row drawn there, the roll row 240 lines
// further on. At a jump back the row goes to lines 224-239 before the jump, to the same effect;
// the call after it restarts the pair of draws in the scratch lines, which are never shown.
bool crosses_a_boundary(int k) { return k > kRollStart && (k - kRollStart) % 2 == 1 && (roll_position(k) + 1) % 16 == 0; }

int shown_roll_row(int k, int s) {
    return (roll_position(k) + s + (s == 0 && crosses_a_boundary(k) ? 240 : 0)) % kRollLines;
}

// Every frame above the split shows the roll from the row it has scrolled to, the phase change
// and every jump back by 240 lines included; frame 0 still shows the window area. A roll of 60
// rows joins as one of 61, whose last row repeats its first.
class CreditsSeamTest : public CreditsTest, public ::testing::WithParamInterface<int> {};

TEST_P(CreditsSeamTest, ScreenShowsTheRollScrollingAndJoiningWithoutASeam) {
    write_roll_map(0, GetParam());
    int k = -1, crossings = 0;
    std::string fault;
    set_frame_check([&](const SceneFrame& f) {
        if (f.scene_state != kCreditsRunner || ++k == 0 || !fault.empty()) return;
        if (f.start % kRowBytes != 0) fault = "frame " + std::to_string(k) + " starts inside a line";
        const int top = f.start / kRowBytes;
        if (crosses_a_boundary(k)) ++crossings;
        for (int s = 0; s < std::min(240, f.line_compare / 2) && fault.empty(); ++s) {
            for (int x = 1; x < 320 && fault.empty(); x += 8) {
                if (video_pixel(x, top + s) != roll_pixel(x, shown_roll_row(k, s))) {
                    fault = "frame " + std::to_string(k) + ", screen row " + std::to_string(s) + ", x " + std::to_string(x) +
                            ": not roll row " + std::to_string(shown_roll_row(k, s));
                }
            }
        }
    });
    run([&] {
        close_window_before_the_credits();
        play_scene();
    });
    EXPECT_EQ(k, kLength - 1);
    EXPECT_EQ(fault, "");
    // 4920 frames of the roll move it 2460 lines, past its end twice, across 153 boundaries.
    EXPECT_EQ(roll_position(kLength - 1), 2459);
    EXPECT_EQ(crossings, 153);
}

INSTANTIATE_TEST_SUITE_P(RollRows, CreditsSeamTest, ::testing::Values(60, 61));

TEST_F(CreditsTest, ReadsItsMapAgainWhenTheRollStarts) {
    run([&] {
        close_window_before_the_credits();
        load_scene(kSceneCredits);
        // Another roll in the file: what the window area gets at call 80 is read then.
        write_roll_map(5);
        run_runner(kRollStart + 1);
    });
    EXPECT_EQ(map_cursor, 280) << "map row 14, drawn into the scratch lines";
    EXPECT_EQ(row_draw_phase, 2);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(video_pixel(x, y), roll_pixel(x, y, 5)) << "window area " << x << "," << y;
            ASSERT_EQ(page_pixel(uint16_t(x), uint16_t(y)), roll_pixel(x, y)) << "play page " << x << "," << y;
        }
    }
    // Lines -16 to -1, the last 1344 bytes of the planes after the 16-bit wrap.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(video_pixel(x, y - 16), roll_pixel(x, 16 * 14 + y, 5)) << x << "," << y;
    }
}

// ---- The restart that follows.

// The restart's accesses without the interrupt's traffic (the song's OPL writes and every end
// of interrupt), each retrace wait's run of status reads kept as its last read.
std::vector<BusAccess> main_line_accesses(const std::vector<BusAccess>& accesses) {
    std::vector<BusAccess> out;
    for (const BusAccess& a : accesses) {
        if (a.port == 0x20 || a.port == 0x388 || a.port == 0x389) continue;
        const bool status_read = !a.write && a.port == kInputStatus;
        if (status_read && !out.empty() && !out.back().write && out.back().port == kInputStatus) {
            out.back() = a;
        } else {
            out.push_back(a);
        }
    }
    return out;
}

PortProgram blank_dac() {
    PortProgram p;
    p.out(kDacWriteIndex, 0);
    for (int c = 0; c < 768; ++c) p.out(kDacData, 0);
    return p;
}

// Line compare bits 0-7 and the read-modify-write of bit 8 in CRTC 0x07.
PortProgram line_compare(uint16_t scan_lines, uint8_t overflow_before) {
    const uint8_t overflow = uint8_t((overflow_before & ~0x10) | ((scan_lines >> 8) & 1) << 4);
    return PortProgram{}
        .indexed(kCrtcIndex, 0x18, uint8_t(scan_lines))
        .out(kCrtcIndex, 0x07)
        .in(kCrtcData, overflow_before)
        .out(kCrtcData, overflow);
}

// State 29 after a whole run of the credits, step by step as the bus and the machine show it:
// the song to the interrupt, the keys thrown away, the DAC blanked, the window hidden and its
// picture drawn, the font reloaded, the view and the scene variables zeroed, the present with
// the window still hidden, the window closed over the screen, the text colours, state 1.
TEST_F(CreditsTest, RestartRunsItsStepsInOrder) {
    write_counting_song();
    std::vector<BusAccess> seen;
    long keys_at_hook = -1, keys_at_blank = -1;
    bool presented = false, window_line_zero = false, variables_zero = false, window_still_hidden = false;
    bool window_picture_back = false, font_back = false;
    uint8_t overflow = 0, max_scan = 0, mode_control = 0;
    uint16_t pos_before = 0, pos_after = 0, pos_later = 0, phase_before = 0, timer_before = 0;
    run([&] {
        close_window_before_the_credits();
        play_scene();
        ASSERT_EQ(scene_state, kRestartState);
        machine.keyboard().press('x', 0);
        machine.keyboard().press(kEscape, 0);
        overflow = machine.vga().crtc(0x07);
        max_scan = machine.vga().crtc(0x09);
        mode_control = machine.vga().attribute(0x10);
        pos_before = music_pos;
        phase_before = scene_phase;
        timer_before = scene_timer;
        {
            PortLog log(machine);
            log.on_access = [&](const BusAccess& a) {
                const long keys = long(machine.keyboard().size());
                if (keys_at_hook < 0) keys_at_hook = keys;
                if (a.port == kDacWriteIndex && keys_at_blank < 0) keys_at_blank = keys;
                if (a.write && a.port == kCrtcIndex && a.value == 0x0D && !presented) {
                    presented = true;
                    window_line_zero = window_line == 0;
                    variables_zero = (scene_var1 | scene_var2 | scene_var3 | scene_var4 | scroll_x | scroll_y) == 0;
                    window_still_hidden = machine.vga().crtc(0x18) == 0xE0 && (machine.vga().crtc(0x07) & 0x10);
                    window_picture_back = video_bytes(window_area, play_page) == window_area_at_power_on;
                    font_back = video_bytes(font_base, font_base + 16 * 64) == font_at_power_on;
                }
            };
            restart_sequence();
            seen = main_line_accesses(log.accesses);
        }
        pos_after = music_pos;
        for (int f = 0; f < 30; ++f) wait_retrace();
        pos_later = music_pos;
    });

    const PortProgram hook = PortProgram{}.out(0x43, 0x36).out(0x40, 0xAE).out(0x40, 0x4D);
    // The split line at 0 with all ten bits and no panning below it, then window_line 480.
    const PortProgram split = line_compare(0, overflow)
                                  .out(kCrtcIndex, 0x09).in(kCrtcData, max_scan).out(kCrtcData, uint8_t(max_scan & ~0x40))
                                  .in(kInputStatus).out(kAttributePort, 0x30).in(kAttributeReadPort, mode_control)
                                  .out(kAttributePort, uint8_t(mode_control | 0x20));
    const PortProgram hidden = line_compare(480, uint8_t(overflow & ~0x10));
    // The window's tiles plane by plane, its map as 15 latched rows, the font plane by plane with
    // the map mask as two byte writes.
    PortProgram window_picture, font;
    for (int k = 0; k < 4; ++k) window_picture.word(kSequencerIndex, uint16_t((1 << k) << 8 | 0x02));
    for (int r = 0; r < 15; ++r) {
        window_picture.word(kSequencerIndex, 0x0F02).word(kGraphicsIndex, 0x0008).word(kGraphicsData, 0x00FF);
    }
    for (int k = 0; k < 4; ++k) font.out(kSequencerIndex, 0x02).out(kSequencerData, uint8_t(1 << k));
    // The present at (0, 0): the play page's start, the retrace, no panning.
    const PortProgram start = PortProgram{}.word(kCrtcIndex, 0xC00D).word(kCrtcIndex, 0x4E0C);
    const PortProgram panning = PortProgram{}.in(kAttributePort, 0x30).word(kAttributePort, 0x0033)
                                    .out(kAttributePort, 0x00).word(kAttributePort, 0x0030);
    const PortProgram closed = line_compare(0, uint8_t(overflow | 0x10));
    PortProgram expected;
    expected.then(hook).then(blank_dac()).then(split).then(hidden).then(window_picture).then(font).then(start)
        .in(kInputStatus).then(panning).then(closed).then(blank_dac());
    EXPECT_TRUE(expected.matches(seen));
    ASSERT_EQ(seen.size(), expected.size());
    const size_t split_at = hook.size() + blank_dac().size();
    for (size_t i = 0; i < seen.size(); ++i) {
        const bool masked = i < hook.size() || (i >= split_at && i < split_at + split.size());
        EXPECT_EQ(seen[i].interrupts_enabled, !masked) << "access " << i;
    }
    const size_t wait_at = split_at + split.size() + hidden.size() + window_picture.size() + font.size() + start.size();
    EXPECT_TRUE(seen[wait_at].value & kVerticalRetrace) << "the present waits for a retrace";

    EXPECT_EQ(keys_at_hook, 2) << "the keys are still there when the song is hooked";
    EXPECT_EQ(keys_at_blank, 0) << "and gone before the DAC is blanked";
    EXPECT_TRUE(presented);
    EXPECT_TRUE(window_line_zero);
    EXPECT_TRUE(variables_zero);
    EXPECT_TRUE(window_still_hidden) << "the present comes before the window closes";
    EXPECT_TRUE(window_picture_back) << "the window picture is drawn again before the present";
    EXPECT_TRUE(font_back) << "the font is loaded again before the present";

    EXPECT_EQ(scene_state, 1) << "the first scene's loader";
    EXPECT_EQ(scene_phase, phase_before) << "left for the 8086 loader";
    EXPECT_EQ(scene_timer, timer_before);
    EXPECT_EQ(tile_base, scene_tile_base);
    EXPECT_EQ(window_line, 0);
    EXPECT_EQ(machine.vga().crtc(0x18), 0);
    EXPECT_EQ(machine.vga().crtc(0x07) & 0x10, 0);
    const uint8_t* dac = machine.vga().dac();
    EXPECT_TRUE(std::all_of(dac, dac + 768, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(dac_entry(palette, 250), (std::array<uint8_t, 3>{23, 23, 63}));
    EXPECT_EQ(dac_entry(palette, 255), (std::array<uint8_t, 3>{0, 0, 0}));
    // The song goes on from where the credits left it, from the interrupt.
    EXPECT_EQ(machine.vector(kTimerTickInterrupt), &music_timer_handler);
    EXPECT_GT(pos_before, 3 * 4900);
    EXPECT_GE(pos_after, pos_before);
    EXPECT_NEAR((pos_later - pos_after) / 3, 30, 2) << "a tick a retrace after the restart";
}

}  // namespace
