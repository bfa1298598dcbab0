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
    machine.bios().set_echo(false);
    machine.set_picture_wanted(false);  // nothing looks at the screen
    const std::string& file = fuzz_input_file(data, size);
    for (const SizeAndSlot& s : kSizes) {
        const int status = machine.run([&] {
            set_mode_x();
            tile_sheet_buffer = far_calloc(kTileSheetBufferAllocation, 1);
            sprite_slots = far_calloc(kSpriteSlotCount, sizeof(SpriteSlot));
            sprite_load(file.c_str(), s.slot, s.frame_size);
            const SpriteSlot& slot = sprite_slot(s.slot);
            for (uint16_t i = 0; i < slot.frame_count; ++i) {
                sprite_draw_frame(uint16_t(100 + i % 4), 300, far_cast<FarPtr>(slot.frame_code)[i]);
            }
            sprite_free(s.slot);
            return 0;
        });
        if (status != 0 && status != 1) std::abort();
        // data_file_error's shut-down has released both already.
        pc::install_machine(&machine);
        release(tile_sheet_buffer);
        release(sprite_slots);
        pc::install_machine(nullptr);
    }
    return 0;
}
