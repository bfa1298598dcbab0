// The built program's per-frame trace (--trace): its records with the fields the tests read,
// and a headless run over the generated data set that writes one.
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

struct TraceRecord {
    long long frame = 0;
    bool graphics = false;
    long long start = 0;
    long long pan = 0;
    long long line_compare = 0;
    long long max_scan = 0;
    long long scene_state = 0;
    long long scene_timer = 0;
    std::string dac, picture;  // CRC-32 of the DAC and of the picture
};

inline size_t trace_field_at(const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + line);
    return at + name.size() + 3;
}

inline long long trace_field(const std::string& line, const std::string& name) {
    return std::atoll(line.c_str() + trace_field_at(line, name));
}

inline std::string trace_text_field(const std::string& line, const std::string& name) {
    const size_t first = trace_field_at(line, name) + 1;  // past the opening quote
    return line.substr(first, line.find('"', first) - first);
}

// `text`: the trace file's contents, a record a line.
inline std::vector<TraceRecord> read_trace(const std::string& text) {
    std::vector<TraceRecord> records;
    for (const std::string& line : host_test::lines_of(text)) {
        records.push_back({trace_field(line, "frame"), line.find("\"mode\":\"graphics\"") != std::string::npos,
                           trace_field(line, "start"), trace_field(line, "pan"), trace_field(line, "line_compare"),
                           trace_field(line, "max_scan"), trace_field(line, "scene_state"),
                           trace_field(line, "scene_timer"), trace_text_field(line, "dac"),
                           trace_text_field(line, "picture")});
    }
    return records;
}

// The program headless over the generated data set for `frames` frames, with the two keys the
// read-me pages wait for and `extra` arguments after the options (a scene number last, if any);
// the trace's text.
inline std::string traced_run(size_t frames, const std::vector<std::string>& extra = {}) {
    TestFolder dir;
    std::vector<std::string> command = {ZOBRAVINE_BINARY, "--headless", "--data", ZOBRAVINE_DATA_DIR,
                                        "--keys", "400:space,800:space", "--frames", std::to_string(frames),
                                        "--trace", dir / "trace.jsonl"};
    command.insert(command.end(), extra.begin(), extra.end());
    const host_test::ProcessResult result = host_test::run_process(command);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return host_test::read_file(dir / "trace.jsonl");
}

// The graphics frames' records without their times and the song's place: what was shown, and
// when in frames (without a card the song never moves).
inline std::vector<std::string> shown_frames(const std::string& text) {
    std::vector<std::string> shown;
    for (std::string line : host_test::lines_of(text)) {
        if (line.find("\"mode\":\"graphics\"") == std::string::npos) continue;
        const size_t time = line.find("\"time_us\":");
        line.erase(time, line.find(',', time) + 1 - time);
        const size_t song = line.find(",\"music_pos\":");
        if (song != std::string::npos) line.erase(song, line.find('}', song) - song);
        shown.push_back(line);
    }
    return shown;
}

// The first frame of runner state `state` with scene_timer 0 (the intro's own close counts
// scene_state up through a few values before the sequencer sets it), from frame `from` on; or -1.
inline long long runner_start(const std::vector<TraceRecord>& trace, long long state, long long from = 0) {
    for (const TraceRecord& f : trace) {
        if (f.frame >= from && f.scene_state == state && f.scene_timer == 0) return f.frame;
    }
    return -1;
}

// The runner's frames from its start, by scene_timer: its calls (a call that presents twice has two).
inline std::map<long long, std::vector<TraceRecord>> runner_calls(const std::vector<TraceRecord>& trace,
                                                                  long long state, long long from = 0) {
    std::map<long long, std::vector<TraceRecord>> by_call;
    const long long start = runner_start(trace, state, from);
    for (const TraceRecord& f : trace) {
        if (start >= 0 && f.frame >= start && f.scene_state == state) by_call[f.scene_timer].push_back(f);
    }
    return by_call;
}

// The first frame at or after `from` whose state is `state` or a later one. A loader presents
// nothing, so the frame after a runner's last belongs to the next runner, or to the loader of a
// scene that is not there (an empty slot, where the sequencer stays).
inline long long first_frame_reaching(const std::vector<TraceRecord>& trace, long long state, long long from = 0) {
    for (const TraceRecord& f : trace) {
        if (f.frame >= from && f.scene_state >= state) return f.frame;
    }
    return -1;
}

// The trace from frame `from` on, cut where scene_state changes: each stretch of frames that
// one state shows. A loader that presents nothing has no stretch of its own.
struct StateRun {
    long long state = 0;
    long long first = 0;  // its first frame
    long long frames = 0;
};
inline std::vector<StateRun> state_runs(const std::vector<TraceRecord>& trace, long long from = 0) {
    std::vector<StateRun> runs;
    for (const TraceRecord& f : trace) {
        if (f.frame < from) continue;
        if (runs.empty() || runs.back().state != f.scene_state) runs.push_back({f.scene_state, f.frame, 0});
        ++runs.back().frames;
    }
    return runs;
}

// The runner contract as the trace shows it: `count` calls, the last of them two frames long,
// and after each call c the start address and panning it presented (`view`: start, pan) under
// the split of its open or close step, the window opening from call 0 and closing after call
// `close_limit`.
using CallView = std::function<std::pair<long long, long long>(long long call)>;
inline void expect_runner_course(const std::map<long long, std::vector<TraceRecord>>& calls, long long count,
                                 long long close_limit, const CallView& view) {
    ASSERT_EQ(calls.size(), size_t(count));
    for (const auto& [c, frames] : calls) {
        EXPECT_EQ(frames.size(), c == count - 1 ? 2u : 1u) << "call " << c;
    }
    for (long long c = 0; c + 1 < count; ++c) {
        const TraceRecord& next = calls.at(c + 1).front();
        const auto [start, pan] = view(c);
        EXPECT_EQ(next.start, start) << "after call " << c;
        EXPECT_EQ(next.pan, pan) << "after call " << c;
        const long long window = c < 60 ? 8 * (c + 1) : c <= close_limit ? 480 : 480 - 8 * (c - close_limit);
        EXPECT_EQ(next.line_compare, window) << "after call " << c;
    }
}

// A runner whose picture stands still at the top of the play page, from the trace of a run
// started at its scene: close_limit + 62 calls through expect_runner_course at (0, 0), the last
// frame under the closed window, then the sequencer on to the next state.
inline void expect_still_runner(const std::vector<TraceRecord>& trace, long long state, long long close_limit) {
    static constexpr long long kPlayPageTop = 84 * 240;
    const long long start = runner_start(trace, state);
    ASSERT_GT(start, 0) << "state " << state << " never runs";
    const long long calls = close_limit + 62;
    expect_runner_course(runner_calls(trace, state), calls, close_limit,
                         [](long long) { return std::pair{kPlayPageTop, 0LL}; });
    const long long end = start + calls;  // the last call presents twice
    ASSERT_LT(size_t(end + 1), trace.size()) << "the trace ends inside the scene";
    EXPECT_EQ(trace[size_t(end)].line_compare, 0) << "the window closed";
    EXPECT_EQ(first_frame_reaching(trace, state + 1, end), end + 1) << "the sequencer goes on";
}
