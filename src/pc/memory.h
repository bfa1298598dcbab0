// Conventional memory, 640 KB at linear 0x00000-0x9FFFF, and the far heap that lives in it.
//
// Low memory belongs to the machine: the interrupt vector table (0x0000-0x03FF), the BIOS data
// area (0x0400-0x04FF), then the CPU's return stub and its stack. The far heap starts at the
// first paragraph above them and hands out whole paragraphs, so every block begins at offset 0
// of its own segment. The heap's bookkeeping is kept outside the array, where no stray write of
// the program can corrupt it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "pc_types.h"

namespace pc {

class Memory {
public:
    static constexpr uint32_t kConventionalBytes = 0xA0000;
    static constexpr uint32_t kParagraph = 16;
    // Where a far call returns to: the run ends as the CPU reaches it, and the HLT the CPU
    // keeps there would stop it anyway.
    static constexpr uint16_t kReturnStubSegment = 0x0050;
    // The CPU's stack: SS:SP = 0060:0400 grows down over 0x0600-0x09FF.
    static constexpr uint16_t kStackSegment = 0x0060;
    static constexpr uint16_t kStackTop = 0x0400;
    // The first paragraph of the far heap, above the stack.
    static constexpr uint16_t kHeapSegment = 0x00A0;

    // A heap of `far_heap_kb` kilobytes, cut to what lies between kHeapSegment and 640 KB.
    explicit Memory(unsigned far_heap_kb);
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // A zero-filled block of count x size bytes (at least one paragraph); null when the heap
    // has no free run that long or count x size overflows.
    FarPtr far_calloc(size_t count, size_t size);
    // Shrinks in place and gives the tail back. Growing moves the bytes into a new block (the
    // rest of it zero) and frees the old one; null, the block left as it was, when there is no
    // room. A null block is allocated; a size of 0 frees the block and gives null.
    FarPtr far_realloc(FarPtr block, size_t size);
    // Null does nothing; anything but the start of a live block throws std::invalid_argument.
    void far_free(FarPtr block);

    // Free paragraphs of the heap, in bytes, and its whole size.
    size_t free_bytes() const;
    size_t heap_bytes() const { return static_cast<size_t>(heap_paragraphs_) * kParagraph; }

    // The host's view of segment * 16 + offset; std::out_of_range beyond conventional memory.
    uint8_t* bytes(FarPtr pointer);
    uint8_t* conventional() { return memory_.get(); }  // the 640 KB array, linear address 0

private:
    struct Block {
        uint32_t paragraphs;
        bool used;
    };
    using Blocks = std::map<uint32_t, Block>;  // keyed by first paragraph, covering the heap

    Blocks::iterator find_block(FarPtr block, const char* operation);
    // A live block of `paragraphs` whose first `bytes` the program asked for.
    void hand_out(uint32_t first_paragraph, uint32_t paragraphs, size_t bytes);
    void release(Blocks::iterator block);

    struct UnpoisonedDelete {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], UnpoisonedDelete> memory_;
    uint32_t heap_paragraphs_ = 0;
    Blocks blocks_;
};

}  // namespace pc
