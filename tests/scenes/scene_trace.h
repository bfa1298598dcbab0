// The built program run headless from the command line with the generated data set and the two
// keys the read-me pages wait for, and its trace read back frame by frame, for the timeline
// tests of the scenes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_support.h"

namespace scene_trace {

struct TraceFrame {
    long long frame = 0;
    long long start = 0;
    long long pan = 0;
    long long line_compare = 0;
    long long scene_state = 0;
    long long scene_timer = 0;
};

inline long long field(const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + line);
    return std::atoll(line.c_str() + at + name.size() + 3);
}

inline std::vector<TraceFrame> read_trace(const std::string& text) {
    std::vector<TraceFrame> frames;
    for (const std::string& line : host_test::lines_of(text)) {
        frames.push_back({field(line, "frame"), field(line, "start"), field(line, "pan"), field(line, "line_compare"),
                          field(line, "scene_state"), field(line, "scene_timer")});
    }
    return frames;
}

// The trace of `frames` frames of the program, with `arguments` after the common options (a
// scene number, say).
inline std::string run_program(size_t frames, const std::vector<std::string>& arguments = {}) {
    TestFolder dir;
    std::vector<std::string> command = {ZOBRAVINE_BINARY, "--headless", "--data", ZOBRAVINE_DATA_DIR,
                                        "--keys", "400:space,800:space", "--frames", std::to_string(frames),
                                        "--trace", dir / "trace.jsonl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const host_test::ProcessResult result = host_test::run_process(command);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return host_test::read_file(dir / "trace.jsonl");
}

// The first frame of runner state `state` with scene_timer 0 (the intro's own close counts
// scene_state up through a few values before the sequencer sets it), or -1.
inline long long runner_start(const std::vector<TraceFrame>& trace, long long state) {
    for (const TraceFrame& f : trace) {
        if (f.scene_state == state && f.scene_timer == 0) return f.frame;
    }
    return -1;
}

// The runner's frames from its start, by scene_timer: its calls.
inline std::map<long long, std::vector<TraceFrame>> runner_calls(const std::vector<TraceFrame>& trace, long long state) {
    std::map<long long, std::vector<TraceFrame>> by_call;
    const long long start = runner_start(trace, state);
    for (const TraceFrame& f : trace) {
        if (start >= 0 && f.frame >= start && f.scene_state == state) by_call[f.scene_timer].push_back(f);
    }
    return by_call;
}

inline long long first_frame_of_state(const std::vector<TraceFrame>& trace, long long state, long long from) {
    for (const TraceFrame& f : trace) {
        if (f.frame >= from && f.scene_state == state) return f.frame;
    }
    return -1;
}

}  // namespace scene_trace
