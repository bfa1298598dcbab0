// The include graph of src/, as the top-level build lists it (ZOBRAVINE_LAYERS and
// ZOBRAVINE_HOST_ROOMS, bottom to top, side-by-side folders joined by "+"): a folder includes its
// own headers and those of the levels below its own, never one beside it or above; the demo sees
// of the machine only pc/pc.h, the machine sees neither the demo nor the host, and the host reaches
// the demo only through its entry point. SDL is the desktop room's alone, and the headers of one
// operating system are the system room's. The checker is tried on planted faults too, and the
// architecture notes draw the same graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRepository = ZOBRAVINE_SOURCE_DIR;

// Bottom to top, the folders of each level.
using Levels = std::vector<std::vector<std::string>>;

Levels levels_of(const std::string& list) {
    Levels levels;
    std::istringstream entries(list);  // levels separated by commas, side-by-side folders by "+"
    for (std::string entry; std::getline(entries, entry, ',');) {
        std::istringstream folders(entry);
        levels.emplace_back();
        for (std::string folder; std::getline(folders, folder, '+');) levels.back().push_back(folder);
    }
    return levels;
}

const Levels kDemoLayers = levels_of(ZOBRAVINE_DEMO_LAYERS);
const Levels kHostRooms = levels_of(ZOBRAVINE_HOST_ROOMS);

// The level of `folder`, or -1.
int level_of(const Levels& levels, const std::string& folder) {
    for (size_t i = 0; i < levels.size(); ++i) {
        if (std::find(levels[i].begin(), levels[i].end(), folder) != levels[i].end()) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> flattened(const Levels& levels) {
    std::vector<std::string> folders;
    for (const auto& level : levels) folders.insert(folders.end(), level.begin(), level.end());
    return folders;
}

struct Include {
    std::string file;    // from the source root
    std::string header;  // between the quotes, with the file's folder before a bare name; or between < >
    bool angled;
};

// Every include of every file under `root`.
std::vector<Include> includes_under(const fs::path& root) {
    static const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const fs::path folder = fs::relative(entry.path().parent_path(), root);
        std::ifstream in(entry.path());
        std::smatch match;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, match, include)) continue;
            const bool angled = match[1] == "<";
            const std::string header = match[2];
            const bool bare = !angled && header.find('/') == std::string::npos;
            out.push_back({fs::relative(entry.path(), root).generic_string(),
                           bare ? (folder / header).generic_string() : header, angled});
        }
    }
    return out;
}

std::string first_folder(const std::string& path) { return path.substr(0, path.find('/')); }
// The room of "host/<room>/..." (empty for anything else).
std::string room_of(const std::string& path) {
    if (path.rfind("host/", 0) != 0) return "";
    const std::string rest = path.substr(5);
    return rest.find('/') == std::string::npos ? "" : first_folder(rest);
}

// Why a folder at `from` may not include one at `to`, or "" when it may.
std::string step_fault(const Levels& levels, const std::string& from, const std::string& to) {
    if (from == to) return "";
    const int here = level_of(levels, from), there = level_of(levels, to);
    if (there < 0) return "that folder is in no level";
    if (there == here) return "that folder stands beside it: side-by-side folders do not use each other";
    if (there > here) return "that folder is above it";
    return "";
}

bool operating_system_header(const std::string& header) {
    static const std::regex os(R"(unistd\.h|fcntl\.h|spawn\.h|signal\.h|sched\.h|dlfcn\.h|pthread\.h|sys/.*|)"
                               R"(windows\.h|io\.h|process\.h|direct\.h|emscripten.*)");
    return std::regex_match(header, os);
}

// Every include under `source` (a tree laid out as src/) that the graph forbids, each as
// "FILE includes HEADER: WHY".
std::vector<std::string> graph_faults(const fs::path& source) {
    std::vector<std::string> faults;
    for (const Include& include : includes_under(source)) {
        const std::string from = first_folder(include.file), room = room_of(include.file);
        std::string why;
        if (include.angled) {
            if (include.header.rfind("SDL", 0) == 0 && room != "desktop") why = "SDL is the desktop room's alone";
            if (operating_system_header(include.header) && room != "system") {
                why = "what differs between operating systems is the host's system room's";
            }
        } else if (from == "pc") {
            if (first_folder(include.header) != "pc") why = "the machine sees neither the demo nor the host";
        } else if (from == "host") {
            const std::string to = first_folder(include.header);
            if (to == "host") {
                why = step_fault(kHostRooms, room, room_of(include.header));
            } else if (to != "pc" && include.header != "driver/driver.h") {
                why = "the host reaches the demo only through its entry point, driver/driver.h";
            }
        } else {
            const std::string to = first_folder(include.header);
            if (to == "pc") {
                if (include.header != "pc/pc.h") why = "the demo sees of the machine only pc/pc.h";
            } else if (to == "host") {
                why = "the demo never sees the host";
            } else {
                why = step_fault(kDemoLayers, from, to);
            }
        }
        if (!why.empty()) faults.push_back(include.file + " includes " + include.header + ": " + why);
    }
    return faults;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

TEST(IncludesTest, EveryFolderOfTheSourceHasItsPlace) {
    const fs::path source = kRepository / "src";
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string folder = entry.path().filename().string();
        if (entry.is_directory() && folder != "pc" && folder != "host") {
            EXPECT_GE(level_of(kDemoLayers, folder), 0) << folder << " is in no layer: add it to ZOBRAVINE_LAYERS";
        }
    }
    for (const auto& entry : fs::directory_iterator(source / "host")) {
        const std::string room = entry.path().filename().string();
        if (entry.is_directory()) {
            EXPECT_GE(level_of(kHostRooms, room), 0) << room << " is in no room: add it to ZOBRAVINE_HOST_ROOMS";
        } else if (room != "CMakeLists.txt") {
            ADD_FAILURE() << "host/" << room << " is in no room";
        }
    }
}

TEST(IncludesTest, TheSourceKeepsToTheGraph) {
    const std::vector<std::string> faults = graph_faults(kRepository / "src");
    EXPECT_TRUE(faults.empty()) << listed(faults);
}

struct PlantedCase {
    const char* file;     // in a tree laid out as src/
    const char* include;  // what it includes
    const char* why;      // what the fault says
};

class PlantedIncludeTest : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedIncludeTest, IsFoundAndNamed) {
    const PlantedCase& c = GetParam();
    TestFolder tree;
    fs::create_directories((tree / c.file).parent_path());
    std::ofstream(tree / c.file) << "#include \"" << fs::path(c.file).filename().replace_extension(".h").string()
                                 << "\"\n#include <vector>\n" << c.include << "\n";
    const std::vector<std::string> faults = graph_faults(tree.path());
    ASSERT_EQ(faults.size(), 1u) << listed(faults);
    EXPECT_NE(faults[0].find(c.file), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find(c.why), std::string::npos) << faults[0];
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PlantedIncludeTest,
    ::testing::Values(PlantedCase{"sprites/draw.cpp", "#include \"window/window.h\"", "beside it"},
                      PlantedCase{"music/opl.cpp", "#include \"display/display.h\"", "beside it"},
                      PlantedCase{"tiles/blit.cpp", "#include \"scenes/scenes.h\"", "above it"},
                      PlantedCase{"state/state.h", "#include \"driver/driver.h\"", "above it"},
                      PlantedCase{"scenes/land.cpp", "#include \"pc/vga.h\"", "only pc/pc.h"},
                      PlantedCase{"tiles/font.cpp", "#include \"host/outputs/trace.h\"", "never sees the host"},
                      PlantedCase{"pc/vga.cpp", "#include \"state/state.h\"", "neither the demo nor the host"},
                      PlantedCase{"host/outputs/trace.cpp", "#include \"host/desktop/window.h\"", "beside it"},
                      PlantedCase{"host/study/canvas.cpp", "#include \"host/session/session.h\"", "above it"},
                      PlantedCase{"host/session/session.cpp", "#include \"scenes/scenes.h\"", "entry point"},
                      PlantedCase{"display/present.cpp", "#include <SDL.h>", "desktop room's alone"},
                      PlantedCase{"host/outputs/wav_writer.cpp", "#include <unistd.h>", "system room's"},
                      PlantedCase{"host/desktop/window.cpp", "#include <sys/stat.h>", "system room's"}),
    [](const auto& info) {
        std::string name = info.param.file;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

std::string architecture_notes() {
    std::ifstream in(kRepository / "docs/architecture.md");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(IncludesTest, TheArchitectureNotesDrawTheLayersAsTheBuildListsThem) {
    // The drawing's demo lines, top to bottom, down to the line that names the machine.
    const std::string notes = architecture_notes();
    std::istringstream drawing(notes.substr(notes.find("```") + 3));
    static const std::regex folder(R"(src/([a-z_]+))");
    Levels drawn;
    for (std::string line; std::getline(drawing, line) && line.find("src/pc") == std::string::npos;) {
        std::vector<std::string> level;
        for (std::sregex_iterator at(line.begin(), line.end(), folder), end; at != end; ++at) level.push_back((*at)[1]);
        if (!level.empty()) drawn.insert(drawn.begin(), level);
    }
    EXPECT_EQ(drawn, kDemoLayers);
}

TEST(IncludesTest, TheArchitectureNotesListTheHostRoomsInTheirOrder) {
    std::istringstream notes(architecture_notes());
    static const std::regex row(R"(^\| `host/([a-z_]+)` \|)");
    std::vector<std::string> listed_rooms;
    std::smatch match;
    for (std::string line; std::getline(notes, line);) {
        if (std::regex_search(line, match, row)) listed_rooms.push_back(match[1]);
    }
    EXPECT_EQ(listed_rooms, flattened(kHostRooms));
}

}  // namespace
