// The whole program, headless, recording its sound: silent while the card is tested and the
// intro reads its pages, playing the song once the intro hands it to the timer, and silent
// from start to end on a machine without the card.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace {

constexpr int kFrames = 3600;  // a minute of mode X frames: the intro and the first scenes
constexpr int kSampleRate = 49716;

// Space every 40 frames from frame 200 turns the intro's pages and never reaches Escape.
std::string page_keys() {
    std::string keys = "200:space";
    for (int frame = 240; frame < kFrames; frame += 40) keys.append(",").append(std::to_string(frame)).append(":space");
    return keys;
}

// The 16-bit mono samples of a RIFF WAVE file, read chunk by chunk.
std::vector<int16_t> read_wav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return samples;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            samples.resize(count);
            std::memcpy(samples.data(), &bytes[at + 8], count * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

std::vector<int16_t> run_demo(const std::string& name, const std::string& extra) {
    const TestFolder folder;
    const std::string wav = folder / (name + ".wav");
    const std::string command = std::string(ZOBRAVINE_BINARY) + " --headless --frames " + std::to_string(kFrames) +
                                " --keys " + page_keys() + " --wav " + wav + " --data " + ZOBRAVINE_DATA_DIR + " " +
                                extra + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_wav(wav);
}

double rms_dbfs(const std::vector<int16_t>& samples, size_t from, size_t to) {
    double energy = 0;
    for (size_t i = from; i < to; ++i) energy += double(samples[i]) * samples[i];
    return 10 * std::log10(energy / double(to - from) / (32768.0 * 32768.0) + 1e-15);
}

TEST(DemoSoundTest, SilentDuringDetectionThenThePlayingSong) {
    const std::vector<int16_t> sound = run_demo("with_card", "");
    ASSERT_GT(sound.size(), size_t{30 * kSampleRate});
    // The 2-second pause after the card test: the song is not loaded yet.
    for (size_t i = 0; i < size_t{2 * kSampleRate}; ++i) ASSERT_EQ(sound[i], 0) << "sample " << i;
    // Every second of the last ten carries the song.
    for (size_t second = sound.size() / kSampleRate - 10; second < sound.size() / kSampleRate; ++second) {
        EXPECT_GT(rms_dbfs(sound, second * kSampleRate, (second + 1) * kSampleRate), -40.0) << "second " << second;
    }
}

TEST(DemoSoundTest, NoCardNoSound) {
    const std::vector<int16_t> sound = run_demo("without_card", "--no-adlib");
    ASSERT_GT(sound.size(), size_t{30 * kSampleRate});
    for (size_t i = 0; i < sound.size(); ++i) ASSERT_EQ(sound[i], 0) << "sample " << i;
}

}  // namespace
