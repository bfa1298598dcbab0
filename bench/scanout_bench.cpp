// The machine alone, without the host: a mode X program that waits for every vertical retrace
// and rewrites 160 DAC entries a frame, with and without its pictures scanned out. The figure
// per frame is what the machine adds to a window's frame.
#include <benchmark/benchmark.h>

#include "pc/machine.h"
#include "test_program.h"

namespace {

int rewrite_dac_every_frame() { test_program::rewrite_dac_every_frame(); }

// Arguments: frames, and whether the pictures are wanted.
void BM_MachineFrames(benchmark::State& state) {
    const uint64_t frames = static_cast<uint64_t>(state.range(0));
    uint64_t pixels_seen = 0;
    for (auto _ : state) {
        pc::MachineConfig config;
        config.adlib = false;
        pc::Machine machine(config);
        machine.set_picture_wanted(state.range(1) != 0);
        machine.set_frame_listener([&](const pc::Frame& frame) {
            if (frame.pixels != nullptr) pixels_seen += frame.pixels[frame.width * frame.height / 2];
            if (frame.number + 1 >= frames) machine.request_stop();
        });
        machine.run(rewrite_dac_every_frame);
    }
    benchmark::DoNotOptimize(pixels_seen);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(state.range(1) ? "items = frames, pictures" : "items = frames, no pictures");
}
BENCHMARK(BM_MachineFrames)->Args({2000, 1})->Args({2000, 0})->Unit(benchmark::kMillisecond);

}  // namespace
