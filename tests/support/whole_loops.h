// The demo played from power-on for whole loops of its sequence, headless over the generated
// data set, with the far heap and the process's memory read at every entry to state 1 (the
// 8086 scene's loader), where each loop begins. Shared by the soak test and the soak benchmark.
//
// The entry is read at the first frame the 8086 scene's runner hands over: its loader presents
// nothing and allocates nothing, so the heap there is the heap the loader was entered with.
// One run to a process: the demo's globals are the process's.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "state/state.h"

namespace whole_loops {

constexpr uint64_t kFirstKey = 400, kSecondKey = 800;  // the two read-me pages
constexpr uint16_t k8086RunnerState = 2;

struct LoopEntry {
    int loop = 0;          // 1 for the entry after the intro
    uint64_t frame = 0;    // the runner's first frame
    size_t heap_free = 0;  // free bytes of the far heap
    long peak_rss_kb = 0;  // the process's peak resident memory so far (VmHWM)
    long rss_kb = 0;       // and its resident memory now (VmRSS)
    double seconds = 0;    // host time since power-on
};

// A field of /proc/self/status in kB.
inline long status_kb(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kb = -1;
    const size_t length = std::char_traits<char>::length(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::char_traits<char>::compare(line, field, length) == 0 && line[length] == ':') {
            kb = std::atol(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

// Plays `loops` whole loops: `loops` + 1 entries to state 1, the last ending the run. `each` sees
// every entry as it comes. The data set is ZOBRAVINE_DATA_DIR, made the current directory for
// the run.
inline std::vector<LoopEntry> run(bool adlib, int loops, const std::function<void(const LoopEntry&)>& each = {}) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(ZOBRAVINE_DATA_DIR);
    pc::MachineConfig config;
    config.adlib = adlib;
    pc::Machine machine(config);
    machine.bios().set_echo(false);
    machine.set_picture_wanted(false);
    std::vector<LoopEntry> entries;
    const auto started = std::chrono::steady_clock::now();
    uint16_t state_before = 0;
    std::vector<int16_t> sound;
    machine.set_frame_listener([&](const pc::Frame& frame) {
        // The card renders its samples as they are taken, as a headless run of the program takes
        // them at every frame; they are not kept.
        sound.clear();
        machine.take_audio(sound);
        if (frame.number == kFirstKey || frame.number == kSecondKey) machine.keyboard().press(' ', 0x39);
        // The intro's own window close counts scene_state up through 2 as well, with its own timer.
        if (scene_state == k8086RunnerState && scene_timer == 0 && state_before != k8086RunnerState) {
            LoopEntry entry;
            entry.loop = int(entries.size()) + 1;
            entry.frame = frame.number;
            entry.heap_free = machine.memory().free_bytes();
            entry.peak_rss_kb = status_kb("VmHWM");
            entry.rss_kb = status_kb("VmRSS");
            entry.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            entries.push_back(entry);
            if (each) each(entry);
            if (int(entries.size()) > loops) machine.request_stop();
        }
        state_before = scene_state;
    });
    const int status = machine.run([] {
        char name[] = "zobravine";
        char* argv[] = {name, nullptr};
        return demo_main(1, argv);
    });
    std::filesystem::current_path(previous);
    if (status != 0) throw std::runtime_error("the demo ended with status " + std::to_string(status));
    return entries;
}

}  // namespace whole_loops
