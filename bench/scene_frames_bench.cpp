// The host time of every frame of a scene (scene_run.h): the demo started at a scene from its
// command line, sound and pictures as a window takes them. Every run gives the same frames, so
// each frame's time is the least of the runs. Reports the costliest frame of the scene's runner
// (its first frame also holds the loader) and the mean.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include "scene_run.h"

namespace {

void BM_SceneFrames(benchmark::State& state) {
    if (chdir(ZOBRAVINE_DATA_DIR) != 0) {
        state.SkipWithError("no data set");
        return;
    }
    std::vector<scene_run::TimedFrame> least;
    for (auto _ : state) {
        const std::vector<scene_run::TimedFrame> run = scene_run::time_scene(uint16_t(state.range(0)));
        if (least.empty()) least = run;
        for (size_t i = 0; i < std::min(run.size(), least.size()); ++i) least[i].us = std::min(least[i].us, run[i].us);
    }
    if (least.empty()) return;
    const auto costliest = std::max_element(
        least.begin(), least.end(), [](const scene_run::TimedFrame& a, const scene_run::TimedFrame& b) { return a.us < b.us; });
    double total = 0;
    for (const scene_run::TimedFrame& f : least) total += f.us;
    state.counters["costliest_frame_us"] = costliest->us;
    state.counters["at_call"] = costliest->call;
    state.counters["first_frame_us"] = least.front().us;
    state.counters["mean_frame_us"] = total / double(least.size());
    state.counters["frames"] = double(least.size());
}
// Every scene by its command-line number, 0 the 8086 scene to 13 the credits.
BENCHMARK(BM_SceneFrames)->DenseRange(0, 13)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
