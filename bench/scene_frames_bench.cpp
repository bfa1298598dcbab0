// The host time of every frame of a scene chosen on the command line: the demo on a fresh
// machine with the card and without pictures, its sound taken at every hand-over (a headless
// run without outputs), the generated data set, the two read-me keys typed, and the time
// between two frame hand-overs taken by the sequencer state that presented the later one. A loader presents nothing, so its time falls in
// the first frame of its runner. Arguments: the scene number, and the frames to run.
#include <benchmark/benchmark.h>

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

constexpr uint64_t kReadMeKeys[] = {400, 800};
constexpr uint8_t kSpace = ' ', kSpaceScanCode = 0x39;

struct Costliest {
    double ms = 0;
    uint64_t frame = 0;
    uint16_t state = 0;
    void take(double frame_ms, uint64_t number, uint16_t in_state) {
        if (frame_ms > ms) *this = {frame_ms, number, in_state};
    }
};

void BM_SceneFrames(benchmark::State& state) {
    const uint16_t runner = static_cast<uint16_t>(2 * state.range(0) + 2);
    const uint64_t frames = static_cast<uint64_t>(state.range(1));
    std::filesystem::current_path(ZOBRAVINE_DATA_DIR);
    Costliest of_all, of_runner, of_runner_after_first;
    double runner_ms = 0;
    uint64_t runner_frames = 0;
    for (auto _ : state) {
        pc::Machine machine{pc::MachineConfig{}};
        machine.bios().set_echo(false);
        machine.set_picture_wanted(false);
        std::vector<int16_t> sound;
        auto last = std::chrono::steady_clock::now();
        machine.set_frame_listener([&](const pc::Frame& frame) {
            sound.clear();
            machine.take_audio(sound);
            const auto now = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
            of_all.take(ms, frame.number, scene_state);
            if (scene_state == runner) {
                of_runner.take(ms, frame.number, scene_state);
                if (runner_frames > 0) of_runner_after_first.take(ms, frame.number, scene_state);
                runner_ms += ms;
                ++runner_frames;
            }
            for (uint64_t key : kReadMeKeys) {
                if (frame.number == key) machine.keyboard().press(kSpace, kSpaceScanCode);
            }
            if (frame.number + 1 >= frames) machine.request_stop();
        });
        std::string program = "zobravine", scene = std::to_string(state.range(0));
        char* argv[] = {program.data(), scene.data(), nullptr};
        machine.run([&] { return demo_main(2, argv); });
    }
    state.counters["runner_frames"] = static_cast<double>(runner_frames);
    state.counters["runner_mean_ms"] = runner_frames ? runner_ms / static_cast<double>(runner_frames) : 0;
    state.counters["runner_max_ms"] = of_runner.ms;
    state.counters["runner_max_frame"] = static_cast<double>(of_runner.frame);
    // The first frame of the runner carries its loader.
    state.counters["runner_max_after_first_ms"] = of_runner_after_first.ms;
    state.counters["runner_max_after_first_frame"] = static_cast<double>(of_runner_after_first.frame);
    state.counters["max_ms"] = of_all.ms;
    state.counters["max_frame"] = static_cast<double>(of_all.frame);
    state.counters["max_state"] = of_all.state;
}
// The credits from the command line: the intro, the 5000 frames of the roll, the restart and
// the first scene after it.
BENCHMARK(BM_SceneFrames)->Args({13, 7800})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
