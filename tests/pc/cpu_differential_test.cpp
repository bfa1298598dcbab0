// The machine's CPU against a second, independent 8086 (Unicorn, unicorn_cpu.h) on the code the
// demo runs: routines of the sprite compiler, for frames of 8, 16 and 32 pixels in many patterns,
// drawn at every plane and where their offsets wrap at the top of video memory. Each routine runs
// on two machines set up alike, one per engine; afterwards the two must agree on all of
// conventional memory, the four planes and the latches, the VGA's registers, every port access in
// order, the registers and the virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/memory.h"
#include "pc/vga.h"
#include "sprites/sprite_frames.h"
#include "sprites/sprites.h"
#include "unicorn_cpu.h"

namespace {

constexpr uint16_t kStride = 84;
constexpr uint8_t kPlaneMasks[4] = {0x11, 0x22, 0x44, 0x88};

// One machine in mode X with the same pseudo-random video memory as its twin, interrupts off so
// that neither engine's run can be cut by a timer tick, and a monitor on its port bus.
struct Side {
    pc::Machine machine;
    std::vector<pc::Machine::PortAccess> bus;

    Side() {
        machine.bios().set_echo(false);
        pc::install_machine(&machine);
        bios_set_video_mode(0x13);
        outpw(0x3C4, 0x0604);  // sequencer memory mode: chain-4 and odd/even off
        std::mt19937 random(86);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 0x10000; ++i) machine.vga().plane(k)[i] = static_cast<uint8_t>(random());
        }
        disable();
        pc::install_machine(nullptr);
        machine.set_port_monitor([this](const pc::Machine::PortAccess& access) { bus.push_back(access); });
    }

    // The set-up of a sprite draw: the map mask for the frame's first plane, and the code in a
    // far block of its own (the same block on both sides, since their heaps are used alike).
    FarPtr prepare(const std::vector<uint8_t>& code, uint8_t mask) {
        pc::install_machine(&machine);
        outpw(0x3C4, static_cast<uint16_t>(mask << 8 | 0x02));
        const FarPtr block = far_calloc(code.size(), 1);
        std::memcpy(far_bytes(block), code.data(), code.size());
        pc::install_machine(nullptr);
        return block;
    }

    void release(FarPtr block) { machine.memory().far_free(block); }
};

// The first byte at which two machines' conventional memories differ, or -1. Byte by byte and
// outside AddressSanitizer's view: its build poisons the free paragraphs of the heap, and this
// looks at them too.
__attribute__((no_sanitize("address"))) long first_difference(const uint8_t* a, const uint8_t* b) {
    for (uint32_t i = 0; i < pc::Memory::kConventionalBytes; ++i) {
        if (a[i] != b[i]) return i;
    }
    return -1;
}

struct Placement {
    const char* name;
    uint16_t x;    // pixel column of the frame's left edge
    uint16_t row;  // video-memory row of its top line
};

// Every plane a frame can start on, on the play page; near the top of the planes, where
// [SI+d] wraps past offset FFFF to 0; and at SI = FFFF with x AND 3 = 3, where the first plane
// step's ADC SI,0 itself wraps SI to 0.
const Placement kPlacements[] = {
    {"play page, plane 0", 40, 240},  {"play page, plane 1", 41, 240}, {"play page, plane 2", 42, 240},
    {"play page, plane 3", 43, 240},  {"wrapping, plane 0", 160, 778}, {"wrapping, plane 1", 161, 778},
    {"wrapping, plane 2", 162, 778},  {"wrapping, plane 3", 163, 778}, {"SI at FFFF, plane 3", 223, 778},
};

struct FrameCase {
    std::string name;
    TestFrame frame;
};

void PrintTo(const FrameCase& frame_case, std::ostream* os) { *os << frame_case.name; }

TestFrame patterned(int size, bool (*opaque)(int row, int column)) {
    TestFrame frame(size);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            if (opaque(row, column)) frame.at(row, column) = static_cast<uint8_t>(1 + (row * 37 + column * 11) % 255);
        }
    }
    return frame;
}

std::vector<FrameCase> frame_cases() {
    std::vector<FrameCase> cases;
    const char* densities[] = {"empty", "sparse", "half", "dense", "opaque"};
    const std::vector<TestFrame> varied = varied_frames();
    for (size_t i = 0; i < varied.size(); ++i) {
        cases.push_back({"Random" + std::to_string(varied[i].size) + "_" + densities[i % 5], varied[i]});
    }
    // Runs of three opaque pixels in a plane's row, then a transparent one: a word store, a byte
    // store, and a skipped pixel.
    cases.push_back({"RunsOfThree16", patterned(16, [](int, int column) { return (column / 4) % 4 != 3; })});
    cases.push_back({"Checkerboard32", patterned(32, [](int row, int column) { return (row + column) % 2 == 0; })});
    // Plane 0 empty: the code starts with a plane step; then planes 1 and 3 only, so a run of
    // two steps stands before plane 3.
    cases.push_back({"Planes1And3Only16", patterned(16, [](int, int column) { return column % 4 == 1 || column % 4 == 3; })});
    cases.push_back({"LastPlaneOnly8", patterned(8, [](int, int column) { return column % 4 == 3; })});
    // Row 3 of a 32-pixel frame: plane 0's k = 3 is the last 8-bit displacement, k = 4 the first
    // 16-bit one.
    cases.push_back({"DisplacementBoundary32", patterned(32, [](int row, int column) {
                         return row == 3 && column % 4 == 0 && column >= 8 && column <= 20;
                     })});
    cases.push_back({"BottomRowOnly32", patterned(32, [](int row, int) { return row == 31; })});
    TestFrame four(8);  // the compiler's worked example
    four.at(0, 0) = 1;
    four.at(0, 4) = 2;
    four.at(0, 1) = 3;
    four.at(5, 2) = 4;
    cases.push_back({"FourPixels8", four});
    return cases;
}

class CpuDifferentialTest : public ::testing::TestWithParam<FrameCase> {
protected:
    Side ours;
    Side oracle_side;
    UnicornCpu oracle{oracle_side.machine};
};

TEST_P(CpuDifferentialTest, BothEnginesLeaveTheSameMachine) {
    std::vector<uint8_t> code(size_t(GetParam().frame.size * GetParam().frame.size) * 7 / 2 + 25);
    code.resize(sprite_compile(kStride, GetParam().frame.cut().data(), code.data()));
    std::mt19937 random(GetParam().frame.size);

    for (const Placement& placement : kPlacements) {
        SCOPED_TRACE(placement.name);
        const uint8_t mask = kPlaneMasks[placement.x & 3];
        const FarPtr block = ours.prepare(code, mask);
        ASSERT_EQ(oracle_side.prepare(code, mask), block);

        // The contract's registers, and values in the others that the routine must keep.
        Registers in;
        in.ax = static_cast<uint16_t>(random() & 0xFF00) | mask;
        in.bx = static_cast<uint16_t>(random());
        in.cx = static_cast<uint16_t>(random());
        in.dx = 0x3C5;
        in.si = static_cast<uint16_t>(kStride * placement.row + (placement.x >> 2) + 128);
        in.di = static_cast<uint16_t>(random());
        in.bp = static_cast<uint16_t>(random());
        in.ds = 0xA000;
        in.es = static_cast<uint16_t>(random());
        in.flags = static_cast<uint16_t>(0x0002 | (random() & 0x08D5));  // OF SF ZF AF PF CF at random
        // What the routine must draw, so that two engines doing the same wrong thing still fail:
        // pixel (x + c, row + r) in plane (x + c) AND 3 at offset 84 (row + r) + (x + c) / 4, 16-bit.
        std::vector<uint8_t> drawn[4];
        for (int k = 0; k < 4; ++k) drawn[k].assign(ours.machine.vga().plane(k), ours.machine.vga().plane(k) + 0x10000);
        const TestFrame& frame = GetParam().frame;
        for (int r = 0; r < frame.size; ++r) {
            for (int c = 0; c < frame.size; ++c) {
                const unsigned x = placement.x + c;
                if (frame.at(r, c) != 0) drawn[x & 3][uint16_t(kStride * (placement.row + r) + (x >> 2))] = frame.at(r, c);
            }
        }

        Registers ours_out = in;
        Registers oracle_out = in;
        ours.machine.far_call(block, ours_out);
        oracle.run(block, oracle_out);

        EXPECT_EQ(std::memcmp(&ours_out, &oracle_out, sizeof(Registers)), 0)
            << "AX " << ours_out.ax << "/" << oracle_out.ax << ", SI " << ours_out.si << "/" << oracle_out.si
            << ", flags " << ours_out.flags << "/" << oracle_out.flags;
        EXPECT_EQ(ours_out.bx, in.bx);
        EXPECT_EQ(ours_out.di, in.di);
        EXPECT_EQ(ours_out.es, in.es);
        EXPECT_EQ(ours.machine.now(), oracle_side.machine.now());

        pc::Vga& our_vga = ours.machine.vga();
        pc::Vga& oracle_vga = oracle_side.machine.vga();
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(std::memcmp(our_vga.plane(k), drawn[k].data(), 0x10000), 0) << "plane " << k << " as drawn";
            EXPECT_EQ(std::memcmp(our_vga.plane(k), oracle_vga.plane(k), 0x10000), 0) << "plane " << k;
            EXPECT_EQ(our_vga.latch(k), oracle_vga.latch(k)) << "latch " << k;
        }
        EXPECT_TRUE(our_vga.register_file() == oracle_vga.register_file());
        EXPECT_EQ(first_difference(ours.machine.memory().conventional(), oracle_side.machine.memory().conventional()),
                  -1)
            << "conventional memory";

        ASSERT_EQ(ours.bus.size(), oracle_side.bus.size()) << "port accesses";
        for (size_t i = 0; i < ours.bus.size(); ++i) {
            const pc::Machine::PortAccess& a = ours.bus[i];
            const pc::Machine::PortAccess& b = oracle_side.bus[i];
            EXPECT_TRUE(a.port == b.port && a.value == b.value && a.write == b.write) << "port access " << i;
        }

        ours.release(block);
        oracle_side.release(block);
    }
}

INSTANTIATE_TEST_SUITE_P(SpriteRoutines, CpuDifferentialTest, ::testing::ValuesIn(frame_cases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

}  // namespace
