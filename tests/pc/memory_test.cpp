// Conventional memory and the far heap: paragraph blocks, zero fill, out-of-memory paths, the
// shrinking reallocation, release with coalescing, and the host's view of far pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "pc/memory.h"
#include "support/machine_test.h"

namespace {

using pc::Memory;

// Flat address of a far pointer: 0x1234:0005 gives 0x12340 + 5 = 0x12345. The unsigned factor
// widens the segment first, so the product isn't cut to 16 bits.
constexpr uint32_t linear(FarPtr pointer) { return pointer.segment * 16u + pointer.offset; }

TEST(FarHeap, BlocksArePlacedWholeParagraphsApartAboveTheMachinesLowMemory) {
    Memory memory(64);
    const FarPtr one = memory.far_calloc(1, 1);
    const FarPtr seventeen = memory.far_calloc(17, 1);
    const FarPtr next = memory.far_calloc(4, 8);
    ASSERT_TRUE(one && seventeen && next);
    EXPECT_EQ(one.offset, 0);
    EXPECT_EQ(one.segment, Memory::kHeapSegment);
    EXPECT_GE(linear(one), Memory::kStackSegment * 16u + Memory::kStackTop) << "above the CPU's stack";
    EXPECT_EQ(seventeen.segment, one.segment + 1) << "one byte takes a whole paragraph";
    EXPECT_EQ(next.segment, seventeen.segment + 2) << "17 bytes take two";
    // The heap is charged in whole paragraphs: 1 for the single byte, 2 for the 17 bytes and 2 for
    // 4 * 8 = 32 bytes, so 5 * 16 = 80 bytes are gone.
    EXPECT_EQ(memory.free_bytes(), 64u * 1024 - 5 * 16);
}

TEST(FarHeap, AllocationIsZeroFilledEvenWhereABlockWasUsedBefore) {
    Memory memory(64);
    const FarPtr dirty = memory.far_calloc(1, 1000);
    std::memset(memory.bytes(dirty), 0xAA, 1000);
    memory.far_free(dirty);
    const FarPtr again = memory.far_calloc(100, 10);
    // This has to hold before the zero check means anything: a block placed elsewhere would lie on
    // memory that the 0xAA fill had not touched.
    ASSERT_EQ(again, dirty);
    const uint8_t* bytes = memory.bytes(again);
    EXPECT_TRUE(std::all_of(bytes, bytes + 1000, [](uint8_t b) { return b == 0; }));
}

// One heap size and two requests made in turn with nothing freed between them. The second outcome
// thus depends on whether the first block was granted and on what its rounding to paragraphs left
// over.
struct Exhaustion {
    unsigned heap_kb;
    size_t first, second;  // sizes of two blocks asked for in turn
    bool first_fits, second_fits;
};

void PrintTo(const Exhaustion& c, std::ostream* os) {
    *os << c.heap_kb << " KB: " << c.first << " then " << c.second << " bytes";
}

class FarHeapExhaustion : public ::testing::TestWithParam<Exhaustion> {};

// The first request passes its size as the element size, the second as the count, so both argument
// positions of far_calloc carry a large value.
TEST_P(FarHeapExhaustion, GivesNullWhenNoFreeRunIsLongEnough) {
    const Exhaustion& c = GetParam();
    Memory memory(c.heap_kb);
    const size_t free_before = memory.free_bytes();
    const FarPtr first = memory.far_calloc(1, c.first);
    EXPECT_EQ(static_cast<bool>(first), c.first_fits);
    if (!c.first_fits) {
        EXPECT_EQ(memory.free_bytes(), free_before) << "a failed allocation takes nothing";
    }
    EXPECT_EQ(static_cast<bool>(memory.far_calloc(c.second, 1)), c.second_fits);
}

// Sizes round up to 16 before they are compared with the heap. In 100 KB (102400 bytes) the first
// 65535 takes 65536 and leaves 36864, too little for the second; 128 KB holds exactly two. 65536
// bytes fill 64 KB to the end, so one more byte fails, while 65537 would need 65552.
INSTANTIATE_TEST_SUITE_P(Sizes, FarHeapExhaustion,
                         ::testing::Values(Exhaustion{40, 65535, 16, false, true},
                                           Exhaustion{100, 65535, 65535, true, false},
                                           Exhaustion{128, 65535, 65535, true, true},
                                           Exhaustion{64, 65536, 1, true, false},
                                           Exhaustion{64, 65537, 1, false, true},
                                           Exhaustion{0, 1, 1, false, false}));

TEST(FarHeap, CountTimesSizeThatOverflowsIsRefused) {
    Memory memory(512);
    // Half the range of size_t, rounded up to a power of two, so that doubling it gives exactly 0
    // in size_t arithmetic. Both argument orders are tried below.
    const size_t huge = std::numeric_limits<size_t>::max() / 2 + 1;
    EXPECT_FALSE(memory.far_calloc(huge, 2)) << "wraps to 0";
    EXPECT_FALSE(memory.far_calloc(2, huge));
    EXPECT_FALSE(memory.far_calloc(size_t{1} << 32, (size_t{1} << 32) + 16)) << "wraps to a small size";
    EXPECT_EQ(memory.free_bytes(), memory.heap_bytes());
}

TEST(FarHeap, IsCutToConventionalMemory) {
    Memory memory(1024);
    // 1024 KB is more than the room there is, so the heap ends where conventional memory ends and
    // its size is what remains above kHeapSegment.
    EXPECT_EQ(memory.heap_bytes(), Memory::kConventionalBytes - Memory::kHeapSegment * 16u);
    const FarPtr all = memory.far_calloc(1, memory.heap_bytes());
    ASSERT_TRUE(all);
    memory.bytes(all)[memory.heap_bytes() - 1] = 1;  // the last byte of 640 KB
    EXPECT_FALSE(memory.far_calloc(1, 1));
}

// Three blocks freed in every order: the holes always merge back into one free run.
class FarHeapCoalescing : public ::testing::TestWithParam<std::array<int, 3>> {};

TEST_P(FarHeapCoalescing, FreeingEveryBlockGivesTheWholeHeapBack) {
    // The blocks take 1875, 1250 and 2500 paragraphs, 90000 of 102400 bytes, so a free run of
    // 12400 bytes stays behind the third. Freeing the third must merge with that run too, and an
    // order such as 0, 2, 1 makes the middle block join holes on both sides.
    Memory memory(100);
    std::array<FarPtr, 3> blocks = {memory.far_calloc(1, 30000), memory.far_calloc(1, 20000),
                                    memory.far_calloc(1, 40000)};
    for (const FarPtr block : blocks) ASSERT_TRUE(block);
    for (const int index : GetParam()) memory.far_free(blocks[index]);
    EXPECT_EQ(memory.free_bytes(), memory.heap_bytes());
    // The free byte count alone could be the sum of separate holes; only an allocation of the full
    // size shows a single run.
    EXPECT_TRUE(memory.far_calloc(1, memory.heap_bytes())) << "one run as long as the heap";
}

INSTANTIATE_TEST_SUITE_P(Orders, FarHeapCoalescing,
                         ::testing::Values(std::array{0, 1, 2}, std::array{0, 2, 1}, std::array{1, 0, 2},
                                           std::array{1, 2, 0}, std::array{2, 0, 1}, std::array{2, 1, 0}));

TEST(FarHeap, AHoleIsReusedFirstFitFromTheBottom) {
    Memory memory(64);
    // 1600 bytes are 100 paragraphs. The 800-byte block later takes the lower 50 of them, and the
    // 50 left can't hold another 1600, so that request has to go above b.
    const FarPtr a = memory.far_calloc(1, 1600);
    const FarPtr b = memory.far_calloc(1, 160);
    memory.far_free(a);
    const FarPtr small = memory.far_calloc(1, 800);
    EXPECT_EQ(small, a);
    const FarPtr too_big_for_the_rest = memory.far_calloc(1, 1600);
    EXPECT_GT(too_big_for_the_rest.segment, b.segment);
}

TEST(FarHeap, LoadAndFreeCyclesReturnTheFreeSizeExactly) {
    Memory memory(200);
    const FarPtr resident = memory.far_calloc(1, 65535);
    const size_t free_before = memory.free_bytes();
    for (int cycle = 0; cycle < 5; ++cycle) {
        std::vector<FarPtr> blocks;
        for (int i = 0; i < 40; ++i) {
            // Requests run from 755 to 1125 bytes, and the reallocation asks for 21 to 528, so
            // each call shrinks its block. The next block can then start in the tail just given
            // back.
            const FarPtr block = memory.far_calloc(1, 755 + 37 * ((cycle * 7 + i) % 11));
            ASSERT_TRUE(block);
            blocks.push_back(memory.far_realloc(block, 21 + (i * 13) % 700));  // shrunk to the code written
        }
        // Varies the order of release: cycle 0 frees all blocks backwards, while cycle 1 frees the
        // first 8 in allocation order and the other 32 backwards. A merge that worked in one
        // direction only would leave the free size or a later cycle short.
        std::reverse(blocks.begin() + cycle * 8 % 40, blocks.end());
        for (const FarPtr block : blocks) memory.far_free(block);
        EXPECT_EQ(memory.free_bytes(), free_before) << "cycle " << cycle;
    }
    memory.far_free(resident);
    EXPECT_EQ(memory.free_bytes(), memory.heap_bytes());
}

TEST(FarRealloc, ShrinksInPlaceKeepingTheBytesAndGivesTheTailBack) {
    Memory memory(64);
    const FarPtr block = memory.far_calloc(1, 3035);
    const FarPtr after = memory.far_calloc(1, 16);
    // A factor of 7 gives 256 different values before the pattern repeats, so bytes shifted by a
    // small distance would be noticed.
    for (int i = 0; i < 3035; ++i) memory.bytes(block)[i] = static_cast<uint8_t>(i * 7);
    const size_t free_before = memory.free_bytes();

    const FarPtr shrunk = memory.far_realloc(block, 195);
    EXPECT_EQ(shrunk, block);
    EXPECT_EQ(memory.free_bytes(), free_before + (190 - 13) * 16u) << "190 paragraphs down to 13";
    for (int i = 0; i < 195; ++i) ASSERT_EQ(memory.bytes(shrunk)[i], static_cast<uint8_t>(i * 7)) << i;

    // The tail is a hole between the shrunk block and the next one.
    const FarPtr in_tail = memory.far_calloc(1, 177 * 16);
    // 177 paragraphs is the exact length of the hole, 190 - 13, so this block touches both
    // neighbours and first fit has no lower place for it.
    EXPECT_EQ(in_tail.segment, block.segment + 13);
    EXPECT_EQ(in_tail.segment + 177, after.segment);
}

TEST(FarRealloc, GrowingMovesTheBytesOrFailsLeavingTheBlock) {
    Memory memory(8);
    const FarPtr block = memory.far_calloc(1, 100);
    // The result is dropped on purpose: the block stays allocated for the life of the heap and
    // keeps the first one from growing in place.
    memory.far_calloc(1, 16);  // the paragraphs after it are taken
    std::memcpy(memory.bytes(block), "compiled", 9);

    const FarPtr grown = memory.far_realloc(block, 2000);
    ASSERT_TRUE(grown);
    EXPECT_NE(grown, block);
    EXPECT_STREQ(reinterpret_cast<const char*>(memory.bytes(grown)), "compiled");
    // 100 bytes occupy 7 paragraphs, 112 bytes, so the check starts behind the slack of the old
    // block and covers only memory that the growth added.
    const uint8_t* added = memory.bytes(grown) + 112;  // past the old block's 7 paragraphs
    EXPECT_TRUE(std::all_of(added, added + 2000 - 112, [](uint8_t b) { return b == 0; }));

    const size_t free_before = memory.free_bytes();
    // 8 KB is the whole heap, and the 16-byte block still sits in it, so no run can be long
    // enough. The caller keeps the old pointer on failure.
    EXPECT_FALSE(memory.far_realloc(grown, 8 * 1024));
    EXPECT_EQ(memory.free_bytes(), free_before);
    EXPECT_STREQ(reinterpret_cast<const char*>(memory.bytes(grown)), "compiled");
    memory.far_free(grown);  // still a live block
}

TEST(FarRealloc, OfNullAllocatesAndToZeroFrees) {
    Memory memory(64);
    const FarPtr block = memory.far_realloc({}, 40);
    ASSERT_TRUE(block);
    EXPECT_EQ(memory.free_bytes(), memory.heap_bytes() - 48);
    // Null here means the block was released, whereas null from a failed growth leaves it live;
    // the free size below tells the two apart.
    EXPECT_FALSE(memory.far_realloc(block, 0));
    EXPECT_EQ(memory.free_bytes(), memory.heap_bytes());
}

TEST(FarFree, OfNullDoesNothing) {
    Memory memory(64);
    const FarPtr block = memory.far_calloc(1, 100);
    const size_t free_before = memory.free_bytes();
    memory.far_free({});
    EXPECT_EQ(memory.free_bytes(), free_before);
    memory.far_free(block);
    EXPECT_EQ(memory.free_bytes(), memory.heap_bytes());
}

TEST(FarFree, OfAnythingButALiveBlockIsRefusedAndHarmsNothing) {
    Memory memory(64);
    const FarPtr block = memory.far_calloc(1, 100);
    const FarPtr other = memory.far_calloc(1, 100);
    const size_t free_before = memory.free_bytes();
    EXPECT_THROW(memory.far_free(FarPtr{block.segment, 4}), std::invalid_argument) << "inside a block";
    // 100 bytes span 7 paragraphs, so segment + 1 is a well-formed paragraph address that still
    // lies inside the block. Only an exact block start is accepted.
    EXPECT_THROW(memory.far_free(FarPtr{static_cast<uint16_t>(block.segment + 1), 0}), std::invalid_argument);
    EXPECT_THROW(memory.far_free(FarPtr{0x9000, 0}), std::invalid_argument) << "in the free run";
    EXPECT_THROW(memory.far_realloc(FarPtr{0x0040, 0}, 10), std::invalid_argument) << "BIOS data area";
    EXPECT_EQ(memory.free_bytes(), free_before);
    memory.far_free(block);
    EXPECT_THROW(memory.far_free(block), std::invalid_argument) << "freed twice";
    // The neighbour is released normally last, which shows that the refused calls left the heap's
    // records intact.
    memory.far_free(other);
    EXPECT_EQ(memory.free_bytes(), memory.heap_bytes());
}

TEST(ConventionalMemory, FarPointersSeeSegmentTimesSixteenPlusOffset) {
    Memory memory(64);
    memory.conventional()[0x12345] = 0x5A;
    EXPECT_EQ(*memory.bytes(FarPtr{0x1234, 0x0005}), 0x5A);
    EXPECT_EQ(*memory.bytes(FarPtr{0x1000, 0x2345}), 0x5A) << "another name for the same byte";
    // 0x9FFF0 + 0xF = 0x9FFFF is the last conventional byte. The two pointers below both come to
    // 0xA0000, one by segment and one by offset, so the limit applies to the sum.
    EXPECT_EQ(memory.bytes(FarPtr{0x9FFF, 0x000F}), memory.conventional() + 0x9FFFF);
    EXPECT_THROW(memory.bytes(FarPtr{0xA000, 0}), std::out_of_range);
    EXPECT_THROW(memory.bytes(FarPtr{0x9FFF, 0x0010}), std::out_of_range);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
// Clang's test sits in a branch of its own because a preprocessor without __has_feature could not
// parse the call.
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// What the sanitizer build reports: any byte of the heap the program did not ask for, or gave
// back. The bytes asked for stay usable, whatever their neighbours.
TEST(FarHeapUnderAddressSanitizer, BytesNoBlockAskedForAreReportedWhereTheyAreTouched) {
    // A run-time skip, so the body below is still compiled in builds without the sanitizer.
    if (!kAddressSanitizer) GTEST_SKIP() << "a build without AddressSanitizer does not watch the heap";
    Memory memory(64);
    const FarPtr block = memory.far_calloc(1, 100);
    // Volatile keeps the compiler from dropping reads whose value is unused; without the access
    // there would be no report.
    volatile uint8_t* bytes = memory.bytes(block);
    bytes[0] = 1;
    bytes[99] = 1;
    // EXPECT_DEATH runs its statement in a child process, so the test itself goes on with the heap
    // as it was. Byte 100 lies in the 12 bytes between the request and the paragraph end at 112.
    EXPECT_DEATH(bytes[100] = 1, "use-after-poison") << "the tail of its last paragraph";
    EXPECT_DEATH((void)bytes[112], "use-after-poison") << "the free paragraph after it";

    const FarPtr shrunk = memory.far_realloc(block, 10);
    ASSERT_EQ(shrunk, block);
    EXPECT_EQ(bytes[9], 0);
    EXPECT_DEATH((void)bytes[10], "use-after-poison") << "cut off by the shrink";

    // Free memory follows the block, yet the growth is expected to move it: bytes still holds the
    // old address, which must be reported from here on.
    const FarPtr grown = memory.far_realloc(block, 5000);
    volatile uint8_t* moved = memory.bytes(grown);
    moved[4999] = 1;
    EXPECT_DEATH((void)bytes[0], "use-after-poison") << "the block it moved from";

    memory.far_free(grown);
    EXPECT_DEATH((void)moved[0], "use-after-poison") << "freed";
}

// The machine's heap is sized by its configuration and reached through pc.h.
class SmallHeapMachine : public MachineTest {
protected:
    // 40 KB is 40960 bytes, less than the 65535 asked for first, so an ordinary request can run
    // out of memory.
    SmallHeapMachine() : MachineTest(pc::MachineConfig{.far_heap_kb = 40}) {}
};

TEST_F(SmallHeapMachine, TheConfiguredSizeReachesTheOutOfMemoryPath) {
    EXPECT_FALSE(far_calloc(65535, 1));
    const FarPtr block = far_calloc(1000, 40);
    ASSERT_TRUE(block);
    far_bytes(block)[39999] = 1;
    // The far pointer and the host pointer must name the same byte of the machine's memory, not a
    // copy.
    EXPECT_EQ(far_bytes(block), machine.memory().conventional() + linear(block));
    // 40000 bytes are exactly 2500 paragraphs, which leaves 960 bytes; 1000 bytes would need 1008.
    EXPECT_FALSE(far_calloc(1, 1000)) << "40 000 of 40 960 bytes taken";
    far_free(block);
    EXPECT_EQ(machine.memory().free_bytes(), 40u * 1024);
}

}  // namespace
