// A 16-bit mono PCM WAV file written as the samples come, its sizes filled in at close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

class WavWriter {
public:
    WavWriter(const std::string& path, int sample_rate);  // throws std::runtime_error
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(const std::vector<int16_t>& samples);
    uint64_t samples_written() const { return samples_; }
    // Fills in the RIFF and data sizes; throws when the file could not be written whole.
    void close();

private:
    void write_header();

    std::string path_;
    int sample_rate_;
    std::FILE* file_ = nullptr;
    uint64_t samples_ = 0;
};

}  // namespace host
