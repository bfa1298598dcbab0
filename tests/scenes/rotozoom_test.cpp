// The rotozoom scene: its step tables against the rotation and zoom they stand for and against
// the two telling records; the renderer's reads through a record, the 16-bit wrap included;
// the loader's preparation and zoom; the runner's page flips, path and phases call by call; and
// the built program's timeline from the trace.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "scenes/path.h"
#include "scenes/rotozoom.h"
#include "scenes/scene_fixture.h"
#include "support/trace_records.h"

namespace {

using namespace scenes_test;

// ---- Where the blocks read, as texel offsets from the start texel S.

struct Texel {
    int u = 0, v = 0;  // buffer column and row
};

// Block (i, k) of phase p as the rotation and zoom put it: turned by 2p degrees at
// 2.6 + 2 sin texels a block round the pivot, one column left of S and two buffer rows above.
Texel rule_texel(int p, int i, int k) {
    const double theta = 2 * p * M_PI / 180, s = 2.6 + 2 * std::sin(theta);
    const double x = i - 36, y = k - 26;
    return {-1 + int(std::lround(s * (x * std::cos(theta) - y * std::sin(theta)))),
            2 + int(std::lround(s * (x * std::sin(theta) + y * std::cos(theta))))};
}

uint16_t offset_of(Texel t) { return uint16_t(256 * t.v + t.u); }

// The offsets a record makes the renderer read, block (i, k) at [k][i], from S = 0.
using Blocks = std::vector<std::vector<uint16_t>>;
Blocks blocks_of(const RotozoomRecord& pixel, const RotozoomRecord& row, int across = kRotozoomBlocksAcross,
                 int rows = kRotozoomBlockRows) {
    Blocks blocks(static_cast<size_t>(rows), std::vector<uint16_t>(static_cast<size_t>(across)));
    uint16_t start = 0;
    for (int k = 0; k < rows; ++k) {
        start = uint16_t(start + row[k]);
        uint16_t t = start;
        for (int i = 0; i < across; ++i) {
            t = uint16_t(t + pixel[i]);
            blocks[k][i] = t++;
        }
    }
    return blocks;
}

// How far offset a lies from offset b in columns and rows (each within +-127).
Texel apart(uint16_t a, uint16_t b) {
    const int d = int16_t(uint16_t(a - b));
    const int dv = int(std::lround(d / 256.0));
    return {d - 256 * dv, dv};
}

// The records as they were told: phase 0 whole, phase 45 its first eight words.
RotozoomRecord told(std::vector<int16_t> first, std::vector<int16_t> repeat, int used) {
    RotozoomRecord record{};
    for (int w = 0; w < used; ++w) {
        record[w] = w < int(first.size()) ? first[size_t(w)] : repeat[size_t(w - int(first.size())) % repeat.size()];
    }
    return record;
}
const RotozoomRecord kPhase0Pixels = told({162, 1, 2}, {1, 2, 1, 2, 2}, 72);
const RotozoomRecord kPhase0Rows = told({-17152, 512, 768}, {512, 768, 512, 768, 768}, 52);
const RotozoomRecord kPhase45Pixels = told({23295, 1023, 1279, 1023, 1279, 1023, 1279, 1279}, {0}, 8);
const RotozoomRecord kPhase45Rows = told({119, 252, -5, -4, -5, -4, -5, -5}, {0}, 8);

// Every block of every phase is within a texel of where the rotation and zoom put it in each
// direction, and the blocks of the pivot's row and column exactly there; the unused words are 0.
TEST(RotozoomTables, ReadEveryBlockWithinATexelOfTheTurnedAndZoomedTexture) {
    for (int p = 0; p < kRotozoomPhases; ++p) {
        const Blocks blocks = blocks_of(rotozoom_pixel_steps[p], rotozoom_row_steps[p]);
        for (int k = 0; k < kRotozoomBlockRows; ++k) {
            for (int i = 0; i < kRotozoomBlocksAcross; ++i) {
                const Texel off = apart(blocks[k][i], offset_of(rule_texel(p, i, k)));
                ASSERT_LE(std::abs(off.u), 1) << "phase " << p << " block " << i << ", " << k;
                ASSERT_LE(std::abs(off.v), 1) << "phase " << p << " block " << i << ", " << k;
                if (i == 36 || k == 26) {
                    ASSERT_EQ(blocks[k][i], offset_of(rule_texel(p, i, k))) << "phase " << p << " block " << i << ", " << k;
                }
            }
        }
        for (int w = kRotozoomBlocksAcross; w < kRotozoomRecordWords; ++w) ASSERT_EQ(rotozoom_pixel_steps[p][w], 0);
        for (int w = kRotozoomBlockRows; w < kRotozoomRecordWords; ++w) ASSERT_EQ(rotozoom_row_steps[p][w], 0);
    }
}

// The told records stray up to three texels from the rule themselves; the tables keep within
// three texels of them at every block they cover.
TEST(RotozoomTables, StayWithinThreeTexelsOfTheToldRecords) {
    struct Case {
        int phase;
        const RotozoomRecord& pixels;
        const RotozoomRecord& rows;
        int across, down;
    };
    for (const Case& c : {Case{0, kPhase0Pixels, kPhase0Rows, 72, 52}, Case{45, kPhase45Pixels, kPhase45Rows, 8, 8}}) {
        const Blocks ours = blocks_of(rotozoom_pixel_steps[c.phase], rotozoom_row_steps[c.phase], c.across, c.down);
        const Blocks theirs = blocks_of(c.pixels, c.rows, c.across, c.down);
        for (int k = 0; k < c.down; ++k) {
            for (int i = 0; i < c.across; ++i) {
                const Texel off = apart(ours[k][i], theirs[k][i]);
                EXPECT_LE(std::abs(off.u), 3) << "phase " << c.phase << " block " << i << ", " << k;
                EXPECT_LE(std::abs(off.v), 3) << "phase " << c.phase << " block " << i << ", " << k;
            }
        }
    }
}

// ---- The scene on the machine.

// Texel t of the test texture: a hash, so that a read one texel or one row off shows.
uint8_t test_texel(uint32_t t) { return uint8_t((t * 2654435761u) >> 24); }
std::array<uint8_t, 3> texture_colour(int i) { return {uint8_t(i), uint8_t(255 - i), uint8_t(3 * i)}; }

constexpr uint16_t kLowerTarget = 40660, kUpperTarget = 20500;
constexpr uint16_t kUpperPage = 20160, kLowerPage = 40320;

class RotozoomTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        BmpFixture texture;
        texture.width = texture.height = 256;
        texture.colours_used = 256;
        for (int i = 0; i < 256; ++i) {
            const auto rgb = texture_colour(i);
            texture.colour_table.insert(texture.colour_table.end(), {rgb[2], rgb[1], rgb[0], 0});
        }
        texture.pixel_offset = 1078;
        for (uint32_t t = 0; t < 65536; ++t) texture.pixels.push_back(test_texel(t));
        texture.write("maps/11_rotoz.bmp");
        BmpFixture bat;
        bat.width = bat.height = 32;
        bat.with_colours(16);
        bat.pixels.assign(32 * 32, 7);
        bat.write("sprites/bat.bmp");
    }

    uint8_t* texture() { return far_bytes(tile_sheet_buffer); }

    // Whether the 72 x 52 bytes from `target` hold, in all four planes, the texels `blocks`
    // reads from start texel `start`.
    ::testing::AssertionResult shows(uint16_t target, uint16_t start, const Blocks& blocks) {
        for (int k = 0; k < kRotozoomBlockRows; ++k) {
            for (int i = 0; i < kRotozoomBlocksAcross; ++i) {
                const uint8_t want = texture()[uint16_t(start + blocks[k][i])];
                for (int plane = 0; plane < 4; ++plane) {
                    const uint8_t got = machine.vga().plane(plane)[uint16_t(target + 84 * k + i)];
                    if (got != want) {
                        return ::testing::AssertionFailure() << "block " << i << ", " << k << " plane " << plane
                                                             << ": " << int(got) << ", not " << int(want);
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Every byte of video lines first..last (all planes) is `value`.
    bool lines_hold(uint16_t first, uint16_t last, uint8_t value) {
        for (int plane = 0; plane < 4; ++plane) {
            const uint8_t* p = machine.vga().plane(plane);
            for (uint32_t o = 84u * first; o < 84u * (last + 1); ++o) {
                if (p[o] != value) return false;
            }
        }
        return true;
    }

    std::vector<uint8_t> video_snapshot() {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 4; ++k) bytes.insert(bytes.end(), machine.vga().plane(k), machine.vga().plane(k) + 65536);
        return bytes;
    }

    // The window over the screen and the song on the timer interrupt, as the scene before leaves
    // them; OPL writes counted by whether the processor took interrupts (the timer handler runs
    // with them off).
    void arrive_as_after_a_scene() {
        power_on_to_intro();
        close_window_as_the_intro_does();
        machine.set_port_monitor([this](const pc::Machine::PortAccess& access) {
            if (access.write && (access.port == 0x388 || access.port == 0x389)) {
                ++(machine.interrupts_enabled() ? main_line_opl_writes : handler_opl_writes);
            }
        });
    }

    int main_line_opl_writes = 0, handler_opl_writes = 0;
};

// With the told phase-0 record from texel 0, block (0, 0) reads -17152 + 162 = -16990, that is
// texel 48546 after the 16-bit wrap, and every block its own texel; nothing else is written.
TEST_F(RotozoomTest, DrawsATellingRecordThroughTheWrapIntoItsBlocksOnly) {
    run([&] {
        start_up();
        outpw(0x3C4, 0x0F02);
        for (uint32_t t = 0; t < 65536; ++t) texture()[t] = test_texel(t);
        ASSERT_NE(test_texel(48546), test_texel(48545));
        std::vector<uint8_t> before = video_snapshot();
        draw_rotozoom_steps(0, kPhase0Pixels, kPhase0Rows, kLowerTarget);
        EXPECT_EQ(machine.vga().plane(0)[kLowerTarget], test_texel(48546));
        EXPECT_TRUE(shows(kLowerTarget, 0, blocks_of(kPhase0Pixels, kPhase0Rows)));
        std::vector<uint8_t> after = video_snapshot();
        for (int plane = 0; plane < 4; ++plane) {
            for (int k = 0; k < kRotozoomBlockRows; ++k) {
                for (int i = 0; i < kRotozoomBlocksAcross; ++i) {
                    before[size_t(plane) * 65536 + kLowerTarget + 84 * k + i] = after[size_t(plane) * 65536 + kLowerTarget + 84 * k + i];
                }
            }
        }
        EXPECT_TRUE(after == before) << "a byte outside the 72 x 52 blocks";
    });
}

// The start texel is 256 y + x and the record is the offset's 150th; an offset past the tables
// still picks one of their records.
TEST_F(RotozoomTest, DrawsFromStartTexelXYWithThePhaseAtItsOffset) {
    struct Case {
        uint8_t x, y;
        uint16_t offset;
        int phase;
    };
    run([&] {
        start_up();
        outpw(0x3C4, 0x0F02);
        for (uint32_t t = 0; t < 65536; ++t) texture()[t] = test_texel(t);
        for (const Case c : {Case{0, 0, 0, 0}, Case{45, 183, 150 * 44, 44}, Case{255, 255, 26850, 179},
                             Case{160, 100, 150 * 90, 90}, Case{7, 9, 27000, 0}}) {
            draw_rotozoom(c.x, c.y, c.offset, kUpperTarget);
            EXPECT_TRUE(shows(kUpperTarget, uint16_t(256 * c.y + c.x),
                              blocks_of(rotozoom_pixel_steps[c.phase], rotozoom_row_steps[c.phase])))
                << "x " << int(c.x) << " y " << int(c.y) << " offset " << c.offset;
        }
    });
}

TEST_F(RotozoomTest, LoaderFreesSlot9ClearsThePagesTopsUploadsTheTextureColoursAndZoomsIn) {
    size_t first_frame = 0;
    run([&] {
        arrive_as_after_a_scene();
        sprite_load("sprites/bat.bmp", 9, 32);
        // What the scenes before left in the pages.
        outpw(0x3C4, 0x0F02);
        for (uint32_t o = 84u * 240; o < 84u * 552; ++o) video_write(uint16_t(o), 0x5A);
        first_frame = frames.size();
        scene_var1 = scene_var2 = scene_var3 = 9;
        scroll_x = 12;
        scene_timer = 77;
        load_scene(kSceneRotozoom);
    });
    EXPECT_FALSE(sprite_slot(9).frame_code) << "slot 9's frames are freed";
    for (int i = 0; i < 256; ++i) {
        const auto rgb = texture_colour(i);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(machine.vga().dac()[3 * i + c], rgb[size_t(c)] >> 2) << "entry " << i;
    }
    EXPECT_TRUE(lines_hold(240, 299, 0)) << "the upper page";
    EXPECT_TRUE(lines_hold(480, 511, 0)) << "the lower page's first 32 lines";
    EXPECT_TRUE(lines_hold(300, 479, 0x5A)) << "between the pages";
    EXPECT_TRUE(lines_hold(512, 551, 0x5A)) << "the lower page from line 512 keeps what was there";
    EXPECT_EQ(machine.vga().sequencer(2) & 0x0F, 0x0F) << "the map mask the renderer relies on";
    // 25 retraces: four at each row repeat from 1 to 6, then 7.
    std::vector<uint8_t> course;
    for (size_t f = first_frame; f < frames.size(); ++f) course.push_back(frames[f].max_scan);
    std::vector<uint8_t> expected;
    for (uint8_t m = 1; m <= 6; ++m) expected.insert(expected.end(), 4, m);
    expected.push_back(7);
    EXPECT_EQ(course, expected);
    EXPECT_EQ(machine.vga().crtc(0x09), 7);
    for (size_t f = first_frame; f < frames.size(); ++f) EXPECT_TRUE(frames[f].music_hooked) << "frame " << f;
    EXPECT_EQ(main_line_opl_writes, 0) << "the loader makes no music calls";
    EXPECT_GT(handler_opl_writes, 0);
    EXPECT_EQ(scene_var1, 0);
    EXPECT_EQ(scene_var2, 0);
    EXPECT_EQ(scene_var3, 0);
    EXPECT_EQ(scroll_x, 0);
    EXPECT_EQ(scroll_y, 0);
    EXPECT_EQ(scene_timer, 0);
}

// What one runner call left.
struct Call {
    uint16_t target = 0;
    uint16_t toggle = 0;  // scene_var3
    uint16_t phase_offset = 0;
    int16_t scroll_y = 0;
};

TEST_F(RotozoomTest, RunnerShowsOnePageWhileItDrawsTheOtherAlongThePathAndThePhases) {
    ASSERT_GT(path_x[44], 255) << "call 44 is to start from a path entry past 255";
    std::vector<Call> calls;
    std::vector<RunnerCall> runner;
    std::vector<uint8_t> window_before, window_after;
    bool page_checks_ran = false;
    run([&] {
        arrive_as_after_a_scene();
        load_scene(kSceneRotozoom);
        window_before.assign(machine.vga().plane(0), machine.vga().plane(0) + kUpperPage);
        // The frame shown while call 0 drew is the cleared upper page; the next one shows what
        // call 0 drew, at line 484.
        set_frame_check([&](const SceneFrame& f) {
            if (f.scene_state != 20) return;
            if (f.scene_timer == 1) {
                EXPECT_EQ(f.start, kUpperPage);
                EXPECT_TRUE(lines_hold(240, 299, 0));
            }
            if (f.scene_timer == 2) {
                EXPECT_EQ(f.start, kLowerPage);
                EXPECT_TRUE(shows(kLowerTarget, uint16_t(256 * path_y[0] + path_x[0]),
                                  blocks_of(rotozoom_pixel_steps[0], rotozoom_row_steps[0])));
                page_checks_ran = true;
            }
        });
        runner = run_runner(700, [&](const RunnerCall& runner_call) {
            const int c = runner_call.timer;
            calls.push_back({rotozoom_target, scene_var3, uint16_t(scene_var2 - 150), scroll_y});
            if (c == 0 || c == 44 || c == 180 || c == 661) {
                const int point = c & 255, phase = c % 180;
                const uint16_t start = uint16_t(256 * (path_y[point] & 255) + (path_x[point] & 255));
                EXPECT_TRUE(shows(rotozoom_target, start, blocks_of(rotozoom_pixel_steps[phase], rotozoom_row_steps[phase])))
                    << "call " << c;
            }
        });
        set_frame_check(nullptr);
        window_after.assign(machine.vga().plane(0), machine.vga().plane(0) + kUpperPage);
    });
    EXPECT_TRUE(page_checks_ran);
    ASSERT_EQ(calls.size(), 662u) << "close limit 600";
    EXPECT_EQ(scene_state, 21);
    for (size_t c = 0; c < calls.size(); ++c) {
        const bool even = c % 2 == 0;
        EXPECT_EQ(runner[c].frames.size(), c == 661 ? 2u : 1u) << "call " << c;
        EXPECT_EQ(calls[c].target, even ? kLowerTarget : kUpperTarget) << "call " << c;
        EXPECT_EQ(calls[c].toggle, even ? 1 : 2) << "call " << c;
        // The offset wraps at 27000 before it is used: call 180 draws phase 0 again.
        EXPECT_EQ(calls[c].phase_offset, 150 * (c % 180)) << "call " << c;
        if (c < 661) {
            EXPECT_EQ(calls[c].scroll_y, even ? 0 : 240) << "call " << c;
        }
    }
    EXPECT_EQ(calls[661].scroll_y, -240) << "the last close step points the view at the window area";
    EXPECT_EQ(machine.vga().crtc(0x09), 7) << "the chip scene brings the zoom back";
    EXPECT_TRUE(window_after == window_before) << "the zoomed close prints nothing into the window";
}

// ---- The built program started at scene 9, from its trace.

TEST(RotozoomTimeline, ZoomsInFlipsPagesEveryFrameAndHandsOverToTheChipScene) {
    const std::vector<TraceRecord> trace = read_trace(traced_run(2450, {"9"}));
    std::map<long long, std::vector<TraceRecord>> by_state;
    for (const TraceRecord& r : trace) by_state[r.scene_state].push_back(r);
    const std::vector<TraceRecord>& loader = by_state[19];
    const std::vector<TraceRecord>& runner = by_state[20];
    ASSERT_EQ(loader.size(), 25u) << "the zoom's 25 retraces";
    for (size_t f = 0; f < loader.size(); ++f) {
        EXPECT_EQ(loader[f].max_scan, std::min<long long>(7, 1 + static_cast<long long>(f) / 4)) << "loader frame " << f;
        EXPECT_EQ(loader[f].line_compare, 0) << "under the closed window";
    }
    ASSERT_EQ(runner.size(), 663u) << "662 calls, the last two frames long";
    EXPECT_EQ(runner.front().frame, loader.back().frame + 1);
    for (size_t f = 0; f < runner.size(); ++f) {
        const TraceRecord& r = runner[f];
        EXPECT_EQ(r.max_scan, 7) << "runner frame " << f;
        // A frame shows what the call before presented: the pages take turns from the second.
        if (f >= 1 && f <= 661) {
            EXPECT_EQ(r.start, f % 2 == 1 ? kUpperPage : kLowerPage) << "runner frame " << f;
        }
        const long long window = f <= 60 ? 8 * static_cast<long long>(f) : f <= 601 ? 480 : std::max(0LL, 480 - 8 * (static_cast<long long>(f) - 601));
        EXPECT_EQ(r.line_compare, window) << "runner frame " << f;
    }
    // The chip scene's loader zooms back out under the closed window.
    const std::vector<TraceRecord>& next = by_state[21];
    ASSERT_EQ(next.size(), 25u);
    EXPECT_EQ(next.front().frame, runner.back().frame + 1);
    for (size_t f = 0; f < next.size(); ++f) EXPECT_EQ(next[f].max_scan, std::max<long long>(1, 7 - static_cast<long long>(f) / 4));
    ASSERT_FALSE(by_state[22].empty());
    EXPECT_EQ(by_state[22].front().max_scan, 1);
}

}  // namespace
