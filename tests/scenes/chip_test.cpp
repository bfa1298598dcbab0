// The chip scene: the loader's zoom back and what it loads, the runner's sprites, scroll, first
// new column and light as its frames showed it and its music step last in every call, and the
// built program's timeline from the trace. Its table is checked with the scenes' other tables,
// which of its calls step the song with the other runners'.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "scenes/chip.h"
#include "scenes/scene_fixture.h"
#include "scenes/wave.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

// The light as told: four lit colours, brightest first, then twelve black ones.
const std::array<std::array<uint8_t, 3>, 16> kLight = {{{13, 43, 63}, {4, 35, 56}, {0, 18, 38}, {0, 10, 21}}};

std::array<uint8_t, 3> chip_sheet_colour(int i) { return {uint8_t(2 * i), uint8_t(i), uint8_t(255 - i)}; }

// A sheet of 28 opaque frames, frame f a square of colour 16 + f in a one-pixel frame of 40.
BmpFixture sprite_fixture(int size) {
    BmpFixture bmp;
    bmp.width = 7 * size;
    bmp.height = 4 * size;
    bmp.with_colours(256);
    for (int row = bmp.height - 1; row >= 0; --row) {
        for (int x = 0; x < bmp.width; ++x) {
            const int f = 7 * (row / size) + x / size, fx = x % size, fy = row % size;
            const bool rim = fx == 0 || fy == 0 || fx == size - 1 || fy == size - 1;
            bmp.pixels.push_back(uint8_t(rim ? 40 : 16 + f));
        }
    }
    return bmp;
}

class ChipTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        sheet_fixture([](int t, int x, int y) { return 16 + (t * 7 + x + 3 * y) % 200; }, chip_sheet_colour)
            .write("maps/12_chip.bmp");
        // No two of its columns alike (cell (c, r) is tile (c + 3 r) mod 32): the test can tell
        // which column the scroll draws.
        map_fixture(40, 16, 0).write("maps/12_chip.tmx");
        sprite_fixture(16).write("sprites/chipspr2.bmp");
        sprite_fixture(32).write("sprites/chipspr.bmp");
    }

    // After the scene before: the window over the screen at two scan lines a row, as the intro
    // leaves it when the scene is chosen on the command line, the song on the timer interrupt;
    // the last port of every access and whether the processor took interrupts then.
    void arrive_from_the_intro() {
        power_on_to_intro();
        close_window_as_the_intro_does();
        machine.set_port_monitor([this](const pc::Machine::PortAccess& access) {
            last_port = access.port;
            last_port_with_interrupts = machine.interrupts_enabled();
            if (access.port == 0x3C9 && access.write && first_dac_write_frame == 0) first_dac_write_frame = frames.size();
        });
    }

    // Pixels x0.. of video lines first.. (a tile column's 256 lines unless told).
    std::vector<uint8_t> page_block(uint16_t x0, uint16_t width, uint16_t first = 240, uint16_t lines = 256) {
        std::vector<uint8_t> block;
        for (uint16_t line = first; line < first + lines; ++line) {
            for (uint16_t x = x0; x < x0 + width; ++x) block.push_back(machine.vga().plane(x & 3)[uint16_t(84 * line + x / 4)]);
        }
        return block;
    }

    uint16_t last_port = 0;
    bool last_port_with_interrupts = false;
    size_t first_dac_write_frame = 0;
};

// cycle_pos is shared with the other scenes' cycles: a position another scene's cycle left
// beyond one turn still reads the table inside its two copies, and wraps to 0.
TEST_F(ChipTest, CycleReadsInsideTheTableFromAStalePosition) {
    run([&] {
        set_mode_x();
        cycle_pos = 60;
        cycle_palette_chip();
        EXPECT_TRUE(std::equal(kLight[4].begin(), kLight[4].end(), machine.vga().dac()));
        EXPECT_EQ(cycle_pos, 0);
    });
}

// Started at scene 10 the screen is not zoomed, and the loader still zooms out from eight scan
// lines a row over 25 retraces before the sprites and the board; the sprites stay where they were.
TEST_F(ChipTest, LoaderZoomsOutFirstThenLoadsTheSpritesSheetAndMap) {
    size_t first_frame = 0, last_frame = 0;
    int frames_with_sprites_loaded = 0;
    run([&] {
        arrive_from_the_intro();
        ASSERT_EQ(machine.vga().crtc(0x09) & 0x1F, 1);
        sprite_slot(9).x = 200;
        sprite_slot(9).y = 3;
        sprite_slot(4).x = 120;
        sprite_slot(4).y = 5;
        first_frame = frames.size();
        first_dac_write_frame = 0;
        set_frame_check([&](const SceneFrame&) {
            if (sprite_slot(4).frame_code || sprite_slot(9).frame_code) ++frames_with_sprites_loaded;
        });
        load_scene(kSceneChip);
        set_frame_check(nullptr);
        last_frame = frames.size();
    });
    std::vector<uint8_t> course;
    for (size_t f = first_frame; f < last_frame; ++f) course.push_back(frames[f].max_scan);
    std::vector<uint8_t> expected;
    for (uint8_t m = 7; m >= 2; --m) expected.insert(expected.end(), 4, m);
    expected.push_back(1);
    EXPECT_EQ(course, expected);
    EXPECT_EQ(frames_with_sprites_loaded, 0) << "the sprites come after the zoom";
    EXPECT_EQ(first_dac_write_frame, first_frame + 25) << "the palette comes after the zoom";
    for (size_t f = first_frame; f < last_frame; ++f) EXPECT_TRUE(frames[f].music_hooked) << "frame " << f;
    EXPECT_NE(machine.vector(kTimerTickInterrupt), &music_timer_handler) << "unhooked at the end";

    struct Slot {
        uint16_t slot, size, delay, x, y;
    };
    for (const Slot s : {Slot{9, 32, 1, 200, 3}, Slot{4, 16, 2, 120, 5}}) {
        const SpriteSlot& slot = sprite_slot(s.slot);
        EXPECT_EQ(slot.width, s.size) << "slot " << s.slot;
        EXPECT_EQ(slot.frame_count, 28) << "slot " << s.slot;
        EXPECT_EQ(slot.animated, 1) << "slot " << s.slot;
        EXPECT_EQ(slot.anim_first, 0) << "slot " << s.slot;
        EXPECT_EQ(slot.anim_count, 28) << "slot " << s.slot;
        EXPECT_EQ(slot.anim_delay, s.delay) << "slot " << s.slot;
        EXPECT_EQ(slot.x, s.x) << "slot " << s.slot << " is not placed by the loader";
        EXPECT_EQ(slot.y, s.y) << "slot " << s.slot << " is not placed by the loader";
    }
    EXPECT_EQ(map_width, 40);
    EXPECT_EQ(wrap_column, 21);
    EXPECT_EQ(scene_var1, 0);
    EXPECT_EQ(scene_var2, 70);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, 0);
    EXPECT_EQ(scene_timer, 0);
    EXPECT_EQ(cycle_pos, 0);
}

// What a runner call left that the frames do not show.
struct Call {
    uint16_t last_port = 0;
    bool last_port_with_interrupts = false;
    uint16_t var1 = 0, var2 = 0;
    uint16_t scroll_x = 0;
    uint16_t large_x = 0, large_y = 0, small_x = 0, small_y = 0;
};

TEST_F(ChipTest, RunnerSwaysTheSpritesScrollsTheBoardAndStepsTheMusicLast) {
    write_counting_song();
    std::vector<RunnerCall> runner;
    std::vector<Call> calls;
    std::vector<uint8_t> first_screen_column_1, stale_large_before, stale_large_after_restore;
    std::vector<uint8_t> first_new_column;
    uint16_t large_y_at_139 = 0;
    run([&] {
        arrive_from_the_intro();
        // Stale places the earlier scenes left, on the play page under the window.
        sprite_slot(9).x = 200;
        sprite_slot(9).y = 40;
        sprite_slot(4).x = 240;
        sprite_slot(4).y = 100;
        load_scene(kSceneChip);
        first_screen_column_1 = page_block(16, 16);
        stale_large_before = page_block(200, 36, 280, 32);
        bool placing_at_139 = scene_var2 == 139;
        runner = run_runner(900, [&](const RunnerCall& c) {
            Call call;
            call.last_port = last_port;
            call.last_port_with_interrupts = last_port_with_interrupts;
            call.var1 = scene_var1;
            call.var2 = scene_var2;
            call.scroll_x = scroll_x;
            call.large_x = sprite_slot(9).x;
            call.large_y = sprite_slot(9).y;
            call.small_x = sprite_slot(4).x;
            call.small_y = sprite_slot(4).y;
            calls.push_back(call);
            if (placing_at_139) large_y_at_139 = call.large_y;
            placing_at_139 = scene_var2 == 139;
            if (c.timer == 1) stale_large_after_restore = page_block(200, 36, 280, 32);
            if (c.timer == 16) first_new_column = page_block(336, 16);
        });
    });
    ASSERT_EQ(calls.size(), 862u) << "close limit 800";
    EXPECT_EQ(scene_state, 23);
    // Placed in the first call for the second frame's draw.
    EXPECT_EQ(std::make_pair(calls[0].large_x, calls[0].large_y), std::make_pair(uint16_t(196), uint16_t(120)));
    EXPECT_EQ(std::make_pair(calls[0].small_x, calls[0].small_y), std::make_pair(uint16_t(96), uint16_t(128)));
    // scene_var2 + 70 reads entry 209 of the wave, inside its second copy.
    EXPECT_EQ(large_y_at_139, wave_table[209] + 104);
    EXPECT_EQ(large_y_at_139, 121);
    // The second call's restore takes the first call's image at the stale place away again.
    EXPECT_EQ(stale_large_after_restore, stale_large_before);
    // The first new column, drawn when the view crosses 16, is map column 41 mod 40 = 1.
    EXPECT_EQ(first_new_column, first_screen_column_1);
    for (size_t c = 0; c < calls.size(); ++c) {
        const Call& call = calls[c];
        // The last close step points the view back at the window area.
        EXPECT_EQ(call.scroll_x, c == 861 ? 0 : c + 1) << "call " << c;
        EXPECT_EQ(call.var1, (c + 1) % 140) << "call " << c;
        EXPECT_EQ(call.var2, (call.var1 + 70) % 140) << "opposite phase, call " << c;
        // The sprites hold their place on the screen and sway up to 32 pixels.
        EXPECT_LE(uint16_t(call.large_x - c - 180), 32) << "call " << c;
        EXPECT_LE(uint16_t(call.small_x - c - 80), 32) << "call " << c;
        // The frame the call presented shows the light one entry further towards entry 0.
        const uint8_t* dac = runner[c].shown().dac.data();
        for (int j = 0; j < 16; ++j) {
            const auto& want = kLight[(c + size_t(j)) % 16];
            ASSERT_TRUE(std::equal(want.begin(), want.end(), dac + 3 * j)) << "frame " << c << " entry " << j;
        }
        ASSERT_TRUE(std::equal(dac + 48, dac + 768, runner[0].shown().dac.begin() + 48)) << "frame " << c << ": only 0-15 cycle";
        // The song's step is the call's last access, in the main line: the final call's too.
        EXPECT_EQ(call.last_port, 0x389) << "call " << c;
        EXPECT_TRUE(call.last_port_with_interrupts) << "call " << c;
    }
}

// ---- The built program started at scene 10, from its trace.

TEST(ChipTimeline, ZoomsOutFromTheUnzoomedScreenThenScrollsAndHandsOver) {
    const std::vector<TraceRecord> trace = read_trace(traced_run(2620, {"10"}));
    std::map<long long, std::vector<TraceRecord>> by_state;
    long long before_loader = -1;
    for (const TraceRecord& r : trace) {
        if (r.scene_state == 21 && before_loader < 0) before_loader = r.frame - 1;
        by_state[r.scene_state].push_back(r);
    }
    ASSERT_GT(before_loader, 0);
    EXPECT_EQ(trace[size_t(before_loader)].max_scan, 1) << "not zoomed when the scene starts";
    const std::vector<TraceRecord>& loader = by_state[21];
    ASSERT_EQ(loader.size(), 25u);
    for (size_t f = 0; f < loader.size(); ++f) {
        EXPECT_EQ(loader[f].max_scan, std::max<long long>(1, 7 - static_cast<long long>(f) / 4)) << "loader frame " << f;
        EXPECT_EQ(loader[f].line_compare, 0) << "under the closed window";
    }
    const std::vector<TraceRecord>& runner = by_state[22];
    ASSERT_EQ(runner.size(), 863u) << "862 calls, the last two frames long";
    for (size_t f = 0; f < runner.size(); ++f) {
        const TraceRecord& r = runner[f];
        const long long n = static_cast<long long>(f);
        EXPECT_EQ(r.max_scan, 1) << "runner frame " << f;
        // A frame shows the view the call before presented: scroll_x f, a pixel a frame.
        if (f >= 1) {
            EXPECT_EQ(r.start, 20160 + n / 4) << "runner frame " << f;
            EXPECT_EQ(r.pan, 2 * (n % 4)) << "runner frame " << f;
        }
        const long long window = f <= 60 ? 8 * n : f <= 801 ? 480 : std::max(0LL, 480 - 8 * (n - 801));
        EXPECT_EQ(r.line_compare, window) << "runner frame " << f;
    }
    // The next scene's loader (state 23) presents nothing of its own: the frame after the last
    // one is the next scene's.
    const size_t next = size_t(runner.back().frame + 1);
    ASSERT_LT(next, trace.size());
    EXPECT_GT(trace[next].scene_state, 22) << "the sequencer goes on";
}

}  // namespace
