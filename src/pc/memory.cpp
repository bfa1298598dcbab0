#include "memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace pc {

namespace {

// The heap is one host array, so AddressSanitizer alone would let the demo read or write past
// a far block into its neighbour unseen. Under it, every byte of the heap that no block asked
// for (free paragraphs, and the tail of a block's last paragraph) is poisoned, and such an
// access is reported where it happens. Elsewhere these do nothing.
void poison(uint8_t* begin, size_t bytes) { ASAN_POISON_MEMORY_REGION(begin, bytes); }
void unpoison(uint8_t* begin, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(begin, bytes); }

constexpr uint32_t kTopParagraph = Memory::kConventionalBytes / Memory::kParagraph;

std::string describe(FarPtr pointer) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", pointer.segment, pointer.offset);
    return text;
}

}  // namespace

void Memory::UnpoisonedDelete::operator()(uint8_t* p) const {
    unpoison(p, kConventionalBytes);
    delete[] p;
}

Memory::Memory(unsigned far_heap_kb) : memory_(new uint8_t[kConventionalBytes]()) {
    const uint64_t wanted = static_cast<uint64_t>(far_heap_kb) * (1024 / kParagraph);
    heap_paragraphs_ = static_cast<uint32_t>(std::min<uint64_t>(wanted, kTopParagraph - kHeapSegment));
    if (heap_paragraphs_ > 0) blocks_.emplace(kHeapSegment, Block{heap_paragraphs_, false});
    poison(memory_.get() + kHeapSegment * kParagraph, heap_bytes());
}

void Memory::hand_out(uint32_t first_paragraph, uint32_t paragraphs, size_t bytes) {
    uint8_t* block = memory_.get() + first_paragraph * kParagraph;
    unpoison(block, bytes);
    poison(block + bytes, paragraphs * kParagraph - bytes);
}

FarPtr Memory::far_calloc(size_t count, size_t size) {
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size) return {};
    const size_t bytes = count * size;
    if (bytes > heap_bytes()) return {};
    const uint32_t paragraphs = std::max<uint32_t>(1, static_cast<uint32_t>((bytes + kParagraph - 1) / kParagraph));

    // First fit, lowest address first, as a DOS allocator walks its arena.
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        Block& block = it->second;
        if (block.used || block.paragraphs < paragraphs) continue;
        if (block.paragraphs > paragraphs) {
            blocks_.emplace_hint(std::next(it), it->first + paragraphs, Block{block.paragraphs - paragraphs, false});
        }
        block = Block{paragraphs, true};
        uint8_t* start = memory_.get() + it->first * kParagraph;
        unpoison(start, static_cast<size_t>(paragraphs) * kParagraph);
        std::memset(start, 0, static_cast<size_t>(paragraphs) * kParagraph);
        hand_out(it->first, paragraphs, bytes);
        return FarPtr{static_cast<uint16_t>(it->first), 0};
    }
    return {};
}

FarPtr Memory::far_realloc(FarPtr pointer, size_t size) {
    if (!pointer) return far_calloc(1, size);
    auto it = find_block(pointer, "far_realloc");
    if (size == 0) {
        release(it);
        return {};
    }
    const uint64_t paragraphs = (static_cast<uint64_t>(size) + kParagraph - 1) / kParagraph;
    Block& block = it->second;
    if (paragraphs <= block.paragraphs) {
        if (paragraphs < block.paragraphs) {
            const uint32_t tail = it->first + static_cast<uint32_t>(paragraphs);
            auto rest = blocks_.emplace_hint(std::next(it), tail,
                                             Block{block.paragraphs - static_cast<uint32_t>(paragraphs), true});
            block.paragraphs = static_cast<uint32_t>(paragraphs);
            release(rest);
        }
        hand_out(it->first, block.paragraphs, size);
        return pointer;
    }
    const FarPtr moved = far_calloc(1, size);
    if (!moved) return {};
    // The whole old block moves, the tail of its last paragraph included.
    unpoison(bytes(pointer), static_cast<size_t>(block.paragraphs) * kParagraph);
    std::memcpy(bytes(moved), bytes(pointer), static_cast<size_t>(block.paragraphs) * kParagraph);
    release(it);
    return moved;
}

void Memory::far_free(FarPtr pointer) {
    if (!pointer) return;
    release(find_block(pointer, "far_free"));
}

Memory::Blocks::iterator Memory::find_block(FarPtr pointer, const char* operation) {
    auto it = blocks_.find(pointer.segment);
    if (pointer.offset != 0 || it == blocks_.end() || !it->second.used) {
        throw std::invalid_argument(std::string(operation) + ": " + describe(pointer) +
                                    " is not a block of the far heap");
    }
    return it;
}

void Memory::release(Blocks::iterator it) {
    poison(memory_.get() + it->first * kParagraph, static_cast<size_t>(it->second.paragraphs) * kParagraph);
    it->second.used = false;
    auto next = std::next(it);
    if (next != blocks_.end() && !next->second.used) {
        it->second.paragraphs += next->second.paragraphs;
        blocks_.erase(next);
    }
    if (it != blocks_.begin()) {
        auto previous = std::prev(it);
        if (!previous->second.used) {
            previous->second.paragraphs += it->second.paragraphs;
            blocks_.erase(it);
        }
    }
}

size_t Memory::free_bytes() const {
    size_t paragraphs = 0;
    for (const auto& [first, block] : blocks_) {
        if (!block.used) paragraphs += block.paragraphs;
    }
    return paragraphs * kParagraph;
}

uint8_t* Memory::bytes(FarPtr pointer) {
    const uint32_t linear = pointer.segment * kParagraph + pointer.offset;
    if (linear >= kConventionalBytes) {
        throw std::out_of_range("far pointer " + describe(pointer) + " lies beyond conventional memory");
    }
    return memory_.get() + linear;
}

}  // namespace pc
