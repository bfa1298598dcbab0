// The rotozoom and chip scenes on the machine, as host time: one rotozoom frame's 3744 texel
// moves alone, and every runner call of each scene with the generated data set (the frame's
// work and the retrace wait it ends in), reporting the mean and the costliest call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <time.h>


#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "music/music.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "scenes/chip.h"
#include "scenes/path.h"
#include "scenes/rotozoom.h"
#include "state/state.h"
#include "support/demo_setup.h"
#include "tiles/tiles.h"
#include "window/window.h"

namespace {

// The machine with the demo's buffers and screen, the font, the window and the song on the
// timer interrupt, the window closed over the screen: where a scene's loader starts.
class DemoMachine {
public:
    explicit DemoMachine(bool pictures) {
        machine.bios().set_echo(false);
        pc::install_machine(&machine);
        machine.set_picture_wanted(pictures);
        if (chdir(ZOBRAVINE_DATA_DIR) != 0) throw std::runtime_error("no data set in " ZOBRAVINE_DATA_DIR);
    }
    ~DemoMachine() {
        tile_sheet_buffer = sprite_slots = music_buffer = FarPtr{};
        pc::install_machine(nullptr);
    }

    void run(const std::function<void()>& scene) {
        machine.run([&] {
            power_on_to_intro();
            close_window_as_the_intro_does();
            scene();
            return 0;
        });
    }

    pc::Machine machine;
};

void BM_DrawRotozoomFrame(benchmark::State& state) {
    DemoMachine demo(state.range(0) != 0);
    demo.run([&] {
        outpw(kSequencerIndex, 0x0F02);
        uint16_t frame = 0;
        for (auto _ : state) {
            const uint16_t point = frame & (kPathPoints - 1);
            draw_rotozoom(uint8_t(path_x[point]), uint8_t(path_y[point]), uint16_t(kRotozoomRecordBytes * (frame % 180)),
                          frame % 2 ? 20500 : 40660);
            ++frame;
        }
    });
    state.SetItemsProcessed(state.iterations() * kRotozoomBlocksAcross * kRotozoomBlockRows);
    state.SetLabel(state.range(0) ? "items = texel moves, pictures wanted" : "items = texel moves, no pictures");
}
BENCHMARK(BM_DrawRotozoomFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// This thread's processor time: other work on the host does not count.
double thread_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The frame hand-over alone, the baseline of every runner call: the retrace wait spins through
// the emulated raster (one port read a microsecond) and the picture is scanned out.
void BM_PresentFrame(benchmark::State& state) {
    DemoMachine demo(true);
    demo.run([&] {
        for (auto _ : state) present_frame();
    });
    state.SetLabel("pictures wanted");
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

// Each runner call timed by the thread's processor time, from the first call to the one that
// ends the scene.
void time_runner(benchmark::State& state, uint16_t loader_state, void (*load)(), void (*run_frame)()) {
    DemoMachine demo(true);
    double total = 0, costliest = 0;
    uint64_t calls = 0, costliest_call = 0;
    for (auto _ : state) {
        state.PauseTiming();
        demo.run([&] {
            scene_state = loader_state;
            load();
            ++scene_state;
            uint64_t call = 0;
            state.ResumeTiming();
            while (scene_state == loader_state + 1) {
                const double begin = thread_ms();
                run_frame();
                const double ms = thread_ms() - begin;
                total += ms;
                if (ms > costliest) {
                    costliest = ms;
                    costliest_call = call;
                }
                ++call;
            }
            calls += call;
            state.PauseTiming();
        });
        state.ResumeTiming();
    }
    state.counters["mean_ms"] = total / double(calls);
    state.counters["costliest_ms"] = costliest;
    state.counters["costliest_call"] = double(costliest_call);
    state.SetItemsProcessed(int64_t(calls));
    state.SetLabel("items = runner calls, pictures wanted");
}

void BM_RotozoomRunner(benchmark::State& state) { time_runner(state, 19, &load_rotozoom, &run_rotozoom); }
void BM_ChipRunner(benchmark::State& state) { time_runner(state, 21, &load_chip, &run_chip); }
BENCHMARK(BM_RotozoomRunner)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChipRunner)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
