// Host time of every frame of the perspective, flat-cog and turning-cog scenes, the demo started
// at the scene with the generated data set, headless and without pictures: the mean and the
// costliest frame of each scene's runner.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "driver/driver.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "state/state.h"

namespace {

void BM_SceneFrames(benchmark::State& state) {
    const int scene = int(state.range(0));
    const uint16_t runner_state = uint16_t(2 * scene + 2);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(ZOBRAVINE_DATA_DIR);
    double worst = 0, total = 0, worst_call = 0;
    long frames = 0;
    for (auto _ : state) {
        pc::Machine machine{pc::MachineConfig{}};
        machine.set_picture_wanted(false);
        auto last = std::chrono::steady_clock::now();
        bool started = false;
        worst = total = 0;
        frames = 0;
        scene_state = scene_timer = 0;  // a run before may have left them at this scene's
        machine.set_frame_listener([&](const pc::Frame& frame) {
            const auto now = std::chrono::steady_clock::now();
            const double us = std::chrono::duration<double, std::micro>(now - last).count();
            last = now;
            if (frame.number == 400 || frame.number == 800) machine.keyboard().press(' ', 0);
            started |= scene_state == runner_state && scene_timer == 0;
            if (!started) return;
            if (scene_state != runner_state) {
                machine.request_stop();
                return;
            }
            if (us > worst) {
                worst = us;
                worst_call = scene_timer;
            }
            total += us;
            ++frames;
        });
        std::string argument = std::to_string(scene);
        char program[] = "zobravine";
        char* argv[] = {program, argument.data(), nullptr};
        machine.run([&] { return demo_main(2, argv); });
    }
    std::filesystem::current_path(previous);
    state.counters["frames"] = double(frames);
    state.counters["mean_us"] = total / double(std::max(1L, frames));
    state.counters["worst_us"] = worst;
    state.counters["worst_call"] = worst_call;  // scene_timer after the costliest frame
}
BENCHMARK(BM_SceneFrames)->Arg(1)->Arg(4)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
