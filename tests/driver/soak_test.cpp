// Whole loops of the sequence leave the far heap as they found it: every scene frees the sprite
// frames the scene before it loaded into the slots it reuses, so each loop enters state 1 with
// the same free bytes as the first (headless, without the card: about a second a loop).
// bench/soak plays ten loops with and without the card and gives the process's memory too.
#include <gtest/gtest.h>

#include "support/whole_loops.h"

namespace {

constexpr uint64_t kLoopFrames = 17256;

TEST(SoakTest, EveryLoopEntersState1WithTheSameFreeHeap) {
    const std::vector<whole_loops::LoopEntry> entries = whole_loops::run(false, 2);
    ASSERT_EQ(entries.size(), 3u);
    for (size_t k = 1; k < entries.size(); ++k) {
        SCOPED_TRACE("loop " + std::to_string(entries[k].loop));
        EXPECT_EQ(entries[k].frame - entries[k - 1].frame, kLoopFrames) << "a whole loop between the entries";
        EXPECT_EQ(entries[k].heap_free, entries[0].heap_free);
    }
    // The buffers start-up allocates are in use: the heap is not simply empty.
    pc::Machine fresh;
    EXPECT_LT(entries[0].heap_free, fresh.memory().free_bytes());
}

}  // namespace
