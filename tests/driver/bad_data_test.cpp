// Bad data, end to end: every file the demo opens, spoilt in each way a file of its kind can be
// (missing, empty, cut short at telling places, sides of 0 or too many pixels, a wrong colour
// count, a malformed layer, a cell past the sheet, a shape its scene cannot use), in a copy of
// the generated data set under the built program, headless and without the card. Each run ends
// with one line naming the file and its fault and status 1, long before its frame budget and
// without a word on standard error (no sanitizer report in the sanitizer build); a song the demo
// cannot play gets its warning and the demo plays on to the budget, and so does a map or a
// picture of another shape its scene can use.
//
// The trace cannot show the text screen the error path returns to: its records are written as
// frames are handed over, and the exit comes in the middle of a loader, before the next one.
// The console shows it instead: the fault's line is printed after the shut-down, so it is the
// last thing the run prints (the loader tests check the text mode itself on the machine).
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_support.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// With the two keys the read-me pages wait for, the intro ends at frame 1687 and the loader of
// the scene the command line names runs then; the start-up and the intro read their own files
// before it. A run still going at the budget has read past the fault.
constexpr int kFrameBudget = 2400;
// A run that stops handing frames over (a loader caught in a loop) is killed at this limit,
// whose status -1 then fails the case.
constexpr std::chrono::seconds kWallClockLimit{60};

enum class Kind { Sheet, WindowSheet, Font, Picture, SpriteSheet, Map, Song };

// A file of the data set, and the scene to name on the command line so that the demo reads it
// soonest (0 for the files of the start-up and the intro).
struct DataFile {
    const char* name;
    Kind kind;
    int scene;
};

const DataFile kFiles[] = {
    {"maps/0_win.bmp", Kind::WindowSheet, 0}, {"maps/0_win.tmx", Kind::Map, 0},
    {"maps/0_font.bmp", Kind::Font, 0},       {"sprites/loadbar.bmp", Kind::SpriteSheet, 0},
    {"maps/1_corrup.bmp", Kind::Sheet, 0},    {"maps/1_corrup.tmx", Kind::Map, 0},
    {"maps/1_turtl.bmp", Kind::Sheet, 0},     {"maps/1_turtl.tmx", Kind::Map, 0},
    {"music/atwist.imf", Kind::Song, 0},      {"maps/2_8086.bmp", Kind::Sheet, 0},
    {"maps/2_8086.tmx", Kind::Map, 0},        {"maps/3_persp.bmp", Kind::Sheet, 1},
    {"maps/3_persp.tmx", Kind::Map, 1},       {"sprites/van.bmp", Kind::SpriteSheet, 2},
    {"maps/4_land.bmp", Kind::Sheet, 2},      {"maps/4_land.tmx", Kind::Map, 2},
    {"sprites/h_cloud.bmp", Kind::SpriteSheet, 3}, {"maps/5_homer.bmp", Kind::Sheet, 3},
    {"maps/5_homer.tmx", Kind::Map, 3},       {"maps/6_cog2d.bmp", Kind::Sheet, 4},
    {"maps/6_cog2d.tmx", Kind::Map, 4},       {"maps/7_cog3d.bmp", Kind::Sheet, 5},
    {"maps/7_cog3d.tmx", Kind::Map, 5},       {"maps/8_lisa.bmp", Kind::Sheet, 6},
    {"maps/8_lisa.tmx", Kind::Map, 6},        {"maps/9_plasma.bmp", Kind::Sheet, 7},
    {"maps/9_plasma.tmx", Kind::Map, 7},      {"sprites/bat.bmp", Kind::SpriteSheet, 8},
    {"maps/10_tower.bmp", Kind::Sheet, 8},    {"maps/10_tower.tmx", Kind::Map, 8},
    {"maps/11_rotoz.bmp", Kind::Picture, 9},  {"sprites/chipspr2.bmp", Kind::SpriteSheet, 10},
    {"sprites/chipspr.bmp", Kind::SpriteSheet, 10}, {"maps/12_chip.bmp", Kind::Sheet, 10},
    {"maps/12_chip.tmx", Kind::Map, 10},      {"maps/13_ship.bmp", Kind::Sheet, 11},
    {"maps/13_ship.tmx", Kind::Map, 11},      {"maps/14_parlx.bmp", Kind::Sheet, 12},
    {"sprites/rkt_ani.bmp", Kind::Picture, 12}, {"maps/14_parlx.tmx", Kind::Map, 12},
    {"maps/15_cred.bmp", Kind::Sheet, 13},    {"maps/15_cred.tmx", Kind::Map, 13},
};

// One spoilt copy and what the run must end with. `bytes` empty with `removed`: no file at all.
// `line` is what follows "NAME: "; a run that plays on prints it as a warning, or nothing when
// it is empty.
struct Case {
    std::string what;
    Bytes bytes;
    std::string line;
    bool removed = false;
    bool plays_on = false;
};

Bytes read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes cut(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

uint32_t u32_at(const Bytes& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

Bytes with_u32(Bytes bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    return bytes;
}

// ---- BMP files: the header fields the loaders read.
constexpr size_t kPixelOffsetField = 10, kWidthField = 18, kHeightField = 22, kColoursField = 46;

struct BmpShape {
    uint32_t width, height, colours, pixel_offset;
};

BmpShape shape_of(const Bytes& bmp) {
    const uint32_t colours = u32_at(bmp, kColoursField);
    return {u32_at(bmp, kWidthField), u32_at(bmp, kHeightField), colours == 0 ? 256 : colours,
            u32_at(bmp, kPixelOffsetField)};
}

Bytes with_sides(const Bytes& bmp, uint32_t width, uint32_t height) {
    return with_u32(with_u32(bmp, kWidthField, width), kHeightField, height);
}

// A well-formed file of another size: the same header and colour table, the pixels of rows
// and columns taken round the original's.
Bytes reshaped(const Bytes& bmp, uint32_t width, uint32_t height) {
    const BmpShape old = shape_of(bmp);
    Bytes out(bmp.begin(), bmp.begin() + old.pixel_offset);
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t x = 0; x < width; ++x) {
            out.push_back(bmp[old.pixel_offset + (r % old.height) * old.width + x % old.width]);
        }
    }
    out = with_sides(out, width, height);
    out = with_u32(out, 2, uint32_t(out.size()));          // bfSize
    return with_u32(out, 34, width * height);                // biSizeImage
}

// What each loader says of a picture with more pixels than it can hold.
std::string oversized_fault(Kind kind) {
    switch (kind) {
    case Kind::Font:
    case Kind::Picture: return "has more than 65535 pixels";
    case Kind::SpriteSheet: return "sheet has more than 32768 pixels";
    default: return "has more than 65536 pixels";
    }
}

std::string sides(uint32_t width, uint32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// The shapes a scene cannot use although the subset allows them.
std::vector<Case> scene_shapes(const std::string& name, const Bytes& bmp) {
    const auto shape = [&](const char* what, uint32_t width, uint32_t height, std::string line) {
        return Case{what, reshaped(bmp, width, height), std::move(line)};
    };
    if (name == "maps/11_rotoz.bmp") {
        return {shape("a texture of 128 x 128", 128, 128, "is 128 x 128 pixels; this scene reads a 256 x 256 picture")};
    }
    if (name == "sprites/rkt_ani.bmp") {
        const std::string sizes = "; this scene reads a 24 x 390 picture or a taller one";
        Case taller = shape("a rocket with lines above its five pictures", 24, 400, "");
        taller.plays_on = true;
        return {shape("a rocket shorter than its five pictures", 24, 389, "is 24 x 389 pixels" + sizes),
                shape("a rocket wider than the block", 28, 390, "is 28 x 390 pixels" + sizes), taller};
    }
    if (name == "maps/13_ship.bmp") {
        return {shape("a ship sheet that ends at slot 223", 256, 224, "has 224 tiles; this scene reads 239")};
    }
    if (name == "maps/7_cog3d.bmp") {
        return {shape("a cog sheet without the whole row library", 256, 128, "has 128 tiles; this scene reads 142")};
    }
    if (name == "maps/0_win.bmp") {
        return {shape("a window sheet of one tile row", 256, 16, "is shorter than the window's two rows of tiles")};
    }
    if (name == "maps/0_font.bmp") {
        return {shape("a font of 32 glyphs", 64, 32, "has fewer than the 58 glyphs of the demo's texts"),
                shape("a font of 72 glyphs", 72, 64, "has more than the 70 glyphs that fit below the tile store")};
    }
    if (name == "sprites/van.bmp") return {shape("a van of two frames", 64, 32, "has 2 frames; this scene draws 4")};
    if (name == "sprites/bat.bmp") return {shape("bats of four frames", 128, 32, "has 4 frames; this scene draws 8")};
    if (name == "sprites/chipspr.bmp") return {shape("half the chips", 224, 64, "has 14 frames; this scene draws 28")};
    if (name == "sprites/chipspr2.bmp") return {shape("half the chips", 112, 32, "has 14 frames; this scene draws 28")};
    return {};
}

std::vector<Case> bmp_cases(const DataFile& file, const Bytes& bmp) {
    const BmpShape s = shape_of(bmp);
    const std::string truncated = "is truncated";
    std::vector<Case> cases = {
        {"empty", {}, truncated},
        {"cut inside the header", cut(bmp, 30), truncated},
        {"cut inside the colour table", cut(bmp, 54 + 4 * (s.colours / 2) + 2), truncated},
        {"cut inside the pixels", cut(bmp, s.pixel_offset + (bmp.size() - s.pixel_offset) / 2), truncated},
        {"0 pixels wide", with_sides(bmp, 0, s.height), "has a side of 0 pixels"},
        {"0 pixels tall", with_sides(bmp, s.width, 0), "has a side of 0 pixels"},
        {"65536 pixels more a side", with_sides(bmp, s.width + 65536, s.height), "is 65536 pixels or more a side"},
        {"rows stored top-down", with_sides(bmp, s.width, uint32_t(-int32_t(s.height))), "stores its rows top-down"},
        {"more than 256 colours", with_u32(bmp, kColoursField, 300), "has more than 256 colours"},
    };
    // Each loader's own limit on the pixels: sides its buffer cannot hold.
    const bool sprite = file.kind == Kind::SpriteSheet;
    cases.push_back({"more pixels than the loader holds", with_sides(bmp, sprite ? 224 : 512, sprite ? 160 : 256),
                     oversized_fault(file.kind)});
    // The raw pictures are read from offset 1078 whatever the count; every other loader takes its
    // pixels from right after the table the count gives.
    if (file.kind != Kind::Picture) {
        cases.push_back({"a colour count other than the table's",
                         with_u32(bmp, kColoursField, s.colours == 256 ? 16 : 0),
                         "does not have its pixels where this loader reads them"});
    }
    if (file.kind == Kind::Sheet || file.kind == Kind::WindowSheet) {
        cases.push_back({"narrower than a tile", reshaped(bmp, 8, s.height), "has no whole 16 x 16 tile"});
    }
    for (Case& c : scene_shapes(file.name, bmp)) cases.push_back(std::move(c));
    return cases;
}

// ---- TMX files, as Tiled lays them out: the layer tag, the data tag, rows of CSV, "</data>".
struct Tmx {
    std::string text;
    size_t layer_at, data_start, data_end;  // the layer tag; the CSV between data_start and data_end
    int width, height;
    std::vector<int> values;
    std::string image;  // the sheet's file name
};

int attribute(const std::string& text, size_t from, const std::string& name) {
    return std::stoi(text.substr(text.find(name + "=\"", from) + name.size() + 2));
}

Tmx parse_tmx(const Bytes& bytes) {
    Tmx t;
    t.text.assign(bytes.begin(), bytes.end());
    t.layer_at = t.text.find("<layer ");
    t.width = attribute(t.text, t.layer_at, "width");
    t.height = attribute(t.text, t.layer_at, "height");
    t.data_start = t.text.find('\n', t.text.find("<data", t.layer_at)) + 1;
    t.data_end = t.text.find("</data>", t.data_start);
    std::string csv = t.text.substr(t.data_start, t.data_end - t.data_start);
    for (char& c : csv) {
        if (c == ',') c = ' ';
    }
    std::istringstream in(csv);
    for (int v; in >> v;) t.values.push_back(v);
    const size_t source = t.text.find("source=\"") + 8;
    t.image = t.text.substr(source, t.text.find('"', source) - source);
    return t;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The text with the layer tag's width and height replaced and, when given, new CSV rows.
std::string with_layer(const Tmx& t, int width, int height, const std::string* csv = nullptr) {
    const size_t tag_end = t.text.find('\n', t.layer_at);
    std::string tag = t.text.substr(t.layer_at, tag_end - t.layer_at);
    const size_t w = tag.find("width=\"");
    tag = tag.substr(0, w) + "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\">";
    return t.text.substr(0, t.layer_at) + tag + t.text.substr(tag_end, t.data_start - tag_end) +
           (csv ? *csv : t.text.substr(t.data_start, t.data_end - t.data_start)) + t.text.substr(t.data_end);
}

std::string csv_rows(const Tmx& t, int width, int height) {
    std::string csv;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            csv += std::to_string(t.values[size_t((y % t.height) * t.width + x % t.width)]);
            if (y + 1 < height || x + 1 < width) csv += ',';
        }
        csv += '\n';
    }
    return csv;
}

// The text with the value of cell `cell` written as `value`.
std::string with_cell(const Tmx& t, int cell, const std::string& value) {
    size_t at = t.data_start;
    for (int i = 0; i < cell; ++i) at = t.text.find(',', at) + 1;
    while (t.text[at] == '\n') ++at;
    const size_t end = t.text.find_first_of(",\n", at);
    return t.text.substr(0, at) + value + t.text.substr(end);
}

// The tiles the map's own sheet puts in the tile store: the window's sheet only its bottom two
// rows in slots 224 and up, so that at start-up slots 0 to 223 hold nothing.
int sheet_tiles(const fs::path& data, const Tmx& t, const std::string& name) {
    if (name == "maps/0_win.tmx") return 0;
    const Bytes sheet = read_bytes(data / "maps" / t.image);
    const BmpShape s = shape_of(sheet);
    return int((s.width / 16) * (s.height / 16));
}

// The maps whose scenes find their cells by fixed rows and columns: the least size each draws,
// whether it takes a wider map, the words of its refusal, and a size it takes beside the
// generated one (a larger picture, a taller land, the roll without the repeat of its first row).
struct SceneMap {
    int width, height;
    bool wider_taken;
    const char* sizes;
    int taken_width, taken_height;
};
std::optional<SceneMap> scene_map(const std::string& name) {
    if (name == "maps/2_8086.tmx") return SceneMap{40, 30, true, "a 40 x 30 map or a larger one", 41, 31};
    if (name == "maps/4_land.tmx") return SceneMap{32, 22, false, "a 32 x 22 map or a taller one", 32, 23};
    if (name == "maps/15_cred.tmx") return SceneMap{20, 60, false, "a 20 x 60 or 20 x 61 map", 20, 60};
    return std::nullopt;
}

std::vector<Case> tmx_cases(const fs::path& data, const DataFile& file, const Bytes& bytes) {
    const Tmx t = parse_tmx(bytes);
    const int middle = int(t.values.size() / 2);
    const std::string past = "has a cell past its tile sheet";
    std::vector<Case> cases = {
        {"empty", {}, "ends before its layer tag"},
        {"cut inside the layer tag", cut(bytes, t.layer_at + 20), "ends inside its layer tag"},
        {"cut inside the CSV", cut(bytes, (t.data_start + t.data_end) / 2), "ends before its last cell"},
        {"cut before the end of the data", cut(bytes, t.data_end), "ends before the end of its data"},
        {"a layer wider than its rows", text_bytes(with_layer(t, t.width + 1, t.height)),
         "has fewer cells than its layer's width x height"},
        {"a layer narrower than its rows", text_bytes(with_layer(t, t.width - 1, t.height)),
         "has more cells than its layer's width x height"},
        {"a layer of 0 columns", text_bytes(with_layer(t, 0, t.height)), "has an empty layer"},
        {"a layer of 256 x 256", text_bytes(with_layer(t, 256, 256)), "has more than 8192 cells"},
        {"a word for a cell", text_bytes(with_cell(t, middle, "grass")), "has a cell value that cannot be read"},
        {"a cell past 256", text_bytes(with_cell(t, middle, "257")), past},
    };
    const int tiles = sheet_tiles(data, t, file.name);
    if (tiles < 224) {
        cases.push_back(
            {"a cell on the slot after the sheet's", text_bytes(with_cell(t, middle, std::to_string(tiles + 1))), past});
    }
    if (const auto shape = scene_map(file.name)) {
        const auto reshaped = [&](int width, int height) {
            const std::string rows = csv_rows(t, width, height);
            return text_bytes(with_layer(t, width, height, &rows));
        };
        const auto refusal = [&](int width, int height) {
            return "is " + sides(uint32_t(width), uint32_t(height)) + " tiles; this scene draws " + shape->sizes;
        };
        cases.push_back({"a map a row short for its scene", reshaped(shape->width, shape->height - 1),
                         refusal(shape->width, shape->height - 1)});
        if (!shape->wider_taken) {
            cases.push_back({"a map a column wider than its scene steps through",
                             reshaped(shape->width + 1, shape->height), refusal(shape->width + 1, shape->height)});
        }
        Case taken{"a map of another size its scene takes", reshaped(shape->taken_width, shape->taken_height), ""};
        taken.plays_on = true;
        cases.push_back(std::move(taken));
    }
    return cases;
}

// ---- The song: a missing or unusable one is a warning, and the demo plays on in silence.
std::vector<Case> song_cases(const Bytes& song) {
    const std::string silence = "; playing without music.";
    Bytes no_delays = song;
    for (size_t at = 2; at + 1 < no_delays.size(); at += 4) no_delays[at] = no_delays[at + 1] = 0;
    return {
        {"empty", {}, "holds no delay between its events" + silence, false, true},
        {"without a delay", no_delays, "holds no delay between its events" + silence, false, true},
        // A shorter song is still a song: its last record is cut, the rest plays.
        {"cut inside a record", cut(song, song.size() / 2 / 4 * 4 + 2), "", false, true},
    };
}

std::vector<Case> cases_for(const fs::path& data, const DataFile& file) {
    const Bytes bytes = read_bytes(data / file.name);
    std::vector<Case> cases;
    if (file.kind == Kind::Song) {
        cases.push_back({"removed", {}, "cannot be opened; playing without music.", true, true});
        for (Case& c : song_cases(bytes)) cases.push_back(std::move(c));
        return cases;
    }
    cases.push_back({"removed", {}, "cannot be opened", true});
    for (Case& c : file.kind == Kind::Map ? tmx_cases(data, file, bytes) : bmp_cases(file, bytes)) {
        cases.push_back(std::move(c));
    }
    return cases;
}

class BadDataTest : public ::testing::TestWithParam<DataFile> {
protected:
    // A copy of the generated data set with the case's file spoilt; the program run over it.
    host_test::ProcessResult run_case(const DataFile& file, const Case& c) {
        const fs::path data = folder_ / "data";
        fs::remove_all(data);
        fs::copy(ZOBRAVINE_DATA_DIR, data, fs::copy_options::recursive);
        fs::remove(data / file.name);
        if (!c.removed) {
            std::ofstream(data / file.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        host_test::Process program({ZOBRAVINE_BINARY, "--headless", "--no-adlib", "--data", data.string(), "--keys",
                                    "400:space,800:space", "--frames", std::to_string(kFrameBudget),
                                    std::to_string(file.scene)},
                                   folder_.path().string());
        return program.wait_at_most(kWallClockLimit);
    }

    TestFolder folder_;
};

TEST_P(BadDataTest, EndsWithOneLineNamingTheFileAndItsFault) {
    const DataFile& file = GetParam();
    ASSERT_TRUE(fs::exists(fs::path(ZOBRAVINE_DATA_DIR) / file.name)) << "no generated " << file.name;
    const std::vector<Case> cases = cases_for(ZOBRAVINE_DATA_DIR, file);
    ASSERT_GE(cases.size(), 4u);
    RecordProperty("cases", int(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(file.name) + ", " + c.what);
        const host_test::ProcessResult result = run_case(file, c);
        EXPECT_EQ(result.status, c.plays_on ? 0 : 1) << "0 is the frame budget reached: " << result.out;
        EXPECT_EQ(result.err, "") << "nothing on standard error";
        std::vector<std::string> naming;
        const std::vector<std::string> lines = host_test::lines_of(result.out);
        for (const std::string& line : lines) {
            if (line.find(file.name) != std::string::npos) naming.push_back(line);
        }
        if (c.line.empty()) {
            EXPECT_TRUE(naming.empty()) << result.out;
            continue;
        }
        EXPECT_EQ(naming.size(), 1u) << result.out;
        if (naming.size() != 1) continue;
        EXPECT_EQ(naming[0], std::string(file.name) + ": " + c.line);
        // The fault's line comes after the shut-down to the text screen, last of all.
        if (!c.plays_on) {
            EXPECT_EQ(lines.back(), naming[0]);
        }
    }
}

void PrintTo(const DataFile& file, std::ostream* out) { *out << file.name; }

std::string file_test_name(const ::testing::TestParamInfo<DataFile>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, BadDataTest, ::testing::ValuesIn(kFiles), file_test_name);

// Every file the generated data set holds is in the table above.
TEST(BadDataFilesTest, TheTableNamesEveryFileOfTheDataSet) {
    std::vector<std::string> listed, generated;
    for (const DataFile& f : kFiles) listed.push_back(f.name);
    for (const char* folder : {"maps", "sprites", "music"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(ZOBRAVINE_DATA_DIR) / folder)) {
            generated.push_back(fs::relative(entry.path(), ZOBRAVINE_DATA_DIR).generic_string());
        }
    }
    std::sort(listed.begin(), listed.end());
    std::sort(generated.begin(), generated.end());
    EXPECT_EQ(listed, generated);
}

}  // namespace
