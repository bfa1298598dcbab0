// One far call of a compiled 32 x 32 sprite routine, in the shape the sprite compiler emits:
// per plane a run of MOV [SI+d], imm8 stores, then ROL AL,1 / ADC SI,0 / OUT DX,AL to step the
// map mask to the next plane (carrying into SI past plane 3), and RETF at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

constexpr int kSize = 32;
constexpr int kRowBytes = 84;  // mode X rows of 84 bytes a plane

std::vector<uint8_t> sprite_routine() {
    std::vector<uint8_t> code;
    for (int plane = 0; plane < 4; ++plane) {
        for (int row = 0; row < kSize; ++row) {
            for (int column = 0; column < kSize / 4; ++column) {
                const uint16_t displacement = static_cast<uint16_t>(row * kRowBytes + column);
                const uint8_t colour = static_cast<uint8_t>(1 + (row * kSize + column * 4 + plane) % 200);
                if (displacement < 0x80) {
                    code.insert(code.end(), {0xC6, 0x44, static_cast<uint8_t>(displacement), colour});
                } else {
                    code.insert(code.end(), {0xC6, 0x84, static_cast<uint8_t>(displacement),
                                             static_cast<uint8_t>(displacement >> 8), colour});
                }
            }
        }
        code.insert(code.end(), {0xD0, 0xC0, 0x83, 0xD6, 0x00, 0xEE});  // ROL AL,1; ADC SI,0; OUT DX,AL
    }
    code.push_back(0xCB);  // RETF
    return code;
}

// The routine, or (range 1) only its RETF: what the call itself costs without the stores.
void BM_SpriteFarCall(benchmark::State& state) {
    pc::Machine machine;
    machine.bios().set_echo(false);
    pc::install_machine(&machine);
    machine.set_picture_wanted(false);
    bios_set_video_mode(0x13);
    outpw(0x3C4, 0x0604);  // unchained
    const std::vector<uint8_t> routine = state.range(0) ? std::vector<uint8_t>{0xCB} : sprite_routine();
    const FarPtr code = far_calloc(routine.size(), 1);
    std::memcpy(far_bytes(code), routine.data(), routine.size());
    // The sequencer index stays on the map mask; the routine's four plane steps bring the mask
    // back to plane 0, so every call starts where the first did.
    outpw(0x3C4, 0x0102);
    for (auto _ : state) {
        Registers registers;
        registers.ax = 0x0011;  // map mask plane 0 (and plane 0 again after the carry)
        registers.dx = 0x3C5;
        registers.ds = 0xA000;
        registers.si = 84 * 100 + 20;
        far_call(code, registers);
        benchmark::DoNotOptimize(registers.si);
    }
    state.SetLabel(std::to_string(routine.size()) + " bytes of code");
    pc::install_machine(nullptr);
}
BENCHMARK(BM_SpriteFarCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
