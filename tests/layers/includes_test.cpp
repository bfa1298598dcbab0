// The include graph of src/: the demo's layers look only down (each folder includes its own
// headers, those of the folders listed before it, and of the machine only pc/pc.h), the machine
// sees neither the demo nor the host, and the host reaches the demo only through its entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(ZOBRAVINE_SOURCE_DIR) / "src";

std::vector<std::string> demo_layers() {
    std::vector<std::string> layers;
    std::istringstream list(ZOBRAVINE_DEMO_LAYERS);  // bottom to top, separated by commas
    for (std::string layer; std::getline(list, layer, ',');) layers.push_back(layer);
    return layers;
}

struct Include {
    fs::path file;
    std::string header;  // as written between the quotes, with the folder added to a bare name
};

std::vector<Include> quoted_includes(const std::string& folder) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::smatch match;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, match, include)) continue;
            const std::string header = match[1];
            // A bare name is a header beside the file.
            const fs::path beside = fs::relative(entry.path().parent_path(), kSource) / header;
            out.push_back({entry.path(), header.find('/') == std::string::npos ? beside.generic_string() : header});
        }
    }
    return out;
}

std::string folder_of(const std::string& header) { return header.substr(0, header.find('/')); }

std::string describe(const Include& include) {
    return fs::relative(include.file, kSource).string() + " includes \"" + include.header + "\"";
}

TEST(IncludesTest, EveryFolderOfTheSourceHasItsPlace) {
    const auto layers = demo_layers();
    std::set<std::string> known(layers.begin(), layers.end());
    known.insert({"pc", "host"});
    for (const auto& entry : fs::directory_iterator(kSource)) {
        if (entry.is_directory()) {
            EXPECT_TRUE(known.count(entry.path().filename().string()))
                << entry.path().filename() << " is in no layer: add it to ZOBRAVINE_LAYERS in its place";
        }
    }
}

TEST(IncludesTest, TheDemosLayersIncludeOnlyTheLayersBelowAndThePcSurface) {
    const auto layers = demo_layers();
    for (std::size_t level = 0; level < layers.size(); ++level) {
        for (const Include& include : quoted_includes(layers[level])) {
            const std::string folder = folder_of(include.header);
            if (folder == "pc") {
                EXPECT_EQ(include.header, "pc/pc.h") << describe(include) << ": the demo sees only pc/pc.h";
                continue;
            }
            const auto below = std::find(layers.begin(), layers.begin() + long(level) + 1, folder);
            EXPECT_NE(below, layers.begin() + long(level) + 1) << describe(include) << ": that layer is not below it";
        }
    }
}

TEST(IncludesTest, TheMachineSeesNeitherTheDemoNorTheHost) {
    for (const Include& include : quoted_includes("pc")) EXPECT_EQ(folder_of(include.header), "pc") << describe(include);
}

TEST(IncludesTest, TheHostReachesTheDemoOnlyThroughItsEntryPoint) {
    for (const Include& include : quoted_includes("host")) {
        const std::string folder = folder_of(include.header);
        EXPECT_TRUE(folder == "host" || folder == "pc" || include.header == "driver/driver.h") << describe(include);
    }
}

}  // namespace
