// The parallax and tower scenes on the machine with the generated data set, loader and every
// runner call as the sequencer makes them: the host time between two frame hand-overs, so the
// costliest frame of each scene and its median. The frame that carries the loader is reported
// on its own: the loader runs behind the closed window between two retraces. Pictures are
// scanned out, as a window wants them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "music/music.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "scenes/parallax.h"
#include "scenes/tower.h"
#include "state/state.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Scene {
    uint16_t loader_state;
    void (*load)();
    void (*run)();
};
constexpr Scene kScenes[] = {{17, &load_tower, &run_tower}, {25, &load_parallax, &run_parallax}};

// Start-up as the entry point makes it, and the window closed over the screen with the song on
// the timer interrupt, as the intro leaves them.
void as_after_the_intro() {
    adlib_detect();
    start_up();
    load_window();
    std::memset(palette, 0, sizeof palette);
    load_font("maps/0_font.bmp");
    set_text_colours();
    music_load("music/atwist.imf");
    music_hook();
    window_line = 0;
    apply_window_line();
    scroll_x = 0;
    scroll_y = -240;
    present_frame();
}

void BM_SceneFrames(benchmark::State& state) {
    const Scene& scene = kScenes[state.range(0)];
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(ZOBRAVINE_DATA_DIR);
    std::vector<double> frame_us;
    double loader_frame_us = 0;
    for (auto _ : state) {
        pc::Machine machine;
        machine.bios().set_echo(false);
        pc::install_machine(&machine);
        Clock::time_point last{};
        bool timing = false;
        std::vector<double> frames;
        machine.set_frame_listener([&](const pc::Frame&) {
            const Clock::time_point now = Clock::now();
            if (timing) frames.push_back(std::chrono::duration<double, std::micro>(now - last).count());
            last = now;
        });
        machine.run([&] {
            as_after_the_intro();
            timing = true;
            scene_state = scene.loader_state;
            scene.load();
            ++scene_state;
            while (scene_state == scene.loader_state + 1) scene.run();
            shut_down();
            return 0;
        });
        pc::install_machine(nullptr);
        loader_frame_us = frames.front();
        frame_us.assign(frames.begin() + 1, frames.end());
    }
    std::filesystem::current_path(previous);
    std::vector<double> sorted = frame_us;
    std::sort(sorted.begin(), sorted.end());
    const auto costliest = std::max_element(frame_us.begin(), frame_us.end());
    state.counters["frames"] = double(frame_us.size());
    state.counters["loader_frame_us"] = loader_frame_us;
    state.counters["costliest_frame_us"] = *costliest;
    state.counters["costliest_frame_index"] = double(costliest - frame_us.begin());
    state.counters["median_frame_us"] = sorted[sorted.size() / 2];
    state.counters["p99_frame_us"] = sorted[sorted.size() * 99 / 100];
    state.SetLabel(state.range(0) == 0 ? "tower" : "parallax");
}
BENCHMARK(BM_SceneFrames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
