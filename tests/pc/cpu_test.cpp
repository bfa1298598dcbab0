// The 8086: far calls into code in conventional memory, video memory through the VGA, IN/OUT on
// the port bus, register hand-over, and the ways a bad block ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <stdexcept>
#include <vector>

#include "pc/cpu.h"
#include "pc/memory.h"
#include "pc/vga.h"
#include "support/machine_test.h"

namespace {

using ::testing::HasSubstr;

// The sprite routine of four pixels: (0,0) = 1 and (4,0) = 2 as one word store in the first
// plane, a plane step, (1,0) = 3, a plane step, (2,5) = 4 through a 16-bit displacement.
const std::vector<uint8_t> kFourPixels = {0xC7, 0x44, 0x80, 0x01, 0x02, 0xD0, 0xC0, 0x83, 0xD6,
                                          0x00, 0xEE, 0xC6, 0x44, 0x80, 0x03, 0xD0, 0xC0, 0x83,
                                          0xD6, 0x00, 0xEE, 0xC6, 0x84, 0x24, 0x01, 0x04, 0xCB};
constexpr uint16_t kStride = 84;
constexpr uint8_t kPlaneMasks[4] = {0x11, 0x22, 0x44, 0x88};

class CpuTest : public MachineTest {
protected:
    // Code is put into a far heap block, as the program does with what it compiles.
    FarPtr load(const std::vector<uint8_t>& code) {
        const FarPtr block = far_calloc(code.size(), 1);
        EXPECT_TRUE(block);
        std::memcpy(far_bytes(block), code.data(), code.size());
        return block;
    }
    // Mode X as the program makes it: mode 0x13 with chain-4 and odd/even off.
    void unchain() {
        bios_set_video_mode(0x13);
        outpw(0x3C4, 0x0604);
    }
    uint8_t pixel(int x, int row, uint16_t base) {
        return machine.vga().plane(x & 3)[static_cast<uint16_t>(base + kStride * row + (x >> 2))];
    }
    int nonzero_bytes() {
        int count = 0;
        for (int k = 0; k < 4; ++k) {
            for (int offset = 0; offset < 0x10000; ++offset) count += machine.vga().plane(k)[offset] != 0;
        }
        return count;
    }
};

// The routine is entered at every plane a sprite can start on; the column-0 plane is x AND 3.
class SpriteRoutineTest : public CpuTest, public ::testing::WithParamInterface<int> {};

TEST_P(SpriteRoutineTest, WritesExactlyItsPixelsAndKeepsWhatItMayNotChange) {
    unchain();
    const int x = 40 + GetParam();  // pixel column of the frame's left edge
    const uint16_t row = 240;
    const uint16_t base = static_cast<uint16_t>(row * kStride);
    const uint8_t mask = kPlaneMasks[x & 3];
    outpw(0x3C4, static_cast<uint16_t>(mask << 8 | 0x02));

    Registers registers;
    registers.ax = static_cast<uint16_t>(0x5A00 | mask);
    registers.bx = 0x1234;
    registers.cx = 0xBEEF;
    registers.dx = 0x3C5;
    registers.si = static_cast<uint16_t>(128 + base + (x >> 2));
    registers.di = 0x4321;
    registers.bp = 0x7777;
    registers.ds = 0xA000;
    registers.es = 0x2468;
    const Registers before = registers;
    far_call(load(kFourPixels), registers);

    EXPECT_EQ(pixel(x + 0, 0, base), 1);
    EXPECT_EQ(pixel(x + 4, 0, base), 2);
    EXPECT_EQ(pixel(x + 1, 0, base), 3);
    EXPECT_EQ(pixel(x + 2, 5, base), 4);
    EXPECT_EQ(nonzero_bytes(), 4) << "nothing but the four pixels is written";

    // Two plane steps: AL has turned twice and SI moved on each time the mask wrapped.
    const uint8_t turned = static_cast<uint8_t>(mask << 2 | mask >> 6);
    EXPECT_EQ(registers.ax & 0xFF, turned);
    EXPECT_EQ(registers.si, before.si + ((x & 3) + 2) / 4);
    EXPECT_EQ(machine.vga().sequencer(0x02), turned) << "the map mask is the last one sent";
    EXPECT_EQ(registers.ax >> 8, before.ax >> 8);
    EXPECT_EQ(registers.bx, before.bx);
    EXPECT_EQ(registers.cx, before.cx);
    EXPECT_EQ(registers.dx, before.dx);
    EXPECT_EQ(registers.di, before.di);
    EXPECT_EQ(registers.bp, before.bp);
    EXPECT_EQ(registers.ds, before.ds);
    EXPECT_EQ(registers.es, before.es);
}

INSTANTIATE_TEST_SUITE_P(StartPlanes, SpriteRoutineTest, ::testing::Values(0, 1, 2, 3));

TEST_F(CpuTest, EveryOutIsAnIsaCycleOnTheBus) {
    unchain();
    outpw(0x3C4, 0x1102);
    Registers registers;
    registers.ax = 0x11;
    registers.dx = 0x3C5;
    registers.si = 128;
    registers.ds = 0xA000;
    const pc::Nanos start = machine.now();
    far_call(load(kFourPixels), registers);
    EXPECT_EQ(machine.now() - start, 2 * pc::kPortAccessCost) << "two OUTs, and stores cost no bus time here";
}

TEST_F(CpuTest, WordPortAccessIsTwoByteCyclesLowFirst) {
    // OUT DX,AX at 0x3C4 selects index 2 and writes the map mask; IN AL,DX at 0x3C5 reads it
    // back into BL; IN AX,DX at 0x3C4 reads the index, then the data at 0x3C5.
    const std::vector<uint8_t> code = {
        0xBA, 0xC4, 0x03,  // MOV DX,03C4
        0xB8, 0x02, 0x0B,  // MOV AX,0B02
        0xEF,              // OUT DX,AX
        0x42,              // INC DX
        0xEC,              // IN AL,DX
        0x88, 0xC3,        // MOV BL,AL
        0x4A,              // DEC DX
        0xED,              // IN AX,DX
        0xCB,              // RETF
    };
    Registers registers;
    const pc::Nanos start = machine.now();
    far_call(load(code), registers);
    EXPECT_EQ(machine.vga().sequencer(0x02), 0x0B);
    EXPECT_EQ(registers.bx & 0xFF, 0x0B);
    EXPECT_EQ(registers.ax, 0x0B02) << "low byte from 0x3C4, high byte from 0x3C5";
    EXPECT_EQ(machine.now() - start, 5 * pc::kPortAccessCost);
}

TEST_F(CpuTest, VideoWordReadIsTwoByteReadsLowFirst) {
    unchain();
    machine.vga().plane(2)[0x100] = 0x34;
    machine.vga().plane(2)[0x101] = 0x12;
    machine.vga().plane(1)[0x101] = 0x99;
    outpw(0x3CE, 0x0204);  // read map select: plane 2
    const std::vector<uint8_t> code = {0x8B, 0x04, 0xCB};  // MOV AX,[SI]; RETF
    Registers registers;
    registers.ds = 0xA000;
    registers.si = 0x100;
    far_call(load(code), registers);
    EXPECT_EQ(registers.ax, 0x1234);
    EXPECT_EQ(machine.vga().latch(1), 0x99) << "the second byte read loaded the latches last";
}

TEST_F(CpuTest, RegistersGoInAndComeBackByName) {
    // Every register is swapped with another, so a register routed to the wrong place shows.
    const std::vector<uint8_t> code = {
        0x93,              // XCHG AX,BX
        0x87, 0xCA,        // XCHG CX,DX
        0x87, 0xF7,        // XCHG SI,DI
        0x81, 0xF5, 0xFF, 0x00,  // XOR BP,00FF
        0x1E, 0x06,        // PUSH DS; PUSH ES
        0x1F, 0x07,        // POP DS; POP ES
        0xF5,              // CMC
        0xFD,              // STD
        0xCB,              // RETF
    };
    Registers registers;
    registers.ax = 0x1111;
    registers.bx = 0x2222;
    registers.cx = 0x3333;
    registers.dx = 0x4444;
    registers.si = 0x5555;
    registers.di = 0x6666;
    registers.bp = 0x7700;
    registers.ds = 0x8888;
    registers.es = 0x9999;
    registers.flags = 0x0003;  // CF set
    far_call(load(code), registers);
    EXPECT_EQ(registers.ax, 0x2222);
    EXPECT_EQ(registers.bx, 0x1111);
    EXPECT_EQ(registers.cx, 0x4444);
    EXPECT_EQ(registers.dx, 0x3333);
    EXPECT_EQ(registers.si, 0x6666);
    EXPECT_EQ(registers.di, 0x5555);
    EXPECT_EQ(registers.ds, 0x9999);
    EXPECT_EQ(registers.es, 0x8888);
    // XOR sets PF on 0x77FF (eight ones), clears CF; CMC then sets CF; STD sets DF.
    EXPECT_EQ(registers.bp, 0x77FF);
    EXPECT_EQ(registers.flags & 0x0CC5, 0x0405);
}

TEST_F(CpuTest, ARoutineThatOnlyReturnsChangesNothing) {
    Registers registers;
    registers.ax = 0xA1A1;
    registers.bx = 0xB2B2;
    registers.cx = 0xC3C3;
    registers.dx = 0xD4D4;
    registers.si = 0xE5E5;
    registers.di = 0xF6F6;
    registers.bp = 0x0707;
    registers.ds = 0x1818;
    registers.es = 0x2929;
    registers.flags = 0x08D7;  // OF SF ZF AF PF CF
    const Registers before = registers;
    far_call(load({0xCB}), registers);
    EXPECT_EQ(std::memcmp(&registers, &before, sizeof registers), 0);
}

TEST_F(CpuTest, CodeWrittenWhereFreedCodeRanIsTheCodeThatRuns) {
    const FarPtr first = load({0xB0, 0x11, 0xCB});  // MOV AL,11; RETF
    Registers registers;
    far_call(first, registers);
    ASSERT_EQ(registers.ax & 0xFF, 0x11);

    far_free(first);
    const FarPtr second = load({0xB0, 0x22, 0xCB});  // MOV AL,22; RETF
    ASSERT_EQ(second, first) << "the heap hands the same paragraphs out again";
    far_call(second, registers);
    EXPECT_EQ(registers.ax & 0xFF, 0x22);
}

TEST_F(CpuTest, CodeRewrittenInPlaceRunsAsWritten) {
    const FarPtr code = load({0xB0, 0x11, 0xCB});  // MOV AL,11; RETF
    Registers registers;
    far_call(code, registers);
    ASSERT_EQ(registers.ax & 0xFF, 0x11);
    far_bytes(code)[1] = 0x22;  // the same block, never freed
    far_call(code, registers);
    EXPECT_EQ(registers.ax & 0xFF, 0x22);
}

TEST_F(CpuTest, PortsNoDeviceAnswersFloatForTheCodeToo) {
    // Port 0x60 (the keyboard controller's data) belongs to no device of this machine: the IN
    // goes to our bus, never to the host's, and reads a floating bus.
    std::vector<pc::Machine::PortAccess> bus;
    machine.set_port_monitor([&](const pc::Machine::PortAccess& access) { bus.push_back(access); });
    Registers registers;
    far_call(load({0xE4, 0x60, 0xE6, 0x61, 0xCB}), registers);  // IN AL,60; OUT 61,AL; RETF
    machine.set_port_monitor(nullptr);
    EXPECT_EQ(registers.ax & 0xFF, 0xFF);
    ASSERT_EQ(bus.size(), 2u);
    EXPECT_TRUE(bus[0].port == 0x60 && bus[0].value == 0xFF && !bus[0].write);
    EXPECT_TRUE(bus[1].port == 0x61 && bus[1].value == 0xFF && bus[1].write);
}

TEST_F(CpuTest, BusyWaitOnInputStatusSpinsThroughVirtualTime) {
    bios_set_video_mode(0x13);
    // Wait for the end of a retrace, then for the start of the next one: about one frame.
    const std::vector<uint8_t> code = {
        0xBA, 0xDA, 0x03,  // MOV DX,03DA
        0xEC,              // IN AL,DX
        0xA8, 0x08,        // TEST AL,08
        0x75, 0xFB,        // JNZ -5
        0xEC,              // IN AL,DX
        0xA8, 0x08,        // TEST AL,08
        0x74, 0xFB,        // JZ -5
        0xCB,              // RETF
    };
    int frames = 0;
    machine.set_frame_listener([&](const pc::Frame&) { ++frames; });
    Registers registers;
    far_call(load(code), registers);
    machine.set_frame_listener(nullptr);
    EXPECT_EQ(frames, 1) << "one retrace began while the code waited";
    EXPECT_NE(registers.ax & 0x08, 0);
}

TEST_F(CpuTest, AFaultInsideTheMachineEndsTheCallAndReachesTheCaller) {
    bios_set_video_mode(0x13);
    machine.set_frame_listener([](const pc::Frame&) { throw std::runtime_error("the listener gave up"); });
    const std::vector<uint8_t> wait_for_retrace = {0xBA, 0xDA, 0x03, 0xEC, 0xA8, 0x08, 0x74, 0xFB, 0xCB};
    Registers registers;
    try {
        far_call(load(wait_for_retrace), registers);
        FAIL() << "the fault did not reach the caller";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the listener gave up");
    }
    machine.set_frame_listener(nullptr);
    far_call(load({0xB0, 0x33, 0xCB}), registers);
    EXPECT_EQ(registers.ax & 0xFF, 0x33) << "the CPU runs again after a fault";
}

struct BadBlock {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t ds;
    const char* message;
};

void PrintTo(const BadBlock& bad, std::ostream* os) { *os << bad.name; }

class BadBlockTest : public CpuTest, public ::testing::WithParamInterface<BadBlock> {};

TEST_P(BadBlockTest, EndsWithAnErrorAndLeavesTheCpuUsable) {
    const BadBlock& bad = GetParam();
    Registers registers;
    registers.ds = bad.ds;
    const FarPtr code = load(bad.code);
    try {
        far_call(code, registers);
        FAIL() << "the block ran to an end";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_THAT(message, HasSubstr("far call to"));
        EXPECT_THAT(message, HasSubstr(bad.message));
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
    }
    Registers again;
    far_call(load({0xB0, 0x44, 0xCB}), again);
    EXPECT_EQ(again.ax & 0xFF, 0x44);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadBlockTest,
    ::testing::Values(BadBlock{"EndlessLoop", {0xEB, 0xFE}, 0, "did not return: it ran past 1000000 instructions"},
                      BadBlock{"LoopThatTouchesTheBus", {0xE6, 0x80, 0xEB, 0xFC}, 0, "ran past 1000000 instructions"},
                      BadBlock{"Halt", {0xF4, 0xCB}, 0, "did not return: it halted at"},
                      BadBlock{"SoftwareInterrupt", {0xCD, 0x21, 0xCB}, 0, "INT 21h"},
                      BadBlock{"DivideByZero", {0x31, 0xC9, 0xF7, 0xF1, 0xCB}, 0, "divide error"},  // XOR CX,CX; DIV CX
                      BadBlock{"InvalidOpcode", {0xFF, 0xFF, 0xCB}, 0, "invalid opcode"},
                      BadBlock{"ReadOutsideMemory", {0xA0, 0x00, 0x00, 0xCB}, 0xF000, "read outside memory at F0000"},
                      BadBlock{"WriteOutsideMemory", {0xA2, 0x10, 0x00, 0xCB}, 0xB000, "write outside memory at B0010"},
                      // An 8086 would wrap to offset 0 of the segment; the engine faults as a 286 and later do.
                      BadBlock{"WordAtTheEndOfASegment", {0xA3, 0xFF, 0xFF, 0xCB}, 0x8100,  // MOV [FFFF],AX, above the heap
                               "word access past the end of a segment"},
                      BadBlock{"JumpIntoVideoMemory",
                               {0xEA, 0x00, 0x00, 0x00, 0xA0},  // JMP FAR A000:0000
                               0, "code fetch outside conventional memory at A0000"},
                      BadBlock{"ReturnThatLeavesAWordOnTheStack",
                               {0x50, 0xEA, 0x00, 0x00, 0x50, 0x00},  // PUSH AX; JMP FAR 0050:0000
                               0, "stack"}),
    [](const ::testing::TestParamInfo<BadBlock>& info) { return std::string(info.param.name); });

}  // namespace
