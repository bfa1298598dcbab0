// One scene of the demo on a machine as a window has it, frame by frame in host time: started
// from its command-line number after the intro (whose two READ ME pages are passed with the
// space bar), with the sound card rendering each frame's sound at its hand-over and every
// picture scanned out. A frame's time runs from the end of the hand-over before it to the end
// of its own, so it holds the demo's work, the machine's, the scanout and the sound.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "state/state.h"

namespace scene_run {

constexpr uint64_t kFirstKey = 400, kSecondKey = 800;  // the two READ ME pages

struct TimedFrame {
    uint64_t number = 0;  // from power-on
    uint16_t call = 0;    // scene_timer at the hand-over
    double us = 0;
};

// Scene n's runner is state 2n + 2; its loader runs in the frame before the runner's first
// call, which therefore carries it. `after_hand_over` is called at the end of every hand-over
// with the frame's number (the profiler starts and stops there); the run ends when it says so.
// The demo's globals are the process's: a run after another one in the same process starts
// from what that one left in them, except for the sequencer's state, which is put back here
// so that the intro does not pass for the scene (the intro runs before the entry sets it).
// Runs that must show exactly a first run's frames each take a process of their own.
inline std::vector<TimedFrame> time_scene(uint16_t scene,
                                          const std::function<bool(uint64_t)>& after_hand_over = {}) {
    scene_state = 0;
    scene_timer = 0;
    pc::Machine machine;
    machine.bios().set_echo(false);
    pc::install_machine(&machine);
    machine.set_picture_wanted(true);
    const uint16_t runner = uint16_t(2 * scene + 2);
    std::vector<TimedFrame> frames;
    std::vector<int16_t> sound;
    auto before = std::chrono::steady_clock::now();
    machine.set_frame_listener([&](const pc::Frame& frame) {
        sound.clear();
        machine.take_audio(sound);
        if (frame.number == kFirstKey || frame.number == kSecondKey) machine.keyboard().press(' ', 0x39);
        const bool started = !frames.empty();
        if (started && scene_state != runner) machine.request_stop();
        if (after_hand_over && after_hand_over(frame.number)) machine.request_stop();
        const auto now = std::chrono::steady_clock::now();
        // The intro's closing window walks scene_state through the first runners' states with
        // its own count past a hundred; a scene's first frame shows its timer at 0, or at 1
        // where the runner counts before it presents (the credits).
        if (scene_state == runner && (started || scene_timer <= 1)) {
            frames.push_back({frame.number, scene_timer, std::chrono::duration<double, std::micro>(now - before).count()});
        }
        before = std::chrono::steady_clock::now();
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

}  // namespace scene_run
