// What an install of the program holds, file by file, under its prefix (cmake --install) or
// under /usr (the Debian package), and the check that an installed program plays from the data
// set installed with it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_support.h"
#include "support/test_folder.h"
#include "support/trace_records.h"

namespace installed {

namespace fs = std::filesystem;

// Every file and link under `root`, as paths relative to it, sorted.
inline std::vector<std::string> files_under(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// The files an install puts under its prefix, sorted: the program and its data set where Debian
// puts a game's, and what desktops, man and the package tools look for.
inline std::vector<std::string> expected_files() {
    std::vector<std::string> files = {
        "games/zobravine",
        "share/applications/org.zobravine.zobravine.desktop",
        "share/doc/zobravine/changelog.gz",
        "share/doc/zobravine/copyright",
        "share/icons/hicolor/scalable/apps/zobravine.svg",
        "share/man/man6/zobravine.6.gz",
        "share/metainfo/org.zobravine.zobravine.metainfo.xml",
    };
    for (const int size : kIconSizes) {
        files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/zobravine.png");
    }
    for (const std::string& data : files_under(ZOBRAVINE_DATA_DIR)) {
        if (data != ".made") files.push_back("share/games/zobravine/" + data);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `program` headless from an empty folder, past the intro's pages into the 8086 scene,
// which it can reach only by reading the window, the font, the intro's and the scene's files.
inline void expect_plays_from_its_own_data(const fs::path& program) {
    TestFolder work;
    const std::string trace = work / "t.jsonl";
    const host_test::ProcessResult run = host_test::run_process(
        {program.string(), "--headless", "--no-adlib", "--frames", "1800", "--keys", "400:space,800:space", "--trace",
         trace},
        work.path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<TraceRecord> frames = read_trace(host_test::read_file(trace));
    ASSERT_EQ(frames.size(), 1800u);
    EXPECT_EQ(frames.back().scene_state, 2) << "the 8086 scene runs";
}

}  // namespace installed
