// The generated data set read back by independent readers: our own byte-level reading of the
// BMP and TMX files, ImageMagick's identify, Tiled's tmxrasterizer and a Tiled re-save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "support/not_on_windows.h"
#include "data/data_files.h"
#include "recurring.h"

using namespace data_files;

namespace {

// The text colours every scene keeps in DAC entries 250..255, 6-bit.
constexpr std::array<std::array<uint8_t, 3>, 6> kTextColours{
    {{23, 23, 63}, {63, 63, 63}, {49, 49, 49}, {35, 35, 35}, {17, 17, 17}, {0, 0, 0}}};

std::vector<fs::path> files_with(const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(data_dir())) {
        if (entry.path().extension() == extension) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool raw_picture(const fs::path& file) {
    const std::string name = file.filename().string();
    return name == "11_rotoz.bmp" || name == "rkt_ani.bmp";
}

// The sheet's tile t (0-based) as RGB rows, for comparing rendered maps.
Rgb colour(const Bmp& bmp, uint8_t index) { return bmp.table.at(index); }

// The picture a map shows, built from its sheet's tiles (value v is tile v - 1).
std::vector<Rgb> picture_from_tiles(const Bmp& sheet, const Tmx& map) {
    std::vector<Rgb> out(std::size_t(map.width) * 16 * map.height * 16);
    const int columns = int(sheet.width) / 16, width = 16 * map.width;
    for (int ty = 0; ty < map.height; ++ty) {
        for (int tx = 0; tx < map.width; ++tx) {
            const int tile = map.values[std::size_t(ty) * map.width + tx] - 1;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const uint8_t v = sheet.at(uint32_t(16 * (tile % columns) + x), uint32_t(16 * (tile / columns) + y));
                    out[std::size_t(16 * ty + y) * width + 16 * tx + x] = colour(sheet, v);
                }
            }
        }
    }
    return out;
}

// Checks the map loader's reading of `text`: six chunks skipped, the layer tag scanned from the
// seventh, the data tag within the eighth (a 63-character read), the values after it.
void expect_loader_layout(const std::string& text, const Tmx& map, const std::string& what) {
    const auto chunks = line_chunks(text);
    ASSERT_GE(chunks.size(), 9u) << what;
    int id = 0, width = 0, height = 0;
    char name[25] = {};
    EXPECT_EQ(std::sscanf(chunks[6].c_str(), " <layer id=\"%i\" name=\"%24[^\"]\" width=\"%i\" height=\"%i\"", &id, name,
                          &width, &height),
              4)
        << what << ": seventh chunk is " << chunks[6];
    EXPECT_EQ(width, map.width) << what;
    EXPECT_EQ(height, map.height) << what;
    const auto data_line = line_chunks(chunks[7], 63);
    EXPECT_EQ(data_line.size(), 1u) << what << ": the data tag is longer than the 64-byte read";
    EXPECT_NE(chunks[7].find("<data encoding=\"csv\">"), std::string::npos) << what;
    // The values follow: scanned as "%i," from the ninth chunk on.
    std::string rest;
    for (std::size_t i = 8; i < chunks.size(); ++i) rest += chunks[i];
    const char* p = rest.c_str();
    for (std::size_t i = 0; i < map.values.size(); ++i) {
        int value = 0, used = 0;
        ASSERT_EQ(std::sscanf(p, "%i%n", &value, &used), 1) << what << ": value " << i;
        ASSERT_EQ(value, map.values[i]) << what << ": value " << i;
        p += used;
        if (*p == ',') ++p;
    }
}

}  // namespace

TEST(DataSet, EveryBitmapIsInTheSubsetAndKeepsThePaletteDiscipline) {
    SKIP_ON_WINDOWS("ImageMagick reads the bitmaps");
    const auto bitmaps = files_with(".bmp");
    ASSERT_FALSE(bitmaps.empty());
    for (const fs::path& file : bitmaps) {
        SCOPED_TRACE(file.string());
        const Bmp bmp = read_bmp(file);
        EXPECT_EQ(bmp.info_size, 40u);
        EXPECT_EQ(bmp.bits, 8u);
        EXPECT_EQ(bmp.compression, 0u);
        EXPECT_LT(bmp.height, 0x80000000u) << "rows must be stored bottom-up";
        EXPECT_EQ(bmp.width % 4, 0u);
        ASSERT_LE(bmp.table.size(), 256u);
        EXPECT_EQ(bmp.pixel_offset, raw_picture(file) ? 1078u : 54 + 4 * bmp.table.size());
        for (uint8_t v : bmp.pixels) ASSERT_LT(v, bmp.table.size()) << "a pixel past the colour table";
        if (bmp.table.size() > 250) {
            for (int i = 0; i < 6; ++i) {
                const Rgb c = bmp.table[std::size_t(250 + i)];
                EXPECT_EQ((std::array<uint8_t, 3>{uint8_t(c.r >> 2), uint8_t(c.g >> 2), uint8_t(c.b >> 2)}), kTextColours[std::size_t(i)])
                    << "entry " << 250 + i;
            }
        }
        // ImageMagick reads the same picture: 8-bit, palette type, the same size.
        std::istringstream identify(run_output("identify -format '%w %h %z %r' '" + file.string() + "'"));
        uint32_t width = 0, height = 0, depth = 0;
        std::string type;
        identify >> width >> height >> depth >> type;
        EXPECT_EQ(width, bmp.width);
        EXPECT_EQ(height, bmp.height);
        EXPECT_EQ(depth, 8u);
        EXPECT_EQ(type, "PseudoClass") << "identify must see an indexed picture";
    }
}

TEST(DataSet, FontBarAndWindowUseOnlyTheTextColours) {
    SKIP_ON_WINDOWS("ImageMagick reads the bitmaps");
    for (const char* name : {"maps/0_font.bmp", "maps/0_win.bmp", "sprites/loadbar.bmp"}) {
        SCOPED_TRACE(name);
        const Bmp bmp = read_bmp(data_dir() / name);
        ASSERT_FALSE(bmp.pixels.empty());
        const bool sprite = std::string(name).starts_with("sprites/");
        std::set<int> used;
        for (uint8_t v : bmp.pixels) {
            if (!(sprite && v == 0)) {
                EXPECT_GE(v, 250) << "entry " << int(v);
            }
            used.insert(v);
        }
        // ImageMagick agrees on how many colours are in use (it counts colours, not entries).
        std::set<std::array<uint8_t, 3>> colours;
        for (int v : used) colours.insert({bmp.table.at(std::size_t(v)).r, bmp.table.at(std::size_t(v)).g, bmp.table.at(std::size_t(v)).b});
        EXPECT_EQ(std::stoul(run_output("identify -format '%k' '" + (data_dir() / name).string() + "'")), colours.size());
    }
}

TEST(DataSet, FontCoversTheDemosTextInDistinctOpaqueCells) {
    const Bmp font = read_bmp(data_dir() / "maps/0_font.bmp");
    ASSERT_EQ(font.width % 8, 0u);
    ASSERT_EQ(font.height % 8, 0u);
    const uint32_t per_row = font.width / 8, glyphs = per_row * (font.height / 8);
    EXPECT_LE(glyphs, 70u) << "more glyphs would run into the tile store";
    ASSERT_GE(glyphs, 59u) << "the texts use codes 32 to 90";
    auto cell = [&](int code) {
        std::vector<uint8_t> pixels;
        const uint32_t g = uint32_t(code - 32), x0 = 8 * (g % per_row), y0 = 8 * (g / per_row);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) pixels.push_back(font.at(x0 + x, y0 + y));
        return pixels;
    };
    const std::vector<uint8_t> space = cell(32);
    ASSERT_TRUE(std::all_of(space.begin(), space.end(), [&](uint8_t v) { return v == space[0]; }));
    EXPECT_EQ(space[0], 250) << "a cleared text row must be the window blue";
    std::vector<std::pair<std::vector<uint8_t>, int>> seen;
    for (int code = 33; code <= 90; ++code) {
        const auto pixels = cell(code);
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), 251), 0) << "glyph " << char(code) << " has no white stroke";
        // Every stroke pixel has its shadow: the pixel right and down is stroke or shadow.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (pixels[std::size_t(8 * y + x)] == 251) {
                    EXPECT_NE(pixels[std::size_t(8 * (y + 1) + x + 1)], 250) << char(code);
                }
        for (const auto& [other, other_code] : seen) {
            EXPECT_FALSE(other == pixels) << "glyphs " << char(other_code) << " and " << char(code) << " are the same";
        }
        seen.emplace_back(pixels, code);
    }
}

TEST(DataSet, LoadingSitsOnAPlateTheFrameGoesRound) {
    // "LOADING" is printed at text row 6, column 0 of the window: opaque font cells over pixel
    // rows 48..55, columns 0..55, in the cells' own blue. The window must give them a plate of
    // that blue (so the cells merge into it instead of showing as a hole cut out of the panel),
    // and the frame must go round that plate instead of being crossed by it: seen from the plate,
    // the frame's lines stand between it and the panel in the order and the lighting they have
    // seen from outside the picture.
    const Bmp font = read_bmp(data_dir() / "maps/0_font.bmp");
    const Tmx map = read_tmx(data_dir() / "maps/0_win.tmx");
    const Bmp sheet = read_bmp(data_dir() / "maps/0_win.bmp");
    const std::vector<Rgb> window = picture_from_tiles(sheet, map);
    const Rgb cell_blue = font.table.at(font.at(0, 0));
    auto at = [&](int x, int y) { return window.at(std::size_t(y) * 336 + x); };
    for (int y = 47; y <= 56; ++y)
        for (int x = 0; x <= 56; ++x) EXPECT_EQ(at(x, y), cell_blue) << "the cells and a pixel round them: " << x << "," << y;
    // The colours met walking 24 pixels from (x, y) in steps of (dx, dy), each run of one colour
    // counted once; with `past_plate` the walk first leaves the plate's blue.
    auto crossing = [&](int x, int y, int dx, int dy, bool past_plate) {
        if (past_plate) {
            while (at(x, y) == cell_blue) x += dx, y += dy;
        }
        std::vector<Rgb> runs;
        for (int step = 0; step < 24; ++step, x += dx, y += dy) {
            if (runs.empty() || !(runs.back() == at(x, y))) runs.push_back(at(x, y));
        }
        return runs;
    };
    EXPECT_EQ(crossing(55, 51, 1, 0, true), crossing(0, 120, 1, 0, false)) << "rightwards from the plate";
    EXPECT_EQ(crossing(30, 48, 0, -1, true), crossing(30, 239, 0, -1, false)) << "upwards from the plate";
    EXPECT_EQ(crossing(30, 55, 0, 1, true), crossing(30, 0, 0, 1, false)) << "downwards from the plate";
}

TEST(DataSet, WindowMapUsesTheWindowSlotsAndRendersAsDrawn) {
    const Tmx map = read_tmx(data_dir() / "maps/0_win.tmx");
    const Bmp sheet = read_bmp(data_dir() / "maps/0_win.bmp");
    ASSERT_EQ(map.width, 21);
    ASSERT_EQ(map.height, 15);
    ASSERT_EQ(sheet.width, 256u);
    ASSERT_EQ(sheet.height, 256u);
    EXPECT_EQ(map.image, "0_win.bmp");
    const std::set<int> distinct(map.values.begin(), map.values.end());
    EXPECT_LE(distinct.size(), 32u);
    EXPECT_GE(*distinct.begin(), 225) << "window tiles must land in slots 224..255";
    EXPECT_LE(*distinct.rbegin(), 256);
    // Built from the sheet, the map gives back the picture the generator drew.
    const data::Canvas drawn = data::window_picture();
    const std::vector<Rgb> rebuilt = picture_from_tiles(sheet, map);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 336; ++x)
            ASSERT_EQ(rebuilt[std::size_t(y) * 336 + x], colour(sheet, drawn.at(x, y))) << x << "," << y;
}

TEST(DataSet, EveryMapMeetsTheLoadersLayoutAndTileLimits) {
    const auto maps = files_with(".tmx");
    ASSERT_FALSE(maps.empty());
    for (const fs::path& file : maps) {
        SCOPED_TRACE(file.string());
        const Tmx map = read_tmx(file);
        ASSERT_GT(map.width, 0);
        ASSERT_EQ(map.values.size(), std::size_t(map.width) * map.height);
        EXPECT_LE(map.values.size(), 8192u) << "map_cells has room for 8192 cells";
        const Bmp sheet = read_bmp(file.parent_path() / map.image);
        ASSERT_EQ(sheet.width % 16, 0u);
        ASSERT_EQ(sheet.height % 16, 0u);
        const std::set<int> distinct(map.values.begin(), map.values.end());
        const bool window = file.filename() == "0_win.tmx";
        if (!window) {
            EXPECT_GE(*distinct.begin(), 1) << "an empty cell would draw window slot 255";
            EXPECT_LE(*distinct.rbegin(), 224) << "scene tiles past slot 223 overwrite the window's";
        }
        EXPECT_LE(*distinct.rbegin(), int(sheet.width / 16 * (sheet.height / 16)));
        expect_loader_layout(read_text(file), map, file.string());
    }
}

TEST(DataSet, TiledRendersEveryMapAsItsTiles) {
    SKIP_ON_WINDOWS("Tiled's tmxrasterizer renders the maps");
    for (const fs::path& file : files_with(".tmx")) {
        SCOPED_TRACE(file.string());
        const Tmx map = read_tmx(file);
        const Bmp sheet = read_bmp(file.parent_path() / map.image);
        const TestFolder scratch;
        const fs::path png = scratch / "map.png";
        ASSERT_EQ(run("tmxrasterizer '" + file.string() + "' '" + png.string() + "'"), 0);
        int width = 0, height = 0;
        const std::vector<Rgb> rendered = rgb_pixels(png, width, height);
        ASSERT_EQ(width, 16 * map.width);
        ASSERT_EQ(height, 16 * map.height);
        EXPECT_TRUE(rendered == picture_from_tiles(sheet, map)) << "tmxrasterizer shows another picture";
    }
}

TEST(DataSet, TiledResavesEveryMapInTheLayoutTheLoaderReads) {
    SKIP_ON_WINDOWS("Tiled resaves the maps");
    for (const fs::path& file : files_with(".tmx")) {
        SCOPED_TRACE(file.string());
        const TestFolder scratch;
        const fs::path resaved = tiled_resaved_map(file, scratch.path());
        ASSERT_FALSE(resaved.empty()) << "tiled --export-map failed";
        const Tmx original = read_tmx(file), again = read_tmx(resaved);
        EXPECT_EQ(again.width, original.width);
        EXPECT_EQ(again.height, original.height);
        EXPECT_EQ(again.values, original.values);
        EXPECT_EQ(again.image, original.image);
        expect_loader_layout(read_text(resaved), original, resaved.string());
    }
}

TEST(DataSet, LoadingBarStampsIntoOneSolidBar) {
    const Bmp sheet = read_bmp(data_dir() / "sprites/loadbar.bmp");
    ASSERT_EQ(sheet.width % 8, 0u);
    ASSERT_EQ(sheet.height % 8, 0u);
    // The intro's loop: the frame stamped at x = 88 + timer, the timer rising every fourth frame,
    // 480 frames, nothing restored; index 0 is transparent. The screen is a cleared text page.
    constexpr int kBackground = 250, kTop = 136;
    std::vector<uint8_t> screen(320 * 240, kBackground);
    auto stamp = [&](int x) {
        for (int y = 0; y < 8; ++y)
            for (int fx = 0; fx < 8; ++fx)
                if (uint8_t v = sheet.at(uint32_t(fx), uint32_t(y)); v != 0) screen[std::size_t(kTop + y) * 320 + x + fx] = v;
    };
    auto column = [&](int x) {
        std::vector<uint8_t> c;
        for (int y = 0; y < 8; ++y) c.push_back(screen[std::size_t(kTop + y) * 320 + x]);
        return c;
    };
    int x = 88, timer = 0, quarter = 0;
    for (int frame = 0; frame < 480; ++frame) {
        stamp(x);
        x = 88 + timer;
        if (++quarter == 4) { quarter = 0; ++timer; }
        // While it grows the bar stays whole: its middle row has no gap from its left end to
        // the newest stamp.
        for (int cx = 90; cx <= x; ++cx) ASSERT_NE(screen[std::size_t(kTop + 4) * 320 + cx], kBackground) << frame << " " << cx;
    }
    ASSERT_EQ(x, 88 + 120 - 1) << "last stamp";
    const std::vector<uint8_t> body = column(120);
    EXPECT_GE(std::set<uint8_t>(body.begin(), body.end()).size(), 3u) << "a shaded bar, not a flat strip";
    for (int cx = 92; cx <= 207; ++cx) EXPECT_EQ(column(cx), body) << "column " << cx;
    // Nothing lands outside rows 136..143 or beyond x 214.
    for (int y = 0; y < 240; ++y)
        for (int cx = 0; cx < 320; ++cx)
            if (y < kTop || y >= kTop + 8 || cx < 88 || cx > 214) {
                ASSERT_EQ(screen[std::size_t(y) * 320 + cx], kBackground);
            }
}

TEST(Generator, StopsWithOneLineAndStatus1WhenItCannotWrite) {
    SKIP_ON_WINDOWS("a POSIX shell runs the generator");
    const TestFolder scratch;
    const fs::path blocker = scratch / "not-a-folder";
    std::ofstream(blocker) << "x";
    const std::string tool = ZOBRAVINE_DATA_TOOL;
    const std::string message = run_output("'" + tool + "' '" + (blocker / "data").string() + "' 2>&1; echo status $?");
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 2) << message;
    EXPECT_TRUE(message.starts_with("zobravine-data: ")) << message;
    EXPECT_NE(message.find("status 1\n"), std::string::npos) << message;
    EXPECT_NE(run_output("'" + tool + "' 2>/dev/null; echo status $?").find("status 2"), std::string::npos) << "usage";
}
