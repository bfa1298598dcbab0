// A machine in mode X with the tile-sheet buffer start-up allocates, the tile subsystem's
// globals back at their power-on values, and a scratch folder that is the current directory
// (the loaders take relative names such as "maps/0_win.bmp").
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "pc/bios.h"
#include "pc/vga.h"
#include "state/state.h"
#include "support/bmp_fixture.h"
#include "support/demo_test.h"
#include "support/test_folder.h"
#include "tiles/tiles.h"

// A tile layer in the line layout Tiled writes: XML declaration, a map tag of more than 127
// characters (two chunks), a three-line tileset, the layer tag, the data tag and CSV rows.
struct TmxFixture {
    int width = 1;
    int height = 1;
    std::vector<std::string> values;  // as written, row-major
    std::string layer_name = "fixture";
    std::string before_layer;         // replaces the six chunks before the layer tag when set
    std::string layer_tag;            // replaces the generated layer tag when set

    TmxFixture& with_values(const std::vector<int>& numbers) {
        values.clear();
        for (int v : numbers) values.push_back(std::to_string(v));
        return *this;
    }

    std::string text() const {
        const std::string w = std::to_string(width), h = std::to_string(height);
        std::string out;
        if (before_layer.empty()) {
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            out += "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\""
                   " width=\"" + w + "\" height=\"" + h +
                   "\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n";
            out += " <tileset firstgid=\"1\" name=\"fixture\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"256\""
                   " columns=\"16\">\n";
            out += "  <image source=\"fixture.bmp\" width=\"256\" height=\"256\"/>\n";
            out += " </tileset>\n";
        } else {
            out += before_layer;
        }
        out += layer_tag.empty() ? " <layer id=\"1\" name=\"" + layer_name + "\" width=\"" + w + "\" height=\"" + h +
                                       "\">\n"
                                 : layer_tag;
        out += "  <data encoding=\"csv\">\n";
        for (size_t i = 0; i < values.size(); ++i) {
            out += values[i];
            if (i + 1 < values.size()) out += ',';
            if (width > 0 && (i + 1) % size_t(width) == 0) out += '\n';
        }
        out += "</data>\n </layer>\n</map>\n";
        return out;
    }

    void write(const std::filesystem::path& file) const {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text();
    }
};

class TilesMachineTest : public DemoTest {
protected:
    void SetUp() override {
        set_mode_x();
        tile_sheet_buffer = far_calloc(kTileSheetBufferAllocation, 1);
        ASSERT_TRUE(tile_sheet_buffer);
        std::filesystem::create_directories(directory / "maps");
        previous_directory = std::filesystem::current_path();
        std::filesystem::current_path(directory);
    }

    void TearDown() override { std::filesystem::current_path(previous_directory); }

    uint8_t* plane(int k) { return machine.vga().plane(k); }
    uint8_t* sheet() { return far_bytes(tile_sheet_buffer); }

    std::vector<uint8_t> video_snapshot() {
        std::vector<uint8_t> all;
        for (int k = 0; k < 4; ++k) all.insert(all.end(), plane(k), plane(k) + 65536);
        return all;
    }

    void fill_video(uint32_t seed) {
        std::mt19937 random(seed);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 65536; ++i) plane(k)[i] = uint8_t(random());
        }
    }

    // Every plane offset whose byte differs between two snapshots.
    static std::vector<uint32_t> changed_offsets(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
        std::vector<uint32_t> offsets;
        for (uint32_t i = 0; i < 65536; ++i) {
            for (int k = 0; k < 4; ++k) {
                if (before[k * 65536 + i] != after[k * 65536 + i]) {
                    offsets.push_back(i);
                    break;
                }
            }
        }
        return offsets;
    }

    // Tile store slot s, byte i, plane k: a pattern in which plane 0's first byte names the slot.
    static uint8_t slot_pattern(unsigned s, unsigned i, unsigned k) { return uint8_t(s + 29 * i + 101 * k * (i + 1)); }

    void fill_tile_store() {
        for (unsigned s = 0; s < 256; ++s) {
            for (unsigned i = 0; i < 64; ++i) {
                for (unsigned k = 0; k < 4; ++k) plane(int(k))[uint16_t(tile_base + 64 * s + i)] = slot_pattern(s, i, k);
            }
        }
        every_slot_holds_a_tile();
    }

    // The tile store as a sheet of 256 tiles leaves it, so that a map may name any slot.
    static void every_slot_holds_a_tile() { scene_tiles = 256; }

    // The slot whose 16 x 16 tile sits at video offset d, or -1 when none matches.
    int tile_at(uint16_t d) {
        for (int s = 0; s < 256; ++s) {
            bool match = true;
            for (unsigned y = 0; y < 16 && match; ++y) {
                for (unsigned j = 0; j < 4 && match; ++j) {
                    for (unsigned k = 0; k < 4 && match; ++k) {
                        match = plane(int(k))[uint16_t(d + 84 * y + j)] == slot_pattern(unsigned(s), 4 * y + j, k);
                    }
                }
            }
            if (match) return s;
        }
        return -1;
    }

    // Runs `body` as the program and returns its exit status, with what it printed.
    int run_expecting_exit(const std::function<void()>& body, std::string& console) {
        const size_t printed = machine.bios().console_log().size();
        const int status = machine.run([&] {
            body();
            return 0;
        });
        console = machine.bios().console_log().substr(printed);
        return status;
    }

    const TestFolder folder;
    const std::filesystem::path& directory = folder.path();
    std::filesystem::path previous_directory;
};

// A sheet fixture of the given size whose pixel at (x, y) counted from the top-left is
// value(x, y); the file stores the rows bottom-up.
template <class Value>
BmpFixture picture_fixture(int width, int height, Value value, uint32_t colours = 16) {
    BmpFixture bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.with_colours(colours);
    bmp.pixels.resize(size_t(width) * height);
    for (int f = 0; f < height; ++f) {
        for (int x = 0; x < width; ++x) bmp.pixels[size_t(f) * width + x] = uint8_t(value(x, height - 1 - f));
    }
    return bmp;
}

inline uint8_t scrambled(int x, int y) { return uint8_t(x * 7 + y * 31 + (x >> 4) * 53 + (y >> 4) * 97 + 1); }
