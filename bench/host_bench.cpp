// Whole runs of a mode X program that waits for every vertical retrace and rewrites 160 DAC
// entries a frame: how fast headless runs go, and what a paced window costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "host/program/run.h"
#include "host/system/system.h"
#include "host_support.h"
#include "test_program.h"

namespace {

int rewrite_dac_every_frame(int, char**) { test_program::rewrite_dac_every_frame(); }

// Arguments: frames, and whether the machine has the card (its OPL core renders the sound of
// every virtual second, heard or not).
void BM_HeadlessFrames(benchmark::State& state) {
    host::Options options;
    options.headless = true;
    options.frames = static_cast<uint64_t>(state.range(0));
    options.machine.adlib = state.range(1) != 0;
    for (auto _ : state) host::run(options, rewrite_dac_every_frame);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(options.machine.adlib ? "items = frames, Nuked OPL" : "items = frames, no card");
}
BENCHMARK(BM_HeadlessFrames)->Args({2000, 1})->Args({2000, 0})->Unit(benchmark::kMillisecond);

// The same with every picture scanned out and checksummed into a trace: the share of the
// picture in what a window costs.
void BM_HeadlessFramesWithTrace(benchmark::State& state) {
    host::Options options;
    options.headless = true;
    options.frames = static_cast<uint64_t>(state.range(0));
    options.trace = "/dev/null";
    for (auto _ : state) host::run(options, rewrite_dac_every_frame);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items = frames");
}
BENCHMARK(BM_HeadlessFramesWithTrace)->Arg(2000)->Unit(benchmark::kMillisecond);

// The window at its paced 60 fps: this process's CPU time (user and system) per wall second,
// the X server's own work not counted. Runs under a private Xvfb. Arguments as above.
void BM_WindowCpuPerWallSecond(benchmark::State& state) {
    std::unique_ptr<host_test::Xvfb> x_server;
    try {
        x_server = std::make_unique<host_test::Xvfb>();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    setenv("DISPLAY", x_server->display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::Options options;
    options.frames = static_cast<uint64_t>(state.range(0));
    options.machine.adlib = state.range(1) != 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu_before = host::process_cpu_seconds();
        const auto wall_before = std::chrono::steady_clock::now();
        host::run(options, rewrite_dac_every_frame);
        cpu += host::process_cpu_seconds() - cpu_before;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    }
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["wall_fps"] = static_cast<double>(state.iterations() * state.range(0)) / wall;
    state.SetLabel(options.machine.adlib ? "Nuked OPL" : "no card");
}
BENCHMARK(BM_WindowCpuPerWallSecond)
    ->Args({600, 1})
    ->Args({600, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
