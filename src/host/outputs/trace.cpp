#include "host/outputs/trace.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/outputs/write_all.h"

namespace host {

uint32_t crc32_of(const void* bytes, size_t size) {
    return static_cast<uint32_t>(crc32_z(0L, static_cast<const Bytef*>(bytes), size));
}

uint32_t picture_crc32(const pc::Frame& frame) {
    if (frame.pixels == nullptr) return 0;
    const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    if constexpr (std::endian::native == std::endian::little) {
        return crc32_of(frame.pixels, count * sizeof(uint32_t));
    } else {
        std::vector<uint8_t> bytes(count * 4);
        for (size_t i = 0; i < count; ++i) {
            for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(frame.pixels[i] >> (8 * b));
        }
        return crc32_of(bytes.data(), bytes.size());
    }
}

namespace {

void append_hex(std::string& out, uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    out += text;
}

}  // namespace

std::string trace_line(const pc::Frame& frame, const std::vector<pc::Machine::Watch>& watches) {
    std::string line;
    line.reserve(256);
    line += "{\"frame\":" + std::to_string(frame.number);
    line += ",\"time_us\":" + std::to_string(frame.time / pc::kMicrosecond);
    line += frame.graphics ? ",\"mode\":\"graphics\"" : ",\"mode\":\"text\"";
    line += ",\"start\":" + std::to_string(frame.start);
    line += ",\"pan\":" + std::to_string(frame.pan);
    line += ",\"line_compare\":" + std::to_string(frame.line_compare);
    line += ",\"max_scan\":" + std::to_string(frame.max_scan);
    line += ",\"dac\":\"";
    append_hex(line, frame.dac ? crc32_of(frame.dac, 768) : 0);
    line += "\",\"picture\":\"";
    append_hex(line, picture_crc32(frame));
    line += "\",\"watch\":{";
    bool first = true;
    for (const pc::Machine::Watch& watch : watches) {
        if (!first) line += ',';
        first = false;
        // Watch names are the demo's C identifiers: nothing in them needs escaping.
        line += '"' + watch.name + "\":";
        if (watch.is_signed) {
            line += std::to_string(*static_cast<const int16_t*>(watch.value));
        } else {
            line += std::to_string(*static_cast<const uint16_t*>(watch.value));
        }
    }
    line += "}}";
    return line;
}

TraceWriter::TraceWriter(const std::string& path) : path_(path) {
    file_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file_ < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

TraceWriter::~TraceWriter() {
    if (file_ >= 0) ::close(file_);
}

void TraceWriter::write(const pc::Frame& frame, const std::vector<pc::Machine::Watch>& watches) {
    if (file_ < 0) return;
    std::string line = trace_line(frame, watches);
    line += '\n';
    // Out at every hand-over, so that the trace can be followed while the program runs.
    if (write_all(file_, line.data(), line.size())) {
        whole_bytes_ += line.size();
        return;
    }
    // The file ends with the last whole line (a full disk takes only part of one).
    const int error = errno;
    [[maybe_unused]] const int cut = ftruncate(file_, static_cast<off_t>(whole_bytes_));
    ::close(file_);
    file_ = -1;
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(error));
}

void TraceWriter::close() {
    if (file_ < 0) return;
    const int file = file_;
    file_ = -1;
    if (::close(file) != 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
}

}  // namespace host
