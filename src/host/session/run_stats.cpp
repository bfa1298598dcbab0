/*
 * Estimates once, at load, when the process began, and builds the statistics line piece by piece
 * in one buffer, leaving out the parts a run has no figures for.
 */
#include "host/session/run_stats.h"

#include <cstdio>

#include "host/system/system.h"

namespace host {

namespace {

RunStats::Clock::time_point estimate_process_start() {
    const auto now = RunStats::Clock::now();
    return now - std::chrono::duration_cast<RunStats::Clock::duration>(
                     std::chrono::duration<double>(process_cpu_seconds()));
}

// Set during static initialization, not on first use: time spent waiting is missing from the CPU
// time, so a later estimate would come out too late.
const RunStats::Clock::time_point started = estimate_process_start();

}  // namespace

RunStats::Clock::time_point process_start() { return started; }

std::string stats_line(const RunStats& stats) {
    char text[320];
    const double per_second = stats.wall_seconds > 0 ? static_cast<double>(stats.frames) / stats.wall_seconds : 0;
    // Threads add up, so this can pass 100: 3 s of CPU in 2 s of wall time gives 150.
    const double of_a_core = stats.wall_seconds > 0 ? 100.0 * stats.cpu_seconds / stats.wall_seconds : 0;
    // snprintf returns the full length even when it cuts, so text must hold the whole line for the
    // next offset to stay inside.
    int length = std::snprintf(text, sizeof text, "zobravine: %llu frames in %.2f s (%.1f a second)",
                               static_cast<unsigned long long>(stats.frames), stats.wall_seconds, per_second);
    if (stats.window) {
        length += std::snprintf(text + length, sizeof text - length, ", %llu dropped, %llu audio underruns",
                                static_cast<unsigned long long>(stats.dropped_frames),
                                static_cast<unsigned long long>(stats.underruns));
    }
    length += std::snprintf(text + length, sizeof text - length, "; CPU %.2f s (%.2f%% of one core); peak memory %.1f MB",
                            stats.cpu_seconds, of_a_core, stats.peak_megabytes);
    if (stats.first_frame_seconds) {
        std::snprintf(text + length, sizeof text - length, "; first frame on screen after %.0f ms",
                      *stats.first_frame_seconds * 1000.0);
    }
    return text;
}

}  // namespace host
