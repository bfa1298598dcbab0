// Host time of every frame of a scene, from its loader's frame to its runner's last: the demo
// started at the scene with the generated data set, headless but doing at each frame hand-over
// what a window does with the machine (every picture scanned out, the frame's sound rendered by
// the default OPL core), the clock read there. Reports the costliest frame of the
// runner (and its call), the runner's mean frame, and the frame the loader ran in.
//
// Each run is a child process forked from a parent that never ran the demo: the demo keeps its
// state in module globals, which a run in the same process would inherit from the one before.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "state/state.h"

namespace {

using Clock = std::chrono::steady_clock;

struct SceneTimes {
    double costliest_us = 0, total_us = 0, loader_us = 0;
    double costliest_call = -1, runner_frames = 0;
};

// The demo from power-on to the end of `scene`'s runner, with the keys the read-me pages wait for.
SceneTimes time_scene(int scene) {
    const uint16_t runner = uint16_t(2 * scene + 2);
    SceneTimes times;
    pc::Machine machine;
    machine.bios().set_echo(false);
    machine.set_picture_wanted(true);
    Clock::time_point last = Clock::now();
    uint16_t last_state = 0;
    std::vector<int16_t> sound;
    machine.set_frame_listener([&](const pc::Frame& frame) {
        sound.clear();
        machine.take_audio(sound);
        const Clock::time_point now = Clock::now();
        const double us = std::chrono::duration<double, std::micro>(now - last).count();
        last = now;
        // A frame's time goes to the state it ends in: the runner's frames, and before its first
        // one the frame the loader ran in. The frame after the runner's last holds the next
        // scene's loader.
        if (scene_state == runner) {
            if (last_state == runner) {
                times.total_us += us;
                ++times.runner_frames;
                if (us > times.costliest_us) times.costliest_us = us, times.costliest_call = scene_timer;
            } else {
                times.loader_us = us;
            }
        } else if (last_state == runner) {
            machine.request_stop();
        }
        last_state = scene_state;
        if (frame.number == 400 || frame.number == 800) machine.keyboard().press(' ', 0);
    });
    std::string program = "zobravine", argument = std::to_string(scene);
    char* argv[] = {program.data(), argument.data(), nullptr};
    machine.run([&] { return demo_main(2, argv); });
    return times;
}

// Arguments: the scene number.
void BM_SceneFrames(benchmark::State& state) {
    std::filesystem::current_path(ZOBRAVINE_DATA_DIR);
    SceneTimes times;
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            const SceneTimes measured = time_scene(int(state.range(0)));
            const bool written = write(channel[1], &measured, sizeof measured) == ssize_t(sizeof measured);
            _exit(written ? 0 : 1);
        }
        close(channel[1]);
        const bool read_back = read(channel[0], &times, sizeof times) == ssize_t(sizeof times);
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!read_back || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    state.counters["costliest_frame_us"] = times.costliest_us;
    state.counters["costliest_call"] = times.costliest_call;
    state.counters["mean_frame_us"] = times.runner_frames ? times.total_us / times.runner_frames : 0;
    state.counters["loader_frame_us"] = times.loader_us;
    state.counters["runner_frames"] = times.runner_frames;
}
// homer, lisa, plasma
BENCHMARK(BM_SceneFrames)->Arg(3)->Arg(6)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
