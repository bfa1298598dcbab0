// The built program run headless with the generated data set and the two keys the read-me pages
// wait for, and its trace read back, one record a frame.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_support.h"

namespace scenes_test {

struct TraceFrame {
    long long frame = 0;
    long long start = 0;
    long long pan = 0;
    long long line_compare = 0;
    long long max_scan = 0;
    long long scene_state = 0;
    long long scene_timer = 0;
    std::string dac, picture;  // crc32 of the DAC and of the picture
};

inline size_t trace_field_at(const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) throw std::runtime_error("no " + name + " in " + line);
    return at + name.size() + 3;
}

inline long long trace_number(const std::string& line, const std::string& name) {
    return std::atoll(line.c_str() + trace_field_at(line, name));
}

inline std::string trace_string(const std::string& line, const std::string& name) {
    const size_t first = trace_field_at(line, name) + 1;  // past the opening quote
    return line.substr(first, line.find('"', first) - first);
}

inline std::vector<TraceFrame> read_trace(const std::string& text) {
    std::vector<TraceFrame> frames;
    for (const std::string& line : host_test::lines_of(text)) {
        frames.push_back({trace_number(line, "frame"), trace_number(line, "start"), trace_number(line, "pan"),
                          trace_number(line, "line_compare"), trace_number(line, "max_scan"),
                          trace_number(line, "scene_state"), trace_number(line, "scene_timer"),
                          trace_string(line, "dac"), trace_string(line, "picture")});
    }
    return frames;
}

// Runs the program for `frames` frames with `options` and, if it is not empty, the scene number
// `scene`; returns the trace's text.
inline std::string traced_run(long long frames, const std::vector<std::string>& options = {},
                              const std::string& scene = "") {
    const TestFolder dir;
    std::vector<std::string> command = {ZOBRAVINE_BINARY, "--headless", "--data", ZOBRAVINE_DATA_DIR,
                                        "--keys", "400:space,800:space", "--frames", std::to_string(frames),
                                        "--trace", dir / "trace.jsonl"};
    command.insert(command.end(), options.begin(), options.end());
    if (!scene.empty()) command.push_back(scene);
    const host_test::ProcessResult result = host_test::run_process(command);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return host_test::read_file(dir / "trace.jsonl");
}

// The graphics frames' records without their times and the song's place: what was shown, and when in frames.
inline std::vector<std::string> shown_frames(const std::string& text) {
    std::vector<std::string> shown;
    for (std::string line : host_test::lines_of(text)) {
        if (line.find("\"mode\":\"graphics\"") == std::string::npos) continue;
        const size_t time = line.find("\"time_us\":");
        line.erase(time, line.find(',', time) + 1 - time);
        // The song's place is not shown, and without a card it never moves.
        const size_t song = line.find(",\"music_pos\":");
        if (song != std::string::npos) line.erase(song, line.find('}', song) - song);
        shown.push_back(line);
    }
    return shown;
}

}  // namespace scenes_test
