// Far calls of the sprite compiler's routines, as sprite_draw_frame makes them: frames of 8, 16
// and 32 pixels without a transparent pixel (the longest routines: a word store per two pixels of
// a plane row, an OUT per plane), and a routine that only returns (what the call itself costs).
//   BM_SpriteCall            the same routine again and again, as a scene draws a frame it drew before
//   BM_SpriteCallOfNewCode   each call on a routine just compiled into a block that freed code had
//                            used, as the first draw after a scene's loader reused a sprite slot
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "sprites/sprites.h"

namespace {

constexpr uint16_t kStride = 84;

// A cut frame (width, height, pixels) with every pixel opaque; size 0 gives the routine of a
// frame with none, the single RETF.
std::vector<uint8_t> opaque_frame(int size) {
    std::vector<uint8_t> frame{uint8_t(size), uint8_t(size)};
    for (int i = 0; i < size * size; ++i) frame.push_back(uint8_t(1 + i % 249));
    return frame;
}

class SpriteMachine {
public:
    explicit SpriteMachine(int size) : frame_(opaque_frame(size)) {
        machine_.bios().set_echo(false);
        pc::install_machine(&machine_);
        machine_.set_picture_wanted(false);
        bios_set_video_mode(0x13);
        outpw(0x3C4, 0x0604);  // unchained
        compile();
    }
    ~SpriteMachine() { pc::install_machine(nullptr); }

    // Into a block of its own, as the sheet loader does; the block freed before is handed out again.
    void compile() {
        if (code_) far_free(code_);
        code_ = far_calloc(frame_[0] * frame_[1] * 7 / 2 + 25, 1);
        bytes_ = sprite_compile(kStride, frame_.data(), far_bytes(code_));
    }

    // sprite_draw_frame's set-up at x = 20 (plane 0), row 340, then the far call.
    void draw() {
        outpw(0x3C4, 0x1102);
        Registers registers;
        registers.ax = 0x11;
        registers.dx = 0x3C5;
        registers.ds = 0xA000;
        registers.si = kStride * 340 + 20 / 4 + 128;
        far_call(code_, registers);
        benchmark::DoNotOptimize(registers.si);
    }

    uint16_t bytes() const { return bytes_; }

private:
    pc::Machine machine_;
    std::vector<uint8_t> frame_;
    FarPtr code_{};
    uint16_t bytes_ = 0;
};

void BM_SpriteCall(benchmark::State& state) {
    SpriteMachine sprite(static_cast<int>(state.range(0)));
    for (auto _ : state) sprite.draw();
    state.SetLabel(std::to_string(sprite.bytes()) + " bytes of code");
}
BENCHMARK(BM_SpriteCall)->Arg(0)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_SpriteCallOfNewCode(benchmark::State& state) {
    SpriteMachine sprite(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        sprite.compile();
        state.ResumeTiming();
        sprite.draw();
    }
    state.SetLabel(std::to_string(sprite.bytes()) + " bytes of code");
}
BENCHMARK(BM_SpriteCallOfNewCode)->Arg(0)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
