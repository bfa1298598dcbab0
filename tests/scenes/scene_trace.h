// The built program's trace, as the scenes' timeline tests read it: one record a frame, and a
// headless run from a scene chosen on the command line, with the two keys the read-me pages
// wait for and the generated data set.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_support.h"
#include "support/test_folder.h"

namespace scenes_test {

struct TraceFrame {
    long long frame = 0;
    long long start = 0;
    long long pan = 0;
    long long line_compare = 0;
    long long scene_state = 0;
    long long scene_timer = 0;
    std::string dac;  // the DAC's checksum
};

inline std::string trace_text_field(const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + line);
    const size_t from = at + name.size() + 3;
    return line.substr(from, line.find_first_of(",}", from) - from);
}

inline long long trace_field(const std::string& line, const std::string& name) {
    return std::atoll(trace_text_field(line, name).c_str());
}

inline std::vector<TraceFrame> read_trace(const std::string& text) {
    std::vector<TraceFrame> frames;
    for (const std::string& line : host_test::lines_of(text)) {
        std::string dac = trace_text_field(line, "dac");
        frames.push_back({trace_field(line, "frame"), trace_field(line, "start"), trace_field(line, "pan"),
                          trace_field(line, "line_compare"), trace_field(line, "scene_state"),
                          trace_field(line, "scene_timer"), dac.substr(1, dac.size() - 2)});
    }
    return frames;
}

// `frames` frames of the program started at `scene`, headless, past the two read-me pages.
inline std::vector<TraceFrame> trace_from_scene(int scene, long long frames) {
    TestFolder dir;
    const std::string trace = (dir / "trace.jsonl").string();
    const host_test::ProcessResult result =
        host_test::run_process({ZOBRAVINE_BINARY, "--headless", "--data", ZOBRAVINE_DATA_DIR, "--keys",
                                "400:space,800:space", "--frames", std::to_string(frames), "--trace", trace,
                                std::to_string(scene)});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return read_trace(host_test::read_file(trace));
}

// A runner state's frames by scene_timer, that is by runner call, from its first call on.
inline std::map<long long, std::vector<TraceFrame>> runner_calls(const std::vector<TraceFrame>& trace,
                                                                 long long state) {
    std::map<long long, std::vector<TraceFrame>> calls;
    bool started = false;
    for (const TraceFrame& f : trace) {
        started = started || (f.scene_state == state && f.scene_timer == 0);
        if (started && f.scene_state == state) calls[f.scene_timer].push_back(f);
        if (started && f.scene_state != state) break;
    }
    return calls;
}

// The runner contract as the trace shows it: `count` calls, the last of them two frames long,
// and after each call c the start address and panning it presented (`view`: start, pan) under
// the split of its open or close step, the window opening from call 0 and closing after call
// `close_limit`.
using CallView = std::function<std::pair<long long, long long>(long long call)>;
inline void expect_runner_course(const std::map<long long, std::vector<TraceFrame>>& calls, long long count,
                                 long long close_limit, const CallView& view) {
    ASSERT_EQ(calls.size(), size_t(count));
    for (const auto& [c, frames] : calls) {
        EXPECT_EQ(frames.size(), c == count - 1 ? 2u : 1u) << "call " << c;
    }
    for (long long c = 0; c + 1 < count; ++c) {
        const TraceFrame& next = calls.at(c + 1).front();
        const auto [start, pan] = view(c);
        EXPECT_EQ(next.start, start) << "after call " << c;
        EXPECT_EQ(next.pan, pan) << "after call " << c;
        const long long window = c < 60 ? 8 * (c + 1) : c <= close_limit ? 480 : 480 - 8 * (c - close_limit);
        EXPECT_EQ(next.line_compare, window) << "after call " << c;
    }
}

inline long long first_frame_of_state(const std::vector<TraceFrame>& trace, long long state, long long from = 0) {
    for (const TraceFrame& f : trace) {
        if (f.frame >= from && f.scene_state == state) return f.frame;
    }
    return -1;
}

}  // namespace scenes_test
