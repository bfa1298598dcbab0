/*
 * Writes one JSON line per frame: its timing, display registers, checksums of palette and picture,
 * and the watched variables. trace_line builds the text and TraceWriter appends it, counting the
 * bytes of whole lines so that a failed write can be undone. After a failure or close() the writer
 * holds no file, and further calls do nothing.
 */
#include "host/outputs/trace.h"

#include <zlib.h>

#include <bit>
#include <cstdio>
#include <stdexcept>

namespace host {

uint32_t crc32_of(const void* bytes, size_t size) {
    return static_cast<uint32_t>(crc32_z(0L, static_cast<const Bytef*>(bytes), size));
}

// A frame without pixels gives 0. The checksum is over little-endian bytes on every host, so
// traces from different machines compare equal: 0x00112233 is summed as 33, 22, 11, 00.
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
    // Eight digits and the terminating zero; 0x1f comes out as 0000001f.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    out += text;
}

}  // namespace

// Returns the line without its newline, which the writer adds.
std::string trace_line(const pc::Frame& frame, const std::vector<pc::Machine::Watch>& watches) {
    std::string line;
    line.reserve(256);
    line += "{\"frame\":" + std::to_string(frame.number);
    // Integer division drops the remainder: 1999 ns is written as 1.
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
        // Watched variables are 16 bits wide and are read at the moment of the call. The same bits
        // 0xFFFF print as -1 when signed and as 65535 when not.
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
    try {
        file_.emplace(path, File::Mode::Replace);
    } catch (const std::system_error& error) {
        throw std::runtime_error("cannot write " + path + ": " + error.code().message());
    }
}

void TraceWriter::write(const pc::Frame& frame, const std::vector<pc::Machine::Watch>& watches) {
    if (!file_) return;
    std::string line = trace_line(frame, watches);
    line += '\n';
    // Out at every hand-over, so that the trace can be followed while the program runs.
    const std::error_code error = file_->write(line.data(), line.size());
    // Only complete lines are counted. If 900 bytes of lines are out and the next write fails
    // partway, the file is cut back to 900.
    if (!error) {
        whole_bytes_ += line.size();
        return;
    }
    // The file ends with the last whole line (a full disk takes only part of one).
    [[maybe_unused]] const std::error_code cut = file_->cut(whole_bytes_);
    // Letting the file go before throwing makes later write() and close() calls return at once.
    file_.reset();
    throw std::runtime_error("cannot write " + path_ + ": " + error.message());
}

// An error reported only on closing still reaches the caller, and a second call does nothing.
void TraceWriter::close() {
    if (!file_) return;
    const std::error_code error = file_->close();
    file_.reset();
    if (error) throw std::runtime_error("cannot write " + path_ + ": " + error.message());
}

}  // namespace host
