// The tile and text code's register programs as the bus carries them: the plane selections of
// the tile-sheet and font repacks, each before its plane's bytes, and the set-up and restore
// around every latched copy, with every byte moved while the latches are in charge.
#include <functional>
#include <string>
#include <vector>

#include "support/port_log.h"
#include "tiles_machine.h"

namespace {

constexpr uint8_t kSentinel = 0xEE;

class PortOrderTest : public TilesMachineTest {
protected:
    // Every display port the tile code could reach, and 0x3D0, where the high byte of the bit
    // mask restore lands; not the interrupt controller, whose EOI the BIOS tick may slip in.
    std::vector<BusAccess> display_accesses() const {
        return log.on({kAttributePort, kAttributeReadPort, kSequencerIndex, kSequencerData, kDacWriteIndex, kDacData,
                       kGraphicsIndex, kGraphicsData, 0x3D0, kCrtcIndex, kCrtcData, kInputStatus});
    }

    void fill_planes(uint8_t value) {
        for (int k = 0; k < 4; ++k) std::memset(plane(k), value, 65536);
    }

    // Bytes of plane k in [first, first + length) that differ from the sentinel.
    size_t written(int k, uint16_t first, uint16_t length) {
        size_t count = 0;
        for (uint16_t i = 0; i < length; ++i) count += plane(k)[uint16_t(first + i)] != kSentinel;
        return count;
    }

    PortLog log{machine};
};

uint8_t never_sentinel(int x, int y) {
    const uint8_t v = scrambled(x, y);
    return v == kSentinel ? uint8_t(kSentinel - 1) : v;
}

struct RepackCase {
    const char* name;
    int width;
    int height;
    std::function<void()> load;
    uint16_t first;   // the store the repack fills
    uint16_t length;  // bytes a plane
};

void PrintTo(const RepackCase& c, std::ostream* out) { *out << c.name; }

class RepackPortsTest : public PortOrderTest, public ::testing::WithParamInterface<RepackCase> {};

// Plane k is selected (map mask index 2, then 1 << k: on the bus the word 0x0102 and the byte
// pair 2, 1 look alike) before any byte of plane k is written and after all of plane k - 1;
// nothing else touches a port, the DAC included.
TEST_P(RepackPortsTest, EachPlaneIsSelectedBeforeItsBytesAndAfterThePlaneBefore) {
    const RepackCase& c = GetParam();
    picture_fixture(c.width, c.height, never_sentinel).write("maps/sheet.bmp");
    fill_planes(kSentinel);
    log.clear();
    int selections = 0;
    std::vector<std::string> order_faults;
    log.on_access = [&](const BusAccess& access) {
        if (!(access.write && access.port == kSequencerData)) return;
        for (int k = 0; k < 4; ++k) {
            const size_t bytes = written(k, c.first, c.length);
            const size_t expected = k < selections ? c.length : 0;
            if (bytes != expected) {
                order_faults.push_back("at selection " + std::to_string(selections) + " plane " + std::to_string(k) +
                                       " has " + std::to_string(bytes) + " bytes written");
            }
        }
        ++selections;
    };
    c.load();
    log.on_access = nullptr;

    PortProgram expected;
    for (int k = 0; k < 4; ++k) expected.out(kSequencerIndex, 0x02).out(kSequencerData, uint8_t(1 << k));
    EXPECT_TRUE(expected.matches(display_accesses()));
    EXPECT_TRUE(order_faults.empty()) << order_faults.front();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(written(k, c.first, c.length), c.length) << "plane " << k;
    EXPECT_EQ(machine.vga().sequencer(0x02), 0x08) << "plane 3 is left selected";
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, RepackPortsTest,
    ::testing::Values(
        RepackCase{"TileSheet", 48, 32, [] { load_tile_sheet("maps/sheet.bmp", 0); }, scene_tile_base, 6 * 64},
        RepackCase{"WindowSheet", 32, 48, [] { load_tile_sheet("maps/sheet.bmp", 1); },
                   uint16_t(scene_tile_base + 0x3800), 4 * 64},
        RepackCase{"Font", 64, 64, [] { load_font("maps/sheet.bmp"); }, font_base, 64 * 16}),
    [](const auto& info) { return std::string(info.param.name); });

struct LatchedCase {
    const char* name;
    std::function<void()> draw;
    int copies;  // latched copies the call makes
    bool draws;  // whether any byte is moved
};

void PrintTo(const LatchedCase& c, std::ostream* out) { *out << c.name; }

class LatchedCopyPortsTest : public PortOrderTest, public ::testing::WithParamInterface<LatchedCase> {
protected:
    void SetUp() override {
        PortOrderTest::SetUp();
        fill_video(5);
        fill_tile_store();
        for (int i = 0; i < 65536; ++i) map_cells[i] = uint8_t(i * 13 % 200);
        map_width = 40;
        map_height = 40;
        // Left as a sprite or a single-plane write might leave them.
        outpw(kSequencerIndex, 0x0302);
        outpw(kGraphicsIndex, 0xFF08);
    }
};

// Map mask 0x0F as the word 0x0F02 to 0x3C4, bit mask 0x00 as the word 0x0008 to 0x3CE, and at
// the end the bit mask back as the word 0x00FF to 0x3CF: 0xFF to 0x3CF, 0x00 to 0x3D0. Video
// memory changes only while the map mask is 0x0F and the bit mask 0x00.
TEST_P(LatchedCopyPortsTest, EveryCopyIsBracketedBySetUpAndBitMaskRestore) {
    const LatchedCase& c = GetParam();
    log.clear();
    std::vector<uint8_t> last = video_snapshot();
    const std::vector<uint8_t> before = last;
    std::vector<std::string> faults;
    // Runs with the registers as the accesses so far left them: what the copies since the last
    // access ran under.
    auto check_changes = [&] {
        std::vector<uint8_t> now = video_snapshot();
        const bool latched = (machine.vga().sequencer(0x02) & 0x0F) == 0x0F && machine.vga().graphics(0x08) == 0x00;
        if (now != last && !latched) faults.push_back("video memory written outside the latched set-up");
        last = std::move(now);
    };
    log.on_access = [&](const BusAccess&) { check_changes(); };
    c.draw();
    check_changes();
    log.on_access = nullptr;

    PortProgram expected;
    for (int i = 0; i < c.copies; ++i) {
        expected.word(kSequencerIndex, 0x0F02).word(kGraphicsIndex, 0x0008).word(kGraphicsData, 0x00FF);
    }
    EXPECT_TRUE(expected.matches(display_accesses()));
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_EQ(video_snapshot() != before, c.draws);
    EXPECT_EQ(machine.vga().sequencer(0x02) & 0x0F, 0x0F) << "the map mask stays on all planes";
    EXPECT_EQ(machine.vga().graphics(0x08), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Blitters, LatchedCopyPortsTest,
    ::testing::Values(
        LatchedCase{"TileRow", [] { draw_tile_row(0, 300, 5); }, 1, true},
        LatchedCase{"TileColumn", [] { draw_tile_column(16, 300, 5); }, 1, true},
        LatchedCase{"ShortTileColumn", [] { draw_short_tile_column(32, 300, 5); }, 1, true},
        LatchedCase{"TileBlock", [] { copy_tile_block(0, 300, 7); }, 1, true},
        LatchedCase{"Loading", [] { print_text(0, 6, "LOADING", 1); }, 1, true},
        LatchedCase{"EmptyText", [] { print_text(0, 0, "", 0); }, 1, false},
        LatchedCase{"EdgeScrollBothAxes",
                    [] {
                        scroll_x = 16;
                        scroll_y = 16;
                        last_edge_x = 0;
                        last_edge_y = 240;
                        scroll_map_edges();
                    },
                    2, true},
        LatchedCase{"WrappedColumn",
                    [] {
                        scroll_x = 16;
                        last_edge_x = 0;
                        wrap_column = 1;
                        scroll_map_columns_wrapped(0);
                    },
                    1, true},
        LatchedCase{"LoopedRowCrossing",
                    [] {
                        scroll_y = -32;
                        last_edge_y = -16;
                        row_draw_phase = 0;
                        map_cursor = 0;
                        scroll_map_rows_looped();
                        scroll_map_rows_looped();
                    },
                    2, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
