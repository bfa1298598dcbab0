// The trace of the built program with the generated data set, run headless with the two keys the
// intro's read-me pages wait for, read back frame by frame; and the timeline every scene's
// runner keeps (Part of the scene contract: open steps, close steps, the hand-over), checked
// from such a trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/host_support.h"

namespace scenes_test {

struct TraceFrame {
    long long frame = 0;
    long long start = 0;
    long long pan = 0;
    long long line_compare = 0;
    long long scene_state = 0;
    long long scene_timer = 0;
};

inline long long trace_field(const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + line);
    return std::atoll(line.c_str() + at + name.size() + 3);
}

inline std::vector<TraceFrame> read_trace(const std::string& text) {
    std::vector<TraceFrame> frames;
    for (const std::string& line : host_test::lines_of(text)) {
        frames.push_back({trace_field(line, "frame"), trace_field(line, "start"), trace_field(line, "pan"),
                          trace_field(line, "line_compare"), trace_field(line, "scene_state"),
                          trace_field(line, "scene_timer")});
    }
    return frames;
}

// The trace's text of `frames` frames of the program started with `arguments` after the options.
inline std::string program_trace(size_t frames, const std::vector<std::string>& arguments) {
    TestFolder dir;
    std::vector<std::string> command = {ZOBRAVINE_BINARY, "--headless", "--data", ZOBRAVINE_DATA_DIR, "--keys",
                                        "400:space,800:space", "--frames", std::to_string(frames), "--trace",
                                        dir / "t.jsonl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const host_test::ProcessResult result = host_test::run_process(command);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return host_test::read_file(dir / "t.jsonl");
}

// A runner that opens the window in 60 steps and closes it after `close_limit`: close_limit + 62
// calls, the last of them two frames; the split line after call c; and the state the frame after
// its last shows.
inline void expect_runner_timeline(const std::vector<TraceFrame>& trace, long long runner_state, long long close_limit,
                                   long long next_state) {
    std::map<long long, std::vector<TraceFrame>> by_call;
    long long last = -1;
    // The intro's last window-close steps count scene_state through the low states before the
    // sequencer sets it: the runner starts at its first frame with scene_timer 0.
    bool started = false;
    for (const TraceFrame& f : trace) {
        started |= f.scene_state == runner_state && f.scene_timer == 0;
        if (!started || f.scene_state != runner_state) continue;
        by_call[f.scene_timer].push_back(f);
        last = f.frame;
    }
    ASSERT_EQ(by_call.size(), size_t(close_limit + 62)) << "runner state " << runner_state;
    EXPECT_EQ(by_call.begin()->first, 0);
    for (const auto& [c, frames] : by_call) {
        EXPECT_EQ(frames.size(), c == close_limit + 61 ? 2u : 1u) << "call " << c;
    }
    for (long long c = 0; c < close_limit + 61; ++c) {
        const long long window = c < 60 ? 8 * (c + 1) : c <= close_limit ? 480 : 480 - 8 * (c - close_limit);
        EXPECT_EQ(by_call.at(c + 1).front().line_compare, window) << "after call " << c;
        EXPECT_EQ(by_call.at(c + 1).front().start, 84 * 240) << "after call " << c << ": the play page at (0, 0)";
    }
    ASSERT_LT(size_t(last + 1), trace.size()) << "the trace ends inside the scene";
    EXPECT_EQ(trace[size_t(last + 1)].scene_state, next_state);
    EXPECT_EQ(trace[size_t(last + 1)].line_compare, 0) << "the window closed over the next state";
}

}  // namespace scenes_test
