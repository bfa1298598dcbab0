// The sprite compiler's output, byte for byte and as decoded by an independent disassembler.
#include <gtest/gtest.h>

#include <vector>

#include "sprites/sprites.h"
#include "sprites/sprite_frames.h"

#ifdef ZOBRAVINE_HAVE_CAPSTONE
#include <capstone/capstone.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

Bytes compile(const TestFrame& frame) {
    const Bytes input = frame.cut();
    Bytes out(sprite_code_bound(uint16_t(frame.size)), 0xAA);
    const uint16_t length = sprite_compile(84, input.data(), out.data());
    EXPECT_LE(length, out.size());
    // Nothing written beyond the length returned.
    for (size_t i = length; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAA) << "byte " << i;
    out.resize(length);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kStep = {0xD0, 0xC0, 0x83, 0xD6, 0x00};
const Bytes kOut = {0xEE};
const Bytes kRetf = {0xCB};

TEST(SpriteCompiler, MixedPlanesAndAFarRow) {
    TestFrame frame(8);
    frame.at(0, 0) = 1;
    frame.at(0, 4) = 2;
    frame.at(0, 1) = 3;
    frame.at(5, 2) = 4;
    EXPECT_EQ(compile(frame), concat({{0xC7, 0x44, 0x80, 0x01, 0x02}, kStep, kOut, {0xC6, 0x44, 0x80, 0x03},
                                      kStep, kOut, {0xC6, 0x84, 0x24, 0x01, 0x04}, kRetf}));
}

TEST(SpriteCompiler, PixelInLastPlaneStepsThreeTimesWithOneOut) {
    TestFrame frame(8);
    frame.at(0, 3) = 9;
    EXPECT_EQ(compile(frame), concat({kStep, kStep, kStep, kOut, {0xC6, 0x44, 0x80, 0x09}, kRetf}));
}

TEST(SpriteCompiler, PixelAtOriginNeedsNoPlaneStep) {
    TestFrame frame(8);
    frame.at(0, 0) = 5;
    EXPECT_EQ(compile(frame), (Bytes{0xC6, 0x44, 0x80, 0x05, 0xCB}));
}

TEST(SpriteCompiler, EmptyFramesCompileToRetfAlone) {
    for (int size : {8, 16, 32}) EXPECT_EQ(compile(TestFrame(size)), kRetf) << size;
}

TEST(SpriteCompiler, EmptyPlaneZeroStartsWithOnePlaneStep) {
    TestFrame frame(8);
    for (int row = 0; row < 8; ++row) {
        frame.at(row, 1) = 7;
        frame.at(row, 5) = 8;
    }
    const Bytes code = compile(frame);
    ASSERT_GE(code.size(), 7u);
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 6), concat({kStep, kOut}));
    EXPECT_EQ(Bytes(code.begin() + 6, code.begin() + 11), (Bytes{0xC7, 0x44, 0x80, 0x07, 0x08}));
}

TEST(SpriteCompiler, ThreeOpaqueThenTransparentIsAWordThenAByte) {
    TestFrame frame(16);
    // Plane 2 of row 1: columns 2, 6, 10 opaque, 14 transparent.
    frame.at(1, 2) = 0x21;
    frame.at(1, 6) = 0x22;
    frame.at(1, 10) = 0x23;
    const Bytes expected = concat({kStep, kStep, kOut,
                                   {0xC7, 0x44, uint8_t(84 - 128), 0x21, 0x22},
                                   {0xC6, 0x44, uint8_t(84 + 2 - 128), 0x23}, kRetf});
    EXPECT_EQ(compile(frame), expected);
}

TEST(SpriteCompiler, PairsNeverSpanRowsOrPlanes) {
    TestFrame frame(8);
    // Column 4 of row 0 and column 0 of row 1 are neighbours in memory order, yet in different
    // rows; columns 0 and 1 are adjacent pixels, yet in different planes.
    frame.at(0, 4) = 1;
    frame.at(1, 0) = 2;
    frame.at(1, 1) = 3;
    EXPECT_EQ(compile(frame), concat({{0xC6, 0x44, uint8_t(1 - 128), 0x01}, {0xC6, 0x44, uint8_t(84 - 128), 0x02},
                                      kStep, kOut, {0xC6, 0x44, uint8_t(84 - 128), 0x03}, kRetf}));
}

// d = 84 r + k - 128: the 8-bit form ends at d = 127 (row 3, k = 3 of a 32-pixel frame).
struct DisplacementCase {
    int row, k;
    Bytes store;
};

TEST(SpriteCompiler, DisplacementFormFollowsItsRange) {
    const DisplacementCase cases[] = {
        {0, 0, {0xC6, 0x44, 0x80, 0x5A}},
        {3, 3, {0xC6, 0x44, 0x7F, 0x5A}},
        {3, 4, {0xC6, 0x84, 0x80, 0x00, 0x5A}},
        {4, 0, {0xC6, 0x84, 0xD0, 0x00, 0x5A}},
        {31, 7, {0xC6, 0x84, 0xB3, 0x09, 0x5A}},  // 31 x 84 + 7 - 128 = 2483
    };
    for (const DisplacementCase& c : cases) {
        TestFrame frame(32);
        frame.at(c.row, 4 * c.k) = 0x5A;
        EXPECT_EQ(compile(frame), concat({c.store, kRetf})) << "row " << c.row << " k " << c.k;
    }
}

TEST(SpriteCompiler, WordStoreUsesLongFormBeyondItsRange) {
    TestFrame frame(32);
    frame.at(3, 16) = 1;  // k = 4, d = 128
    frame.at(3, 20) = 2;
    EXPECT_EQ(compile(frame), (Bytes{0xC7, 0x84, 0x80, 0x00, 0x01, 0x02, 0xCB}));
}

TEST(SpriteCompiler, OpaqueFramesReachTheLongestLengths) {
    const std::pair<int, size_t> longest[] = {{8, 195}, {16, 755}, {32, 3035}};
    for (auto [size, length] : longest) {
        TestFrame frame(size);
        for (uint8_t& pixel : frame.pixels) pixel = 0x3C;
        EXPECT_EQ(compile(frame).size(), length) << size;
    }
}

#ifdef ZOBRAVINE_HAVE_CAPSTONE

// Decodes each routine with capstone and admits only the instruction forms the drawing code
// is made of, each in its shortest encoding, with the routine ending at its one RETF.
class DecodedRoutine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(cs_open(CS_ARCH_X86, CS_MODE_16, &handle), CS_ERR_OK);
        cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
    }
    void TearDown() override { cs_close(&handle); }

    csh handle = 0;
};

TEST_F(DecodedRoutine, OnlyTheDrawingFormsAddingUpToTheLength) {
    for (const TestFrame& frame : varied_frames()) {
        const Bytes code = compile(frame);
        cs_insn* insns = nullptr;
        const size_t count = cs_disasm(handle, code.data(), code.size(), 0, 0, &insns);
        ASSERT_GT(count, 0u);
        size_t decoded_bytes = 0;
        int plane = 0, outs = 0, stored_pixels = 0;
        bool step_pending = false;
        for (size_t i = 0; i < count; ++i) {
            const cs_insn& insn = insns[i];
            const cs_x86& x86 = insn.detail->x86;
            decoded_bytes += insn.size;
            SCOPED_TRACE(std::string(insn.mnemonic) + " " + insn.op_str);
            const bool last = i + 1 == count;
            EXPECT_EQ(insn.id == X86_INS_RETF, last);
            switch (insn.id) {
            case X86_INS_ROL:
                ASSERT_EQ(x86.op_count, 2);
                EXPECT_EQ(x86.operands[0].reg, X86_REG_AL);
                EXPECT_EQ(x86.operands[1].imm, 1);
                ASSERT_LT(i + 1, count);
                EXPECT_EQ(insns[i + 1].id, X86_INS_ADC);  // the carry out of plane 3 goes to SI
                ++plane;
                step_pending = true;
                break;
            case X86_INS_ADC:
                ASSERT_EQ(x86.op_count, 2);
                EXPECT_EQ(x86.operands[0].reg, X86_REG_SI);
                EXPECT_EQ(x86.operands[1].imm, 0);
                break;
            case X86_INS_OUT:
                ASSERT_EQ(x86.op_count, 2);
                EXPECT_EQ(x86.operands[0].reg, X86_REG_DX);
                EXPECT_EQ(x86.operands[1].reg, X86_REG_AL);
                EXPECT_TRUE(step_pending) << "OUT without a plane step before it";
                step_pending = false;
                ++outs;
                break;
            case X86_INS_MOV: {
                EXPECT_FALSE(step_pending) << "store before the OUT of its plane";
                ASSERT_EQ(x86.op_count, 2);
                const cs_x86_op& target = x86.operands[0];
                ASSERT_EQ(target.type, X86_OP_MEM);
                EXPECT_EQ(target.mem.base, X86_REG_SI);
                EXPECT_EQ(target.mem.index, X86_REG_INVALID);
                EXPECT_EQ(target.mem.segment, X86_REG_INVALID);
                ASSERT_EQ(x86.operands[1].type, X86_OP_IMM);
                const bool short_form = target.mem.disp >= -128 && target.mem.disp <= 127;
                ASSERT_TRUE(target.size == 1 || target.size == 2);
                EXPECT_EQ(insn.size, 1 + 1 + (short_form ? 1 : 2) + target.size) << "not the shortest form";
                // No store covers a transparent pixel.
                const int64_t value = x86.operands[1].imm;
                EXPECT_NE(value & 0xFF, 0);
                if (target.size == 2) {
                    EXPECT_NE((value >> 8) & 0xFF, 0);
                }
                stored_pixels += target.size;
                break;
            }
            case X86_INS_RETF:
                EXPECT_EQ(x86.op_count, 0);
                break;
            default:
                ADD_FAILURE() << "unexpected instruction";
            }
        }
        EXPECT_EQ(decoded_bytes, code.size()) << "the disassembler stopped inside the routine";
        EXPECT_LE(plane, 3);
        EXPECT_LE(outs, plane);
        int opaque = 0;
        for (uint8_t pixel : frame.pixels) opaque += pixel != 0;
        EXPECT_EQ(stored_pixels, opaque) << "size " << frame.size;
        cs_free(insns, count);
    }
}

#endif

}  // namespace
