// A 16-bit mono PCM WAV file written as the samples come. Its header's sizes follow the data at
// every write, so that the file is whole whenever the program stops, however it stops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/system/system.h"

namespace host {

class WavWriter {
public:
    WavWriter(const std::string& path, int sample_rate);  // throws std::runtime_error
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Throws std::runtime_error when the file takes no more (a full disk); it then ends whole
    // with the samples that went in, and takes no further writes.
    void write(const std::vector<int16_t>& samples);
    // Throws when the file could not be closed.
    void close();

private:
    void write_header();
    [[noreturn]] void fail(std::error_code error);

    std::string path_;
    int sample_rate_;
    std::optional<File> file_;
    uint64_t data_bytes_ = 0;  // sample bytes in the file
    std::vector<uint8_t> bytes_;
};

}  // namespace host
