// Cut frames for the sprite tests, in the layout the sheet loader builds: width, height, then
// the colour indices top row first.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct TestFrame {
    int size = 8;
    std::vector<uint8_t> pixels;  // size x size, row by row, 0 = transparent

    explicit TestFrame(int frame_size) : size(frame_size), pixels(size_t(frame_size * frame_size), 0) {}

    uint8_t& at(int row, int column) { return pixels[size_t(row * size + column)]; }
    uint8_t at(int row, int column) const { return pixels[size_t(row * size + column)]; }

    std::vector<uint8_t> cut() const {
        std::vector<uint8_t> bytes{uint8_t(size), uint8_t(size)};
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        return bytes;
    }

    // Every pixel opaque with probability `opaque`, colours 1 to 255.
    static TestFrame random(int frame_size, double opaque, std::mt19937& random) {
        TestFrame frame(frame_size);
        std::bernoulli_distribution drawn(opaque);
        std::uniform_int_distribution<int> colour(1, 255);
        for (uint8_t& pixel : frame.pixels) pixel = drawn(random) ? uint8_t(colour(random)) : 0;
        return frame;
    }
};

// A varied set: the three sizes, from fully transparent to fully opaque.
inline std::vector<TestFrame> varied_frames() {
    std::mt19937 random(20261223);
    std::vector<TestFrame> frames;
    for (int size : {8, 16, 32}) {
        for (double opaque : {0.0, 0.1, 0.5, 0.85, 1.0}) frames.push_back(TestFrame::random(size, opaque, random));
    }
    return frames;
}
