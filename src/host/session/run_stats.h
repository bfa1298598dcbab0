// What a run cost and how it went, for --stats: the frames shown and the wall time they took,
// the frames dropped and the audio underruns of a window, the CPU time of every thread of the
// process, its peak memory, and when the first frame was on screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct RunStats {
    using Clock = std::chrono::steady_clock;

    uint64_t frames = 0;  // handed over from --start on
    double wall_seconds = 0;
    double cpu_seconds = 0;  // of the process over the same time, every thread
    double peak_megabytes = 0;
    bool window = false;
    uint64_t dropped_frames = 0;
    uint64_t underruns = 0;
    std::optional<double> first_frame_seconds;  // from the process's start to the first picture shown
};

// When the process started: the moment its first static object was made, less the CPU time it
// had spent until then (the kernel's exec and the dynamic linker's work, both on the CPU).
RunStats::Clock::time_point process_start();

// The one line --stats prints, e.g. "zobravine: 17256 frames in 289.10 s (59.7 a second), 0 dropped,
// 0 audio underruns; CPU 2.31 s (0.80% of one core); peak memory 31.4 MB; first frame on screen
// after 48 ms".
std::string stats_line(const RunStats& stats);

}  // namespace host
