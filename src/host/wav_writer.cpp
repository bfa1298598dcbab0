/*
 * Writes 16-bit mono samples to a WAV file behind a 44-byte header that goes out twice: at opening
 * with a data size of zero, to hold the space, and at the end with the size samples_ gives. Stream
 * errors in between stay in the stream's error flag until close() reads it. The destructor
 * finishes a file that close() has not.
 */
#include "host/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

constexpr uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: a longer recording is cut at what they can describe.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes + 8;

// Low byte first whatever the host's byte order: 0x1234 goes out as 34 12.
void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int sample_rate) : path_(path), sample_rate_(sample_rate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    write_header();
}

WavWriter::~WavWriter() {
    if (file_ == nullptr) return;
    write_header();
    std::fclose(file_);
}

void WavWriter::write_header() {
    // The cap in write() keeps this in 32 bits: at most 2147483629 samples, so 4294967258 bytes.
    const uint32_t data_bytes = static_cast<uint32_t>(samples_ * 2);
    uint8_t header[kHeaderBytes];
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, data_bytes + kHeaderBytes - 8);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);  // PCM format chunk
    put16(header + 20, 1);   // WAVE_FORMAT_PCM
    put16(header + 22, 1);   // mono
    put32(header + 24, static_cast<uint32_t>(sample_rate_));
    put32(header + 28, static_cast<uint32_t>(sample_rate_) * 2);  // bytes per second
    put16(header + 32, 2);                                         // block align
    put16(header + 34, 16);                                        // bits per sample
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, data_bytes);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, file_);
    std::fseek(file_, 0, SEEK_END);
}

void WavWriter::write(const std::vector<int16_t>& samples) {
    // Samples past the limit are dropped without an error, and samples_ leaves them out.
    const uint64_t room = kMaxDataBytes / 2 - samples_;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(samples.size(), room));
    uint8_t bytes[4096];
    for (size_t done = 0; done < count;) {
        const size_t piece = std::min(count - done, sizeof bytes / 2);
        for (size_t i = 0; i < piece; ++i) put16(bytes + 2 * i, static_cast<uint16_t>(samples[done + i]));
        std::fwrite(bytes, 2, piece, file_);
        done += piece;
    }
    samples_ += count;
}

void WavWriter::close() {
    if (file_ == nullptr) return;
    write_header();
    const bool failed = std::ferror(file_) != 0;
    // Closing flushes what is still buffered, so a full disk may show only here.
    const bool close_failed = std::fclose(file_) != 0;
    // Cleared before the throw, so that the destructor does not close the stream again.
    file_ = nullptr;
    if (failed || close_failed) throw std::runtime_error("cannot write " + path_ + ": write failed");
}

}  // namespace host
