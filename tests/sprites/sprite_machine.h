// A machine in unchained 256-colour mode with the buffers start-up would allocate, for the
// sprite tests that draw.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pc/vga.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "support/bmp_fixture.h"
#include "support/demo_test.h"
#include "support/test_folder.h"

class SpriteMachineTest : public DemoTest {
protected:
    explicit SpriteMachineTest(const pc::MachineConfig& config = {}) : DemoTest(config) {}

    void SetUp() override {
        bios_set_video_mode(0x13);
        outpw(0x3C4, 0x0604);  // sequencer memory mode: chain-4 and odd/even off
        tile_sheet_buffer = far_calloc(kTileSheetBufferSize, 1);
        sprite_slots = far_calloc(kSpriteSlotCount, sizeof(SpriteSlot));
        ASSERT_TRUE(tile_sheet_buffer);
        ASSERT_TRUE(sprite_slots);
    }

    uint8_t* plane(int k) { return machine.vga().plane(k); }

    // Video memory of all four planes, for before-and-after comparisons.
    std::vector<uint8_t> video_snapshot() {
        std::vector<uint8_t> all;
        for (int k = 0; k < 4; ++k) all.insert(all.end(), plane(k), plane(k) + 65536);
        return all;
    }

    // The places where two snapshots differ, for a failure message.
    static std::string differences(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
        std::string text;
        int shown = 0;
        for (size_t i = 0; i < actual.size() && shown < 8; ++i) {
            if (actual[i] != expected[i]) {
                text += " plane " + std::to_string(i / 65536) + " offset " + std::to_string(i % 65536) + ": " +
                        std::to_string(actual[i]) + " not " + std::to_string(expected[i]) + ";";
                ++shown;
            }
        }
        return text;
    }

    void fill_video(uint32_t seed) {
        std::mt19937 random(seed);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 65536; ++i) plane(k)[i] = uint8_t(random());
        }
    }

    // Pixel (x, row) of mode X: plane x AND 3, offset 84 row + x / 4, 16-bit.
    uint8_t& pixel(std::vector<uint8_t>& video, unsigned x, unsigned row) {
        return video[size_t(x & 3) * 65536 + uint16_t(84 * row + (x >> 2))];
    }
    uint8_t pixel(unsigned x, unsigned row) { return plane(int(x & 3))[uint16_t(84 * row + (x >> 2))]; }

    // Writes a sheet whose pixels are given top row first (the file stores them bottom-up).
    std::string write_sheet(const std::string& file, int width, int height, const std::vector<uint8_t>& top_down,
                            uint32_t colours = 16) {
        BmpFixture bmp;
        bmp.width = width;
        bmp.height = height;
        bmp.with_colours(colours);
        for (int row = height - 1; row >= 0; --row) {
            bmp.pixels.insert(bmp.pixels.end(), top_down.begin() + row * width, top_down.begin() + (row + 1) * width);
        }
        const std::filesystem::path path = directory / file;
        bmp.write(path);
        return path.string();
    }

    // Runs `body` as the program, so that dos_exit ends it with a status.
    template <class Body>
    int run_program(Body body) {
        return machine.run([&] {
            body();
            return 0;
        });
    }

    const TestFolder folder;
    const std::filesystem::path& directory = folder.path();
};
