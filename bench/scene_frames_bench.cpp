// The host time of every frame of a scene: the demo started at a scene from its command line on
// a headless machine with the generated data set and the sound card, with pictures scanned out
// as a window would want them, each frame timed from the hand-over before it. Every run gives
// the same frames, so each frame's time is the least of the runs: what the frame costs, without
// the host's other work that lands on one run or another. Reports the costliest frame of the
// scene's runner (its first frame also holds the loader) and the mean.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "state/state.h"

namespace {

constexpr uint64_t kFirstKey = 400, kSecondKey = 800;  // the two read-me pages

struct TimedFrame {
    uint16_t call = 0;  // scene_timer at the hand-over
    double us = 0;
};

// Scene n's runner is state 2n + 2; its loader runs in the frame before the runner's first.
std::vector<TimedFrame> time_scene(uint16_t scene) {
    pc::Machine machine;
    machine.bios().set_echo(false);
    pc::install_machine(&machine);
    machine.set_picture_wanted(true);
    const uint16_t runner = uint16_t(2 * scene + 2);
    std::vector<TimedFrame> frames;
    auto before = std::chrono::steady_clock::now();
    machine.set_frame_listener([&](const pc::Frame& frame) {
        const auto now = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(now - before).count();
        before = now;
        if (frame.number == kFirstKey || frame.number == kSecondKey) machine.keyboard().press(' ', 0);
        const bool started = !frames.empty();
        if (scene_state == runner && (started || scene_timer == 0)) frames.push_back({scene_timer, us});
        if (started && scene_state != runner) machine.request_stop();
    });
    machine.run([&] {
        char name[] = "zobravine";
        std::string number = std::to_string(scene);
        char* argv[] = {name, number.data(), nullptr};
        return demo_main(2, argv);
    });
    pc::install_machine(nullptr);
    return frames;
}

void BM_SceneFrames(benchmark::State& state) {
    if (chdir(ZOBRAVINE_DATA_DIR) != 0) {
        state.SkipWithError("no data set");
        return;
    }
    std::vector<TimedFrame> least;
    for (auto _ : state) {
        const std::vector<TimedFrame> run = time_scene(uint16_t(state.range(0)));
        if (least.empty()) least = run;
        for (size_t i = 0; i < std::min(run.size(), least.size()); ++i) least[i].us = std::min(least[i].us, run[i].us);
    }
    if (least.empty()) return;
    const auto costliest = std::max_element(least.begin(), least.end(),
                                            [](const TimedFrame& a, const TimedFrame& b) { return a.us < b.us; });
    double total = 0;
    for (const TimedFrame& f : least) total += f.us;
    state.counters["costliest_frame_us"] = costliest->us;
    state.counters["at_call"] = costliest->call;
    state.counters["first_frame_us"] = least.front().us;
    state.counters["mean_frame_us"] = total / double(least.size());
    state.counters["frames"] = double(least.size());
}
// Every scene by its command-line number, 0 the 8086 scene to 13 the credits.
BENCHMARK(BM_SceneFrames)->DenseRange(0, 13)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
