#include "host/outputs/wav_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

constexpr uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: a longer recording is cut at what they can describe.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes + 8;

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
    try {
        file_.emplace(path, File::Mode::Replace);
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot write " + path + ": " + error.code().message());
    }
    write_header();
}

void WavWriter::write_header() {
    const auto data_bytes = static_cast<uint32_t>(data_bytes_);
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
    // The header's blocks are the file's first: rewriting them needs no room on a full disk.
    if (const std::error_code error = file_->write_at(0, header, sizeof header)) fail(error);
}

void WavWriter::write(const std::vector<int16_t>& samples) {
    if (!file_ || samples.empty()) return;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(samples.size(), (kMaxDataBytes - data_bytes_) / 2));
    bytes_.resize(count * 2);
    for (size_t i = 0; i < count; ++i) put16(&bytes_[2 * i], static_cast<uint16_t>(samples[i]));
    // The samples go after the header and those before them.
    size_t written = 0;
    const std::error_code error = file_->write_at(kHeaderBytes + data_bytes_, bytes_.data(), bytes_.size(), &written);
    data_bytes_ += written;
    if (error) {
        if (written % 2 != 0) {
            // Half a sample is no sample.
            --data_bytes_;
            if (const std::error_code cut = file_->cut(kHeaderBytes + data_bytes_)) fail(cut);
        }
        write_header();
        fail(error);
    }
    write_header();
}

void WavWriter::fail(std::error_code error) {
    file_.reset();
    throw std::runtime_error("cannot write " + path_ + ": " + error.message());
}

void WavWriter::close() {
    if (!file_) return;
    const std::error_code error = file_->close();
    file_.reset();
    if (error) throw std::runtime_error("cannot write " + path_ + ": " + error.message());
}

}  // namespace host
