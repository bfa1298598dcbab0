// Any bytes as a sprite sheet, cut at each of the three frame sizes: a sheet the loader cannot
// use ends the run through data_file_error (status 1); one it takes is compiled, every frame's
// code is run once on the CPU as a draw, and the slot is freed again.

#include "loader_fuzz.h"
#include "sprites/sprites.h"

namespace {

struct SizeAndSlot {
    uint8_t frame_size;
    uint16_t slot;
};
constexpr SizeAndSlot kSizes[] = {{8, 0}, {16, 4}, {32, 9}};

void release(FarPtr& block) {
    far_free(block);
    block = FarPtr{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pc::Machine machine;
    const std::string& file = fuzz_input_file(data, size);
    for (const SizeAndSlot& s : kSizes) {
        // A block of no bytes keeps a paragraph that nobody owns between the two buffers, so the
        // sanitizer sees an overrun of either.
        FarPtr gap;
        prepare_for_input(machine);
        const int status = machine.run([&] {
            set_mode_x();
            tile_sheet_buffer = far_calloc(kTileSheetBufferAllocation, 1);
            gap = far_calloc(0, 1);
            sprite_slots = far_calloc(kSpriteSlotCount, sizeof(SpriteSlot));
            sprite_load(file.c_str(), s.slot, s.frame_size);
            const SpriteSlot& slot = sprite_slot(s.slot);
            for (uint16_t i = 0; i < slot.frame_count; ++i) {
                sprite_draw_frame(uint16_t(100 + i % 4), 300, far_cast<FarPtr>(slot.frame_code)[i]);
            }
            sprite_free(s.slot);
            return 0;
        });
        expect_taken_or_refused(machine, status, file);
        // data_file_error's shut-down has released the two buffers already; the gap is ours.
        pc::install_machine(&machine);
        release(tile_sheet_buffer);
        release(gap);
        release(sprite_slots);
        pc::install_machine(nullptr);
    }
    return 0;
}
