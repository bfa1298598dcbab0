// The generated data set read by the demo's loaders: every sheet, picture and map loads, the
// first screen the demo draws from each map is what Tiled's tmxrasterizer renders of it, and a
// map re-saved by the Tiled editor loads into the same cells.
#include "support/not_on_windows.h"
#include "data/data_files.h"
#include "tiles_machine.h"

namespace {

namespace fs = std::filesystem;
using data_files::data_dir;

std::vector<fs::path> data_files_ending(const std::string& folder, const std::string& extension) {
    std::vector<fs::path> files;
    if (!fs::is_directory(data_dir() / folder)) return files;
    for (const auto& entry : fs::directory_iterator(data_dir() / folder)) {
        if (entry.path().extension() == extension) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool is_raw_picture(const fs::path& file) { return file.filename() == "11_rotoz.bmp" || file.filename() == "rkt_ani.bmp"; }

class DataSetTest : public TilesMachineTest {
protected:
    void SetUp() override {
        TilesMachineTest::SetUp();
        if (data_files_ending("maps", ".tmx").empty()) GTEST_SKIP() << "no generated maps in " << data_dir();
    }

    // Loads `file` with the loader meant for it (a map after its sheet, as the demo loads it);
    // the status the run ended with.
    int load(const fs::path& file, std::string& console) {
        const std::string name = file.string();
        return run_expecting_exit(
            [&] {
                if (file.extension() == ".tmx") {
                    load_tile_sheet((file.parent_path() / data_files::read_tmx(file).image).string().c_str(), 0);
                    load_map(name.c_str(), 0);
                } else if (file.filename() == "0_font.bmp") {
                    load_font(name.c_str());
                } else if (is_raw_picture(file)) {
                    load_bitmap(name.c_str());
                } else {
                    load_tile_sheet(name.c_str(), 0);
                }
            },
            console);
    }

    // The demo's pixel (x, line) of video memory as 6-bit RGB through `palette`.
    data_files::Rgb shown(unsigned x, unsigned line) {
        const uint8_t index = plane(int(x & 3))[uint16_t(84 * line + (x >> 2))];
        return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
    }
};

TEST_F(DataSetTest, EverySheetPictureFontAndMapLoads) {
    std::vector<fs::path> files = data_files_ending("maps", ".bmp");
    for (const fs::path& tmx : data_files_ending("maps", ".tmx")) files.push_back(tmx);
    for (const fs::path& bmp : data_files_ending("sprites", ".bmp")) {
        if (is_raw_picture(bmp)) files.push_back(bmp);
    }
    for (const fs::path& file : files) {
        std::string console;
        EXPECT_EQ(load(file, console), 0) << file << ": " << console;
        if (file.extension() != ".bmp" || file.filename() == "0_font.bmp") continue;
        // The colour table as an independent reader sees it, shifted to 6 bits.
        const data_files::Bmp bmp = data_files::read_bmp(file);
        for (size_t i = 0; i < bmp.table.size(); ++i) {
            ASSERT_EQ(palette[3 * i], bmp.table[i].r >> 2) << file << " entry " << i;
            ASSERT_EQ(palette[3 * i + 1], bmp.table[i].g >> 2) << file << " entry " << i;
            ASSERT_EQ(palette[3 * i + 2], bmp.table[i].b >> 2) << file << " entry " << i;
        }
    }
}

TEST_F(DataSetTest, FirstScreenOfEveryMapIsWhatTmxrasterizerRenders) {
    SKIP_ON_WINDOWS("Tiled's tmxrasterizer renders the maps");
    for (const fs::path& map : data_files_ending("maps", ".tmx")) {
        SCOPED_TRACE(map.string());
        const data_files::Tmx tmx = data_files::read_tmx(map);
        const fs::path rendered = directory / (map.stem().string() + ".png");
        ASSERT_EQ(data_files::run("tmxrasterizer '" + map.string() + "' '" + rendered.string() + "'"), 0);
        int width = 0, height = 0;
        const std::vector<data_files::Rgb> picture = data_files::rgb_pixels(rendered, width, height);
        ASSERT_EQ(width, 16 * tmx.width);
        ASSERT_EQ(height, 16 * tmx.height);

        // Both ways the demo draws a map: the window area (21 x 15 tiles from line 0) and the
        // play page's first screen (21 x 16 tiles from line 240).
        struct Way {
            uint8_t window_flag;
            unsigned first_line, rows;
        };
        for (const Way way : {Way{1, 0, 15}, Way{0, 240, 16}}) {
            std::string console;
            const int status = run_expecting_exit(
                [&] {
                    load_tile_sheet((map.parent_path() / tmx.image).string().c_str(), 0);
                    load_map(map.string().c_str(), way.window_flag);
                },
                console);
            ASSERT_EQ(status, 0) << console;
            const bool sheet_read_short = (image_width >> 4) * (image_height >> 4) > 240;
            const unsigned columns_shown = std::min(21u * 16, unsigned(width));
            const unsigned lines_shown = std::min(way.rows * 16, unsigned(height));
            int mismatches = 0;
            for (unsigned y = 0; y < lines_shown && mismatches < 5; ++y) {
                for (unsigned x = 0; x < columns_shown && mismatches < 5; ++x) {
                    // An empty cell is transparent to Tiled and slot 255 to the demo.
                    if (tmx.values[(y / 16) * tmx.width + x / 16] == 0) continue;
                    const int value = tmx.values[(y / 16) * tmx.width + x / 16];
                    const data_files::Rgb want = picture[size_t(y) * width + x];
                    data_files::Rgb expected{uint8_t(want.r >> 2), uint8_t(want.g >> 2), uint8_t(want.b >> 2)};
                    // A sheet of more than 240 tiles is read one byte short: the top-right pixel of
                    // tile 15 is then colour 0.
                    if (sheet_read_short && value == 16 && x % 16 == 15 && y % 16 == 0) {
                        expected = {palette[0], palette[1], palette[2]};
                    }
                    const data_files::Rgb got = shown(x, way.first_line + y);
                    if (!(got == expected)) {
                        ADD_FAILURE() << "window flag " << int(way.window_flag) << " pixel (" << x << ", " << y << ")";
                        ++mismatches;
                    }
                }
            }
        }
    }
}

TEST_F(DataSetTest, MapsResavedByTiledLoadIntoTheSameCells) {
    SKIP_ON_WINDOWS("Tiled resaves the maps");
    for (const fs::path& map : data_files_ending("maps", ".tmx")) {
        SCOPED_TRACE(map.string());
        const fs::path scratch = directory / map.stem();
        fs::create_directories(scratch);
        const fs::path resaved = data_files::tiled_resaved_map(map, scratch);
        ASSERT_FALSE(resaved.empty()) << "Tiled could not re-save the map";
        every_slot_holds_a_tile();
        std::string console;
        ASSERT_EQ(run_expecting_exit([&] { load_map(map.string().c_str(), 1); }, console), 0) << console;
        const uint16_t width = map_width, height = map_height;
        const std::vector<uint8_t> cells(map_cells, map_cells + width * height);
        std::memset(map_cells, 0xA5, sizeof map_cells);
        ASSERT_EQ(run_expecting_exit([&] { load_map(resaved.string().c_str(), 1); }, console), 0) << console;
        EXPECT_EQ(map_width, width);
        EXPECT_EQ(map_height, height);
        EXPECT_EQ(std::vector<uint8_t>(map_cells, map_cells + width * height), cells);
    }
}

}  // namespace
