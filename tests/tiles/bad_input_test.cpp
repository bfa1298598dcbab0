// Files the loaders cannot use end the program through shut_down with one line naming the file
// and the fault, and exit status 1: never a read past a buffer, a crash or a hang.
#include "tiles_machine.h"

namespace {

using Loader = void (*)(const char*);

void tile_sheet(const char* name) { load_tile_sheet(name, 0); }
void window_sheet(const char* name) { load_tile_sheet(name, 1); }
void play_map(const char* name) { load_map(name, 0); }
void window_map(const char* name) { load_map(name, 1); }

struct BadFile {
    const char* what;
    Loader loader;
    std::vector<uint8_t> bytes;  // empty with `missing`: no file at all
    const char* fault;
    bool missing = false;
};

std::vector<uint8_t> text_bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

BmpFixture sheet_fixture(int width = 32, int height = 32, uint32_t colours = 16) {
    return picture_fixture(width, height, scrambled, colours);
}

template <class Edit>
std::vector<uint8_t> edited(BmpFixture bmp, Edit edit) {
    edit(bmp);
    return bmp.bytes();
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

std::vector<uint8_t> garbage(uint32_t seed, size_t length) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

TmxFixture map_fixture(int width, int height) {
    TmxFixture tmx;
    tmx.width = width;
    tmx.height = height;
    tmx.values.assign(size_t(std::max(width * height, 1)), "3");
    return tmx;
}

// A map whose cell `at` holds `value` instead.
std::vector<uint8_t> map_with_value(int at, const std::string& value) {
    TmxFixture t = map_fixture(3, 2);
    t.values[size_t(at)] = value;
    return text_bytes(t.text());
}

// The map's text with `layer` as its layer tag's width and height, the values left as they are.
std::vector<uint8_t> map_sized(const TmxFixture& t, int width, int height) {
    TmxFixture resized = t;
    resized.layer_tag = " <layer id=\"1\" name=\"fixture\" width=\"" + std::to_string(width) + "\" height=\"" +
                        std::to_string(height) + "\">\n";
    return text_bytes(resized.text());
}

std::vector<uint8_t> map_cut_at(const std::string& text, const std::string& before, size_t extra = 0) {
    return cut(text_bytes(text), text.find(before) + extra);
}

std::vector<BadFile> bad_files() {
    const BmpFixture good = sheet_fixture();
    const BmpFixture font = sheet_fixture(128, 32);
    const std::string map_text = map_fixture(3, 2).text();
    BmpFixture raw = sheet_fixture();
    raw.pixel_offset = 1078;
    std::vector<BadFile> cases = {
        {"missing sheet", tile_sheet, {}, "cannot be opened", true},
        {"missing font", load_font, {}, "cannot be opened", true},
        {"missing picture", load_bitmap, {}, "cannot be opened", true},
        {"empty sheet", tile_sheet, {}, "is truncated"},
        {"header cut short", tile_sheet, cut(good.bytes(), 30), "is truncated"},
        {"colour table cut short", tile_sheet, cut(good.bytes(), 54 + 4 * 10), "is truncated"},
        {"pixels cut short", tile_sheet, cut(good.bytes(), good.bytes().size() - 1), "is truncated"},
        {"font pixels cut short", load_font, cut(font.bytes(), font.bytes().size() - 100), "is truncated"},
        {"picture pixels cut short", load_bitmap, cut(raw.bytes(), 1078 + 100), "is truncated"},
        {"picture cut before 1078", load_bitmap, cut(raw.bytes(), 500), "is truncated"},
        {"no pixels at all", tile_sheet, edited(good, [](BmpFixture& b) { b.pixels.clear(); }), "is truncated"},
        {"24 bits a pixel", tile_sheet, edited(good, [](BmpFixture& b) { b.bit_count = 24; }),
         "is not an uncompressed 8-bit BMP"},
        {"run-length compressed", load_font, edited(good, [](BmpFixture& b) { b.compression = 1; }),
         "is not an uncompressed 8-bit BMP"},
        {"top-down rows", tile_sheet, edited(good, [](BmpFixture& b) { b.height = -32; }), "stores its rows top-down"},
        {"70000 wide", load_bitmap, edited(raw, [](BmpFixture& b) { b.width = 70000; }),
         "is 65536 pixels or more a side"},
        {"no width", tile_sheet, edited(good, [](BmpFixture& b) { b.width = 0; }), "has a side of 0 pixels"},
        {"no height", load_font, edited(font, [](BmpFixture& b) { b.height = 0; }), "has a side of 0 pixels"},
        {"narrower than a tile", tile_sheet, sheet_fixture(8, 32).bytes(), "has no whole 16 x 16 tile"},
        {"window sheet of one tile row", window_sheet, sheet_fixture(256, 16).bytes(),
         "is shorter than the window's two rows of tiles"},
        {"font of 32 glyphs", load_font, sheet_fixture(64, 32).bytes(), "has fewer than the 58 glyphs of the demo's texts"},
        {"font of 72 glyphs", load_font, sheet_fixture(72, 64).bytes(),
         "has more than the 70 glyphs that fit below the tile store"},
        {"padded rows", tile_sheet, sheet_fixture(18, 16).bytes(), "has a width that is not a multiple of 4"},
        {"300 colours", tile_sheet, edited(good, [](BmpFixture& b) { b.colours_used = 300; }),
         "has more than 256 colours"},
        {"pixels not after the table", tile_sheet, raw.bytes(), "does not have its pixels where this loader reads them"},
        {"picture pixels after the table", load_bitmap, good.bytes(),
         "does not have its pixels where this loader reads them"},
        {"sheet of 512 x 256", tile_sheet, sheet_fixture(512, 256).bytes(), "has more than 65536 pixels"},
        {"window sheet 320 wide", window_sheet, sheet_fixture(320, 32).bytes(),
         "is wider than the 256 pixels of the window tile slots"},
        {"font of 256 x 256", load_font, sheet_fixture(256, 256).bytes(), "has more than 65535 pixels"},
        {"picture of 512 x 128", load_bitmap, edited(sheet_fixture(512, 128), [](BmpFixture& b) { b.pixel_offset = 1078; }),
         "has more than 65535 pixels"},
        {"missing map", play_map, {}, "cannot be opened", true},
        {"map of three lines", play_map, text_bytes("<?xml?>\n<map>\n</map>\n"), "ends before its layer tag"},
        {"map cut inside the layer tag", play_map, map_cut_at(map_text, "<layer", 20), "ends inside its layer tag"},
        {"map ending at the layer tag", window_map,
         cut(text_bytes(map_fixture(2, 2).text()), map_fixture(2, 2).text().find("  <data")), "ends before its data"},
        {"layer name of 25 characters", play_map,
         text_bytes([] {
             TmxFixture t = map_fixture(2, 2);
             t.layer_name = std::string(25, 'n');
             return t.text();
         }()),
         "does not have the layer tag as its seventh line"},
        {"layer tag one line late", play_map,
         text_bytes([] {
             TmxFixture t = map_fixture(2, 2);
             t.before_layer = "a\nb\nc\nd\ne\nf\nextra\n";
             return t.text();
         }()),
         "does not have the layer tag as its seventh line"},
        {"8193 cells", play_map, text_bytes(map_fixture(8193, 1).text()), "has more than 8192 cells"},
        {"256 x 256 cells", window_map, text_bytes(map_fixture(256, 256).text()), "has more than 8192 cells"},
        {"width 0", play_map, text_bytes(map_fixture(0, 5).text()), "has an empty layer"},
        {"negative height", play_map, text_bytes(map_fixture(4, -2).text()), "has an empty layer"},
        {"a word for a value", play_map,
         text_bytes([] {
             TmxFixture t = map_fixture(3, 2);
             t.values[4] = "grass";
             return t.text();
         }()),
         "has a cell value that cannot be read"},
        {"a value past 256", play_map, map_with_value(2, "257"), "has a cell past its tile sheet"},
        {"a negative value", window_map, map_with_value(3, "-1"), "has a cell past its tile sheet"},
        {"layer wider than its values", play_map, map_sized(map_fixture(3, 2), 4, 2),
         "has fewer cells than its layer's width x height"},
        {"layer narrower than its values", play_map, map_sized(map_fixture(3, 2), 2, 2),
         "has more cells than its layer's width x height"},
        {"no end tag after the values", play_map, map_cut_at(map_text, "</data>"), "ends before the end of its data"},
        {"text after the values", play_map,
         text_bytes(map_text.substr(0, map_text.find("</data>")) + "<!-- -->\n</data>\n"),
         "does not end its data after the last cell"},
        {"fewer values than cells", play_map,
         text_bytes([] {
             TmxFixture t = map_fixture(3, 2);
             t.values.resize(5);
             std::string text = t.text();
             return text.substr(0, text.find("</data>"));
         }()),
         "ends before its last cell"},
    };
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        cases.push_back({"garbage sheet", tile_sheet, garbage(seed, 4000), nullptr});
        cases.push_back({"garbage font", load_font, garbage(seed + 10, 300), nullptr});
        cases.push_back({"garbage picture", load_bitmap, garbage(seed + 20, 2000), nullptr});
        cases.push_back({"garbage map", play_map, garbage(seed + 30, 3000), nullptr});
    }
    return cases;
}

class BadInputTest : public TilesMachineTest {};

TEST_F(BadInputTest, EveryBadFileEndsWithOneLineNamingItAndStatusOne) {
    for (const BadFile& c : bad_files()) {
        SCOPED_TRACE(c.what);
        const std::string name = "maps/bad.file";
        std::filesystem::remove(name);
        if (!c.missing) {
            std::ofstream(name, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        every_slot_holds_a_tile();
        std::string console;
        const int status = run_expecting_exit([&] { c.loader(name.c_str()); }, console);
        EXPECT_EQ(status, 1);
        if (c.fault != nullptr) {
            EXPECT_EQ(console, name + ": " + c.fault + "\n");
        } else {
            EXPECT_EQ(console.rfind(name + ": ", 0), 0u) << console;
            EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
        }
        EXPECT_TRUE(machine.vga().text_mode()) << "shut down to text mode";
        EXPECT_FALSE(tile_sheet_buffer) << "the buffers are released";
        // Back to a running demo for the next file.
        set_mode_x();
        tile_sheet_buffer = far_calloc(kTileSheetBufferAllocation, 1);
        ASSERT_TRUE(tile_sheet_buffer);
    }
}

TEST_F(BadInputTest, AWellFormedFileNextToTheBadOnesStillLoads) {
    // The hardening keeps the shapes the data set relies on: a 256 x 256 window sheet with six
    // colours, a map of exactly 8192 cells, and the full-size texture.
    picture_fixture(256, 256, scrambled, 6).write("maps/win.bmp");
    map_fixture(128, 64).write("maps/full.tmx");
    BmpFixture texture = picture_fixture(256, 256, scrambled, 256);
    texture.pixel_offset = 1078;
    texture.write("maps/texture.bmp");
    std::string console;
    const int status = run_expecting_exit(
        [] {
            load_tile_sheet("maps/win.bmp", 1);
            load_tile_sheet("maps/win.bmp", 0);
            load_map("maps/full.tmx", 0);
            load_bitmap("maps/texture.bmp");
        },
        console);
    EXPECT_EQ(status, 0) << console;
    EXPECT_EQ(map_width, 128);
    EXPECT_EQ(map_cells[8191], 2);
}

}  // namespace
