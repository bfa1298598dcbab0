// --start on the demo itself: how fast the frames before the start go by, with the sound card
// (its OPL core renders every sample, heard or not) and without one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "driver/driver.h"
#include "host/program/run.h"

namespace {

// Arguments: the start frame, and whether the machine has the card.
void BM_SeekDemo(benchmark::State& state) {
    if (chdir(ZOBRAVINE_DATA_DIR) != 0) {
        state.SkipWithError("no data set at " ZOBRAVINE_DATA_DIR);
        return;
    }
    host::Options options;
    options.headless = true;
    options.start = static_cast<uint64_t>(state.range(0));
    options.frames = options.start + 1;
    options.keys = host::parse_key_list("400:space,800:space");  // past the READ ME pages
    options.machine.adlib = state.range(1) != 0;
    for (auto _ : state) host::run(options, demo_main);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(options.machine.adlib ? "items = frames sought, Nuked OPL" : "items = frames sought, no card");
}
BENCHMARK(BM_SeekDemo)->Args({20000, 1})->Args({20000, 0})->Unit(benchmark::kMillisecond);

}  // namespace
